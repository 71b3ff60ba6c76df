#pragma once

// The report page's state: the account's report for the chosen period, and the daily goal the
// learner saves.

#include "core/online/learning_report.h"
#include "core/online/owned_page_state.h"

#include <optional>

class LearningReportState : public OwnedPageState {
    Q_OBJECT
public:
    using OwnedPageState::OwnedPageState;

    const std::optional<LearningReport>& report() const { return m_report; }
    const std::optional<QString>& notice() const { return m_notice; }
    bool saving() const { return m_saving; }
    int days() const { return m_days; }
    // Moves on whenever the report shown changes (its goal fields are filled again).
    int version() const { return m_version; }

    QCoro::Task<void> load() override;
    // The period in days; the report is fetched again.
    QCoro::Task<void> choosePeriod(int days);
    // Saves the goal the learner typed, then fetches the report again; a goal out of range is
    // refused with its error.
    QCoro::Task<void> save(QString units, QString minutes);

protected:
    void resetAccount() override;

private:
    std::optional<LearningReport> m_report;
    std::optional<QString> m_notice;
    bool m_saving = false;
    int m_days = 30;
    int m_version = 0;
};
