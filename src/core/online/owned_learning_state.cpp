#include "core/online/owned_learning_state.h"

#include "core/base/errors.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"
#include "core/session/app_state.h"

namespace {

[[noreturn]] void accountSwitched()
{
    throw StateError(owned_learning_text::accountSwitched);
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

} // namespace

OwnedLearningState::OwnedLearningState() : m_shared(std::make_shared<Shared>()) {}

OwnedLearningState::~OwnedLearningState()
{
    dispose();
}

ApiClient* OwnedLearningState::api() const
{
    return m_shared->api.data();
}

bool OwnedLearningState::checkAccount(const AppState& state)
{
    std::optional<qint64> account;
    if (state.phase() == SessionPhase::signedIn && state.user())
        account = state.userId();
    m_shared->api = &state.api();
    if (account == m_shared->accountId)
        return false;
    m_shared->accountId = account;
    ++m_shared->generation;
    resetAccount();
    if (account)
        loadAccount();
    return true;
}

void OwnedLearningState::dispose()
{
    if (m_shared->disposed)
        return;
    ++m_shared->generation;
    m_shared->disposed = true;
}

QCoro::Task<json::Document> OwnedLearningState::ownedRequest(QString path, QByteArray method, std::optional<QByteArray> body)
{
    return run(m_shared, std::move(path), std::move(method), std::move(body));
}

QCoro::Task<json::Document> OwnedLearningState::ownedRequest(QString path)
{
    return run(m_shared, std::move(path), QByteArrayLiteral("GET"), std::nullopt);
}

QCoro::Task<json::Document> OwnedLearningState::run(std::shared_ptr<Shared> shared, QString path, QByteArray method,
                                                    std::optional<QByteArray> body)
{
    if (!shared->accountId || !shared->api)
        unauthenticated();
    const int g = shared->generation;
    const qint64 account = *shared->accountId;
    auto reading = shared->api->tokens().readAccessToken();
    const std::optional<QString> token = co_await std::move(reading);
    if (!shared->current(g) || !shared->api)
        accountSwitched();

    std::optional<json::Document> answer;
    bool renew = !token;
    if (token) {
        try {
            // The token read above goes out only while it is still the stored one.
            auto sending = send(shared->api, path, method, body, *token);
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
        auto renewing = renewedToken(shared, g, account);
        const QString renewed = co_await std::move(renewing);
        if (!shared->api)
            accountSwitched();
        try {
            auto sending = send(shared->api, path, method, body, renewed);
            answer.emplace(co_await std::move(sending));
        } catch (const ApiException& e) {
            if (tokenReplaced(e))
                accountSwitched();
            throw;
        }
    }
    if (!shared->current(g))
        accountSwitched();
    co_return std::move(*answer);
}

QCoro::Task<QString> OwnedLearningState::renewedToken(std::shared_ptr<Shared> shared, int generation, qint64 account)
{
    if (!shared->current(generation) || !shared->api)
        accountSwitched();
    auto asking = shared->api->me();
    const json::Document me = co_await std::move(asking);
    if (!shared->current(generation) || !shared->api)
        accountSwitched();
    // The stored tokens may belong to another account by now.
    if (json::integer(json::member(me, "id")) != account)
        accountSwitched();
    auto reading = shared->api->tokens().readAccessToken();
    const std::optional<QString> token = co_await std::move(reading);
    if (!shared->current(generation))
        accountSwitched();
    if (!token)
        unauthenticated();
    co_return *token;
}

QCoro::Task<json::Document> OwnedLearningState::send(ApiClient* api, QString path, QByteArray method,
                                                     std::optional<QByteArray> body, QString token)
{
    ApiRequestOptions options;
    options.method = std::move(method);
    options.body = std::move(body);
    options.authenticated = false;
    options.retry = false;
    options.extraHeaders = {{QByteArrayLiteral("authorization"), QByteArrayLiteral("Bearer ") + token.toUtf8()}};
    options.expectedAccessToken = std::move(token);
    return api->request(std::move(path), std::move(options));
}
