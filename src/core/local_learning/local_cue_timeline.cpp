#include "core/local_learning/local_cue_timeline.h"

#include <algorithm>

namespace {
constexpr qint64 kLatestCueTime = 2147483647;

qint64 shifted(qint64 ms, qint64 offsetMs)
{
    return std::clamp(ms + offsetMs, qint64(0), kLatestCueTime);
}
} // namespace

qint64 localCueStart(const LocalMediaItem& item, int index)
{
    return shifted(item.subtitles().startMs(index), item.subtitleOffsetMs());
}

qint64 localCueEnd(const LocalMediaItem& item, int index)
{
    return shifted(item.subtitles().endMs(index), item.subtitleOffsetMs());
}

int localCueIndexAt(const LocalMediaItem& item, qint64 positionMs)
{
    int found = 0;
    const qsizetype count = item.subtitles().size();
    for (int i = 0; i < count; ++i) {
        if (localCueStart(item, i) > positionMs)
            break;
        found = i;
    }
    return found;
}
