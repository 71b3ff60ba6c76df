#pragma once

#include "core/local_media/local_media_library.h"
#include "core/platform/platform_services.h"
#include "gui/local_media/library_controller.h"

#include <QCoro/QCoroTask>

#include <optional>

struct LocalImportFile;

// The file type group of the import's file dialog: "音频、视频与字幕" (audio, video, then
// subtitle extensions), or "字幕" alone for the subtitle actions.
FileTypeGroup localImportFileTypes(bool subtitlesOnly);

// The library page's import actions: files, a new directory, a remembered directory.
class LocalMediaLibraryImport : public LocalMediaLibraryPart {
    Q_OBJECT
public:
    explicit LocalMediaLibraryImport(LocalMediaLibraryController& controller);

    // Files (directory false, no scan), a new directory (directory true) or a remembered one.
    QCoro::Task<void> importMedia(bool directory, std::optional<LocalScanDirectory> scan);
    QCoro::Task<void> rescan();

private:
    QCoro::Task<void> runImport(bool directory, std::optional<LocalScanDirectory> scan);
    QCoro::Task<QList<LocalImportFile>> pickFiles();
    void showProgress(int done, int total);

    bool m_progressQueued = false;
};
