/*
 * Builds the request path and body of a practice answer, and turns either the service's reply or a
 * comparison on the device into the same kind of grade.
 */
#include "core/courses/practice_attempt.h"

#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/courses/course_answer.h"

// OfflineLearningStore compares this text byte for byte to recognise a repeated attempt, so the
// order of the fields matters.
QByteArray PracticeAttempt::toJson() const
{
    json::Writer w;
    w.beginObject()
        .field("unit_revision", unitRevision)
        .field("mode", practiceModeWire(mode))
        .field("answer", answer)
        .field("used_hint", usedHint)
        .field("submission_id", submissionId)
        .endObject();
    return w.bytes();
}

QString PracticeAttempt::path(qint64 courseId, qint64 unitId)
{
    return QStringLiteral("/api/v1/courses/%1/units/%2/attempts").arg(courseId).arg(unitId);
}

PracticeGrade PracticeGrade::fromAnswer(const json::Value& answer, const QString& sentence)
{
    if (!answer.IsObject())
        throw FormatError(QStringLiteral("服务返回的评分结果格式不正确"));
    // The sentence passed in stands in when the reply has no "reference" text.
    return {UnitGrade::fromJson(answer), json::string(json::member(answer, "reference")).value_or(sentence)};
}

PracticeGrade PracticeGrade::onDevice(const PracticeAttempt& attempt, const QString& sentence)
{
    UnitGrade grade;
    grade.correct = normalizeCourseAnswer(attempt.answer) == normalizeCourseAnswer(sentence);
    grade.usedHint = attempt.usedHint;
    return {grade, sentence};
}
