#pragma once

#include "core/appearance/local_media_layout.h"
#include "core/local_learning/local_media_library_view.h"
#include "gui/local_media/library_page_state.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class LocalMediaStore;
class QWidget;

// The library page's state and what changes it directly: loading, the view (album, review list,
// search, filter), the selection, the layout, and the frame every changing operation runs in.
// Emits changed() after every change; the page renders on it.
class LocalMediaLibraryController : public QObject {
    Q_OBJECT
public:
    // `host` is the page: the parent of dialogs and notices, and where the appearance is found.
    LocalMediaLibraryController(LocalMediaStore& store, QWidget* host);

    LocalMediaStore& store() const { return *m_store; }
    QWidget* host() const { return m_host; }
    const LocalMediaLibraryPageState& state() const { return m_state; }
    // For the page's action objects, which change the state and then call render().
    LocalMediaLibraryPageState& mutableState() { return m_state; }
    // The view model of the last render.
    const LocalLibraryView& view() const { return m_views.view(); }

    // The time the counters are computed at; the system clock unless a test sets one.
    void setClock(std::function<qint64()> nowMs);
    qint64 nowMs() const;

    // Follows the appearance settings from the moment the page is under a root that provides
    // them. Called once.
    void watchAppearance();

    // Recomputes the view and emits changed().
    void render();

    // ---- view changes (synchronous) ----
    void setSearch(const QString& text);
    void setFilter(const QString& filter);
    void openAlbum(const QString& album);
    void backToAlbums();
    void showReviewList();
    void chooseAlbum(const std::optional<QString>& album);
    void toggleSelected(const QString& id);
    void selectShown(const QList<int>& shown);
    void endSelection();

    QCoro::Task<void> load();
    // The second half of a successful load: shows the loaded lists with their figures.
    void applyLoaded(std::shared_ptr<const LocalLibraryData> data);
    QCoro::Task<void> changeLayout(LocalMediaLayout layout);

    // A changing operation: busy from its first dialog to its reload, every failure shown as a
    // notice with its local media text, the status cleared at the end.
    QCoro::Task<void> changing(std::function<QCoro::Task<void>()> operation);
    void message(const QString& text);
    void fail(const std::exception_ptr& failure);

Q_SIGNALS:
    void changed();

private:
    void clearView(std::optional<QString> album, bool reviewMode);

    LocalMediaStore* m_store;
    QWidget* m_host;
    LocalMediaLibraryPageState m_state;
    LocalLibraryViewCache m_views;
    std::function<qint64()> m_clock;
};

// The base of the page's action objects: the controller's state and operations under the names
// the page used for them.
class LocalMediaLibraryPart : public QObject {
    Q_OBJECT
protected:
    explicit LocalMediaLibraryPart(LocalMediaLibraryController& controller)
        : QObject(&controller), m_controller(controller), m_host(controller.host()),
          m_state(controller.mutableState()), m_store(&controller.store())
    {
    }

    void render() { m_controller.render(); }
    QCoro::Task<void> load() { return m_controller.load(); }
    void openAlbum(const QString& album) { m_controller.openAlbum(album); }
    QCoro::Task<void> changing(std::function<QCoro::Task<void>()> operation)
    {
        return m_controller.changing(std::move(operation));
    }
    void message(const QString& text) { m_controller.message(text); }
    void fail(const std::exception_ptr& failure) { m_controller.fail(failure); }

    LocalMediaLibraryController& m_controller;
    QWidget* m_host;
    LocalMediaLibraryPageState& m_state;
    LocalMediaStore* m_store;
};
