#pragma once

// The learning notes of the signed-in account: the learner's own and the kept assistant
// explanations, searched, paged with "before", opened in their course and deleted.

#include "core/online/learning_notes_state.h"
#include "gui/online/owned_learning_page.h"

#include <optional>

class QLabel;
class QLineEdit;

class LearningNotesPage : public OwnedLearningPage {
    Q_OBJECT
public:
    explicit LearningNotesPage(QWidget* parent = nullptr);

    LearningNotesState& state() const { return *m_state; }

    // Asks first, then deletes the note.
    QCoro::Task<void> remove(LearningNote note);

protected:
    void render() override;

private:
    void rebuildRows();

    LearningNotesState* m_state;
    int m_shownVersion = -1;

    QLabel* m_signIn;
    QLineEdit* m_search;
    QPushButton* m_searchButton;
    QWidget* m_progress;
    QLabel* m_errorLabel;
    QLabel* m_empty;
    owned_page::Rows* m_rows;
    QPushButton* m_more;
};
