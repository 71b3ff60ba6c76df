#pragma once

#include "core/local_media/local_media_item.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The key of a local calendar day in an item's studyMsByDay: "yyyy-MM-dd" of the local date.
QString localStudyDay(const QDateTime& at);

// "H 小时 M 分 S 秒" of whole hours (unbounded), minutes and seconds.
QString localStudyDuration(qint64 ms);

// Study time over a library and the practice counters of the item open on the learning screen.
struct LocalStudySummary {
    qint64 todayMs = 0;
    qint64 totalMs = 0;
    // Day key -> milliseconds, newest day first.
    QList<std::pair<QString, qint64>> days;
    qint64 attempts = 0;
    qint64 correct = 0;
    qint64 errors = 0;
};

// Counts every listed item except the stored copy of `open`, and `open` itself in its place, so
// the learning screen's unsaved time counts. `today` is a localStudyDay key.
LocalStudySummary summarizeLocalStudy(const QList<LocalMediaItem>& listed, const LocalMediaItem& open,
                                      const QString& today);
