#pragma once

#include "core/local_media/local_media_item.h"

#include <QString>

#include <optional>
#include <utility>

// Corrections of an item's cues made on the learning screen. The item keeps its learning state
// per cue index, so every edit that adds or drops a cue renumbers each per-cue set and map.

// An edit of one cue: merged with the next cue, split in two at the text's middle separator, or
// deleted.
enum class LocalSubtitleEdit { merge, split, remove };

// The item with the cue at `index` changed by `edit`. None when the edit does not apply: an index
// outside the cues, an unknown edit, merging the last cue, splitting a text of fewer than two
// characters or a cue shorter than 2 ms, deleting the only cue. The replaced cues lose their
// learning state; their notes go to the cue that takes their place. The result's current cue is
// the one at `index` (or the new last one), with the position at its start.
std::optional<LocalMediaItem> editLocalSubtitle(const LocalMediaItem& item, int index, LocalSubtitleEdit edit);

// A cue text cut in two at the separator nearest its middle (in characters), or at the middle
// when there is none near it; both parts trimmed. None when either part would be empty.
std::optional<std::pair<QString, QString>> splitLocalSubtitleText(const QString& text);
