#pragma once

#include "core/online/review_requests.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class ApiClient;
class PageFactories;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class FlowLayout;

// The home shell's "复习": the account's review plans with the active one marked (another can be
// activated, the standard plan created when there are none) and the words due now with "认识" and
// "不认识". The service schedules; the page lists, answers and reloads.
class ReviewPage : public QWidget {
    Q_OBJECT
public:
    explicit ReviewPage(ApiClient& api, QWidget* parent = nullptr);
    // The home shell's destination; the client outlives the pages.
    static void registerPage(PageFactories& pages, ApiClient& api);

    QCoro::Task<void> load();
    QCoro::Task<void> answer(qint64 itemId, bool known);
    QCoro::Task<void> createStandardPlan();
    QCoro::Task<void> activatePlan(qint64 planId);

    const QString& exercise() const { return m_state.exercise; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct State {
        QList<ReviewPlanSummary> plans;
        QList<DueReviewWord> due;
        QString exercise = review_api::exerciseKinds().first().value;
        bool loading = true;
        bool started = false;
        std::optional<qint64> answeringId;
        bool creatingPlan = false;
        QString error;
    };

    void build();
    void render();
    QWidget* dueCard(const DueReviewWord& word, QWidget* parent);

    ApiClient& m_api;
    State m_state;
    ReviewAnswerKeys m_answerKeys;

    QComboBox* m_exercise = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_createPlan = nullptr;
    QWidget* m_plansEmpty = nullptr;
    QWidget* m_planChips = nullptr;
    FlowLayout* m_planFlow = nullptr;
    QLabel* m_dueCount = nullptr;
    QWidget* m_dueBusy = nullptr;
    QWidget* m_dueEmpty = nullptr;
    QWidget* m_dueList = nullptr;
    QVBoxLayout* m_dueRows = nullptr;
};
