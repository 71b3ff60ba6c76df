/*
 * Each call writes its fields into a JSON object, posts it through anonymousPost and waits for the
 * client. The content of the answer is dropped: finishing without an exception is the sign of
 * success. No token is stored here, so registering does not sign the learner in.
 */
#include "core/session/account_service.h"

#include "core/base/json.h"
#include "core/session/api_client.h"

namespace {

// A POST without the bearer token: the learner is not signed in (or signs in anew afterwards).
ApiRequestOptions anonymousPost(QByteArray body)
{
    ApiRequestOptions options;
    options.method = "POST";
    options.body = std::move(body);
    // The client then reads no stored token and starts no refresh, so a 401 to one of these calls
    // arrives as ApiException, like any other failing status.
    options.authenticated = false;
    return options;
}

} // namespace

QCoro::Task<void> AccountService::registerAccount(NewAccount account)
{
    json::Writer body;
    body.beginObject().field("username", account.username).field("password", account.password).endObject();
    ApiRequestOptions options = anonymousPost(body.bytes());
    options.retry = false;
    auto sending = m_api.request(QStringLiteral("/api/v1/auth/register"), std::move(options));
    co_await std::move(sending);
}

QCoro::Task<void> AccountService::requestPasswordReset(PasswordResetRequest request)
{
    json::Writer body;
    body.beginObject()
        .field("channel", request.channel)
        .field("identifier", request.identifier)
        .endObject();
    auto sending = m_api.request(QStringLiteral("/api/v1/auth/password-reset/request"), anonymousPost(body.bytes()));
    co_await std::move(sending);
}

QCoro::Task<void> AccountService::confirmPasswordReset(PasswordResetConfirmation confirmation)
{
    json::Writer body;
    body.beginObject()
        .field("challenge_token", confirmation.challengeToken)
        .field("verification_code", confirmation.verificationCode)
        .field("new_password", confirmation.newPassword)
        .endObject();
    auto sending = m_api.request(QStringLiteral("/api/v1/auth/password-reset/confirm"), anonymousPost(body.bytes()));
    co_await std::move(sending);
}
