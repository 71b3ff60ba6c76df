/*
 * Applies one correction to an item's cue list and returns a new item, leaving the one passed in
 * unchanged. The chosen edit first settles how many old cues go and which new ones replace them,
 * and returns none before anything is built if it cannot apply. Those two numbers then drive one
 * index mapping, which is run over the per-cue sets and maps so that learning state stays with its
 * own cue. Notes, the cue list, the selection and the playback position are settled last, from the
 * same numbers.
 */
#include "core/local_media/local_media_edit.h"

#include "core/base/text_util.h"

#include <algorithm>
#include <cmath>

namespace {

bool isSplitSeparator(char32_t c)
{
    static const std::u32string separators = U" ,.!?;:-，。！？；：";
    return separators.find(c) != std::u32string::npos;
}

// Where an old cue index goes: unchanged before the edit, dropped inside it, moved by the change
// in length after it.
struct Renumbering {
    int first;    // the first replaced index
    int replaced; // how many old cues the edit replaces
    int added;    // how many new cues take their place

    std::optional<int> operator()(int k) const
    {
        if (k < first)
            return k;
        if (k < first + replaced)
            return std::nullopt;
        // Splitting cue 3 (one replaced, two added) moves 4 to 5; merging 3 and 4 (two replaced,
        // one added) moves 5 to 4. Kept indices never collide, and the slots of the new cues stay
        // free.
        return k + added - replaced;
    }
};

LocalCueSet renumbered(const LocalCueSet& set, const Renumbering& map)
{
    LocalCueSet out;
    for (int k : set)
        if (const std::optional<int> to = map(k))
            out.insert(*to);
    return out;
}

template <typename V>
OrderedMap<int, V> renumbered(const OrderedMap<int, V>& values, const Renumbering& map)
{
    OrderedMap<int, V> out;
    for (const auto& [k, v] : values)
        if (const std::optional<int> to = map(k))
            out.insert(*to, v);
    return out;
}

} // namespace

std::optional<std::pair<QString, QString>> splitLocalSubtitleText(const QString& text)
{
    // Counting in code points keeps a cut from falling inside a surrogate pair.
    const QList<uint> chars = text::trim(text).toUcs4();
    const int count = int(chars.size());
    if (count < 2)
        return std::nullopt;
    const int half = count / 2;
    int cut = half;
    bool found = false;
    // Searches outward from the middle, up to a quarter of the length each way, trying the later
    // position first. "hello world" has 11 characters, so position 5, the space, matches at once
    // and gives "hello" and "world".
    for (int d = 0; d <= count / 4 && !found; ++d) {
        for (int p : {half + d, half - d}) {
            if (p > 0 && p < count - 1 && isSplitSeparator(char32_t(chars[p]))) {
                // The separator stays with the first part, so punctuation ends it and a space is
                // trimmed off.
                cut = p + 1;
                found = true;
                break;
            }
        }
    }
    const QString first = text::trim(QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), cut));
    const QString second = text::trim(
        QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()) + cut, count - cut));
    if (first.isEmpty() || second.isEmpty())
        return std::nullopt;
    return std::pair{first, second};
}

std::optional<LocalMediaItem> editLocalSubtitle(const LocalMediaItem& item, int index, LocalSubtitleEdit edit)
{
    const QList<LocalSubtitle>& cues = item.subtitles();
    const int n = int(cues.size());
    if (index < 0 || index >= n)
        return std::nullopt;
    const LocalSubtitle& cue = cues.at(index);
    int replaced = 1;
    QList<LocalSubtitle> added;

    switch (edit) {
    case LocalSubtitleEdit::merge: {
        if (index + 1 >= n)
            return std::nullopt;
        const LocalSubtitle& next = cues.at(index + 1);
        QStringList translations;
        for (const QString& t : {cue.translation(), next.translation()})
            if (!t.isEmpty())
                translations << t;
        replaced = 2;
        // The later end is taken because the next cue may end before this one does.
        added << cue.copyWith({.endMs = std::max(cue.endMs(), next.endMs()),
                               .text = cue.text() + QLatin1Char(' ') + next.text(),
                               .translation = translations.join(QLatin1Char(' '))});
        break;
    }
    case LocalSubtitleEdit::split: {
        const auto parts = splitLocalSubtitleText(cue.text());
        // Under 2 ms the clamp below would have its lower bound above its upper one, which
        // std::clamp does not allow.
        if (!parts || cue.endMs() - cue.startMs() < 2)
            return std::nullopt;
        // Time is shared out by text length: "hello world" over 1000 to 3200 ms gives 5/11 of
        // 2200, so the cut falls at 2000.
        const double share = double(parts->first.size()) / double(text::trim(cue.text()).size());
        const qint64 at = std::clamp(cue.startMs() + qint64(std::round(double(cue.endMs() - cue.startMs()) * share)),
                                     cue.startMs() + 1, cue.endMs() - 1);
        const auto translation = splitLocalSubtitleText(cue.translation());
        // A translation that cannot be split stays whole on the first half, and the second half
        // gets none.
        added << LocalSubtitle(cue.startMs(), at, parts->first, translation ? translation->first : cue.translation())
              << LocalSubtitle(at, cue.endMs(), parts->second, translation ? translation->second : QString());
        break;
    }
    case LocalSubtitleEdit::remove:
        if (n < 2)
            return std::nullopt;
        break;
    default:
        return std::nullopt;
    }

    const Renumbering map{index, replaced, int(added.size())};
    LocalMediaItem::Fields f = item.fields();
    f.mastered = renumbered(f.mastered, map);
    f.ignored = renumbered(f.ignored, map);
    f.wrong = renumbered(f.wrong, map);
    f.reviewAt = renumbered(f.reviewAt, map);
    f.reviewStartedAt = renumbered(f.reviewStartedAt, map);
    f.reviewProgress = renumbered(f.reviewProgress, map);
    f.history = renumbered(f.history, map);
    f.screenshots = renumbered(f.screenshots, map);
    f.notes = renumbered(f.notes, map);

    // The notes of the replaced cues stay with the cue that takes their place.
    QStringList notes;
    // Reads the notes from the original item, since the renumbered copy has already dropped them.
    for (int k = index; k < index + replaced; ++k)
        if (const QString note = item.notes().value(k); !note.isEmpty())
            notes << note;
    if (!added.isEmpty() && !notes.isEmpty())
        f.notes.insert(index, notes.join(QLatin1Char('\n')));

    f.subtitles = cues.mid(0, index) + added + cues.mid(index + replaced);
    // Deleting the last of five cues leaves index 4 out of range, so the selection becomes 3.
    const int selected = std::clamp(index, 0, int(f.subtitles.size()) - 1);
    f.selectedSubtitle = selected;
    // A negative offset could put the start before zero.
    f.positionMs = std::max<qint64>(0, f.subtitles.at(selected).startMs() + f.subtitleOffsetMs);
    return LocalMediaItem(std::move(f));
}
