#include "core/session/app_state.h"

#include "core/base/text_util.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"
#include "core/session/offline_identity.h"

QString sessionPhaseName(SessionPhase phase)
{
    switch (phase) {
    case SessionPhase::initializing:
        return QStringLiteral("SessionPhase.initializing");
    case SessionPhase::signedOut:
        return QStringLiteral("SessionPhase.signedOut");
    case SessionPhase::signedIn:
        return QStringLiteral("SessionPhase.signedIn");
    }
    return {};
}

AppState::AppState(ApiClient& api, OfflineIdentity& offlineIdentity, QObject* parent)
    : QObject(parent), m_api(&api), m_offlineIdentity(&offlineIdentity)
{
}

AppState::~AppState() = default;

std::optional<qint64> AppState::userId() const
{
    const json::Value* u = user();
    return u ? json::integer(json::member(*u, "id")) : std::nullopt;
}

QString AppState::accountKey() const
{
    if (m_phase != SessionPhase::signedIn)
        return QStringLiteral("guest");
    const std::optional<qint64> id = userId();
    return id ? QString::number(*id) : displayName();
}

QString AppState::displayName() const
{
    if (const json::Value* u = user()) {
        for (const char* key : {"username", "email", "phone"}) {
            const json::Value* v = json::member(*u, key);
            if (!v || v->IsNull())
                continue;
            if (v->IsString())
                return json::toQString(*v);
            return QString::fromUtf8(json::serialize(*v));
        }
    }
    return QStringLiteral("学习者");
}

void AppState::apply(SessionPhase phase, json::Document user, bool offline)
{
    m_phase = phase;
    m_user = std::move(user);
    m_offline = offline;
}

QCoro::Task<void> AppState::login(QString identifier, QString password)
{
    co_await m_api->login(text::trim(identifier), password);
    json::Document me = co_await m_api->me();
    ++m_generation;
    const quint64 generation = m_generation;
    apply(SessionPhase::signedIn, std::move(me), false);
    try {
        auto remember = m_offlineIdentity->rememberIdentity(m_user);
        co_await std::move(remember);
    } catch (...) {
        // The profile only helps a later start without a connection.
    }
    if (generation == m_generation)
        Q_EMIT changed();
}

// Both keys are read at once. Asking the service reads them one after the other, and at start
// the second read waited for this thread to finish building the window.
QCoro::Task<bool> AppState::noTokenStored()
{
    try {
        auto access = m_api->tokens().readAccessToken();
        auto refresh = m_api->tokens().readRefreshToken();
        const bool accessStored = (co_await std::move(access)).has_value();
        const bool refreshStored = (co_await std::move(refresh)).has_value();
        co_return !accessStored && !refreshStored;
    } catch (...) {
        // Decided by the restore's own reads, which report the failure.
        co_return false;
    }
}

QCoro::Task<void> AppState::restore()
{
    const quint64 generation = m_generation;
    // Without a token the service is not asked: nothing could be sent with the question.
    if (co_await noTokenStored()) {
        if (generation != m_generation)
            co_return;
        apply(SessionPhase::signedOut, json::Document(), false);
        Q_EMIT changed();
        co_return;
    }

    json::Document me;
    bool answered = false;
    bool refused = false;
    try {
        me = co_await m_api->me();
        answered = true;
    } catch (const ApiException& e) {
        refused = e.statusCode() == 401 || e.statusCode() == 403;
    } catch (...) {
        // No connection, a time-out or a key-store failure: decided below from what is stored.
    }

    if (answered) {
        if (generation != m_generation)
            co_return;
        try {
            auto remember = m_offlineIdentity->rememberIdentity(me);
            co_await std::move(remember);
        } catch (...) {
        }
        if (generation != m_generation)
            co_return;
        apply(SessionPhase::signedIn, std::move(me), false);
        Q_EMIT changed();
        co_return;
    }

    // The key store can fail here too; then the learner gets the sign-in page rather than the
    // start-up page forever, and the tokens are left as they are.
    std::exception_ptr keyStoreFailure;
    bool tokenStored = false;
    try {
        if (refused) {
            co_await m_api->tokens().clear();
        } else {
            const std::optional<QString> access = co_await m_api->tokens().readAccessToken();
            tokenStored = access.has_value();
            if (!tokenStored) {
                const std::optional<QString> refresh = co_await m_api->tokens().readRefreshToken();
                tokenStored = refresh.has_value();
            }
        }
    } catch (...) {
        keyStoreFailure = std::current_exception();
    }
    if (keyStoreFailure || !tokenStored) {
        if (generation != m_generation)
            co_return;
        apply(SessionPhase::signedOut, json::Document(), false);
        Q_EMIT changed();
        if (keyStoreFailure)
            std::rethrow_exception(keyStoreFailure);
        co_return;
    }

    std::optional<json::Document> profile;
    try {
        profile = co_await readIdentity();
    } catch (...) {
        profile.reset();
    }
    if (generation != m_generation)
        co_return;
    if (profile && profile->IsObject())
        apply(SessionPhase::signedIn, std::move(*profile), true);
    else
        apply(SessionPhase::signedOut, json::Document(), false);
    Q_EMIT changed();
}

QCoro::Task<void> AppState::logout()
{
    const std::optional<qint64> id = userId();
    std::exception_ptr failure;
    try {
        co_await m_api->logout();
    } catch (...) {
        failure = std::current_exception();
    }
    ++m_generation;
    apply(SessionPhase::signedOut, json::Document(), false);
    Q_EMIT changed();
    if (id) {
        try {
            auto clear = m_offlineIdentity->clearIdentity(*id);
            co_await std::move(clear);
        } catch (...) {
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

// The stored profile as a document; a profile that no longer reads as JSON counts as none.
QCoro::Task<std::optional<json::Document>> AppState::readIdentity()
{
    auto task = m_offlineIdentity->identity();
    const std::optional<QByteArray> text = co_await std::move(task);
    if (!text)
        co_return std::nullopt;
    std::optional<json::Document> document = json::tryParse(*text);
    co_return document;
}
