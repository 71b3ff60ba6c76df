#pragma once

#include "core/base/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <optional>

// The profile of the last account the service confirmed, kept on the device so that a start
// without a connection can sign in from it. The sign-in state reads and writes it through this;
// the offline learning store keeps it beside the account's courses.
class OfflineIdentity {
public:
    virtual ~OfflineIdentity() = default;

    // Keeps the user record's "id", "username" and "role".
    virtual QCoro::Task<void> rememberIdentity(const json::Value& user) = 0;
    // The profile's JSON text, or none when no profile is stored.
    virtual QCoro::Task<std::optional<QByteArray>> identity() = 0;
    // Forgets what the device keeps of the account, the profile too when it is that account's.
    virtual QCoro::Task<void> clearIdentity(qint64 userId) = 0;
};
