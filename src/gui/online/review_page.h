#pragma once

#include "core/online/review_state.h"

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
// "不认识". The page draws its state (ReviewState).
class ReviewPage : public QWidget {
    Q_OBJECT
public:
    explicit ReviewPage(ApiClient& api, QWidget* parent = nullptr);
    // The home shell's destination; the client outlives the pages.
    static void registerPage(PageFactories& pages, ApiClient& api);

    ReviewState& state() const { return *m_state; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void render();
    QWidget* dueCard(const DueReviewWord& word, QWidget* parent);

    ReviewState* m_state;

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
