#pragma once

// What the signed-in account keeps on this device for offline practice: the downloaded course
// texts and the answers given offline, with the sync that sends them, and removal of either.

#include "core/online/offline_courses_state.h"
#include "gui/online/owned_learning_page.h"

#include <functional>
#include <optional>

class QLabel;

class OfflineCoursesPage : public OwnedLearningPage {
    Q_OBJECT
public:
    explicit OfflineCoursesPage(QWidget* parent = nullptr);

    OfflineCoursesState& state() const { return *m_state; }

    // Each asks first, then makes the change.
    QCoro::Task<void> discard(OfflineQueuedAttempt attempt);
    QCoro::Task<void> remove(OfflineCourseEntry entry);

protected:
    void render() override;

private:
    OfflineLearningStore* store() const;
    // Asks in the dialog; true when the learner confirmed and the state may still change.
    QCoro::Task<bool> confirmed(QString dialog, QString title, QString text, QString yes);
    void rebuildRows();

    OfflineCoursesState* m_state;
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
