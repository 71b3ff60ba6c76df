/*
 * Runs an import from choosing the files to reporting the result. importMedia() sets the first
 * status and passes runImport() to the controller's changing(), which keeps the page busy and
 * shows an exception as a notice. runImport() gathers files from the picker or a directory scan,
 * asks for what is not yet known, imports, reloads and reports. rescan() enters the same path with
 * a remembered directory, whose album and arrangement replace the questions.
 */
#include "gui/local_media/library_import.h"

#include "core/base/errors.h"
#include "core/local_media/local_media_importer.h"
#include "core/local_media/local_media_store.h"
#include "gui/ui/service_scope.h"
#include "gui/local_media/library_dialogs.h"

#include <QPointer>

FileTypeGroup localImportFileTypes(bool subtitlesOnly)
{
    if (subtitlesOnly)
        return {QStringLiteral("字幕"), localSubtitleExtensions()};
    return {QStringLiteral("音频、视频与字幕"),
            localAudioExtensions() + localVideoExtensions() + localSubtitleExtensions()};
}

namespace {

FileDialogs& fileDialogs(const QWidget* page)
{
    FileDialogs* dialogs = ServiceScope::fileDialogs(page);
    // Thrown instead of returned as null, so callers need no check; inside changing() it ends the
    // import with this text as its cause.
    if (!dialogs)
        throw StateError(QStringLiteral("无法打开文件选择窗口"));
    return *dialogs;
}

} // namespace

LocalMediaLibraryImport::LocalMediaLibraryImport(LocalMediaLibraryController& controller)
    : LocalMediaLibraryPart(controller)
{
}

QCoro::Task<QList<LocalImportFile>> LocalMediaLibraryImport::pickFiles()
{
    OpenFileOptions options;
    options.title = QStringLiteral("选择媒体和字幕");
    options.groups = {localImportFileTypes(false)};
    auto picking = fileDialogs(m_host).openFiles(options);
    const QStringList paths = co_await std::move(picking);
    QList<LocalImportFile> files;
    for (const QString& path : paths)
        files << LocalImportFile{path, localFileName(path)};
    co_return files;
}

QCoro::Task<void> LocalMediaLibraryImport::importMedia(bool directory, std::optional<LocalScanDirectory> scan)
{
    // Every control that starts an import is disabled while busy; this keeps two apart anyway.
    if (m_state.busy)
        co_return;
    // Set before changing(), whose first render then shows it.
    m_state.status = directory ? QStringLiteral("正在选择目录…") : QStringLiteral("正在选择媒体…");
    auto running = changing([this, directory, scan] { return runImport(directory, scan); });
    co_await std::move(running);
}

QCoro::Task<void> LocalMediaLibraryImport::runImport(bool directory, std::optional<LocalScanDirectory> scan)
{
    QPointer<LocalMediaLibraryImport> self(this);
    LocalMediaImporter importer(*m_store);
    // A remembered directory counts as directory mode even when the flag is false, which is how
    // rescan() calls it.
    const bool directoryMode = directory || scan;
    bool split = scan ? scan->splitSubdirectories() : false;

    QList<LocalImportFile> files;
    int unreadableNames = 0;
    QString suggested;
    std::optional<QString> root;
    if (directoryMode) {
        if (scan) {
            root = scan->path();
        } else {
            auto choosing = fileDialogs(m_host).directory(QStringLiteral("选择要导入的目录"), QStringLiteral("导入此目录"));
            root = co_await std::move(choosing);
        }
        if (!root || !self)
            co_return;
        suggested = scan ? scan->album() : localFileName(*root);
        m_state.status = QStringLiteral("正在扫描目录…");
        // The status alone draws nothing; this render replaces the choosing text before the scan
        // starts.
        render();
        auto scanning = importer.scanDirectory(*root);
        LocalDirectoryScan found = co_await std::move(scanning);
        files = std::move(found.files);
        unreadableNames = found.unreadableNames;
    } else {
        auto picking = pickFiles();
        files = co_await std::move(picking);
        // Reads the page state, so it needs the object alive; the check below ends the run
        // otherwise.
        if (self)
            suggested = m_state.album.value_or(localDefaultAlbum());
    }
    if (!self)
        co_return;
    // Names that could not be read explain an empty scan better than the general text, so they
    // come first. An empty file choice ends without a notice.
    if (files.isEmpty()) {
        if (unreadableNames > 0)
            message(localUnreadableNamesMessage(unreadableNames));
        else if (directoryMode)
            message(QStringLiteral("此目录没有可导入的音频、视频或字幕"));
        co_return;
    }

    QString album;
    if (scan) {
        album = scan->album();
    } else {
        auto asking = library_dialogs::askText(m_host, QStringLiteral("导入到专辑"), QStringLiteral("专辑名称"), suggested);
        const std::optional<QString> name = co_await std::move(asking);
        if (!self || !name)
            co_return;
        album = *name;
    }

    // Only a newly chosen directory needs this question; a remembered one brought its arrangement
    // along in split.
    if (directoryMode && !scan) {
        // Must match the numbers that library_dialogs::choose() returns.
        enum { cancel = 0, together = 1, bySubdirectory = 2 };
        auto asking = library_dialogs::choose(
            m_host, QStringLiteral("arrangement"), QStringLiteral("目录专辑安排"),
            QStringLiteral("可以将全部媒体放入一个专辑，也可以按相对子目录分别建立专辑。"
                           "已导入的重复媒体会跳过并保留原学习记录。"),
            QStringLiteral("放在同一专辑"), QStringLiteral("arrangement-together"), library_dialogs::AnswerTone::plain,
            QStringLiteral("按子目录分专辑"),
            QStringLiteral("arrangement-split"));
        const int answer = co_await std::move(asking);
        if (!self || answer == cancel)
            co_return;
        split = answer == bySubdirectory;
    }

    // Holds the guarded pointer, not this: the importer can still report after the page is gone,
    // and such reports are ignored.
    LocalMediaImporter::Progress progress = [self](int done, int total) {
        if (self)
            self->showProgress(done, total);
    };
    auto importing = importer.import(files, album, directoryMode ? root : std::nullopt, progress, split);
    LocalImportResult result = co_await std::move(importing);
    // Added to the importer's own messages, so that skipped names alone are enough to bring up the
    // detailed report below.
    if (unreadableNames > 0)
        result.messages.append(localUnreadableNamesMessage(unreadableNames));
    if (!self)
        co_return;
    // load() stores a failure in the state instead of throwing it, so the import is still reported
    // when the reload fails.
    auto reloading = load();
    co_await std::move(reloading);
    if (!self)
        co_return;
    // Shows what arrived, with no filter or search left to hide it. A split import may fill
    // several albums, so none is picked. If everything was a duplicate, the view stays where it
    // was.
    if (result.imported > 0) {
        m_state.album = split ? std::nullopt : std::optional<QString>(album);
        m_state.reviewMode = false;
        m_state.filter = library_filters::all;
        m_state.search.clear();
        render();
    }
    const QString title = QStringLiteral("已导入 %1 个媒体，跳过 %2 个重复文件").arg(result.imported).arg(result.skipped);
    if (result.messages.isEmpty()) {
        message(title);
        co_return;
    }
    // Awaited inside changing(), so the page stays busy until the report is closed.
    auto showing = library_dialogs::importResult(m_host, title, result.messages);
    co_await std::move(showing);
}

void LocalMediaLibraryImport::showProgress(int done, int total)
{
    m_state.status = QStringLiteral("正在导入 %1 / %2，请稍候…").arg(done).arg(total);
    // The files of a batch report one after another without a frame between them: the page
    // draws the last count once, not the whole library once per file.
    if (m_progressQueued)
        return;
    m_progressQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before rendering so that the next report can queue again. The status is read
            // only now: reports 1 to 50 arriving in one go draw once, with 50. With this as
            // context, the call is dropped if the object is destroyed first.
            m_progressQueued = false;
            render();
        },
        Qt::QueuedConnection);
}

QCoro::Task<void> LocalMediaLibraryImport::rescan()
{
    QPointer<LocalMediaLibraryImport> self(this);
    // Reads the directories from the loaded data, which must exist by now. The page is not busy
    // while this dialog is open; importMedia() makes that check afterwards.
    auto choosing = library_dialogs::chooseDirectory(m_host, m_state.data->library().directories());
    const std::optional<LocalScanDirectory> chosen = co_await std::move(choosing);
    if (!self || !chosen)
        co_return;
    auto importing = importMedia(false, chosen);
    co_await std::move(importing);
}
