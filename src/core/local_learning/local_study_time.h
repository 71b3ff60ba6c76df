#pragma once

#include "core/local_learning/local_study_stats.h"
#include "core/local_media/local_media_item.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Study time of an item, summed per local calendar day in its `studyMsByDay` (keyed by
// localStudyDay).

// The item with the span from `from` to `to` added to its day totals, split at every local
// midnight so each day gets its own share. A span that does not run forward changes nothing;
// no other field changes.
LocalMediaItem addLocalStudyTime(const LocalMediaItem& item, const QDateTime& from, const QDateTime& to);

// The item's study time over all its days, held at the largest qint64.
qint64 localStudyTotalMs(const LocalMediaItem& item);

// Where the time studied since `previous` starts to count at `now`: from `previous`, except that
// a gap of more than 10 seconds (a stalled timer, a sleeping computer) counts only its last 5
// seconds. None when `now` is not after `previous`.
std::optional<QDateTime> localStudySpanStart(const QDateTime& previous, const QDateTime& now);
