#pragma once

// The notes page's state: the account's notes as far as the learner paged, the search they are
// fetched with, and one deletion at a time.

#include "core/online/learning_notes.h"
#include "core/online/owned_page_state.h"

class LearningNotesState : public OwnedPageState {
    Q_OBJECT
public:
    using OwnedPageState::OwnedPageState;

    const QList<LearningNote>& notes() const { return m_notes; }
    bool removing() const { return m_removing; }
    bool hasMore() const { return m_hasMore; }
    const QString& search() const { return m_search; }
    // Numbers the lists: it moves on whenever the notes shown change.
    int version() const { return m_version; }

    // The search the next fetch uses, as the learner types it.
    void setSearch(const QString& search);
    QCoro::Task<void> load() override;
    // The first page for the search, or the next one after the notes already there.
    QCoro::Task<void> fetch(bool append);
    QCoro::Task<void> remove(QString id);

protected:
    void resetAccount() override;

private:
    QList<LearningNote> m_notes;
    QString m_search;
    bool m_hasMore = false;
    bool m_removing = false;
    int m_version = 0;
};
