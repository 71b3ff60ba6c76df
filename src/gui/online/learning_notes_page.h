#pragma once

// The learning notes of the signed-in account: the learner's own and the kept assistant
// explanations, searched, paged with "before", opened in their course and deleted.

#include "core/online/learning_notes.h"
#include "gui/online/owned_learning_page.h"

#include <optional>

class QLabel;
class QLineEdit;

class LearningNotesPage : public OwnedLearningPage {
    Q_OBJECT
public:
    explicit LearningNotesPage(QWidget* parent = nullptr);

    const QList<LearningNote>& notes() const { return m_notes; }
    bool removing() const { return m_removing; }
    bool hasMore() const { return m_hasMore; }

    QCoro::Task<void> load() override;
    QCoro::Task<void> fetch(bool append);
    QCoro::Task<void> remove(LearningNote note);

protected:
    void resetAccount() override;
    void render() override;

private:
    void rebuildRows();

    QList<LearningNote> m_notes;
    bool m_hasMore = false;
    bool m_removing = false;
    int m_version = 0;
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
