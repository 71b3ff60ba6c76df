#pragma once

// The learning report: the figures the page derives from the service's report, and the daily
// goal the learner sets.

#include "core/base/json.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class OwnedLearningState;

struct LearningReportDay {
    QString date;
    qint64 attempts = 0;
    qint64 assistedAttempts = 0;
    qint64 independentUnits = 0;
    qint64 seconds = 0;
};

struct LearningReport {
    bool complete = false;            // "today" and "goal" are both there
    LearningReportDay today;
    qint64 independentCorrect = 0;    // today's
    qint64 targetUnits = 0;
    qint64 targetMinutes = 0;
    QString targetUnitsText;          // as the service sent them
    QString targetMinutesText;
    QString streakDays;
    QString pendingReviews;
    QList<LearningReportDay> history; // as received

    static LearningReport fromJson(const json::Value& answer);

    // Sentences and minutes against the goal, within 0..1. A goal of 0 or none leaves the bar
    // empty rather than dividing by it.
    double unitProgress() const;
    double timeProgress() const;
    // Correct without help among the attempts without help, "75%"; "—" when there are none.
    QString independentAccuracy() const;
    // The days worth listing, newest first.
    QList<LearningReportDay> activeDaysNewestFirst() const;
};

namespace learning_report {

inline const QString invalidGoal = QStringLiteral("目标需为1–200句、1–180分钟");
// The daily goal's upper bounds (sentences, minutes); both start at 1.
constexpr int maxUnits = 200;
constexpr int maxMinutes = 180;

// "/api/v1/learning/report?days=30"
QString reportPath(int days);
inline const QString goalPath = QStringLiteral("/api/v1/learning/goal");
// Minutes with one decimal: 125 s -> "2.1".
QString minutesText(qint64 seconds);
// Both fields as whole numbers within 1..maxUnits and 1..maxMinutes; none otherwise.
std::optional<std::pair<int, int>> parseGoal(const QString& units, const QString& minutes);
// {"target_units", "target_minutes", "utc_offset_minutes"}
QByteArray goalBody(int units, int minutes, int utcOffsetMinutes);

// GET the report of the last `days` days for the account of `owner`.
QCoro::Task<LearningReport> fetch(OwnedLearningState& owner, int days);
// PATCH the daily goal, with the device's offset from UTC.
QCoro::Task<void> saveGoal(OwnedLearningState& owner, int units, int minutes, int utcOffsetMinutes);

} // namespace learning_report
