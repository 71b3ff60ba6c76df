#pragma once

// Scene speaking practice: the public scenes, the account's conversations with the service's
// assistant, their turns and the suggestions on them.

#include "core/base/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class ApiClient;
class OwnedLearningState;

struct SceneRecord {
    QString key;
    QString title;
    QString description;
    std::optional<QString> opening;
    QStringList suggestions;
};

struct SceneSummary {
    QString id;
    QString sceneKey;
    QString createdAt;
};

struct SceneTurn {
    QString learner;
    QString assistant;
    bool completed = false;
    QString submissionId;
    qint64 revision = 0;
};

// A turn the service has not accepted yet: resent unchanged until it is.
struct ScenePendingTurn {
    QString submissionId;
    qint64 revision = 0;
    QString text;

    QByteArray toJson() const;   // {"submission_id", "revision", "text"}
};

struct SceneConversation {
    QString sessionId;
    qint64 revision = 0;
    QList<SceneTurn> turns;

    // Fails with FormatError when the answer is not a map.
    static SceneConversation fromJson(const json::Value& answer);
    QList<SceneTurn> finishedTurns() const;
    // The first turn not finished, prepared to be sent again (its revision less one).
    std::optional<ScenePendingTurn> unfinishedTurn() const;
};

namespace scene_practice {

inline const QString publicScenesPath = QStringLiteral("/api/v1/public/scenes");
inline const QString capabilitiesPath = QStringLiteral("/api/v1/learning/capabilities");
inline const QString conversationsPath = QStringLiteral("/api/v1/learning/scenes");

// A list of maps; FormatError otherwise.
QList<SceneRecord> scenes(const json::Value& answer);
// GET the public scenes, without authentication, and read them.
QCoro::Task<QList<SceneRecord>> fetchPublicScenes(ApiClient& api);
QList<SceneSummary> summaries(const json::Value& answer);
bool aiAvailable(const json::Value& capabilities);
QString conversationPath(const QString& id);
QString turnsPath(const QString& id);
QString feedbackPath(const QString& id);
QByteArray createBody(const QString& sceneKey);
QByteArray feedbackBody(qint64 revision, const QString& submissionId);
// The requests of the account of `owner`.
// GET whether the account has the assistant.
QCoro::Task<bool> fetchAiAvailable(OwnedLearningState& owner);
// GET the account's conversations.
QCoro::Task<QList<SceneSummary>> fetchConversations(OwnedLearningState& owner);
// POST a new conversation in the scene.
QCoro::Task<SceneConversation> createConversation(OwnedLearningState& owner, QString sceneKey);
// GET one conversation.
QCoro::Task<SceneConversation> fetchConversation(OwnedLearningState& owner, QString id);
// POST the learner's turn; the conversation as the service keeps it after the turn.
QCoro::Task<SceneConversation> sendTurn(OwnedLearningState& owner, QString sessionId, ScenePendingTurn turn);
// POST for suggestions on the learner's expressions so far; the suggestion's text.
QCoro::Task<QString> fetchFeedback(OwnedLearningState& owner, QString sessionId, qint64 revision, QString submissionId);

// The assistant's line of the last finished turn, else the scene's opening, else none.
std::optional<QString> currentLine(const SceneRecord* scene, const SceneConversation* conversation);

} // namespace scene_practice
