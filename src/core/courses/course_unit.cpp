/*
 * Reads a sentence unit from JSON, writes it back under the same keys and updates its learning
 * flags when an answer is graded. The order, typing and dictation modes each own a completed flag
 * and a review flag; reading owns neither. A grade may carry explicit flag values, which
 * applyResult prefers to its own rule.
 */
#include "core/courses/course_unit.h"

#include "core/courses/course_json.h"

UnitGrade UnitGrade::fromJson(const json::Value& result)
{
    // The first two fall back to false, but the last two stay empty when left out, so applyResult
    // can tell "said false" from "said nothing".
    return {json::isTrue(json::member(result, "correct")), json::isTrue(json::member(result, "used_hint")),
            json::boolean(json::member(result, "mode_completed")), json::boolean(json::member(result, "needs_review"))};
}

CourseUnit CourseUnit::fromJson(const json::Value& object)
{
    using namespace course_json;
    requireObject(object);
    CourseUnit u;
    u.id = requireInteger(object, "id");
    u.revision = requireInteger(object, "revision");
    u.sentence = requireString(object, "sentence");
    u.translation = requireString(object, "translation");
    u.startSeconds = optionalNumber(object, "start_seconds");
    u.endSeconds = optionalNumber(object, "end_seconds");
    // A missing flag loads as false and a missing attempt_count as 0, unlike the required keys
    // above, which fail the whole unit.
    u.typedCompleted = json::isTrue(json::member(object, "typed_completed"));
    u.orderCompleted = json::isTrue(json::member(object, "order_completed"));
    u.dictationCompleted = json::isTrue(json::member(object, "dictation_completed"));
    u.typedNeedsReview = json::isTrue(json::member(object, "typed_needs_review"));
    u.orderNeedsReview = json::isTrue(json::member(object, "order_needs_review"));
    u.dictationNeedsReview = json::isTrue(json::member(object, "dictation_needs_review"));
    u.attemptCount = integerOr(object, "attempt_count", 0);
    return u;
}

void CourseUnit::writeJson(json::Writer& w) const
{
    // An unset time is written as an explicit null, so the key is present either way. The test is
    // on presence, not value: a start of 0.0 is written as a number.
    auto seconds = [&w](std::string_view key, const std::optional<double>& v) {
        if (v)
            w.field(key, *v);
        else
            w.nullField(key);
    };
    w.beginObject()
        .field("id", id)
        .field("revision", revision)
        .field("sentence", sentence)
        .field("translation", translation);
    seconds("start_seconds", startSeconds);
    seconds("end_seconds", endSeconds);
    // These keys must match the ones fromJson reads. A flag renamed on one side only would load as
    // false without any error.
    w.field("typed_completed", typedCompleted)
        .field("order_completed", orderCompleted)
        .field("dictation_completed", dictationCompleted)
        .field("typed_needs_review", typedNeedsReview)
        .field("order_needs_review", orderNeedsReview)
        .field("dictation_needs_review", dictationNeedsReview)
        .field("attempt_count", attemptCount)
        .endObject();
}

QByteArray CourseUnit::toJson() const
{
    json::Writer w;
    writeJson(w);
    return w.bytes();
}

bool CourseUnit::needsReview(PracticeMode mode) const
{
    switch (mode) {
    case PracticeMode::order:
        return orderNeedsReview;
    case PracticeMode::typing:
        return typedNeedsReview;
    case PracticeMode::dictation:
        return dictationNeedsReview;
    case PracticeMode::reading:
        break;
    }
    return false;
}

bool CourseUnit::completed(PracticeMode mode) const
{
    switch (mode) {
    case PracticeMode::order:
        return orderCompleted;
    case PracticeMode::typing:
        return typedCompleted;
    case PracticeMode::dictation:
        return dictationCompleted;
    case PracticeMode::reading:
        break;
    }
    return false;
}

void CourseUnit::applyResult(PracticeMode mode, const UnitGrade& grade, bool countAttempt)
{
    // Counted before the mode is looked at, so a reading grade raises the count too, though it
    // changes no flag.
    if (countAttempt)
        ++attemptCount;
    const bool clean = grade.correct && !grade.usedHint;

    // The switch picks the pair of flags so the rule below is written once. Both pointers are set
    // after it, since reading, the one case that sets neither, returns.
    bool* completedFlag = nullptr;
    bool* reviewFlag = nullptr;
    switch (mode) {
    case PracticeMode::typing:
        completedFlag = &typedCompleted;
        reviewFlag = &typedNeedsReview;
        break;
    case PracticeMode::order:
        completedFlag = &orderCompleted;
        reviewFlag = &orderNeedsReview;
        break;
    case PracticeMode::dictation:
        completedFlag = &dictationCompleted;
        reviewFlag = &dictationNeedsReview;
        break;
    case PracticeMode::reading:
        return;
    }
    // Once completed, a mode stays completed unless the service says otherwise.
    const bool completed = grade.modeCompleted.value_or(*completedFlag || clean);
    // Example without explicit flags: a wrong answer in a completed mode gives completed = true ||
    // false = true and review = true, so a mode can be both. A correct answer with a hint on a
    // fresh unit leaves completed false and sets review; a later clean answer sets completed and
    // clears review.
    const bool review = grade.needsReview.value_or(!clean);
    *completedFlag = completed;
    *reviewFlag = review;
}
