/*
 * Holds the notes list as pages arrive and takes deleted notes out of it locally. load() goes
 * through fetch(false) and replaces the list, while fetch(true) appends the page that follows the
 * last note held. Each change of the list also moves the version on.
 */
#include "core/online/learning_notes_state.h"

#include "core/session/api_exception.h"

#include <QPointer>

void LearningNotesState::setSearch(const QString& search)
{
    m_search = search;
}

// A deletion overtaken by a new generation returns without clearing m_removing, so it is cleared
// here. The version counts on instead of restarting, so a reader comparing versions notices the
// emptied list.
void LearningNotesState::resetAccount()
{
    m_notes.clear();
    m_search.clear();
    m_loading = false;
    m_removing = false;
    m_hasMore = false;
    m_error.reset();
    ++m_version;
}

QCoro::Task<void> LearningNotesState::load()
{
    return fetch(false);
}

QCoro::Task<void> LearningNotesState::fetch(bool append)
{
    if (!accountId())
        co_return;
    const bool after = append && !m_notes.isEmpty();
    // The last note's id is the position: with "57" last, the next page is asked for with
    // before=57. Appending to an empty list sends no position and so gets the first page.
    const std::optional<QString> before = after ? std::optional(m_notes.last().id) : std::nullopt;
    // The search is copied now, so typing during the wait does not alter this request. The list
    // changes only when the returned function runs.
    Fetch fetching = [this, search = m_search, before, append](Applies) -> QCoro::Task<Apply> {
        auto asking = learning_notes::fetch(*this, search, before);
        LearningNotesBatch batch = co_await std::move(asking);
        co_return [this, append, page = std::move(batch)] {
            if (append)
                m_notes.append(page.items);
            else
                m_notes = page.items;
            m_hasMore = page.hasMore;
            ++m_version;
        };
    };
    QCoro::Task<void> loading = runLoad(std::move(fetching));
    co_await std::move(loading);
}

QCoro::Task<void> LearningNotesState::remove(QString id)
{
    if (m_removing)
        co_return;
    QPointer<LearningNotesState> self(this);
    const int g = generation();
    m_removing = true;
    notify();
    try {
        auto deleting = learning_notes::remove(*this, id);
        co_await std::move(deleting);
        // The object may be gone after the wait, so self is tested before current(), which is a
        // member.
        if (!self || !current(g))
            co_return;
        m_notes.removeIf([&](const LearningNote& n) { return n.id == id; });
        ++m_version;
    } catch (...) {
        if (!self || !current(g))
            co_return;
        m_error = errorMessage(std::current_exception());
    }
    m_removing = false;
    notify();
}
