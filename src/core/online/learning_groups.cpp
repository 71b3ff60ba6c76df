/*
 * Builds the paths and JSON bodies of the group requests, sends them through the owner and reads
 * the answers into plain structs. list() parses an array with summaries(); the other requests
 * share groupAction(), which parses a map with LearningGroupDetail::fromAnswer(). A top level of
 * the wrong shape throws, while a nested list that is absent or not an array gives an empty one,
 * and elements that are not objects are skipped.
 */
#include "core/online/learning_groups.h"

#include "core/base/text_util.h"
#include "core/online/learning_json.h"
#include "core/online/owned_learning_state.h"
#include "core/session/query_encoding.h"

namespace {

// Serves both the progress of an assignment and the leaderboard, whose elements have the same
// fields. Units are kept as text, so a JSON 12 becomes "12" and a missing value becomes an empty
// string.
QList<LearningAssignmentProgress> entries(const json::Value& object, std::string_view key)
{
    QList<LearningAssignmentProgress> list;
    if (const json::Value* items = learning_json::list(object, key))
        for (const auto& e : items->GetArray())
            if (e.IsObject())
                list.append({learning_json::text(e, "username"), learning_json::text(e, "independent_units")});
    return list;
}

QByteArray oneField(const char* key, const QString& value)
{
    json::Writer w;
    w.beginObject();
    w.field(key, value);
    w.endObject();
    return w.bytes();
}

// Path, method and body are taken by value: the coroutine frame then owns them, and they do not
// depend on the temporaries of create(), join() and the other callers.
QCoro::Task<std::optional<LearningGroupDetail>> groupAction(OwnedLearningState& owner, QString path, QByteArray method,
                                                             std::optional<QByteArray> body)
{
    auto sending = owner.ownedRequest(std::move(path), std::move(method), std::move(body));
    const json::Document answer = co_await std::move(sending);
    co_return LearningGroupDetail::fromAnswer(answer);
}

} // namespace

std::optional<LearningGroupDetail> LearningGroupDetail::fromAnswer(const json::Value& answer)
{
    learning_json::requireMap(answer);
    const json::Value* group = json::member(answer, "group");
    // An answer such as {"group": null} is not a failure: it yields no group, and the caller has
    // none to show.
    if (!group || !group->IsObject())
        return std::nullopt;
    LearningGroupDetail d;
    d.id = learning_json::text(*group, "id");
    d.title = learning_json::text(*group, "title");
    d.joinCode = learning_json::optionalText(*group, "join_code");
    d.inviteExpiresAt = learning_json::text(*group, "invite_expires_at");
    d.owner = json::isTrue(json::member(*group, "is_owner"));
    d.leaderboardVisible = json::isTrue(json::member(*group, "leaderboard_visible"));
    // Assignments and the leaderboard are read from the answer itself, beside "group" and not
    // inside it.
    if (const json::Value* assignments = learning_json::list(answer, "assignments")) {
        for (const auto& a : assignments->GetArray()) {
            if (!a.IsObject())
                continue;
            LearningAssignment assignment;
            assignment.title = learning_json::text(a, "title");
            assignment.mode = learning_json::text(a, "mode");
            assignment.targetUnits = learning_json::text(a, "target_units");
            assignment.dueAt = learning_json::optionalText(a, "due_at");
            assignment.progress = entries(a, "progress");
            assignment.courseTitle = learning_json::text(a, "course_title");
            assignment.courseId = json::integer(json::member(a, "course_id"));
            d.assignments.append(assignment);
        }
    }
    d.leaderboard = entries(answer, "leaderboard");
    return d;
}

namespace learning_groups {

QList<LearningGroupSummary> summaries(const json::Value& answer)
{
    // Unlike a group action, the list request is answered with a bare array, so a map is refused
    // here.
    if (!answer.IsArray())
        learning_json::unrecognised();
    QList<LearningGroupSummary> list;
    for (const auto& g : answer.GetArray()) {
        if (!g.IsObject())
            continue;
        list.append({learning_json::text(g, "id"), learning_json::text(g, "title"), learning_json::text(g, "member_count"),
                     json::isTrue(json::member(g, "is_owner"))});
    }
    return list;
}

QString groupPath(const QString& id)
{
    // invitePath() and visibilityPath() extend this path, so the id is encoded once here and they
    // must not encode it again.
    return listPath + QLatin1Char('/') + uriPathSegment(id);
}

QString invitePath(const QString& id)
{
    return groupPath(id) + QStringLiteral("/invite");
}

QString visibilityPath(const QString& id)
{
    return groupPath(id) + QStringLiteral("/visibility");
}

// The kind goes out unchanged; only the title is trimmed, and a title of blanks is sent as an
// empty string.
QByteArray createBody(const QString& title, const QString& kind)
{
    json::Writer w;
    w.beginObject();
    w.field("title", text::trim(title));
    w.field("kind", kind);
    w.endObject();
    return w.bytes();
}

QByteArray joinBody(const QString& code)
{
    return oneField("code", text::trim(code));
}

QByteArray visibilityBody(bool visible)
{
    json::Writer w;
    w.beginObject();
    w.field("visible", visible);
    w.endObject();
    return w.bytes();
}

QCoro::Task<QList<LearningGroupSummary>> list(OwnedLearningState& owner)
{
    auto asking = owner.ownedRequest(listPath);
    const json::Document answer = co_await std::move(asking);
    co_return summaries(answer);
}

QCoro::Task<std::optional<LearningGroupDetail>> create(OwnedLearningState& owner, QString title, QString kind)
{
    // Not a coroutine: path and body are finished before groupAction() is entered, so title and
    // kind need not outlive this call. The same holds for the group actions below.
    return groupAction(owner, listPath, QByteArrayLiteral("POST"), createBody(title, kind));
}

QCoro::Task<std::optional<LearningGroupDetail>> join(OwnedLearningState& owner, QString code)
{
    return groupAction(owner, joinPath, QByteArrayLiteral("POST"), joinBody(code));
}

QCoro::Task<std::optional<LearningGroupDetail>> open(OwnedLearningState& owner, QString id)
{
    return groupAction(owner, groupPath(id), QByteArrayLiteral("GET"), std::nullopt);
}

QCoro::Task<std::optional<LearningGroupDetail>> renewInvite(OwnedLearningState& owner, QString id)
{
    return groupAction(owner, invitePath(id), QByteArrayLiteral("POST"), std::nullopt);
}

QCoro::Task<std::optional<LearningGroupDetail>> setLeaderboardVisible(OwnedLearningState& owner, QString id, bool visible)
{
    return groupAction(owner, visibilityPath(id), QByteArrayLiteral("PATCH"), visibilityBody(visible));
}

} // namespace learning_groups
