#include "core/local_learning/local_study_time.h"

#include "core/base/saturating.h"

namespace {
constexpr qint64 kLongestCountedGapMs = 10'000;
constexpr qint64 kCountedOfLongGapMs = 5'000;
} // namespace

LocalMediaItem addLocalStudyTime(const LocalMediaItem& item, const QDateTime& from, const QDateTime& to)
{
    if (!(from < to))
        return item;
    LocalStudyTime days = item.studyMsByDay();
    QDateTime cursor = from.toLocalTime();
    const QDateTime end = to.toLocalTime();
    while (cursor < end) {
        // The first instant of the next local day: where a clock change skips midnight, the
        // day starts later, and a plain midnight would be an invalid time that counts nothing.
        const QDateTime nextDay = cursor.date().addDays(1).startOfDay(Qt::LocalTime);
        const QDateTime partEnd = std::min(nextDay, end);
        const QString key = localStudyDay(cursor);
        days.insert(key, saturatingAdd(days.value(key, 0), cursor.msecsTo(partEnd)));
        cursor = partEnd;
    }
    return item.copyWith({.studyMsByDay = days});
}

qint64 localStudyTotalMs(const LocalMediaItem& item)
{
    qint64 total = 0;
    for (const auto& [day, ms] : item.studyMsByDay())
        total = saturatingAdd(total, ms);
    return total;
}

std::optional<QDateTime> localStudySpanStart(const QDateTime& previous, const QDateTime& now)
{
    if (!(previous < now))
        return std::nullopt;
    if (previous.msecsTo(now) > kLongestCountedGapMs)
        return now.addMSecs(-kCountedOfLongGapMs);
    return previous;
}
