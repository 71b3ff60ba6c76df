/*
 * Loads a page's notebooks and the entries of the selected one, and reports each step through
 * changed(). The public loads wrap their work in tracked(), which counts running loads and turns
 * exceptions into error text. Loads may overlap: m_entriesSerial and the selection decide whether
 * an arriving entry list still counts.
 */
#include "core/online/notebook_listing.h"

#include "core/session/api_client.h"
#include "core/session/api_exception.h"

#include <QPointer>

NotebookListing::NotebookListing(ApiClient& api, NotebookKind kind, QObject* parent)
    : QObject(parent), m_api(api), m_kind(kind)
{
}

// The pointer leads into m_notebooks and must not be kept across a notebook load, which replaces
// that list. It is null when the selected id is not listed, as after preselect() and before the
// first load.
const OnlineNotebook* NotebookListing::selectedNotebook() const
{
    if (!m_selectedId)
        return nullptr;
    for (const OnlineNotebook& notebook : m_notebooks) {
        if (notebook.id == *m_selectedId)
            return &notebook;
    }
    return nullptr;
}

void NotebookListing::preselect(qint64 id)
{
    m_selectedId = id;
}

QCoro::Task<void> NotebookListing::loadNotebooks()
{
    m_error.clear();
    // A QCoro task starts at once and runs to its first wait, so this work has begun before
    // tracked() counts it. An exception thrown early stays in the task until tracked() awaits it.
    QCoro::Task<void> work = readNotebooks();
    return tracked(std::move(work));
}

QCoro::Task<void> NotebookListing::selectNotebook(qint64 id)
{
    // Must come before loadEntries(), which drops its answer when the selection is a different id.
    m_selectedId = id;
    QCoro::Task<void> work = loadEntries(id);
    return tracked(std::move(work));
}

QCoro::Task<void> NotebookListing::tracked(QCoro::Task<void> work)
{
    QPointer<NotebookListing> self(this);
    m_started = true;
    // A counter rather than a flag: when one of two overlapping loads ends, loading() stays true
    // for the other.
    ++m_running;
    Q_EMIT changed();
    try {
        co_await std::move(work);
    } catch (const std::exception& e) {
        if (self)
            m_error = errorMessage(e);
    }
    if (!self)
        co_return;
    --m_running;
    Q_EMIT changed();
}

QCoro::Task<void> NotebookListing::readNotebooks()
{
    QPointer<NotebookListing> self(this);
    QCoro::Task<json::Document> reading = m_api.request(notebook_api::notebooksPath(m_kind));
    const json::Document answer = co_await std::move(reading);
    if (!self)
        co_return;
    QList<OnlineNotebook> notebooks = notebook_api::readNotebooks(answer);
    std::optional<qint64> selection;
    for (const OnlineNotebook& notebook : notebooks) {
        // Compared after the wait, so a notebook selected meanwhile is the one kept.
        if (m_selectedId && notebook.id == *m_selectedId)
            selection = m_selectedId;
    }
    if (!selection)
        selection = notebook_api::preferredNotebook(notebooks);
    m_notebooks = std::move(notebooks);
    // List and selection are replaced together before the signal, so listeners do not see a
    // selection from the old list.
    m_selectedId = selection;
    Q_EMIT changed();
    if (!selection) {
        ++m_entriesSerial;   // a list still on its way belongs to no notebook now
        m_entries.clear();
        co_return;
    }
    QCoro::Task<void> entries = loadEntries(*selection);
    co_await std::move(entries);
}

QCoro::Task<void> NotebookListing::loadEntries(qint64 id)
{
    QPointer<NotebookListing> self(this);
    const quint64 serial = ++m_entriesSerial;
    // With 4 and then 5 selected, the answer for 4 finds a newer serial and is dropped. self is
    // tested first because the other two tests read members.
    const auto stale = [&] { return !self || serial != m_entriesSerial || m_selectedId != id; };
    json::Document answer;
    try {
        QCoro::Task<json::Document> reading = m_api.request(notebook_api::entriesPath(m_kind, id, m_search));
        answer = co_await std::move(reading);
    } catch (...) {
        // A failure of a list nobody waits for any more is no failure of the page.
        if (stale())
            co_return;
        // Goes up to tracked(), directly or through readNotebooks(), and becomes the error text
        // there. The entries already shown stay.
        throw;
    }
    if (stale())
        co_return;
    m_entries = notebook_api::readEntries(m_kind, answer);
    Q_EMIT changed();
}
