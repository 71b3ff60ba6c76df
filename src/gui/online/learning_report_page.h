#pragma once

// The signed-in account's learning report: today against the daily goal, today's figures, the
// streak, what waits for review and the days of the chosen period; the daily goal is set here.

#include "core/online/learning_report_state.h"
#include "gui/online/owned_learning_page.h"

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;

class LearningReportPage : public OwnedLearningPage {
    Q_OBJECT
public:
    explicit LearningReportPage(QWidget* parent = nullptr);

    LearningReportState& state() const { return *m_state; }

protected:
    void render() override;

private:
    void rebuildReport();

    LearningReportState* m_state;
    int m_shownVersion = -1;

    QLabel* m_signIn;
    QWidget* m_progress;
    QLabel* m_errorLabel;
    QLabel* m_noticeLabel;
    QWidget* m_reportArea;
    QLabel* m_heading;
    QLabel* m_unitsLine;
    QProgressBar* m_unitsBar;
    QLabel* m_timeLine;
    QProgressBar* m_timeBar;
    QLabel* m_attempts;
    QLabel* m_accuracy;
    QLabel* m_streak;
    QLabel* m_pending;
    QLineEdit* m_targetUnits;
    QLineEdit* m_targetMinutes;
    QPushButton* m_save;
    QComboBox* m_period;
    owned_page::Rows* m_history;
};
