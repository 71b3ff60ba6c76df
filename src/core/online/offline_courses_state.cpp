/*
 * Keeps one account's downloaded courses and queued answers in step with the device store. The
 * actions share a pattern: note the generation, await the store, then go on only if the state
 * still exists and the generation has not moved. A sync, and a removal that succeeded, end in
 * `load`, which reads both lists again through the base's `runLoad`. While a sync runs, further
 * syncs and removals are ignored.
 */
#include "core/online/offline_courses_state.h"

#include "core/base/errors.h"
#include "core/session/api_exception.h"

#include <QPointer>

namespace {

// The store says what went wrong in its own words; anything else is the service's or the
// network's failure.
QString storeOrServiceMessage(const std::exception_ptr& error)
{
    // An exception_ptr does not show its type, so it is thrown again and sorted by the handlers.
    try {
        std::rethrow_exception(error);
    } catch (const StateError& e) {
        return e.message();
    } catch (const FileSystemError& e) {
        return e.message();
    } catch (...) {
        return errorMessage(error);
    }
}

} // namespace

OfflineCoursesState::OfflineCoursesState(std::function<OfflineLearningStore*()> store, QObject* parent)
    : OwnedPageState(parent), m_store(std::move(store))
{
}

void OfflineCoursesState::resetAccount()
{
    m_courses.clear();
    m_queue.clear();
    m_error.reset();
    m_message.reset();
    // A sync cut off by the account change returns without clearing this flag, so it is cleared
    // here; otherwise the next account could not sync.
    m_syncing = false;
    ++m_version;
}

QCoro::Task<void> OfflineCoursesState::load()
{
    OfflineLearningStore* offline = store();
    if (!accountId() || !offline)
        co_return;
    // `runLoad` keeps this closure in its own coroutine frame, so the captures outlive both waits.
    // The account is captured by value, so both reads use the same one even if the sign-in changes
    // between them.
    Fetch fetch = [this, offline, account = *accountId()](Applies applies) -> QCoro::Task<Apply> {
        auto readingCourses = offline->courses(account);
        QList<OfflineCourseEntry> courses = co_await std::move(readingCourses);
        if (!applies())
            co_return Apply();
        auto readingQueue = offline->queue(account);
        QList<OfflineQueuedAttempt> queue = co_await std::move(readingQueue);
        co_return [this, courses, queue] {
            m_courses = courses;
            m_queue = queue;
            ++m_version;
        };
    };
    QCoro::Task<void> loading = runLoad(std::move(fetch));
    co_await std::move(loading);
}

QString OfflineCoursesState::loadErrorText(const std::exception_ptr& failure) const
{
    try {
        std::rethrow_exception(failure);
    } catch (const StateError& e) {
        return e.message();
    } catch (...) {
        return QStringLiteral("无法读取本机下载，请检查存储空间");
    }
}

QCoro::Task<void> OfflineCoursesState::sync()
{
    OfflineLearningStore* offline = store();
    if (!accountId() || m_syncing || !offline || !api())
        co_return;
    QPointer<OfflineCoursesState> self(this);
    const int g = generation();
    const qint64 account = *accountId();
    m_syncing = true;
    m_error.reset();
    m_message.reset();
    notify();
    // Lets the store ask during the sync whether this account is still shown; `self` is tested
    // first because the page may be gone.
    auto isCurrent = [self, g, account] { return self && self->current(g) && self->accountId() == account; };
    std::exception_ptr failure;
    OfflineSyncResult result;
    try {
        auto syncing = offline->sync(account, api(), isCurrent);
        result = co_await std::move(syncing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !current(g))
        co_return;
    // With 3 saved and 1 blocked this reads "已同步 3 条练习，1 条需要处理". The reload below clears only the
    // error, so the message stays.
    if (!failure)
        m_message = QStringLiteral("已同步 %1 条练习，%2 条需要处理").arg(result.saved).arg(result.blocked);
    notify();
    // A failed sync reloads as well, because it may have changed the store before it stopped.
    auto loading = load();
    co_await std::move(loading);
    if (!self || !current(g))
        co_return;
    // Set after the reload, which clears the error as it starts.
    if (failure)
        m_error = storeOrServiceMessage(failure);
    m_syncing = false;
    notify();
}

QCoro::Task<void> OfflineCoursesState::discard(QString submissionId)
{
    StoreChange discarding = [submissionId](OfflineLearningStore& offline, qint64 account) { return offline.discard(account, submissionId); };
    return change(std::move(discarding));
}

QCoro::Task<void> OfflineCoursesState::removeCourse(qint64 courseId)
{
    StoreChange removing = [courseId](OfflineLearningStore& offline, qint64 account) { return offline.removeCourse(account, courseId); };
    return change(std::move(removing));
}

QCoro::Task<void> OfflineCoursesState::change(StoreChange change)
{
    OfflineLearningStore* offline = store();
    if (!offline || !accountId() || m_syncing)
        co_return;
    QPointer<OfflineCoursesState> self(this);
    const int g = generation();
    try {
        // `change` here is the parameter, which hides the method of the same name.
        auto changing = change(*offline, *accountId());
        co_await std::move(changing);
        if (!self || !current(g))
            co_return;
        auto loading = load();
        co_await std::move(loading);
    } catch (...) {
        if (!self || !current(g))
            co_return;
        m_error = storeOrServiceMessage(std::current_exception());
        notify();
    }
}
