#pragma once

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class ApiClient;
class OfflineIdentity;

// In this order: the first restore has not finished yet, nobody is signed in, a learner is.
enum class SessionPhase { initializing, signedOut, signedIn };

// "SessionPhase.signedIn"
QString sessionPhaseName(SessionPhase phase);

// The learner's sign-in state over the service client, keeping the confirmed profile on the
// device for a start without a connection. Built by AppServices, which owns the client and the
// store of the profile; `changed()` is emitted once at the end of every login, restore and logout.
class AppState : public QObject {
    Q_OBJECT
public:
    // `api` and `offlineIdentity` must outlive the state.
    AppState(ApiClient& api, OfflineIdentity& offlineIdentity, QObject* parent = nullptr);
    ~AppState() override;

    ApiClient& api() const { return *m_api; }

    SessionPhase phase() const { return m_phase; }
    // True only while signed in from the cached offline profile.
    bool offline() const { return m_offline; }
    // The current user ("/api/v1/me", or the offline profile); nullptr when signed out.
    const json::Value* user() const { return m_user.IsObject() ? &m_user : nullptr; }
    // The user's "id" when it is an integer.
    std::optional<qint64> userId() const;
    // "username", else "email", else "phone", as text; "学习者" without any of them.
    QString displayName() const;
    // Who the account-bound pages serve: "guest" unless signed in, else the user's id as text
    // (the display name when the record has no id). A change of it reloads such a page.
    QString accountKey() const;

    // Signs in with the identifier (trimmed) and password. On failure nothing changes and the
    // failure is passed on.
    QCoro::Task<void> login(QString identifier, QString password);
    // Asks the service who is signed in, falling back to the offline profile when it cannot be
    // reached. A key-store failure signs out locally (the tokens stay) and is passed on.
    QCoro::Task<void> restore();
    // Signs out locally whatever happens; a failure of the service call is passed on afterwards.
    QCoro::Task<void> logout();

Q_SIGNALS:
    void changed();

private:
    void apply(SessionPhase phase, json::Document user, bool offline);

    QCoro::Task<std::optional<json::Document>> readIdentity();
    QCoro::Task<bool> noTokenStored();

    ApiClient* m_api;
    OfflineIdentity* m_offlineIdentity;
    SessionPhase m_phase = SessionPhase::initializing;
    bool m_offline = false;
    json::Document m_user;
    // Moves on with every login and logout, so a restore that finishes later than either does
    // not overwrite what they decided.
    quint64 m_generation = 0;
};
