#pragma once

#include "core/local_media/local_subtitle.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Subtitle files: SRT, WebVTT, ASS, SSA and LRC. Both functions are pure and throw FormatError
// whose message is the sentence to show the learner; there is never a partial result.

// Turns the text of one subtitle file into its cues, sorted by start (stable for equal starts).
// The grammar follows `extension` ("srt", ".VTT", ...: one leading dot and letter case ignored).
// Every cue has 0 <= startMs < endMs and a non-blank text; bilingual cues carry their Chinese
// lines as translation.
QList<LocalSubtitle> parseLocalSubtitles(const QString& content, const QString& extension);

// Decodes the bytes of a subtitle file: UTF-16 when they start with a byte-order mark (FF FE or
// FE FF), strict UTF-8 otherwise. A UTF-8 byte-order mark stays in the text; the parser drops it.
QString decodeLocalSubtitleBytes(const QByteArray& bytes);
