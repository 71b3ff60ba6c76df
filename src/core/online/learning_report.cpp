/*
 * Reads the service's report into plain figures, derives progress, accuracy and the list of active
 * days from them, and builds the requests for the report and the daily goal. What the learner
 * types passes through parseGoal() before goalBody() writes it. Both requests go through the
 * owning state's ownedRequest().
 */
#include "core/online/learning_report.h"

#include "core/base/text_util.h"
#include "core/online/learning_json.h"
#include "core/online/owned_learning_state.h"

#include <algorithm>
#include <cmath>

namespace {

// Serves both "today" and the history entries, which share these keys; "independent_correct" is
// read separately for today.
LearningReportDay dayOf(const json::Value& day)
{
    LearningReportDay d;
    d.date = learning_json::text(day, "date");
    d.attempts = learning_json::whole(day, "attempts");
    d.assistedAttempts = learning_json::whole(day, "assisted_attempts");
    d.independentUnits = learning_json::whole(day, "independent_units");
    d.seconds = learning_json::whole(day, "seconds");
    return d;
}

// Written as a negated comparison so that NaN is caught along with zero and negative goals.
// Overshooting stays at a full bar: 30 of 20 gives 1.
double bounded(double part, double whole)
{
    if (!(whole > 0))
        return 0;
    return std::clamp(part / whole, 0.0, 1.0);
}

// Takes ASCII digits only, after trimming: " 20 " gives 20, while "+5", "1.5" and an empty field
// give none. The digit test is needed because toInt() alone would accept a sign. A number too
// large for int makes toInt() fail and also gives none.
std::optional<int> wholeNumber(const QString& text)
{
    const QString t = text::trim(text);
    if (t.isEmpty() || !std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const int value = t.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

LearningReport LearningReport::fromJson(const json::Value& answer)
{
    learning_json::requireMap(answer);
    LearningReport r;
    const json::Value* today = json::member(answer, "today");
    const json::Value* goal = json::member(answer, "goal");
    // The two parts are still read separately below, so a report with only one of them keeps its
    // figures although it is not complete.
    r.complete = today && today->IsObject() && goal && goal->IsObject();
    if (today && today->IsObject()) {
        r.today = dayOf(*today);
        r.independentCorrect = learning_json::whole(*today, "independent_correct");
    }
    if (goal && goal->IsObject()) {
        r.targetUnits = learning_json::whole(*goal, "target_units");
        r.targetMinutes = learning_json::whole(*goal, "target_minutes");
        r.targetUnitsText = learning_json::text(*goal, "target_units");
        r.targetMinutesText = learning_json::text(*goal, "target_minutes");
    }
    r.streakDays = learning_json::text(answer, "streak_days");
    r.pendingReviews = learning_json::text(answer, "pending_reviews");
    if (const json::Value* history = learning_json::list(answer, "history"))
        for (const auto& day : history->GetArray())
            if (day.IsObject())
                r.history.append(dayOf(day));
    return r;
}

double LearningReport::unitProgress() const
{
    return bounded(double(today.independentUnits), double(targetUnits));
}

double LearningReport::timeProgress() const
{
    // The goal is in minutes and the effort in seconds: 300 s against 10 minutes is 300 / 600, or
    // 0.5.
    return bounded(double(today.seconds), double(targetMinutes) * 60);
}

QString LearningReport::independentAccuracy() const
{
    // Also covers more assisted attempts than attempts, so the divisor below is at least 1.
    if (today.assistedAttempts >= today.attempts)
        return QStringLiteral("—");
    // With 10 attempts, 2 of them assisted, and 6 correct, this is 6 / 8, shown as "75%".
    const double percent = double(independentCorrect) / double(today.attempts - today.assistedAttempts) * 100;
    return QString::number(qint64(std::round(percent))) + QLatin1Char('%');
}

QList<LearningReportDay> LearningReport::activeDaysNewestFirst() const
{
    QList<LearningReportDay> days;
    // Walks the history backwards without comparing dates, so the result is newest first only if
    // the service sends the oldest day first. A day with study time but no attempts is kept.
    for (auto it = history.crbegin(); it != history.crend(); ++it)
        if (it->attempts > 0 || it->seconds > 0)
            days.append(*it);
    return days;
}

namespace learning_report {

QString reportPath(int days)
{
    return QStringLiteral("/api/v1/learning/report?days=") + QString::number(days);
}

QString minutesText(qint64 seconds)
{
    return QString::number(double(seconds) / 60.0, 'f', 1);
}

// The bounds themselves are accepted: "200" and "180" pass, "0" and "201" do not. One bad field
// refuses both.
std::optional<std::pair<int, int>> parseGoal(const QString& units, const QString& minutes)
{
    const auto u = wholeNumber(units);
    const auto m = wholeNumber(minutes);
    if (!u || !m || *u < 1 || *u > maxUnits || *m < 1 || *m > maxMinutes)
        return std::nullopt;
    return std::pair{*u, *m};
}

// Writes the numbers as given; the range is checked in parseGoal(), which callers run first.
QByteArray goalBody(int units, int minutes, int utcOffsetMinutes)
{
    json::Writer w;
    w.beginObject();
    w.field("target_units", units);
    w.field("target_minutes", minutes);
    w.field("utc_offset_minutes", utcOffsetMinutes);
    w.endObject();
    return w.bytes();
}

} // namespace learning_report

QCoro::Task<LearningReport> learning_report::fetch(OwnedLearningState& owner, int days)
{
    auto asking = owner.ownedRequest(reportPath(days));
    const json::Document answer = co_await std::move(asking);
    co_return LearningReport::fromJson(answer);
}

// The answer is not read, so a caller that wants the new figures has to fetch the report again.
QCoro::Task<void> learning_report::saveGoal(OwnedLearningState& owner, int units, int minutes, int utcOffsetMinutes)
{
    auto sending = owner.ownedRequest(goalPath, QByteArrayLiteral("PATCH"), goalBody(units, minutes, utcOffsetMinutes));
    co_await std::move(sending);
}
