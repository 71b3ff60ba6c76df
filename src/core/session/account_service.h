#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class ApiClient;

// A new account as the learner typed it (the user name already trimmed).
struct NewAccount {
    QString username;
    QString password;
};

// The first step of a password reset: where the token and the code go.
struct PasswordResetRequest {
    QString channel;    // "email" or "sms"
    QString identifier; // e-mail address or phone number, trimmed
};

// The second step: the token and the code that arrived, with the new password.
struct PasswordResetConfirmation {
    QString challengeToken;
    QString verificationCode;
    QString newPassword;
};

// The account calls that need no signed-in learner, over the program's ApiClient. Failures come
// through as ApiClient reports them (ApiException with the service's code, NetworkError ...);
// errorMessage() turns any of them into the text to show.
class AccountService {
public:
    explicit AccountService(ApiClient& api) : m_api(api) {}

    QCoro::Task<void> registerAccount(NewAccount account);
    QCoro::Task<void> requestPasswordReset(PasswordResetRequest request);
    QCoro::Task<void> confirmPasswordReset(PasswordResetConfirmation confirmation);

private:
    ApiClient& m_api;
};
