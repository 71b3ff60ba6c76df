#pragma once

// Reading the learning service's answers, apart from the transport.

#include "core/base/json.h"

#include <QByteArray>

namespace api_answer {

// Larger answers are refused before they are read whole.
inline constexpr qint64 maxBytes = 32 * 1024 * 1024;
// Larger answers are decoded on a worker thread, not on the user-interface thread.
inline constexpr qint64 workerBytes = 256 * 1024;

// The JSON value of a body; null ("none") for an empty body or one that is not JSON.
json::Document value(const QByteArray& body);

// The value of an answer with a status in 200–299. Otherwise fails with ApiException: the
// status, and the value's "code" when it is an object naming one, else "REQUEST_FAILED".
json::Document accept(int status, json::Document value);

// The failure for an answer that cannot be read (too large): "REQUEST_FAILED" with its status.
[[noreturn]] void failUnreadable(int status);

} // namespace api_answer
