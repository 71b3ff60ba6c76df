#pragma once

// Classes and study groups of the account: what the service sends and the requests of the group
// actions.

#include "core/base/json.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

struct LearningGroupSummary {
    QString id;
    QString title;
    QString memberCount;
    bool owner = false;
};

struct LearningAssignmentProgress {
    QString username;
    QString independentUnits;
};

struct LearningAssignment {
    QString title;
    QString mode;
    QString targetUnits;
    std::optional<QString> dueAt;
    QList<LearningAssignmentProgress> progress;
    QString courseTitle;
    std::optional<qint64> courseId;
};

struct LearningGroupDetail {
    QString id;
    QString title;
    std::optional<QString> joinCode;
    QString inviteExpiresAt;
    bool owner = false;
    bool leaderboardVisible = false;
    QList<LearningAssignment> assignments;
    QList<LearningAssignmentProgress> leaderboard;   // in the order received

    // The answer of a group action: a map, whose group is shown when it holds one (none
    // otherwise). Fails with FormatError when the answer is not a map.
    static std::optional<LearningGroupDetail> fromAnswer(const json::Value& answer);
};

namespace learning_groups {

inline const QString listPath = QStringLiteral("/api/v1/learning/groups");
inline const QString joinPath = QStringLiteral("/api/v1/learning/groups/join");
// Fails with FormatError when the answer is not a list.
QList<LearningGroupSummary> summaries(const json::Value& answer);
QString groupPath(const QString& id);
QString invitePath(const QString& id);
QString visibilityPath(const QString& id);
QByteArray createBody(const QString& title, const QString& kind);   // the title trimmed
QByteArray joinBody(const QString& code);                           // the code trimmed
QByteArray visibilityBody(bool visible);

} // namespace learning_groups
