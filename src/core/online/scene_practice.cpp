/*
 * Reads the scene endpoints' JSON into plain records and builds the paths and bodies that go out.
 * Each fetch function starts one request, waits for its document and hands it to a reader such as
 * scenes() or SceneConversation::fromJson(); after the wait it uses only that document, so callers
 * check for themselves whether their state still wants the result. The public scenes are asked for
 * through ApiClient without authentication, the rest through the owner's ownedRequest(). Nothing
 * is kept between calls: a turn to be resent travels in a ScenePendingTurn that the caller holds.
 */
#include "core/online/scene_practice.h"

#include "core/online/learning_json.h"
#include "core/online/owned_learning_state.h"
#include "core/session/api_client.h"
#include "core/session/query_encoding.h"

// The body depends on these three fields alone, so resending the same value repeats the submission
// id, revision and text exactly.
QByteArray ScenePendingTurn::toJson() const
{
    json::Writer w;
    w.beginObject();
    w.field("submission_id", submissionId);
    w.field("revision", revision);
    w.field("text", text);
    w.endObject();
    return w.bytes();
}

SceneConversation SceneConversation::fromJson(const json::Value& answer)
{
    learning_json::requireMap(answer);
    SceneConversation c;
    // Without a session map the id stays empty and the revision 0; the turns are still read.
    if (const json::Value* session = json::member(answer, "session"); session && session->IsObject()) {
        c.sessionId = learning_json::text(*session, "id");
        c.revision = learning_json::whole(*session, "revision");
    }
    if (const json::Value* turns = learning_json::list(answer, "turns")) {
        for (const auto& t : turns->GetArray()) {
            if (!t.IsObject())
                continue;
            // Only the exact status "completed" finishes a turn. Any other value leaves it to
            // unfinishedTurn(), which offers it for resending.
            c.turns.append({learning_json::text(t, "learner"), learning_json::text(t, "assistant"),
                            learning_json::text(t, "status") == QLatin1String("completed"), learning_json::text(t, "submission_id"),
                            learning_json::whole(t, "revision")});
        }
    }
    return c;
}

QList<SceneTurn> SceneConversation::finishedTurns() const
{
    QList<SceneTurn> done;
    for (const SceneTurn& t : turns)
        if (t.completed)
            done.append(t);
    return done;
}

std::optional<ScenePendingTurn> SceneConversation::unfinishedTurn() const
{
    // A new turn is sent with the conversation's revision from before it, so a turn listed at
    // revision 4 goes out again with 3, under its own submission id and with the learner's
    // original words. Later unfinished turns are ignored.
    for (const SceneTurn& t : turns)
        if (!t.completed)
            return ScenePendingTurn{t.submissionId, t.revision - 1, t.learner};
    return std::nullopt;
}

namespace scene_practice {

QList<SceneRecord> scenes(const json::Value& answer)
{
    if (!answer.IsArray())
        learning_json::unrecognised();
    QList<SceneRecord> list;
    for (const auto& s : answer.GetArray()) {
        // One entry that is not a map rejects the whole list, unlike in summaries(), which drops
        // such entries and keeps the rest.
        if (!s.IsObject())
            learning_json::unrecognised();
        SceneRecord scene{learning_json::text(s, "key"), learning_json::text(s, "title"), learning_json::text(s, "description"),
                          learning_json::optionalText(s, "opening"), {}};
        if (const json::Value* suggestions = learning_json::list(s, "suggestions"))
            for (const auto& text : suggestions->GetArray())
                scene.suggestions.append(learning_json::text(&text));
        list.append(scene);
    }
    return list;
}

QList<SceneSummary> summaries(const json::Value& answer)
{
    if (!answer.IsArray())
        learning_json::unrecognised();
    QList<SceneSummary> list;
    for (const auto& s : answer.GetArray())
        if (s.IsObject())
            list.append({learning_json::text(s, "id"), learning_json::text(s, "scene_key"), learning_json::text(s, "created_at")});
    return list;
}

bool aiAvailable(const json::Value& capabilities)
{
    return json::isTrue(json::member(capabilities, "ai_available"));
}

// The id passes through uriPathSegment() here only; turnsPath() and feedbackPath() extend this
// result, so callers hand over the id as the service gave it.
QString conversationPath(const QString& id)
{
    return conversationsPath + QLatin1Char('/') + uriPathSegment(id);
}

QString turnsPath(const QString& id)
{
    return conversationPath(id) + QStringLiteral("/turns");
}

QString feedbackPath(const QString& id)
{
    return conversationPath(id) + QStringLiteral("/feedback");
}

QByteArray createBody(const QString& sceneKey)
{
    json::Writer w;
    w.beginObject();
    w.field("scene_key", sceneKey);
    w.endObject();
    return w.bytes();
}

QByteArray feedbackBody(qint64 revision, const QString& submissionId)
{
    json::Writer w;
    w.beginObject();
    w.field("revision", revision);
    w.field("submission_id", submissionId);
    w.endObject();
    return w.bytes();
}

std::optional<QString> currentLine(const SceneRecord* scene, const SceneConversation* conversation)
{
    // Unfinished turns are passed over: after one finished turn and one still open, the line is
    // the finished turn's. A conversation with no finished turn falls through to the scene's
    // opening, and either pointer may be null.
    if (conversation) {
        const QList<SceneTurn> done = conversation->finishedTurns();
        if (!done.isEmpty())
            return done.last().assistant;
    }
    if (scene && scene->opening)
        return scene->opening;
    return std::nullopt;
}

QCoro::Task<QList<SceneRecord>> fetchPublicScenes(ApiClient& api)
{
    ApiRequestOptions options;
    options.authenticated = false;
    auto asking = api.request(publicScenesPath, options);
    const json::Document answer = co_await std::move(asking);
    co_return scenes(answer);
}

QCoro::Task<bool> fetchAiAvailable(OwnedLearningState& owner)
{
    auto asking = owner.ownedRequest(capabilitiesPath);
    const json::Document capabilities = co_await std::move(asking);
    co_return aiAvailable(capabilities);
}

QCoro::Task<QList<SceneSummary>> fetchConversations(OwnedLearningState& owner)
{
    auto asking = owner.ownedRequest(conversationsPath);
    const json::Document own = co_await std::move(asking);
    co_return summaries(own);
}

QCoro::Task<SceneConversation> createConversation(OwnedLearningState& owner, QString sceneKey)
{
    auto creating = owner.ownedRequest(conversationsPath, QByteArrayLiteral("POST"), createBody(sceneKey));
    const json::Document answer = co_await std::move(creating);
    co_return SceneConversation::fromJson(answer);
}

QCoro::Task<SceneConversation> fetchConversation(OwnedLearningState& owner, QString id)
{
    auto reading = owner.ownedRequest(conversationPath(id));
    const json::Document answer = co_await std::move(reading);
    co_return SceneConversation::fromJson(answer);
}

QCoro::Task<SceneConversation> sendTurn(OwnedLearningState& owner, QString sessionId, ScenePendingTurn turn)
{
    auto sending = owner.ownedRequest(turnsPath(sessionId), QByteArrayLiteral("POST"), turn.toJson());
    const json::Document answer = co_await std::move(sending);
    co_return SceneConversation::fromJson(answer);
}

QCoro::Task<QString> fetchFeedback(OwnedLearningState& owner, QString sessionId, qint64 revision, QString submissionId)
{
    auto asking = owner.ownedRequest(feedbackPath(sessionId), QByteArrayLiteral("POST"), feedbackBody(revision, submissionId));
    const json::Document answer = co_await std::move(asking);
    // When no text can be read the result is an empty string, not a failure, so suggest() still
    // stores a feedback value.
    co_return json::string(json::member(answer, "text")).value_or(QString());
}

} // namespace scene_practice
