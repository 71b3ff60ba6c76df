#pragma once

#include "core/local_media/local_media_item.h"
#include "core/local_learning/local_review_plan.h"

#include <QSet>
#include <QString>
#include <QStringList>

// The rules of sentence learning on the learner's own media: stateless functions that never
// change their arguments. The learning screen, its sidebar and the library counters all call
// these, so what counts as pending or as a word stays the same everywhere.

// Times are milliseconds since the epoch; callers pass their own clock's reading.

// Due for learning or review: never completed, put back to wrong, or mastered with its review
// time reached. An ignored cue is never pending.
bool localSentencePending(const LocalMediaItem& item, int index, qint64 nowMs);

// The first pending cue after `current`, wrapping round, the current cue itself tried last.
std::optional<int> nextLocalPendingSentence(const LocalMediaItem& item, int current, qint64 nowMs);

// The item with cue `index` mastered and its next review scheduled by `plan`. Only the three
// sets and the three review maps change; the sentence history is the caller's to record.
LocalMediaItem completeLocalSentence(const LocalMediaItem& item, int index, qint64 nowMs, const LocalReviewPlan& plan);

// The form a typed or matched word is compared in: curly apostrophes made straight, everything
// but ASCII letters, digits and apostrophes dropped, lower case.
QString localLearningInput(const QString& word);

// The normalised words of a cue the learner must type, once each, in order of first occurrence.
// Digits never belong to a required word; one-letter words are not asked for.
QStringList localLearningWords(const QString& cueText);

// The cue text with every word still to be typed replaced by as many underscores as it has
// characters. `revealed` holds normalised words; a revealed word shows as the cue writes it.
QString localMaskedSentence(const QString& cueText, const QSet<QString>& revealed);
