#pragma once

#include "core/base/atomic_file.h"
#include "core/base/serial_queue.h"
#include "core/local_media/local_media_item.h"
#include "core/local_media/local_media_library.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

// Media extensions, lower case, without the dot. An item is a video item exactly when its
// extension is a video extension.
const QStringList& localVideoExtensions();
const QStringList& localAudioExtensions();
bool isLocalMediaExtension(const QString& lowerCaseExtension);
bool isLocalVideoExtension(const QString& lowerCaseExtension);

// Result of importing one file: the item made or found, and whether a new copy was made.
struct LocalImportOutcome {
    LocalMediaItem item;
    bool imported = false;
};

// Given an item freshly made by an import, the item to store instead (the legacy restore).
// It runs on the caller's thread and must keep the id and the path.
using LocalMediaRestore = std::function<LocalMediaItem(const LocalMediaItem&)>;

// The optional arguments of an import.
struct LocalImportOptions {
    QList<LocalSubtitle> subtitles{};
    std::optional<QString> legacySourceKey{};
    LocalMediaRestore restore{};
};

// One media file of a batch import.
struct LocalImportRequest {
    QString album;
    QString fileName;
    QString sourcePath;
    QList<LocalSubtitle> subtitles;
};

// What became of one file of a batch import: its outcome, or the failure it met.
struct LocalImportAttempt {
    std::optional<LocalImportOutcome> outcome;
    std::exception_ptr failure;
};

struct LocalMediaIndexMemo;

// All local media of the device: "local_media" in the application-support directory with the
// managed copies ("files"), the screenshots ("screenshots") and one index file ("index.json").
// Nothing is cached: every operation re-reads the index, and every change rewrites it whole. The
// store only remembers the text it last wrote, so that an operation finding the file still
// holding exactly that text can reuse the unchanged item records instead of decoding them.
//
// Operations run one at a time in call order; a failed one does not stop the next. File and
// JSON work happens on a worker thread. Failures are StateError (the sentence to show; failed
// file access becomes "本地媒体文件无法读写，请检查存储空间及文件权限"), or FormatError for an
// invalid item handed in.
class LocalMediaStore {
public:
    using Restore = LocalMediaRestore;
    using ImportOptions = LocalImportOptions;

    // A store whose root is `dataDirectory` + "/local_media". `clockMicros` gives the current
    // time in microseconds since the epoch (ids, screenshot names, import times); `writeFaults`
    // is handed to every atomic write of the store (tests).
    explicit LocalMediaStore(QString dataDirectory, std::function<qint64()> clockMicros = {},
                             atomic_file::FaultInjector writeFaults = {});
    ~LocalMediaStore();
    LocalMediaStore(const LocalMediaStore&) = delete;
    LocalMediaStore& operator=(const LocalMediaStore&) = delete;

    // The stored items in store order (empty when there is no index yet).
    QCoro::Task<QList<LocalMediaItem>> list();
    // The library record, its album list completed with the album of every item.
    QCoro::Task<LocalMediaLibrary> library();

    // Replaces the stored item with the same id; an id no longer stored is ignored. The item is
    // checked through JSON before it is queued (FormatError), and stored as read back, so
    // indexes outside its cue list are dropped.
    QCoro::Task<void> save(const LocalMediaItem& item);
    // Applies `edit` to the item as stored at that moment and saves the result in the same step
    // of the chain, so nothing saved in between is lost. `edit` runs on a worker thread and may
    // throw to refuse the change. Gives the saved item, or none when the id is no longer stored.
    using ItemEdit = std::function<LocalMediaItem(const LocalMediaItem&)>;
    QCoro::Task<std::optional<LocalMediaItem>> update(const QString& id, ItemEdit edit);

    QCoro::Task<void> savePreferences(const LocalLibraryPreferences& preferences);
    // Replaces the remembered entry of the same path and puts it last.
    QCoro::Task<void> rememberDirectory(const LocalScanDirectory& directory);

    QCoro::Task<void> createAlbum(const QString& name);
    QCoro::Task<void> renameAlbum(const QString& currentName, const QString& newName);
    // removeCopies false moves the album's items to "默认专辑"; true removes them with their
    // copies and screenshots (deleted after the new index is written).
    QCoro::Task<void> deleteAlbum(const QString& name, bool removeCopies);
    QCoro::Task<void> moveMany(const QSet<QString>& ids, const QString& album);
    QCoro::Task<void> removeMany(const QSet<QString>& ids);
    QCoro::Task<void> remove(const QString& id);

    // Copies one media file into the store as a new item, or returns the item already made from
    // the same legacy key or (without a key) from a file with the same contents.
    QCoro::Task<LocalImportOutcome> importFileResult(const QString& album, const QString& fileName,
                                                     const QString& sourcePath, ImportOptions options = {});
    // Imports files in order as importFileResult does, each new copy named by the index once for
    // the whole batch. It stops taking files once `budget` has passed (after the first), and
    // gives one attempt for each file it took: a prefix of `requests`, at least one long.
    QCoro::Task<QList<LocalImportAttempt>> importFiles(QList<LocalImportRequest> requests,
                                                       std::chrono::milliseconds budget);
    QCoro::Task<LocalMediaItem> importLegacy(const QString& album, const QString& fileName, const QString& sourcePath,
                                             Restore restore, const QString& legacySourceKey);

    // Stores JPEG bytes for an item and gives the file name to keep in its `screenshots` map.
    QCoro::Task<QString> saveScreenshot(const QString& itemId, const QByteArray& bytes);
    // The bytes of a screenshot, or nothing when there is no such file.
    QCoro::Task<std::optional<QByteArray>> readScreenshot(const QString& name);

    // Operations queued or running (for tests and diagnostics).
    int pendingOperations() const { return m_queue.pending(); }

private:
    template <typename T>
    QCoro::Task<T> serial(std::function<QCoro::Task<T>()> action);
    // Runs blocking work, given the data directory and the remembered index text, on a worker in
    // the operation's turn.
    template <typename Work>
    auto onWorker(Work work) -> QCoro::Task<std::invoke_result_t<Work, const QString&, LocalMediaIndexMemo&>>;

    std::function<QString()> m_dataDirectory;
    std::function<qint64()> m_clockMicros;
    std::shared_ptr<LocalMediaIndexMemo> m_memo;
    SerialQueue m_queue;
};
