#pragma once

#include "models/local_subtitle.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>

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
