/*
 * Keeps the review plans in memory in step with their store. Loads and changes are both steps on
 * one serial queue, so a change works on what the steps before it left behind. savePlan(),
 * remove() and activate() only build an update function; change() runs it on the current
 * configuration, writes the result and takes it over in memory once the write has succeeded.
 * changed() is emitted as a load or write begins and again when it ends, while the object lives.
 */
#include "core/local_learning/local_review_settings.h"

#include "core/base/errors.h"

#include <QPointer>

#include <atomic>
#include <chrono>

namespace {

const QString kLoadError = QStringLiteral("无法读取本机复习计划，暂用当前计划。请重试，原文件不会被覆盖。");
const QString kClosed = QStringLiteral("本机复习计划已关闭，修改未保存");

} // namespace

LocalReviewSettings::LocalReviewSettings(FileLocalReviewStore store, QObject* parent)
    : QObject(parent)
    , m_store(std::move(store))
{
}

QList<LocalReviewPlan> LocalReviewSettings::plans() const
{
    QList<LocalReviewPlan> list;
    list.reserve(m_configuration.plans().size() + 1);
    list.append(LocalReviewPlan::legacyDefault());
    list.append(m_configuration.plans());
    return list;
}

LocalReviewPlan LocalReviewSettings::activePlan() const
{
    for (const LocalReviewPlan& plan : m_configuration.plans()) {
        if (plan.id() == m_configuration.activeId())
            return plan;
    }
    // The built-in plan is not among the stored ones, so its id, like an id that matches none of
    // them, ends up here.
    return LocalReviewPlan::legacyDefault();
}

// The settings can go while a queued operation waits for its turn or for the file: every step
// holds a QPointer to them, does not start once they are gone and checks again after each wait.
QFuture<void> LocalReviewSettings::load(bool reload)
{
    // Queued when asked, so the load keeps its place in call order among changes.
    const auto queueLoad = [this] {
        std::function<QCoro::Task<void>()> step = [self = QPointer<LocalReviewSettings>(this)]() -> QCoro::Task<void> {
            if (!self)
                co_return;
            QCoro::Task<void> loading = self->runLoad();
            co_await std::move(loading);
        };
        return m_queue.run<void>(std::move(step));
    };
    return m_load.get(this, queueLoad, reload);
}

QCoro::Task<void> LocalReviewSettings::runLoad()
{
    QPointer<LocalReviewSettings> self(this);
    m_loading = true;
    Q_EMIT changed();
    std::optional<LocalReviewConfiguration> read;
    try {
        QCoro::Task<LocalReviewConfiguration> reading = m_store.read();
        // A throw leaves `read` empty, and that alone marks the failure below, so the load's
        // future still completes normally.
        read = co_await std::move(reading);
    } catch (...) {
    }
    if (!self)
        co_return;
    if (read) {
        m_configuration = std::move(*read);
        m_loadFailed = false;
        m_loadError.reset();
    } else {
        // change() tests this flag. Only a later successful load clears it, because a change
        // cannot get past that test.
        m_loadFailed = true;
        m_loadError = kLoadError;
    }
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<void> LocalReviewSettings::change(Update update)
{
    // A change acts on the loaded file: the first load is queued ahead of it when none was asked.
    load();
    // The update runs when the step gets its turn, not when change() is called. Two saves asked
    // for in a row therefore both survive: the second starts from the list that already holds the
    // first.
    std::function<QCoro::Task<void>()> step = [this, self = QPointer<LocalReviewSettings>(this),
                                                update = std::move(update)]() -> QCoro::Task<void> {
        // Throws where a load would just return, because a caller such as savePlan() would
        // otherwise hand back a plan that was not written.
        if (!self)
            throw StateError(kClosed);
        // Tested inside the step, since the load queued ahead may fail only just before this turn.
        if (m_loadFailed)
            throw StateError(QStringLiteral("请先重新读取本机复习计划，再进行修改"));
        m_saving = true;
        Q_EMIT changed();
        std::optional<LocalReviewConfiguration> next;
        try {
            // The update itself may throw, as savePlan()'s does for an unknown id. The write is
            // then not started and the configuration stays as it was.
            next.emplace(update(m_configuration));
            QCoro::Task<void> write = m_store.write(*next);
            co_await std::move(write);
        } catch (...) {
            if (self) {
                m_saving = false;
                Q_EMIT changed();
            }
            throw;
        }
        // Written; nobody is left to show it.
        if (!self)
            co_return;
        // Memory follows the file only now, so a failed write leaves the former plans in use.
        m_configuration = std::move(*next);
        m_loadError.reset();
        m_saving = false;
        Q_EMIT changed();
    };
    QCoro::Task<void> task = m_queue.run<void>(std::move(step));
    co_await std::move(task);
}

QString LocalReviewSettings::newPlanId()
{
    static std::atomic<qint64> counter{0};
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // The counter keeps two ids made in the same microsecond apart, as in
    // "local-1700000000000000-0" and "local-1700000000000000-1". It starts at 0 again in each run,
    // where the time part tells the ids apart.
    return QStringLiteral("local-%1-%2").arg(micros.count()).arg(counter++);
}

QCoro::Task<LocalReviewPlan> LocalReviewSettings::savePlan(QString name, LocalReviewIntervals intervals, bool activate,
                                                           std::optional<qint64> sourceAccountId,
                                                           std::optional<qint64> sourcePlanId,
                                                           std::optional<QString> id)
{
    if (id && *id == LocalReviewPlan::builtInId)
        throw StateError(QStringLiteral("内置计划不可修改，请另存为新计划"));
    const bool replacing = id.has_value();
    // Built once, outside the update, so the id that is stored is also the one returned to the
    // caller.
    LocalReviewPlan plan(replacing ? *id : newPlanId(), name, std::move(intervals), sourceAccountId, sourcePlanId);
    Update update = [plan, replacing, activate](const LocalReviewConfiguration& current) {
        QList<LocalReviewPlan> plans;
        bool found = false;
        for (const LocalReviewPlan& p : current.plans()) {
            if (p.id() == plan.id())
                found = true;
            else
                plans.append(p);
        }
        // A removal queued earlier may have taken the plan away; the edit then fails instead of
        // bringing it back.
        if (replacing && !found)
            throw StateError(QStringLiteral("计划不存在，请重新打开设置"));
        plans.append(plan);
        return LocalReviewConfiguration(activate ? plan.id() : current.activeId(), std::move(plans));
    };
    QCoro::Task<void> task = change(std::move(update));
    co_await std::move(task);
    co_return plan;
}

QCoro::Task<void> LocalReviewSettings::remove(QString id)
{
    if (id == LocalReviewPlan::builtInId)
        throw StateError(QStringLiteral("内置计划不能删除"));
    Update update = [id](const LocalReviewConfiguration& current) {
        QList<LocalReviewPlan> plans;
        for (const LocalReviewPlan& p : current.plans()) {
            if (p.id() != id)
                plans.append(p);
        }
        // An id that matches no plan changes nothing in the configuration, which is still written.
        const QString activeId = current.activeId() == id ? LocalReviewPlan::builtInId : current.activeId();
        return LocalReviewConfiguration(activeId, std::move(plans));
    };
    QCoro::Task<void> task = change(std::move(update));
    co_await std::move(task);
}

QCoro::Task<void> LocalReviewSettings::activate(QString id)
{
    // The built-in id may be passed as well; activePlan() resolves it although it is not in the
    // list.
    Update update = [id](const LocalReviewConfiguration& current) {
        return LocalReviewConfiguration(id, current.plans());
    };
    QCoro::Task<void> task = change(std::move(update));
    co_await std::move(task);
}
