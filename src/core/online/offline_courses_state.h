#pragma once

// The offline courses page's state: the account's downloaded course texts and the answers given
// offline, the sync that sends them, and removal of either (asked first by the page).

#include "core/courses/offline_learning_store.h"
#include "core/online/owned_page_state.h"

#include <functional>
#include <optional>

class OfflineCoursesState : public OwnedPageState {
    Q_OBJECT
public:
    // `store` finds the device's offline store when it is needed; none outside a window.
    explicit OfflineCoursesState(std::function<OfflineLearningStore*()> store, QObject* parent = nullptr);

    const QList<OfflineCourseEntry>& courses() const { return m_courses; }
    const QList<OfflineQueuedAttempt>& queue() const { return m_queue; }
    const std::optional<QString>& message() const { return m_message; }
    bool syncing() const { return m_syncing; }
    // Moves on whenever the lists shown change.
    int version() const { return m_version; }
    OfflineLearningStore* store() const { return m_store(); }

    QCoro::Task<void> load() override;
    QCoro::Task<void> sync();
    // The changes the page confirmed: each reads the lists again; a failure is shown.
    QCoro::Task<void> discard(QString submissionId);
    QCoro::Task<void> removeCourse(qint64 courseId);

protected:
    void resetAccount() override;
    QString loadErrorText(const std::exception_ptr& failure) const override;

private:
    using StoreChange = std::function<QCoro::Task<void>(OfflineLearningStore&, qint64 account)>;
    QCoro::Task<void> change(StoreChange change);

    std::function<OfflineLearningStore*()> m_store;
    QList<OfflineCourseEntry> m_courses;
    QList<OfflineQueuedAttempt> m_queue;
    std::optional<QString> m_message;
    bool m_syncing = false;
    int m_version = 0;
};
