#pragma once

// The library page's operations. Menu entries keep stable object names ("rename", "delete" ...),
// mapped from these in the menus.

// The entries of the management menu.
enum class LibraryCommand {
    create,
    renameAlbum, // the open album
    deleteAlbum, // the open album
    select,      // starts or ends the batch selection
    sort,
    rescan,
    legacy,
};

// The entries of an album's menu.
enum class AlbumAction {
    rename,
    remove,
};

// The entries of a media item's menu.
enum class MediaEdit {
    subtitle,
    translation,
    title,
    album,
    remove,
};

// The buttons of the selection bar.
enum class BatchAction {
    move,
    remove,
};
