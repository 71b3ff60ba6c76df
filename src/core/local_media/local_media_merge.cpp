#include "core/local_media/local_media_merge.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using Fields = LocalMediaItem::Fields;

// Everything the item keeps about one cue.
struct CueState {
    bool mastered = false;
    bool ignored = false;
    bool wrong = false;
    std::optional<qint64> reviewAt;
    std::optional<qint64> reviewStartedAt;
    std::optional<qint64> reviewProgress;
    std::optional<QString> note;
    std::optional<LocalSentenceHistory> history;
    std::optional<QString> screenshot;

    bool operator==(const CueState&) const = default;
};

template <typename V>
std::optional<V> entry(const OrderedMap<int, V>& map, int index)
{
    const V* found = map.find(index);
    return found ? std::optional<V>(*found) : std::nullopt;
}

template <typename V>
void put(OrderedMap<int, V>& map, int index, const std::optional<V>& value)
{
    if (value)
        map.insert(index, *value);
    else
        map.remove(index);
}

void put(LocalCueSet& set, int index, bool in)
{
    if (in)
        set.insert(index);
    else
        set.remove(index);
}

CueState cueState(const Fields& f, int i)
{
    return {.mastered = f.mastered.contains(i),
            .ignored = f.ignored.contains(i),
            .wrong = f.wrong.contains(i),
            .reviewAt = entry(f.reviewAt, i),
            .reviewStartedAt = entry(f.reviewStartedAt, i),
            .reviewProgress = entry(f.reviewProgress, i),
            .note = entry(f.notes, i),
            .history = entry(f.history, i),
            .screenshot = entry(f.screenshots, i)};
}

void setCueState(Fields& f, int i, const CueState& s)
{
    put(f.mastered, i, s.mastered);
    put(f.ignored, i, s.ignored);
    put(f.wrong, i, s.wrong);
    put(f.reviewAt, i, s.reviewAt);
    put(f.reviewStartedAt, i, s.reviewStartedAt);
    put(f.reviewProgress, i, s.reviewProgress);
    put(f.notes, i, s.note);
    put(f.history, i, s.history);
    put(f.screenshots, i, s.screenshot);
}

// Where each cue of `from` stands in `to`, or -1 where an edit replaced it. Lists of one length
// keep their numbering (a cue moved in time stays the same cue); otherwise the cues before and
// after the changed stretch are matched from both ends, as a merge, split or delete leaves them.
std::vector<int> cueMap(const QList<LocalSubtitle>& from, const QList<LocalSubtitle>& to)
{
    const int n = int(from.size());
    const int m = int(to.size());
    std::vector<int> map(size_t(n), -1);
    if (n == m) {
        for (int i = 0; i < n; ++i)
            map[size_t(i)] = i;
        return map;
    }
    const int shorter = std::min(n, m);
    int head = 0;
    while (head < shorter && from.at(head) == to.at(head))
        ++head;
    int tail = 0;
    while (tail < shorter - head && from.at(n - 1 - tail) == to.at(m - 1 - tail))
        ++tail;
    for (int i = 0; i < head; ++i)
        map[size_t(i)] = i;
    for (int i = n - tail; i < n; ++i)
        map[size_t(i)] = i + (m - n);
    return map;
}

template <typename T>
T pick(const T& base, const T& mine, const T& theirs)
{
    return mine == base ? theirs : mine;
}

} // namespace

bool localSameButPlace(const LocalMediaItem& a, const LocalMediaItem& b)
{
    Fields placed = a.fields();
    placed.positionMs = b.positionMs();
    placed.selectedSubtitle = b.selectedSubtitle();
    return placed == b.fields();
}

LocalMediaItem mergeLocalMediaItem(const LocalMediaItem& base, const LocalMediaItem& mine, const LocalMediaItem& theirs)
{
    // Nobody else wrote: the common case, and the cheap one.
    if (localSameButPlace(theirs, base))
        return mine;

    const Fields& b = base.fields();
    const Fields& m = mine.fields();
    const Fields& t = theirs.fields();
    const bool mineCues = m.subtitles != b.subtitles;
    // The numbering of the result is that of the side whose cue list it takes.
    Fields out = mineCues ? m : t;
    out.id = t.id;
    out.path = t.path;
    out.video = t.video;
    out.title = pick(b.title, m.title, t.title);
    out.album = pick(b.album, m.album, t.album);
    out.legacySourceKey = pick(b.legacySourceKey, m.legacySourceKey, t.legacySourceKey);
    out.speed = pick(b.speed, m.speed, t.speed);
    out.subtitleOffsetMs = pick(b.subtitleOffsetMs, m.subtitleOffsetMs, t.subtitleOffsetMs);
    out.repeatDelaySeconds = pick(b.repeatDelaySeconds, m.repeatDelaySeconds, t.repeatDelaySeconds);
    out.autoSkipGaps = pick(b.autoSkipGaps, m.autoSkipGaps, t.autoSkipGaps);

    const std::vector<int> toMine = cueMap(b.subtitles, m.subtitles);
    const std::vector<int> toTheirs = cueMap(b.subtitles, t.subtitles);
    for (int k = 0; k < int(b.subtitles.size()); ++k) {
        const int i = toMine[size_t(k)];
        const int j = toTheirs[size_t(k)];
        const int at = mineCues ? i : j;
        if (at < 0)
            continue;
        const CueState before = cueState(b, k);
        const bool mineChanged = i >= 0 && !(cueState(m, i) == before);
        if (mineCues) {
            if (!mineChanged && j >= 0) {
                const CueState other = cueState(t, j);
                if (!(other == before))
                    setCueState(out, at, other);
            }
        } else if (mineChanged) {
            setCueState(out, at, cueState(m, i));
        }
    }

    // Both screens count their own time: each adds what it counted since its last write.
    out.studyMsByDay = t.studyMsByDay;
    for (const auto& [day, ms] : m.studyMsByDay) {
        const qint64 added = ms - b.studyMsByDay.value(day, 0);
        if (added != 0)
            out.studyMsByDay.insert(day, std::max<qint64>(0, out.studyMsByDay.value(day, 0) + added));
    }

    out.positionMs = m.positionMs;
    out.selectedSubtitle = m.selectedSubtitle;
    if (!mineCues && out.selectedSubtitle && !out.subtitles.isEmpty()) {
        // The current cue where the other side's cue list put it.
        const int chosen = *out.selectedSubtitle;
        const int moved = chosen >= 0 && chosen < int(toTheirs.size()) ? toTheirs[size_t(chosen)] : -1;
        out.selectedSubtitle = moved >= 0 ? moved : std::clamp(chosen, 0, int(out.subtitles.size()) - 1);
    }
    return LocalMediaItem(std::move(out));
}
