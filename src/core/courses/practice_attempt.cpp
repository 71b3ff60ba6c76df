#include "core/courses/practice_attempt.h"

#include "core/base/json.h"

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
