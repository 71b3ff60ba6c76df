#pragma once

#include "core/courses/practice_mode.h"

#include <QByteArray>
#include <QString>

// The body of a practice answer sent to the service, and kept as-is in the offline queue.
// Keys go out in a fixed order; the queue compares bodies by their JSON text.
struct PracticeAttempt {
    qint64 unitRevision = 0;
    PracticeMode mode = PracticeMode::typing;   // a graded mode
    QString answer;         // as typed; for "order" the chosen words joined by single blanks
    bool usedHint = false;
    QString submissionId;   // kept while the same content is resent, so the service counts it once

    QByteArray toJson() const;
    // Where an answer to a unit of a course goes: "/api/v1/courses/{course}/units/{unit}/attempts".
    static QString path(qint64 courseId, qint64 unitId);
};
