#pragma once

#include "core/appearance/local_media_layout.h"
#include "gui/local_media/library_controller.h"
#include "gui/local_media/library_operations.h"

#include <QCoro/QCoroTask>
#include <QSet>

#include <functional>

class LocalMediaItem;
class LocalMediaLibraryImport;
class QMenu;

// The library page's management: the management, album and media menus and their operations,
// the batch actions on the selection, the sort dialog, the old library's import, playing an item
// and opening the settings.
class LocalMediaLibraryActions : public LocalMediaLibraryPart {
    Q_OBJECT
public:
    LocalMediaLibraryActions(LocalMediaLibraryController& controller, LocalMediaLibraryImport& import);

    // Each entry starts its operation; object names are the entries' keys ("rename" ...).
    QMenu* createManagementMenu(QWidget* parent);
    QMenu* createAlbumMenu(const QString& album, QWidget* parent);
    QMenu* createMediaMenu(const QString& itemId, QWidget* parent);

    QCoro::Task<void> manage(LibraryCommand command);
    QCoro::Task<void> manageAlbum(QString album, AlbumAction action);
    QCoro::Task<void> edit(QString itemId, MediaEdit action);
    QCoro::Task<void> batch(BatchAction action);
    QCoro::Task<void> sortDialog();
    QCoro::Task<void> play(QString itemId);
    // A tap on a media card: toggles the selection in selection mode, otherwise plays it.
    void activate(const QString& itemId);
    void openSettings();

private:
    QCoro::Task<void> runManageAlbum(QString album, AlbumAction action);
    QCoro::Task<void> runEdit(LocalMediaItem item, MediaEdit action);
    QCoro::Task<void> runBatch(BatchAction action, QSet<QString> ids);
    QCoro::Task<void> createAlbum();
    QCoro::Task<void> openLegacyImport();

    LocalMediaLibraryImport& m_import;
};
