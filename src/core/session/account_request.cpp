/*
 * Runs one account request in at most two sends. accountRequest sends with the stored token; when
 * there is none, or the first send shows that it no longer serves, renewedToken asks the service
 * who is signed in and returns the token stored after that, for the last send. Both go through
 * sendWith, which keeps the client from refreshing or repeating by itself. The binding is tested
 * again after waits, because the user or the client may have gone meanwhile.
 */
#include "core/session/account_request.h"

#include "core/base/errors.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"

namespace {

[[noreturn]] void accountSwitched()
{
    throw StateError(account_request_text::accountSwitched);
}

[[noreturn]] void unauthenticated()
{
    throw ApiException(401, QStringLiteral("UNAUTHENTICATED"));
}

// The client refused to send because the stored token is no longer the one this request read.
bool tokenReplaced(const ApiException& e)
{
    return e.statusCode() == 409 && e.code() == QLatin1String("SESSION_CHANGED");
}

bool current(const AccountBinding& binding)
{
    return binding.api && (!binding.current || binding.current());
}

QCoro::Task<json::Document> sendWith(ApiClient* api, QString path, QByteArray method, std::optional<QByteArray> body,
                                     QString token)
{
    ApiRequestOptions options;
    options.method = std::move(method);
    options.body = std::move(body);
    // With both flags off the client adds no bearer header and starts no refresh, so a 401 comes
    // straight back to accountRequest.
    options.authenticated = false;
    options.retry = false;
    options.extraHeaders = {{QByteArrayLiteral("authorization"), QByteArrayLiteral("Bearer ") + token.toUtf8()}};
    options.expectedAccessToken = std::move(token);
    return api->request(std::move(path), std::move(options));
}

QCoro::Task<QString> renewedToken(AccountBinding binding)
{
    if (!current(binding))
        accountSwitched();
    auto asking = binding.api->me();
    const json::Document me = co_await std::move(asking);
    if (!current(binding))
        accountSwitched();
    // The stored tokens may belong to another account by now.
    if (json::integer(json::member(me, "id")) != binding.accountId)
        accountSwitched();
    // Read only after me(), whose own refresh may have stored a new pair; a token read earlier
    // could be the expired one.
    auto reading = binding.api->tokens().readAccessToken();
    const std::optional<QString> token = co_await std::move(reading);
    if (!current(binding))
        accountSwitched();
    if (!token)
        unauthenticated();
    co_return *token;
}

} // namespace

std::optional<AccountBinding> bindSignedInUser(ApiClient* api, const std::function<std::optional<qint64>()>& userId)
{
    const std::optional<qint64> user = userId ? userId() : std::nullopt;
    if (!user)
        return std::nullopt;
    // After a sign-out userId() gives no value, which never equals the account, so the binding
    // lapses.
    return AccountBinding{api, *user, [userId, account = *user] { return userId() == account; }};
}

QCoro::Task<json::Document> accountRequest(AccountBinding binding, QString path, QByteArray method,
                                           std::optional<QByteArray> body)
{
    if (!current(binding))
        accountSwitched();
    auto reading = binding.api->tokens().readAccessToken();
    const std::optional<QString> token = co_await std::move(reading);
    if (!current(binding))
        accountSwitched();

    // Either send fills this or an exception leaves the function, so the dereference at the end
    // has a value.
    std::optional<json::Document> answer;
    bool renew = !token;
    if (token) {
        try {
            // Path, method and body are copied, not moved: the second send needs them again.
            auto sending = sendWith(binding.api, path, method, body, *token);
            answer.emplace(co_await std::move(sending));
        } catch (const ApiException& e) {
            // A 401, or a token replaced meanwhile (a refresh, another sign-in): the renewal
            // asks the service whose token is stored now before anything is sent with it.
            if (e.statusCode() != 401 && !tokenReplaced(e))
                throw;
            renew = true;
        }
    }
    if (renew) {
        auto renewing = renewedToken(binding);
        const QString renewed = co_await std::move(renewing);
        if (!binding.api)
            accountSwitched();
        try {
            auto sending = sendWith(binding.api, path, method, body, renewed);
            answer.emplace(co_await std::move(sending));
        } catch (const ApiException& e) {
            if (tokenReplaced(e))
                accountSwitched();
            throw;
        }
    }
    // A successful answer is dropped too when the account changed during the send; the service may
    // already have carried out the request.
    if (!current(binding))
        accountSwitched();
    co_return std::move(*answer);
}
