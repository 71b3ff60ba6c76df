#pragma once

// The account's learning notes: one page of them, and the requests that fetch and delete them.

#include "core/base/json.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>

#include <optional>

struct LearningNote {
    QString id;                       // as text; also the paging position
    QString courseTitle;
    bool fromAssistant = false;       // "source" is "ai"
    QString sentence;
    QString translation;
    QString content;
    std::optional<qint64> courseId;

    static LearningNote fromJson(const json::Value& note);
};

struct LearningNotesBatch {
    QList<LearningNote> items;
    bool hasMore = false;

    // Fails with FormatError when the answer is not a map.
    static LearningNotesBatch fromJson(const json::Value& answer);
};

// "/api/v1/learning/notes?q=…" with the trimmed search, and "&before=<id>" when given.
QString learningNotesPath(const QString& search, const std::optional<QString>& before);
// "/api/v1/learning/notes/<id>"
QString learningNotePath(const QString& id);

class OwnedLearningState;

namespace learning_notes {
// GET one page of notes for the account of `owner`.
QCoro::Task<LearningNotesBatch> fetch(OwnedLearningState& owner, QString search, std::optional<QString> before);
// DELETE one note.
QCoro::Task<void> remove(OwnedLearningState& owner, QString id);
} // namespace learning_notes
