/*
 * Runs the group actions one at a time and keeps the group list and the group they return.
 * create(), join() and the others only wrap a request as an Action; run() awaits it, stores the
 * detail, then refreshes the list with load(). m_busy and generation() guard these steps.
 */
#include "core/online/learning_groups_state.h"

#include "core/session/api_exception.h"

#include <QPointer>

void LearningGroupsState::setKind(const QString& kind)
{
    m_kind = kind.isEmpty() ? QStringLiteral("group") : kind;
    notify();
}

void LearningGroupsState::resetAccount()
{
    m_groups.clear();
    m_detail.reset();
    m_error.reset();
    m_busy = false;
    ++m_groupsVersion;
    ++m_detailVersion;
}

QCoro::Task<void> LearningGroupsState::load()
{
    if (!accountId())
        co_return;
    // This lambda is itself a coroutine and reads its captured this after the await, so the Fetch
    // object has to outlive the task it returns.
    Fetch fetch = [this](Applies) -> QCoro::Task<Apply> {
        auto asking = learning_groups::list(*this);
        QList<LearningGroupSummary> fetched = co_await std::move(asking);
        co_return [this, fetched = std::move(fetched)] {
            m_groups = fetched;
            ++m_groupsVersion;
        };
    };
    QCoro::Task<void> loading = runLoad(std::move(fetch));
    co_await std::move(loading);
}

QCoro::Task<void> LearningGroupsState::create(QString title)
{
    Action action = [this, title, kind = m_kind] { return learning_groups::create(*this, title, kind); };
    return run(std::move(action));
}

QCoro::Task<void> LearningGroupsState::join(QString code)
{
    Action action = [this, code] { return learning_groups::join(*this, code); };
    return run(std::move(action));
}

QCoro::Task<void> LearningGroupsState::open(QString id)
{
    Action action = [this, id] { return learning_groups::open(*this, id); };
    return run(std::move(action));
}

QCoro::Task<void> LearningGroupsState::renewInvite(QString id)
{
    Action action = [this, id] { return learning_groups::renewInvite(*this, id); };
    return run(std::move(action));
}

QCoro::Task<void> LearningGroupsState::setLeaderboardVisible(QString id, bool visible)
{
    Action action = [this, id, visible] { return learning_groups::setLeaderboardVisible(*this, id, visible); };
    return run(std::move(action));
}

QCoro::Task<void> LearningGroupsState::run(Action action)
{
    if (m_busy || !accountId())
        co_return;
    QPointer<LearningGroupsState> self(this);
    const int g = generation();
    m_busy = true;
    m_error.reset();
    notify();
    try {
        auto sending = action();
        std::optional<LearningGroupDetail> detail = co_await std::move(sending);
        if (!self || !current(g))
            co_return;
        m_detail = std::move(detail);
        ++m_detailVersion;
        notify();
        // m_busy stays set during the reload, so no second action starts until it has ended. If
        // load() throws, the new detail stays in place and the error is set beside it.
        auto loading = load();
        co_await std::move(loading);
    } catch (...) {
        if (!self || !current(g))
            co_return;
        m_error = errorMessage(std::current_exception());
    }
    // An outdated action leaves m_busy alone: resetAccount() clears it, and a newer action may
    // have set it since.
    if (!self || !current(g))
        co_return;
    m_busy = false;
    notify();
}
