#pragma once

#include "core/appearance/local_media_layout.h"
#include "core/local_media/local_media_library.h"
#include "core/local_media/local_media_library_view.h"
#include "gui/local_media/library_actions.h"
#include "gui/local_media/library_controller.h"
#include "gui/local_media/library_import.h"
#include "gui/local_media/library_operations.h"
#include "gui/local_media/library_page_state.h"
#include "gui/ui/navigator.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class LocalMediaLayoutMenu;
class LocalMediaLibraryBody;
class LocalMediaStore;
class PageFactories;
struct LocalImportFile;
class ElidedLabel;
class QLabel;
class QMenu;
class QToolButton;

// The library page of the local media: albums with their statistics, one album or the media
// due for review, search, filter and order, and every library operation. The home shell shows
// it embedded; elsewhere it is pushed as a page of its own.
//
// The page draws the frame (title bar, theme, back handling) and holds the body of the current
// layout; the controller holds the state, the action objects run the operations. The page's
// operations below hand over to them, so the bodies and the openers need only the page.
class LocalMediaLibraryPage : public QWidget, public BackGuard {
    Q_OBJECT
public:
    // Registers the embedded page (home destination 6) and the pushed page, both over `store`,
    // with a window's page factories.
    static void registerPages(PageFactories& pages, LocalMediaStore& store);

    LocalMediaLibraryPage(bool embedded, LocalMediaStore& store, QWidget* parent = nullptr);
    ~LocalMediaLibraryPage() override;

    bool embedded() const { return m_embedded; }
    LocalMediaLibraryController& controller() const { return *m_controller; }
    LocalMediaLibraryActions& actions() const { return *m_actions; }
    LocalMediaLibraryImport& imports() const { return *m_import; }
    LocalMediaStore& store() const { return m_controller->store(); }
    const LocalMediaLibraryPageState& state() const { return m_controller->state(); }
    // The view model of the last render.
    const LocalLibraryView& view() const { return m_controller->view(); }
    LocalMediaLibraryBody* body() const { return m_body; }

    // The time the counters are computed at; the system clock unless a test sets one.
    void setClock(std::function<qint64()> nowMs) { m_controller->setClock(std::move(nowMs)); }
    qint64 nowMs() const { return m_controller->nowMs(); }

    // ---- view changes (synchronous) ----
    void setSearch(const QString& text) { m_controller->setSearch(text); }
    void setFilter(const QString& filter) { m_controller->setFilter(filter); }
    void openAlbum(const QString& album) { m_controller->openAlbum(album); }
    void backToAlbums() { m_controller->backToAlbums(); }
    void showReviewList() { m_controller->showReviewList(); }
    // The album chips of the cards layout: open an album (none: all albums) without touching the
    // filter, the search or the selection.
    void chooseAlbum(const std::optional<QString>& album) { m_controller->chooseAlbum(album); }
    void toggleSelected(const QString& id) { m_controller->toggleSelected(id); }
    // Adds every item of the shown list (data indexes) to the selection.
    void selectShown(const QList<int>& shown) { m_controller->selectShown(shown); }
    void endSelection() { m_controller->endSelection(); }
    // A tap on a media card: toggles the selection in selection mode, otherwise plays it.
    void activateMedia(const QString& id);

    // ---- operations (asynchronous; each catches and shows its own failures) ----
    QCoro::Task<void> load() { return m_controller->load(); }
    QCoro::Task<void> manage(LibraryCommand command) { return m_actions->manage(command); }
    QCoro::Task<void> manageAlbum(QString album, AlbumAction action) { return m_actions->manageAlbum(album, action); }
    QCoro::Task<void> edit(QString itemId, MediaEdit action) { return m_actions->edit(itemId, action); }
    QCoro::Task<void> batch(BatchAction action) { return m_actions->batch(action); }
    QCoro::Task<void> sortDialog() { return m_actions->sortDialog(); }
    QCoro::Task<void> changeLayout(LocalMediaLayout layout) { return m_controller->changeLayout(layout); }
    QCoro::Task<void> play(QString itemId) { return m_actions->play(itemId); }
    // Files (directory false, no scan), a new directory (directory true) or a remembered one.
    QCoro::Task<void> importMedia(bool directory, std::optional<LocalScanDirectory> scan)
    {
        return m_import->importMedia(directory, scan);
    }
    QCoro::Task<void> rescan() { return m_import->rescan(); }
    void openSettings() { m_actions->openSettings(); }

    // ---- menus: each entry starts its operation; object names are the entry keys ----
    QMenu* createManagementMenu(QWidget* parent) { return m_actions->createManagementMenu(parent); }
    QMenu* createAlbumMenu(const QString& album, QWidget* parent) { return m_actions->createAlbumMenu(album, parent); }
    QMenu* createMediaMenu(const QString& itemId, QWidget* parent) { return m_actions->createMediaMenu(itemId, parent); }

    bool allowBack() override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildFrame();
    void render();
    void renderWidgets();
    void renderFrame();
    void ensureBody();

    bool m_embedded;
    LocalMediaLibraryController* m_controller;
    LocalMediaLibraryImport* m_import;
    LocalMediaLibraryActions* m_actions;

    QWidget* m_bar = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_pageBack = nullptr;
    ElidedLabel* m_title = nullptr;
    LocalMediaLayoutMenu* m_layoutMenu = nullptr;
    QToolButton* m_settings = nullptr;
    QToolButton* m_importFiles = nullptr;
    QToolButton* m_importDirectory = nullptr;
    QToolButton* m_management = nullptr;
    QToolButton* m_refresh = nullptr;
    LocalMediaLibraryBody* m_body = nullptr;
    std::optional<LocalMediaLayout> m_bodyLayout;
};
