#pragma once

// Reading the account pages' answers: values shown as the service sends them.

#include "core/base/json.h"

#include <QList>
#include <QString>

#include <optional>

namespace learning_json {

// A text as it is, a number in decimal, true/false; empty for null, absent or a list or map.
QString text(const json::Value* value);
inline QString text(const json::Value& object, std::string_view key) { return text(json::member(object, key)); }
// The text of a value that is present and not null; none otherwise.
std::optional<QString> optionalText(const json::Value& object, std::string_view key);
// The member as a whole number (a fraction is cut off); 0 when absent or not a number.
qint64 whole(const json::Value& object, std::string_view key);
// The member's items, or none when it is not a list.
const json::Value* list(const json::Value& object, std::string_view key);

// The failure for an answer of the wrong shape.
[[noreturn]] void unrecognised();
// The answer itself when it is a map, else the failure.
const json::Value& requireMap(const json::Value& answer);

} // namespace learning_json
