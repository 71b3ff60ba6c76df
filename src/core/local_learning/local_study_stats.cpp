/*
 * Adds up study time per local day over the library, along with the practice counters of the open
 * item alone. Sums saturate instead of wrapping.
 */
#include "core/local_learning/local_study_stats.h"

#include "core/base/saturating.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

QString localStudyDay(const QDateTime& at)
{
    return at.toLocalTime().date().toString(u"yyyy-MM-dd"_s);
}

QString localStudyDuration(qint64 ms)
{
    const qint64 seconds = ms / 1000;
    // The remainders are taken from whole seconds, so 90,061,000 ms gives 25 hours, 1 minute, 1
    // second; days are never split off.
    return u"%1 小时 %2 分 %3 秒"_s.arg(ms / 3'600'000).arg((seconds / 60) % 60).arg(seconds % 60);
}

LocalStudySummary summarizeLocalStudy(const QList<LocalMediaItem>& listed, const LocalMediaItem& open,
                                      const QString& today)
{
    LocalStudySummary s;
    QHash<QString, qint64> byDay;
    const auto count = [&](const LocalMediaItem& item) {
        for (const auto& [day, ms] : item.studyMsByDay())
            byDay[day] = saturatingAdd(byDay.value(day), ms);
    };
    for (const LocalMediaItem& item : listed) {
        // Skipping the stored copy keeps the open item's time from counting twice.
        if (item.id() != open.id())
            count(item);
    }
    count(open);

    for (auto it = byDay.cbegin(); it != byDay.cend(); ++it) {
        s.days.append({it.key(), it.value()});
        s.totalMs = saturatingAdd(s.totalMs, it.value());
    }
    // The hash has no order; year-first, zero-padded keys sort as text in date order.
    std::sort(s.days.begin(), s.days.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    s.todayMs = byDay.value(today, 0);

    for (const auto& [index, history] : open.history()) {
        s.attempts = saturatingAdd(s.attempts, history.attempts());
        s.correct = saturatingAdd(s.correct, history.correct());
        s.errors = saturatingAdd(s.errors, history.errors());
    }
    return s;
}
