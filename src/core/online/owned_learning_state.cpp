/*
 * Ties a page's requests and late results to the account it shows. The account, client and
 * generation sit in a shared block that a running request holds as well, so it can tell that its
 * page has moved on or gone without touching the page. `checkAccount` must have seen a signed-in
 * account before `ownedRequest` can send anything.
 */
#include "core/online/owned_learning_state.h"

#include "core/session/api_client.h"
#include "core/session/api_exception.h"
#include "core/session/app_state.h"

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
    // The account and generation are in place before the two hooks run, so work started by
    // `loadAccount` belongs to the new generation. If generation 2 was shown, the switch makes it
    // 3 and `current(2)` is false from then on.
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
        throw ApiException(401, QStringLiteral("UNAUTHENTICATED"));
    const int g = shared->generation;
    AccountBinding binding{shared->api, *shared->accountId, [shared, g] { return shared->current(g); }};
    auto requesting = accountRequest(std::move(binding), std::move(path), std::move(method), std::move(body));
    co_return co_await std::move(requesting);
}
