#pragma once

// The classes and study groups of the signed-in account: create, join with a code, open one to
// see its code, assignments and seven-day leaderboard, renew the code and take part in the
// leaderboard or leave it.

#include "core/online/learning_groups_state.h"
#include "gui/online/owned_learning_page.h"

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

class LearningGroupsPage : public OwnedLearningPage {
    Q_OBJECT
public:
    explicit LearningGroupsPage(QWidget* parent = nullptr);

    LearningGroupsState& state() const { return *m_state; }

protected:
    void accountSwitched() override;
    void render() override;

private:
    void rebuildGroups();
    void rebuildDetail();

    LearningGroupsState* m_state;
    int m_shownGroups = -1;
    int m_shownDetail = -1;

    QLabel* m_signIn;
    QLabel* m_errorLabel;
    QWidget* m_progress;
    QWidget* m_createBody;
    QLineEdit* m_title;
    QComboBox* m_kindMenu;
    QPushButton* m_create;
    QLineEdit* m_code;
    QPushButton* m_join;
    owned_page::Rows* m_groupRows;
    owned_page::Rows* m_detailRows;
};
