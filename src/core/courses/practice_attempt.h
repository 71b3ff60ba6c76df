#pragma once

#include "core/base/json.h"
#include "core/courses/course_unit.h"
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

// A graded answer: what grading found, and the reference sentence shown with the verdict.
struct PracticeGrade {
    UnitGrade grade;
    QString reference;

    // The service's answer; without a "reference" text the unit's sentence is shown. Fails with
    // FormatError when the answer is not a map.
    static PracticeGrade fromAnswer(const json::Value& answer, const QString& sentence);
    // Graded on the device (a guest, or offline): the answer as the sentence once both are
    // normalised; the device knows nothing of the mode's completion or review.
    static PracticeGrade onDevice(const PracticeAttempt& attempt, const QString& sentence);
};
