#pragma once

#include "core/local_media/local_media_item.h"
#include "core/local_learning/local_review_plan.h"

#include <QSet>
#include <QString>
#include <QStringList>

// The rules of sentence learning on the learner's own media: stateless functions that never
// change their arguments. Every change of a cue's learning state and every count of done,
// mastered and due cues goes through these, so the learning screen, its side panel and the
// library agree on what a cue's state means.

// Times are milliseconds since the epoch; callers pass their own clock's reading.

// Due for learning or review: never completed, put back to wrong, or mastered with its review
// time reached. An ignored cue is never pending.
bool localSentencePending(const LocalMediaItem& item, int index, qint64 nowMs);

// The first pending cue after `current`, wrapping round, the current cue itself tried last.
std::optional<int> nextLocalPendingSentence(const LocalMediaItem& item, int current, qint64 nowMs);

// The item with cue `index` mastered and its next review scheduled by `plan`. Only the three
// sets and the three review maps change; the sentence history is recorded apart
// (recordLocalSentence).
LocalMediaItem completeLocalSentence(const LocalMediaItem& item, int index, qint64 nowMs, const LocalReviewPlan& plan);

// The item with cue `index` ignored: out of the mastered and wrong sets, its review forgotten.
LocalMediaItem ignoreLocalSentence(const LocalMediaItem& item, int index);

// The item with one attempt at cue `index` added to its history.
LocalMediaItem recordLocalSentence(const LocalMediaItem& item, int index, bool correct, qint64 nowMs);

// The learner looked at the text of cue `index`: a pending cue becomes wrong (no longer
// mastered) and, when `counted`, the look is a failed attempt in its history. A cue that is not
// pending stays as it is.
LocalMediaItem revealLocalSentence(const LocalMediaItem& item, int index, bool counted, qint64 nowMs);

// The learner studies cue `index` again: wrong, neither mastered nor ignored, no review time.
// The review round's start and progress stay, so the next completion restarts the round.
LocalMediaItem retryLocalSentence(const LocalMediaItem& item, int index);

// How an item's cues stand, for every counter of the program.
struct LocalCueCounts {
    int total = 0;    // cues
    int mastered = 0; // in the mastered set (ignored or not)
    int ignored = 0;
    int finished = 0; // mastered or ignored: the share of the item worked through
    int open = 0;     // neither mastered nor ignored
    int done = 0;     // mastered, not ignored, its review not due yet
    int toReview = 0; // mastered with the review due, or wrong and not mastered; never ignored
};
LocalCueCounts localCueCounts(const LocalMediaItem& item, qint64 nowMs);

// The form a typed or matched word is compared in: curly apostrophes made straight, everything
// but ASCII letters, digits and apostrophes dropped, lower case.
QString localLearningInput(const QString& word);

// The normalised words of a cue the learner must type, once each, in order of first occurrence.
// Digits never belong to a required word; one-letter words are not asked for.
QStringList localLearningWords(const QString& cueText);

// The cue text with every word still to be typed replaced by as many underscores as it has
// characters. `revealed` holds normalised words; a revealed word shows as the cue writes it.
QString localMaskedSentence(const QString& cueText, const QSet<QString>& revealed);
