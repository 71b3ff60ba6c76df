#pragma once

#include "core/local_media/local_media_item.h"

// Two screens can hold the same item (a second library opened from a sign-in page over the
// first learning screen): each must write only what it changed, or the later save undoes the
// other's progress.
//
// The item to store when `mine` was made from `base` and the store now holds `theirs`: `theirs`
// with what `mine` changed since `base` on top.
// - Per cue, the whole learning state of a cue (mastered, ignored, wrong, review times, note,
//   history, screenshot) is taken from `mine` where `mine` changed it, otherwise from `theirs`.
//   A cue list changed by merging, splitting or deleting renumbers the other side's cues as the
//   edit did; the cues an edit replaced keep no state from the other side.
// - The cue list is `mine`'s when `mine` changed it, otherwise `theirs`'s.
// - Study time adds up: each day gets what `mine` added to it since `base`.
// - Other settings (speed, offset, delay, skipping, title, album) are `mine`'s where it changed
//   them; the position and the current cue are always `mine`'s.
LocalMediaItem mergeLocalMediaItem(const LocalMediaItem& base, const LocalMediaItem& mine, const LocalMediaItem& theirs);

// The items are equal but for the position and the current cue.
bool localSameButPlace(const LocalMediaItem& a, const LocalMediaItem& b);
