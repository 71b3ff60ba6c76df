#pragma once

#include "core/local_media/local_media_item.h"

#include <QString>

// What the cues of an exported SRT file carry.
enum class LocalSubtitleExportKind { original, translation, bilingual };

// The SRT text of an item's cues and how many went in or were left out.
struct LocalSubtitleExport {
    QString text;
    int written = 0;
    int skipped = 0;
};

// The kind's name in file names ("original", "translation", "bilingual") and its label ("原文" ...).
QString localSubtitleExportKindName(LocalSubtitleExportKind kind);
QString localSubtitleExportKindLabel(LocalSubtitleExportKind kind);

// The item's cues as SRT (line feeds only, no byte-order mark), shifted by the item's
// subtitleOffsetMs when `applyOffset`. Starts are clamped to [0, 2147483647 s]; a cue is left out
// when its start is not before its end or its body is blank. Blank lines inside a body are
// dropped: an SRT reader would take one for the end of the block.
LocalSubtitleExport exportLocalSubtitles(const LocalMediaItem& item, bool applyOffset, LocalSubtitleExportKind kind);

// "HH:MM:SS,mmm" for a time of 0 or more; hours take three or more digits from 100 on.
QString subtitleTimestamp(qint64 ms);

// The save dialog's suggested name: the title with characters file systems refuse replaced by
// "_", then ".<kind name>.adjusted.srt"; a long title is cut at a character so the name stays
// within 255 bytes, what file systems take.
QString localSubtitleExportFileName(const QString& title, LocalSubtitleExportKind kind);
