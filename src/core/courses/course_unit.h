#pragma once

#include "core/base/json.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// Practice modes in display order with their labels.
const QList<QPair<QString, QString>>& courseModeLabels();
// The label of a mode, or none for a mode outside the list.
std::optional<QString> courseModeLabel(const QString& mode);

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

    bool needsReview(const QString& mode) const;
    // Whether the mode was answered correctly without help; "reading" has no flag (false).
    bool completed(const QString& mode) const;
    // Applies a graded answer ({"correct", "used_hint", optional "mode_completed", "needs_review"}).
    void applyResult(const QString& mode, const json::Value& result, bool countAttempt = true);
};
