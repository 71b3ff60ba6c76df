/*
 * Loads the report for the chosen period and saves the daily goal, with one save at a time. A
 * successful save sets its notice and then runs load(), so the figures shown come from the service
 * rather than from the typed goal. The generation taken at the start of a save keeps a late answer
 * from touching the state of another account.
 */
#include "core/online/learning_report_state.h"

#include "core/session/api_exception.h"

#include <QDateTime>
#include <QPointer>

// m_days is left alone, so the chosen period outlives a change of account. m_saving is cleared
// here because an overtaken save returns without doing so.
void LearningReportState::resetAccount()
{
    m_report.reset();
    m_error.reset();
    m_notice.reset();
    m_loading = false;
    m_saving = false;
    ++m_version;
}

QCoro::Task<void> LearningReportState::load()
{
    if (!accountId())
        co_return;
    Fetch fetch = [this, days = m_days](Applies) -> QCoro::Task<Apply> {
        auto asking = learning_report::fetch(*this, days);
        LearningReport fetched = co_await std::move(asking);
        co_return [this, fetched = std::move(fetched)] {
            m_report = fetched;
            ++m_version;
        };
    };
    QCoro::Task<void> loading = runLoad(std::move(fetch));
    co_await std::move(loading);
}

QCoro::Task<void> LearningReportState::choosePeriod(int days)
{
    // Set before load(), which copies it into its request; the choice stays even if the load
    // fails.
    m_days = days;
    return load();
}

QCoro::Task<void> LearningReportState::save(QString units, QString minutes)
{
    // Checked before the account and the running save, so a bad goal shows its error in either
    // case.
    const auto goal = learning_report::parseGoal(units, minutes);
    if (!goal) {
        m_error = learning_report::invalidGoal;
        notify();
        co_return;
    }
    if (!accountId() || m_saving)
        co_return;
    QPointer<LearningReportState> self(this);
    const int g = generation();
    m_saving = true;
    m_error.reset();
    m_notice.reset();
    notify();
    const int offset = QDateTime::currentDateTime().offsetFromUtc() / 60;
    try {
        auto sending = learning_report::saveGoal(*this, goal->first, goal->second, offset);
        co_await std::move(sending);
        if (!self || !current(g))
            co_return;
        // Shown before the reload starts, so the learner need not wait for the report to see that
        // the goal was saved.
        m_notice = QStringLiteral("每日目标已保存");
        notify();
        auto loading = load();
        co_await std::move(loading);
    } catch (...) {
        if (!self || !current(g))
            co_return;
        m_error = errorMessage(std::current_exception());
    }
    // load() was a second wait, so the object and the account have to be checked again before
    // m_saving is written.
    if (!self || !current(g))
        co_return;
    m_saving = false;
    notify();
}
