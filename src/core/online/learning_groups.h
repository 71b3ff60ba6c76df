#pragma once

// Classes and study groups of the account: what the service sends and the requests of the group
// actions.

#include "core/base/json.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class OwnedLearningState;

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

// The requests of the account of `owner`. Every group action answers with the group to show
// (none when the answer holds no group).
QCoro::Task<QList<LearningGroupSummary>> list(OwnedLearningState& owner);
QCoro::Task<std::optional<LearningGroupDetail>> create(OwnedLearningState& owner, QString title, QString kind);
QCoro::Task<std::optional<LearningGroupDetail>> join(OwnedLearningState& owner, QString code);
QCoro::Task<std::optional<LearningGroupDetail>> open(OwnedLearningState& owner, QString id);
QCoro::Task<std::optional<LearningGroupDetail>> renewInvite(OwnedLearningState& owner, QString id);
QCoro::Task<std::optional<LearningGroupDetail>> setLeaderboardVisible(OwnedLearningState& owner, QString id, bool visible);

} // namespace learning_groups
