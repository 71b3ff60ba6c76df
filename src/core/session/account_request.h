#pragma once

// Requests sent on behalf of one signed-in account, pinned to it: a bearer header of their own
// from the stored access token, and one renewal after a 401 that must find the same account
// signed in before the request goes out again. The account pages and the course writes
// (answers, progress, favourites) send this way, so an expired token costs one refresh instead
// of every write until the page reloads.

#include "core/base/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class ApiClient;

namespace account_request_text {
// The state error of a request whose account (or the caller's work) changed while it ran.
inline const QString accountSwitched = QStringLiteral("账号已切换");
} // namespace account_request_text

struct AccountBinding {
    QPointer<ApiClient> api;
    qint64 accountId = 0;
    // The caller's work still applies (its page shown, its generation current, its user still
    // signed in); checked after every wait. Empty: always.
    std::function<bool()> current;
};

// A binding to the user `userId` names now, current while it still names them; none while nobody
// is signed in (or `userId` is empty).
std::optional<AccountBinding> bindSignedInUser(ApiClient* api, const std::function<std::optional<qint64>()>& userId);

// One request of the account. The token read first goes out only while it is still the stored
// one. After a 401, or when the stored token was replaced meanwhile, "/api/v1/me" goes through
// the client (whose own 401 refreshes the token pair once, shared with every other request); it
// must name the account, and the same request, body unchanged, goes once more with the token
// stored then. Without a stored token the renewal comes first. StateError("账号已切换") when the
// account or `current` changed; a second 401 and every other failure come through unchanged.
QCoro::Task<json::Document> accountRequest(AccountBinding binding, QString path, QByteArray method,
                                           std::optional<QByteArray> body);
