/*
 * Asks the service for the learner's overview, passing the device's offset from UTC, and turns the
 * answer into optional figures. The three nested groups are read independently, so a missing one
 * leaves its own figures empty and the others intact. Only an answer that is no object fails as a
 * whole.
 */
#include "core/online/learning_overview.h"

#include "core/base/errors.h"
#include "core/session/api_client.h"

#include <QDateTime>

namespace {

// Accepts a null or non-object group, so fromJson can pass on a group without checking it first.
std::optional<double> number(const json::Value* object, std::string_view key)
{
    return object && object->IsObject() ? json::number(json::member(*object, key)) : std::nullopt;
}

} // namespace

LearningOverview LearningOverview::fromJson(const json::Value& answer)
{
    if (!answer.IsObject())
        throw FormatError(QStringLiteral("概览的回应格式不正确"));
    const json::Value* vocabulary = json::member(answer, "vocabulary");
    const json::Value* activity = json::member(answer, "activity");
    const json::Value* cumulative = json::member(answer, "cumulative");
    LearningOverview o;
    o.studyDays = number(&answer, "study_days");
    o.date = json::string(json::member(answer, "date"));
    // The groups are filled by position, and their fields share one type. The order here must
    // follow the struct declarations, since a swap would still compile.
    o.vocabulary = {number(vocabulary, "total_items"), number(vocabulary, "resolved_items"),
                    number(vocabulary, "due_items"), number(vocabulary, "mastered_items")};
    o.activity = {number(activity, "review_answers"), number(activity, "correct_answers"),
                  number(activity, "wrong_answers")};
    o.cumulative = {number(cumulative, "total_study_time_seconds"), number(cumulative, "total_learned_words"),
                    number(cumulative, "total_mastered_words"), number(cumulative, "total_learned_sentences")};
    return o;
}

QString learningOverviewPath(int utcOffsetMinutes)
{
    return QStringLiteral("/api/v1/statistics/overview?utc_offset_minutes=%1").arg(utcOffsetMinutes);
}

QCoro::Task<LearningOverview> fetchLearningOverview(ApiClient& api)
{
    // offsetFromUtc() counts seconds: UTC+5:30 gives 19800, so 330 is sent, and west of UTC the
    // value is negative.
    const int offsetMinutes = QDateTime::currentDateTime().offsetFromUtc() / 60;
    auto asking = api.request(learningOverviewPath(offsetMinutes));
    const json::Document answer = co_await std::move(asking);
    co_return LearningOverview::fromJson(answer);
}
