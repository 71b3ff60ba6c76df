#pragma once

// What every page whose content belongs to the signed-in account shares: the account it shows,
// a generation that numbers its work (so late results are dropped), and requests sent with a
// bearer header of its own that never cross an account change.

#include "core/base/json.h"
#include "core/session/account_request.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class ApiClient;
class AppState;

namespace owned_learning_text {
// The state error of a request whose account or page generation changed while it ran.
inline const QString accountSwitched = account_request_text::accountSwitched;
} // namespace owned_learning_text

class OwnedLearningState {
public:
    OwnedLearningState();
    // Disposes: results of work still running are dropped.
    virtual ~OwnedLearningState();
    OwnedLearningState(const OwnedLearningState&) = delete;
    OwnedLearningState& operator=(const OwnedLearningState&) = delete;

    // The client of the last account check; null before the first.
    ApiClient* api() const;
    // The signed-in account the page shows; none for a guest or when signed out.
    std::optional<qint64> accountId() const { return m_shared->accountId; }
    int generation() const { return m_shared->generation; }
    // The page is still shown and `generation` is still the current one.
    bool current(int generation) const { return m_shared->current(generation); }
    // Starts a new generation (work begun before it applies nothing); returns it.
    int advanceGeneration() { return ++m_shared->generation; }

    // The account check, on first showing and on every change of the sign-in state: when the
    // signed-in account differs from the one shown, the generation moves on, `resetAccount`
    // clears the page and, for a signed-in account, `loadAccount` starts its load. True when
    // the account changed.
    bool checkAccount(const AppState& state);
    // The page is closed: the generation moves on and stays dead.
    void dispose();

    // One request of the account (accountRequest): its own bearer header from the stored access
    // token, one renewal through "/api/v1/me" after a 401, and the state error "账号已切换" when
    // the account or the generation changed while it ran. Without an account it fails with 401
    // "UNAUTHENTICATED" and sends nothing.
    QCoro::Task<json::Document> ownedRequest(QString path, QByteArray method, std::optional<QByteArray> body);
    QCoro::Task<json::Document> ownedRequest(QString path);

protected:
    // Clears everything of the previous account; runs inside the account check, before drawing.
    virtual void resetAccount() = 0;
    // Starts fetching the page's data for `accountId()` (not awaited by the base).
    virtual void loadAccount() = 0;

private:
    // Kept by running requests, so they can tell a change after the page is gone.
    struct Shared {
        QPointer<ApiClient> api;
        std::optional<qint64> accountId;
        int generation = 0;
        bool disposed = false;
        bool current(int g) const { return !disposed && g == generation; }
    };

    static QCoro::Task<json::Document> run(std::shared_ptr<Shared> shared, QString path, QByteArray method,
                                           std::optional<QByteArray> body);

    std::shared_ptr<Shared> m_shared;
};
