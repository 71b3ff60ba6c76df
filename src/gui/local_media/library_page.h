#pragma once

#include "core/local_media/local_media_library_view.h"
#include "core/appearance/local_media_layout.h"
#include "core/local_media/local_media_library.h"
#include "core/platform/platform_services.h"
#include "gui/local_media/library_page_state.h"
#include "gui/ui/navigator.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

// The file type group of the import's file dialog: "音频、视频与字幕" (audio, video, then
// subtitle extensions), or "字幕" alone for the subtitle actions.
FileTypeGroup localImportFileTypes(bool subtitlesOnly);

class LocalMediaLayoutMenu;
class LocalMediaLibraryBody;
class LocalMediaStore;
class PageFactories;
struct LocalImportFile;
class QLabel;
class QMenu;
class QToolButton;

// The library page of the local media: albums with their statistics, one album or the media
// due for review, search, filter and order, and every library operation. The home shell shows
// it embedded; elsewhere it is pushed as a page of its own.
//
// The page owns its state (LocalMediaLibraryPageState) and the frame (title bar, theme, back
// handling); the body of the current layout draws the rest and calls the operations below.
class LocalMediaLibraryPage : public QWidget, public BackGuard {
    Q_OBJECT
public:
    // Registers the embedded page (home destination 6) and the pushed page, both over `store`,
    // with a window's page factories.
    static void registerPages(PageFactories& pages, LocalMediaStore& store);

    LocalMediaLibraryPage(bool embedded, LocalMediaStore& store, QWidget* parent = nullptr);
    ~LocalMediaLibraryPage() override;

    bool embedded() const { return m_embedded; }
    LocalMediaStore& store() const { return *m_store; }
    const LocalMediaLibraryPageState& state() const { return m_state; }
    // The view model of the last render.
    const LocalLibraryView& view() const { return m_view; }
    LocalMediaLibraryBody* body() const { return m_body; }

    // The time the counters are computed at; the system clock unless a test sets one.
    void setClock(std::function<qint64()> nowMs);
    qint64 nowMs() const;

    // ---- view changes (synchronous) ----
    void setSearch(const QString& text);
    void setFilter(const QString& filter);
    void openAlbum(const QString& album);
    void backToAlbums();
    void showReviewList();
    // The album chips of the cards layout: open an album (none: all albums) without touching the
    // filter, the search or the selection.
    void chooseAlbum(const std::optional<QString>& album);
    void toggleSelected(const QString& id);
    // Adds every item of the shown list (data indexes) to the selection.
    void selectShown(const QList<int>& shown);
    void endSelection();
    // A tap on a media card: toggles the selection in selection mode, otherwise plays it.
    void activateMedia(const QString& id);

    // ---- operations (asynchronous; each catches and shows its own failures) ----
    QCoro::Task<void> load();
    // The second half of a successful load: shows the loaded lists with their figures.
    void applyLoaded(std::shared_ptr<const LocalLibraryData> data);
    QCoro::Task<void> manage(QString value);
    QCoro::Task<void> manageAlbum(QString album, QString action);
    QCoro::Task<void> edit(QString itemId, QString action);
    QCoro::Task<void> batch(QString action);
    QCoro::Task<void> sortDialog();
    QCoro::Task<void> changeLayout(LocalMediaLayout layout);
    QCoro::Task<void> play(QString itemId);
    // Files (directory false, no scan), a new directory (directory true) or a remembered one.
    QCoro::Task<void> importMedia(bool directory, std::optional<LocalScanDirectory> scan);
    QCoro::Task<void> rescan();
    void openSettings();

    // ---- menus: each entry starts its operation; object names are the entry values ----
    QMenu* createManagementMenu(QWidget* parent);
    QMenu* createAlbumMenu(const QString& album, QWidget* parent);
    QMenu* createMediaMenu(const QString& itemId, QWidget* parent);

    bool allowBack() override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildFrame();
    void render();
    void renderFrame();
    void ensureBody();
    void readAppearance();
    void clearView(std::optional<QString> album, bool reviewMode);
    void message(const QString& text);
    void fail(const std::exception_ptr& failure);
    // A changing operation: busy from its first dialog to its reload, every failure shown as a
    // notice with its local media text, the status cleared at the end.
    QCoro::Task<void> changing(std::function<QCoro::Task<void>()> operation);
    QCoro::Task<void> runManageAlbum(QString album, QString action);
    QCoro::Task<void> runEdit(LocalMediaItem item, QString action);
    QCoro::Task<void> runBatch(QString action, QSet<QString> ids);
    QCoro::Task<void> runImport(bool directory, std::optional<LocalScanDirectory> scan);
    QCoro::Task<void> createAlbum();
    QCoro::Task<void> openLegacyImport();
    QCoro::Task<QList<LocalImportFile>> pickFiles();

    bool m_embedded;
    LocalMediaStore* m_store;
    LocalMediaLibraryPageState m_state;
    LocalLibraryView m_view;
    std::function<qint64()> m_clock;
    bool m_appearanceWatched = false;

    QWidget* m_bar = nullptr;
    QToolButton* m_back = nullptr;
    QToolButton* m_pageBack = nullptr;
    QLabel* m_title = nullptr;
    LocalMediaLayoutMenu* m_layoutMenu = nullptr;
    QToolButton* m_settings = nullptr;
    QToolButton* m_importFiles = nullptr;
    QToolButton* m_importDirectory = nullptr;
    QToolButton* m_management = nullptr;
    QToolButton* m_refresh = nullptr;
    LocalMediaLibraryBody* m_body = nullptr;
    std::optional<LocalMediaLayout> m_bodyLayout;
};
