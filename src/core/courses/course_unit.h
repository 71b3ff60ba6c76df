#pragma once

#include "core/base/json.h"
#include "core/courses/practice_mode.h"

#include <QString>

#include <optional>

// One sentence unit of a lesson. Its learning flags change as answers are graded, so it is held by
// shared pointer: the course page and its practice panel work on the same unit.
struct CourseUnit {
    qint64 id = 0;
    qint64 revision = 0;
    QString sentence;
    QString translation;
    std::optional<double> startSeconds;
    std::optional<double> endSeconds;
    bool typedCompleted = false;
    bool orderCompleted = false;
    bool dictationCompleted = false;
    bool typedNeedsReview = false;
    bool orderNeedsReview = false;
    bool dictationNeedsReview = false;
    qint64 attemptCount = 0;

    // Fails with TypeError when a required key is missing or mistyped.
    static CourseUnit fromJson(const json::Value& object);
    void writeJson(json::Writer& writer) const;
    QByteArray toJson() const;

    bool needsReview(PracticeMode mode) const;
    // Whether the mode was answered correctly without help; reading has no flag (false).
    bool completed(PracticeMode mode) const;
    // Applies a graded answer ({"correct", "used_hint", optional "mode_completed", "needs_review"}).
    void applyResult(PracticeMode mode, const json::Value& result, bool countAttempt = true);
};
