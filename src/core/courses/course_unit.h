#pragma once

#include "core/base/json.h"
#include "core/courses/practice_mode.h"

#include <QString>

#include <optional>

// What grading an answer found ({"correct", "used_hint", optional "mode_completed",
// "needs_review"}, as the service answers or the device grades).
struct UnitGrade {
    bool correct = false;          // only a literal true
    bool usedHint = false;
    std::optional<bool> modeCompleted;
    std::optional<bool> needsReview;

    static UnitGrade fromJson(const json::Value& result);
};

// One sentence unit of a lesson with its learning flags, which change as answers are graded.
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
    // Applies a graded answer; the service's own flags win over the rule.
    void applyResult(PracticeMode mode, const UnitGrade& grade, bool countAttempt = true);
};
