#include "core/local_learning/local_learning_rules.h"

#include <algorithm>
#include <chrono>

namespace {

using std::chrono::milliseconds;

// Where a finished round (or a first completion without error) puts the next review.
constexpr milliseconds kRoundDone = std::chrono::days(365);

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isApostrophe(QChar c)
{
    return c == u'\'' || c == u'\u2019' || c == u'\u2018';
}

bool isWordChar(QChar c)
{
    return isAsciiLetter(c) || isApostrophe(c);
}

bool hasLetter(const QString& s)
{
    return std::any_of(s.begin(), s.end(), isAsciiLetter);
}

// Calls `word(start, length)` for every run of ASCII letters and apostrophes in `text`.
template <typename F>
void forEachWord(const QString& text, F word)
{
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isWordChar(text[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && isWordChar(text[i]))
            ++i;
        word(start, i - start);
    }
}

} // namespace

bool localSentencePending(const LocalMediaItem& item, int index, qint64 nowMs)
{
    if (item.ignored().contains(index))
        return false;
    if (!item.mastered().contains(index))
        return true;
    const qint64* reviewAt = item.reviewAt().find(index);
    return reviewAt && nowMs >= *reviewAt;
}

std::optional<int> nextLocalPendingSentence(const LocalMediaItem& item, int current, qint64 nowMs)
{
    const qint64 n = item.subtitles().size();
    for (qint64 step = 1; step <= n; ++step) {
        const int index = int(((qint64(current) + step) % n + n) % n);
        if (localSentencePending(item, index, nowMs))
            return index;
    }
    return std::nullopt;
}

LocalMediaItem completeLocalSentence(const LocalMediaItem& item, int index, qint64 nowMs, const LocalReviewPlan& plan)
{
    const LocalReviewIntervals& intervals = plan.intervals();
    const qint64 rounds = intervals.size();
    LocalCueTimes started = item.reviewStartedAt();
    LocalCueTimes progress = item.reviewProgress();
    milliseconds interval;
    if (item.wrong().contains(index)) {
        // A mistake starts the round again.
        started.insert(index, nowMs);
        progress.insert(index, 1);
        interval = intervals.first();
    } else if (item.mastered().contains(index) && progress.value(index, rounds) < rounds) {
        if (const qint64* start = started.find(index)) {
            // The step follows the time since the round began, so a late review skips steps.
            const milliseconds elapsed(nowMs - *start);
            const auto next = std::find_if(intervals.begin(), intervals.end(),
                                           [&](std::chrono::seconds s) { return elapsed < s; });
            if (next == intervals.end())
                interval = kRoundDone;
            else if (next == intervals.begin())
                interval = *next;
            else
                interval = *next - *(next - 1);
        } else {
            started.insert(index, nowMs);
            interval = intervals.first();
        }
        progress.insert(index, progress.value(index, 0) + 1);
    } else {
        started.insert(index, nowMs);
        progress.insert(index, rounds);
        interval = kRoundDone;
    }
    LocalCueSet mastered = item.mastered();
    LocalCueSet ignored = item.ignored();
    LocalCueSet wrong = item.wrong();
    LocalCueTimes reviewAt = item.reviewAt();
    mastered.insert(index);
    ignored.remove(index);
    wrong.remove(index);
    reviewAt.insert(index, nowMs + interval.count());
    LocalMediaItem::Changes changes;
    changes.mastered = std::move(mastered);
    changes.ignored = std::move(ignored);
    changes.wrong = std::move(wrong);
    changes.reviewAt = std::move(reviewAt);
    changes.reviewStartedAt = std::move(started);
    changes.reviewProgress = std::move(progress);
    return item.copyWith(changes);
}

LocalMediaItem ignoreLocalSentence(const LocalMediaItem& item, int index)
{
    LocalMediaItem::Fields changed = item.fields();
    changed.ignored.insert(index);
    changed.mastered.remove(index);
    changed.wrong.remove(index);
    changed.reviewAt.remove(index);
    changed.reviewStartedAt.remove(index);
    changed.reviewProgress.remove(index);
    return LocalMediaItem(std::move(changed));
}

LocalMediaItem recordLocalSentence(const LocalMediaItem& item, int index, bool correct, qint64 nowMs)
{
    LocalCueHistories history = item.history();
    history.insert(index, history.value(index).record(correct, nowMs));
    return item.copyWith({.history = std::move(history)});
}

LocalMediaItem revealLocalSentence(const LocalMediaItem& item, int index, bool counted, qint64 nowMs)
{
    if (!localSentencePending(item, index, nowMs))
        return item;
    LocalMediaItem::Fields changed = item.fields();
    changed.wrong.insert(index);
    changed.mastered.remove(index);
    if (counted)
        changed.history.insert(index, changed.history.value(index).record(false, nowMs));
    return LocalMediaItem(std::move(changed));
}

LocalMediaItem retryLocalSentence(const LocalMediaItem& item, int index)
{
    LocalMediaItem::Fields changed = item.fields();
    changed.mastered.remove(index);
    changed.ignored.remove(index);
    changed.wrong.insert(index);
    changed.reviewAt.remove(index);
    return LocalMediaItem(std::move(changed));
}

LocalCueCounts localCueCounts(const LocalMediaItem& item, qint64 nowMs)
{
    LocalCueCounts c;
    c.total = int(item.subtitles().size());
    const LocalCueSet& mastered = item.mastered();
    const LocalCueSet& ignored = item.ignored();
    const LocalCueSet& wrong = item.wrong();
    const LocalCueTimes& reviewAt = item.reviewAt();
    for (int i = 0; i < c.total; ++i) {
        const bool isMastered = mastered.contains(i);
        const bool isIgnored = ignored.contains(i);
        c.mastered += isMastered;
        c.ignored += isIgnored;
        if (isMastered || isIgnored)
            ++c.finished;
        else
            ++c.open;
        if (isIgnored)
            continue;
        if (isMastered) {
            const qint64* at = reviewAt.find(i);
            if (at && nowMs >= *at)
                ++c.toReview;
            else
                ++c.done;
        } else if (wrong.contains(i)) {
            ++c.toReview;
        }
    }
    return c;
}

QString localLearningInput(const QString& word)
{
    QString out;
    out.reserve(word.size());
    for (QChar c : word) {
        if (isApostrophe(c))
            out += u'\'';
        else if (isAsciiLetter(c))
            out += c.toLower();
        else if (c >= u'0' && c <= u'9')
            out += c;
    }
    return out;
}

QStringList localLearningWords(const QString& cueText)
{
    QStringList words;
    QSet<QString> seen;
    forEachWord(cueText, [&](qsizetype start, qsizetype length) {
        const QString word = localLearningInput(cueText.mid(start, length));
        if (word.size() >= 2 && hasLetter(word) && !seen.contains(word)) {
            seen.insert(word);
            words.append(word);
        }
    });
    return words;
}

QString localMaskedSentence(const QString& cueText, const QSet<QString>& revealed)
{
    QString out = cueText;
    forEachWord(cueText, [&](qsizetype start, qsizetype length) {
        const QString match = cueText.mid(start, length);
        if (length == 1 || !hasLetter(match) || revealed.contains(localLearningInput(match)))
            return;
        out.replace(start, length, QString(length, u'_'));
    });
    return out;
}
