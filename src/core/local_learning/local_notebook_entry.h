#pragma once

#include "core/local_media/local_media_item.h"
#include "core/session/notebook_additions.h"

#include <QString>

// What the learning screen's notebook page sends for one cue of an item: the sentence, and each
// chosen word with where it was met. Only text leaves the device; media and screenshots stay.

// A cue's raw start in seconds as a decimal number that always shows a fraction: 12500 ms
// reads "12.5", 12000 ms "12.0".
QString localNotebookSeconds(qint64 startMs);

// "<title> · 第 <n> 句 · <seconds> 秒"; `index` must name a cue of the item.
QString localNotebookSource(const LocalMediaItem& item, int index);

// The cue with its translation (null when empty) and the trimmed note (null when blank).
NotebookSentence localNotebookSentence(const LocalMediaItem& item, int index, const QString& note);

// A word of the cue: its note is the source, the cue text and, when the note is not blank, the
// trimmed note, one per line.
NotebookWord localNotebookWord(const LocalMediaItem& item, int index, const QString& word, const QString& note);
