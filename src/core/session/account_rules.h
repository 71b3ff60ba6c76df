#pragma once

#include <QString>

// Checks of the account pages' fields. Each returns the message to show under the field, or an
// empty text when the value passes.
namespace account_rules {

QString signInAccountError(const QString& account);
QString signInPasswordError(const QString& password);

QString newUsernameError(const QString& username);
QString newPasswordError(const QString& password);
QString confirmationError(const QString& password, const QString& confirmation);

// Password reset: the message for an empty identifier, and whether the second step is complete.
QString resetIdentifierError(const QString& identifier);
bool resetInputComplete(const QString& token, const QString& code, const QString& newPassword);

inline constexpr int resetCodeLength = 6;

} // namespace account_rules
