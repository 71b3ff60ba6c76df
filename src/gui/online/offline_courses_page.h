#pragma once

// What the signed-in account keeps on this device for offline practice: the downloaded course
// texts and the answers given offline, with the sync that sends them, and removal of either.

#include "core/courses/offline_learning_store.h"
#include "gui/online/owned_learning_page.h"

#include <functional>
#include <optional>

class QLabel;

class OfflineCoursesPage : public OwnedLearningPage {
    Q_OBJECT
public:
    explicit OfflineCoursesPage(QWidget* parent = nullptr);

    const QList<OfflineCourseEntry>& courses() const { return m_courses; }
    const QList<OfflineQueuedAttempt>& queue() const { return m_queue; }
    const std::optional<QString>& message() const { return m_message; }
    bool syncing() const { return m_syncing; }

    QCoro::Task<void> load() override;
    QCoro::Task<void> sync();
    QCoro::Task<void> discard(OfflineQueuedAttempt attempt);
    QCoro::Task<void> remove(OfflineCourseEntry entry);

protected:
    void resetAccount() override;
    void render() override;
    QString loadErrorText(const std::exception_ptr& failure) const override;

private:
    using StoreChange = std::function<QCoro::Task<void>(OfflineLearningStore&, qint64 account)>;

    OfflineLearningStore* store() const;
    // Asks in the dialog, then makes the change and reads the lists again; a failure is shown.
    QCoro::Task<void> confirmedChange(QString dialog, QString title, QString text, QString yes, StoreChange change);
    void rebuildRows();

    QList<OfflineCourseEntry> m_courses;
    QList<OfflineQueuedAttempt> m_queue;
    std::optional<QString> m_message;
    bool m_syncing = false;
    int m_version = 0;
    int m_shownVersion = -1;

    QLabel* m_signIn;
    QLabel* m_errorLabel;
    QLabel* m_messageLabel;
    QWidget* m_progress;
    QLabel* m_empty;
    owned_page::Rows* m_courseRows;
    QLabel* m_queueHeading;
    QPushButton* m_sync;
    owned_page::Rows* m_queueRows;
};
