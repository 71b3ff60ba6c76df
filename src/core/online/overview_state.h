#pragma once

// The overview page's state: the account shown (a guest has no overview), its overview as the
// service computes it, the load with its error, and the reload when the same account comes back
// online. Only the newest load applies.

#include "core/online/learning_overview.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>

class ApiClient;

class OverviewState : public QObject {
    Q_OBJECT
public:
    explicit OverviewState(QObject* parent = nullptr);
    // Loads still running apply nothing.
    ~OverviewState() override;

    // No account shown yet, or a guest.
    bool guest() const { return !m_accountKey || *m_accountKey == QLatin1String("guest"); }
    const std::optional<LearningOverview>& overview() const { return m_overview; }
    const std::optional<QString>& error() const { return m_error; }
    bool loading() const { return m_loading; }

    // The sign-in state as it is now: another account clears the overview and loads its own;
    // the same account back online loads again what failed without the service. Without a
    // client the learner counts as a guest.
    void followAccount(ApiClient* api, const QString& accountKey, bool offline);
    QCoro::Task<void> load();

Q_SIGNALS:
    void changed();

private:
    QPointer<ApiClient> m_api;
    std::optional<LearningOverview> m_overview;
    std::optional<QString> m_error;
    bool m_loading = true;
    std::optional<QString> m_accountKey;
    int m_serial = 0;
    bool m_offline = false;   // signed in from the offline profile when last seen
    bool m_closed = false;
};
