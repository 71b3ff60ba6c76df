#pragma once

#include "core/local_media/local_media_store.h"
#include "core/local_media/local_subtitle.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

// Import of the learner's files into the media store, and the helpers the library pages share:
// reading one subtitle file, merging translation cues by time, and the failure text to show.

// Subtitle files larger than this are refused before they are read.
inline constexpr qint64 kLocalSubtitleMaxBytes = 5 * 1024 * 1024;

// Extensions, lower case and without the dot, of the subtitle files the import reads.
const QStringList& localSubtitleExtensions();

// The last path segment; "/" and "\" both separate segments.
QString localFileName(const QString& path);

// The text after the last ".", lower-cased; the whole name lower-cased when it has no ".".
QString localExtension(const QString& fileName);

// Reads and parses one subtitle file; the format follows the extension of `fileName`, not of
// `path`. Fails with FormatError (size, encoding, content) or FileSystemError.
QCoro::Task<QList<LocalSubtitle>> readLocalSubtitles(QString path, QString fileName);
// The same read, blocking: for work that already runs on a worker thread.
QList<LocalSubtitle> readLocalSubtitlesBlocking(const QString& path, const QString& fileName);

struct LocalTranslationMatch {
    int matched = 0;                 // cues that received at least one translation
    QList<LocalSubtitle> subtitles;  // one per input cue, same order, translation replaced
};

// Gives each cue the translation of the translation cues it overlaps by at least half the
// shorter of the two durations. `cues` are expected sorted by start; `translations` need not be.
LocalTranslationMatch matchLocalTranslations(const QList<LocalSubtitle>& cues, const QList<LocalSubtitle>& translations);

// The Chinese text to show for any failure of the local media library.
QString localMediaError(const std::exception_ptr& failure);
QString localMediaError(const std::exception& failure);

// One candidate file of an import: its path and its file name (the last path segment).
struct LocalImportFile {
    QString path;
    QString name;
    friend bool operator==(const LocalImportFile&, const LocalImportFile&) = default;
};

// What a directory scan found: the media and subtitle files, sorted by path, and how many such
// files it left out because their path is not UTF-8 (names from archives made under another
// encoding): they could not be opened again by the name the program holds.
struct LocalDirectoryScan {
    QList<LocalImportFile> files;
    int unreadableNames = 0;
};

// What the learner reads about the files a scan left out for their names.
QString localUnreadableNamesMessage(int count);

// What an import did: media newly added, media found already in the store, and one message per
// problem in batch order.
struct LocalImportResult {
    int imported = 0;
    int skipped = 0;
    QStringList messages;
};

// Imports the learner's media files with their subtitle and translation files into a store.
// The library page makes one per import; only the store outlives it.
class LocalMediaImporter {
public:
    // Called with (files done, total) before and after each media file.
    using Progress = std::function<void(int done, int total)>;

    explicit LocalMediaImporter(LocalMediaStore& store) : m_store(&store) {}

    LocalMediaStore& store() const { return *m_store; }

    // The media and subtitle files below `directory`; symbolic links are neither followed nor
    // listed. Fails with StateError past 10,000 entries or 2,000 collected files, and with
    // std::filesystem::filesystem_error when the directory cannot be listed.
    QCoro::Task<LocalDirectoryScan> scanDirectory(QString directory);

    // Imports every media file of `files` with its subtitle and translation file. `directory`
    // is the scanned directory the batch came from (none for files picked one by one); with
    // `splitSubdirectories` each sub-directory of it goes into its own album "{album} / {path}",
    // and the directory is remembered afterwards. Only a batch without media and a failure to
    // remember the directory fail the call; every other problem becomes a message.
    QCoro::Task<LocalImportResult> import(QList<LocalImportFile> files, QString album,
                                          std::optional<QString> directory = std::nullopt, Progress progress = {},
                                          bool splitSubdirectories = false);

private:
    LocalMediaStore* m_store;
};
