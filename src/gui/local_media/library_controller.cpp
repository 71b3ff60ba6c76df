/*
 * Keeps the library page's state and turns each change into a fresh view: a method edits m_state,
 * then render() hands the data and the view settings to the view cache and emits changed(). load()
 * reads the items and the library from the store, works out the figures on a worker and passes the
 * result to applyLoaded(), which swaps it in. changing() wraps a longer operation in the busy
 * flag, which several view methods check before they act. The coroutines hold a QPointer to the
 * controller and test it after a wait before they touch members again, since the page can go away
 * meanwhile.
 */
#include "gui/local_media/library_controller.h"

#include "core/appearance/appearance_settings.h"
#include "core/base/memory_release.h"
#include "core/base/worker.h"
#include "core/local_media/local_media_importer.h"
#include "core/local_media/local_media_store.h"
#include "gui/appearance/appearance_scope.h"
#include "gui/ui/notice.h"

#include <QDateTime>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>

LocalMediaLibraryController::LocalMediaLibraryController(LocalMediaStore& store, QWidget* host)
    : QObject(host), m_store(&store), m_host(host)
{
}

void LocalMediaLibraryController::setClock(std::function<qint64()> nowMs)
{
    m_clock = std::move(nowMs);
    render();
}

qint64 LocalMediaLibraryController::nowMs() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

void LocalMediaLibraryController::watchAppearance()
{
    // A page not placed yet hears from the watch once it is, with the settings then in reach.
    m_state.appearance = AppearanceScope::watch(m_host, [this] {
        m_state.appearance = AppearanceScope::maybeOf(m_host);
        if (m_state.appearance) {
            m_state.layout = m_state.appearance->layout();
            render();
        }
    });
    // Settings already in reach only give their layout here; unlike the callback, this path does
    // not render.
    if (m_state.appearance)
        m_state.layout = m_state.appearance->layout();
}

void LocalMediaLibraryController::render()
{
    LocalLibraryViewQuery query;
    query.search = m_state.search;
    query.album = m_state.album;
    query.reviewMode = m_state.reviewMode;
    query.filter = m_state.filter;
    query.cardsLayout = m_state.layout == LocalMediaLayout::cards;
    query.nowMs = nowMs();
    m_views.update(m_state.data, query);
    Q_EMIT changed();
}

QCoro::Task<void> LocalMediaLibraryController::load()
{
    QPointer<LocalMediaLibraryController> self(this);
    // Copied to a local because the second store call comes after a wait, when the controller and
    // its m_store may be gone.
    LocalMediaStore* store = m_store;
    std::exception_ptr failure;
    try {
        auto listing = store->list();
        QList<LocalMediaItem> items = co_await std::move(listing);
        auto reading = store->library();
        LocalMediaLibrary library = co_await std::move(reading);
        // The per-item figures read every cue: work them out off the interface thread.
        auto computing = worker::run([items = std::move(items), library = std::move(library)]() mutable {
            return std::make_shared<const LocalLibraryData>(std::move(items), std::move(library));
        });
        std::shared_ptr<const LocalLibraryData> data = co_await std::move(computing);
        if (!self)
            co_return;
        applyLoaded(std::move(data));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // m_state.data is not touched on failure, so an earlier listing stays in the state next to the
    // error.
    m_state.error = localMediaError(failure);
    m_state.loading = false;
    render();
}

void LocalMediaLibraryController::applyLoaded(std::shared_ptr<const LocalLibraryData> data)
{
    // Copied and not moved, because the steps below still read data. The old snapshot is held
    // until after the render.
    std::shared_ptr<const LocalLibraryData> previous = std::exchange(m_state.data, data);
    // Ids that the new data no longer has leave the selection, so later actions do not work on
    // missing items.
    m_state.selected.retain([&data](const QString& id) { return data->indexOf(id) >= 0; });
    m_state.error.reset();
    if (m_state.album && !data->library().albums().contains(*m_state.album))
        m_state.album.reset();
    m_state.loading = false;
    render();
    // Freeing a large library takes tens of milliseconds; do it off the user-interface thread,
    // and hand its pages back to the system there.
    if (previous.use_count() == 1) {
        QThreadPool::globalInstance()->start([previous = std::move(previous)]() mutable {
            previous.reset();
            releaseFreedMemory();
        });
    }
}

void LocalMediaLibraryController::setSearch(const QString& text)
{
    m_state.search = text;
    render();
}

void LocalMediaLibraryController::setFilter(const QString& filter)
{
    m_state.filter = filter;
    render();
}

// Changes the view fields without rendering, so that a caller can adjust the selection too and
// render once.
void LocalMediaLibraryController::clearView(std::optional<QString> album, bool reviewMode)
{
    m_state.album = std::move(album);
    m_state.reviewMode = reviewMode;
    m_state.filter = library_filters::all;
    m_state.search.clear();
}

void LocalMediaLibraryController::openAlbum(const QString& album)
{
    clearView(album, false);
    m_state.selected.clear();
    render();
}

void LocalMediaLibraryController::backToAlbums()
{
    if (m_state.busy)
        return;
    clearView(std::nullopt, false);
    m_state.selected.clear();
    render();
}

void LocalMediaLibraryController::showReviewList()
{
    // The album and the selection survive this switch; only the filter and the search start over.
    if (m_state.busy)
        return;
    m_state.reviewMode = true;
    m_state.filter = library_filters::all;
    m_state.search.clear();
    render();
}

// Unlike openAlbum(), keeps the search, the filter and the selection. An empty optional clears the
// album choice.
void LocalMediaLibraryController::chooseAlbum(const std::optional<QString>& album)
{
    m_state.album = album;
    m_state.reviewMode = false;
    render();
}

void LocalMediaLibraryController::toggleSelected(const QString& id)
{
    m_state.selected.toggle(id);
    render();
}

void LocalMediaLibraryController::selectShown(const QList<int>& shown)
{
    if (m_state.busy)
        return;
    // Adds to the selection instead of replacing it. The numbers index the current items, and
    // those out of range are skipped: with 10 items, 10 is passed over.
    for (int index : shown)
        if (index >= 0 && index < m_state.data->items().size())
            m_state.selected.add(m_state.data->items()[index].id());
    render();
}

void LocalMediaLibraryController::endSelection()
{
    if (m_state.busy)
        return;
    m_state.selecting = false;
    m_state.selected.clear();
    render();
}

QCoro::Task<void> LocalMediaLibraryController::changeLayout(LocalMediaLayout layout)
{
    if (m_state.busy)
        co_return;
    m_state.layout = layout;
    render();
    QPointer<AppearanceSettings> appearance = m_state.appearance;
    // Without settings in reach the new layout holds for this page's state only and is not saved.
    if (!appearance)
        co_return;
    QPointer<LocalMediaLibraryController> self(this);
    auto saving = appearance->selectLayout(layout);
    const bool saved = co_await std::move(saving);
    // A failed save is reported only while its layout is still the chosen one; a choice replaced
    // during the wait stays silent.
    if (!saved && self && appearance && !appearance->error().isEmpty() && appearance->layout() == layout)
        message(appearance->error());
}

// The operation is held by value in this coroutine's frame, so what it captured lives until it has
// finished. Busy is a flag and not a count: an operation nested in another would clear it for the
// outer one.
QCoro::Task<void> LocalMediaLibraryController::changing(std::function<QCoro::Task<void>()> operation)
{
    m_state.busy = true;
    render();
    QPointer<LocalMediaLibraryController> self(this);
    try {
        auto running = operation();
        co_await std::move(running);
    } catch (...) {
        if (self)
            fail(std::current_exception());
    }
    if (self) {
        m_state.busy = false;
        m_state.status.reset();
        render();
    }
}

void LocalMediaLibraryController::message(const QString& text)
{
    showNotice(m_host, text);
}

void LocalMediaLibraryController::fail(const std::exception_ptr& failure)
{
    message(localMediaError(failure));
}
