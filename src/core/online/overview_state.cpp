/*
 * Loads the learning overview of the account last passed to `followAccount` and announces progress
 * through `changed`. Each load takes a new serial, and switching accounts or destroying the object
 * moves the serial too. An answer is used only if its serial is still the newest, so a late one
 * for an earlier account or load is dropped.
 */
#include "core/online/overview_state.h"

#include "core/base/task.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"

OverviewState::OverviewState(QObject* parent) : QObject(parent) {}

OverviewState::~OverviewState()
{
    m_closed = true;
    ++m_serial;
}

void OverviewState::followAccount(ApiClient* api, const QString& accountKey, bool offline)
{
    m_api = api;
    // The same account back online ("联网恢复"): what failed without the service loads again.
    const bool reconnected = m_offline && !offline;
    m_offline = offline;
    if (accountKey == m_accountKey) {
        if (reconnected && accountKey != QLatin1String("guest"))
            startTask(this, load());
        return;
    }
    m_accountKey = accountKey;
    ++m_serial;
    m_overview.reset();
    m_error.reset();
    m_loading = accountKey != QLatin1String("guest");
    Q_EMIT changed();
    if (m_loading)
        startTask(this, load());
}

QCoro::Task<void> OverviewState::load()
{
    if (!m_api || m_accountKey == QLatin1String("guest"))
        co_return;
    QPointer<OverviewState> self(this);
    const int serial = ++m_serial;
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();
    std::optional<LearningOverview> answer;
    std::exception_ptr failure;
    try {
        auto asking = fetchLearningOverview(*m_api);
        answer = co_await std::move(asking);
    } catch (...) {
        failure = std::current_exception();
    }
    // An overtaken load leaves `m_loading` alone, because whatever moved the serial has set it
    // since.
    if (!self || m_closed || serial != m_serial)
        co_return;
    // A failed reload keeps the overview already shown and only adds the error.
    if (answer)
        m_overview = std::move(answer);
    else
        m_error = errorMessage(failure);
    m_loading = false;
    Q_EMIT changed();
}
