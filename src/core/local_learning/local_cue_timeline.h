#pragma once

#include "core/local_media/local_media_item.h"

// Cue times on the media's time line: the stored times plus the item's global subtitle offset,
// kept within 0..2147483647 ms. The stored cues themselves stay unshifted.

// Start and end of cue `index` (a valid index).
qint64 localCueStart(const LocalMediaItem& item, int index);
qint64 localCueEnd(const LocalMediaItem& item, int index);

// The cue playing at `positionMs`: the last one whose start is not after it, looking no further
// than the first cue that starts later. 0 when even the first cue starts later, or without cues.
int localCueIndexAt(const LocalMediaItem& item, qint64 positionMs);
