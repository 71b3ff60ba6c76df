#pragma once

// The signed-in account's membership and course orders, read-only; a paid course order opens
// its course.

#include "core/online/learning_commerce_state.h"
#include "gui/online/owned_learning_page.h"

#include <optional>

class QLabel;

class LearningCommercePage : public OwnedLearningPage {
    Q_OBJECT
public:
    explicit LearningCommercePage(QWidget* parent = nullptr);

    LearningCommerceState& state() const { return *m_state; }

protected:
    void render() override;

private:
    void rebuildRows();

    LearningCommerceState* m_state;
    int m_shownVersion = -1;

    QLabel* m_signIn;
    QWidget* m_progress;
    QLabel* m_errorLabel;
    QLabel* m_membership;
    QLabel* m_closed;
    owned_page::Rows* m_orders;
};
