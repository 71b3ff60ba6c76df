#pragma once

#include "core/local_media/legacy_database_snapshot.h"
#include "core/local_media/local_media_item.h"
#include "core/local_media/local_subtitle.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// A sentence record of the older library that could not be tied to a cue.
struct LegacyUnmatchedRecord {
    QString id;     // the record's id as text
    QString text;   // its text, trimmed
    QString reason; // why it stays behind
};

// What the migration will do with one media item of the older library.
struct LegacyMediaPreview {
    QString sourceKey; // identity across migrations, kept in the new item's legacySourceKey
    QString title;
    QString fileName;
    QString album;        // target album
    QString originalPath; // stored path, trimmed
    std::optional<QString> resolvedPath; // the file found on disk; none when missing or ambiguous
    QList<LocalSubtitle> subtitles;      // the cues the new item gets
    // Cue index and the old record tied to it, in the order the ties were made.
    std::vector<std::pair<int, LegacyRow>> matched;
    QList<LegacyUnmatchedRecord> unmatched;
    QStringList notes;
    bool alreadyImported = false;
    std::optional<QString> blockReason;

    bool importable() const { return resolvedPath.has_value() && !blockReason.has_value() && !alreadyImported; }

    // Carries the old learning state onto the item the store has just made from this media.
    LocalMediaItem restore(const LocalMediaItem& item) const;
};

// The result of reading the older library: a snapshot that nothing refreshes. Copies are cheap.
struct LegacyImportPreview {
    QStringList albums;                       // album names to create, table order, each once
    QList<LegacyMediaPreview> media;          // table order
    QList<LegacyUnmatchedRecord> orphanRecords; // records whose media does not exist
    QList<QPair<QString, QString>> invalidAlbums; // album name and why it cannot be created

    int matchedRecords() const;
    int unmatchedRecords() const;
    int missing() const;
    int alreadyImported() const;
    int importable() const;
};

struct LegacyImportResult {
    int imported = 0;
    QStringList messages; // one per failed album or media, in order
};
