/*
 * Fetches the account's notes in batches and deletes single ones. fetch() builds the query path,
 * awaits the owner's request and parses the map into a batch; remove() sends a DELETE for one id.
 * Both leave failures to the caller as exceptions.
 */
#include "core/online/learning_notes.h"

#include "core/base/text_util.h"
#include "core/online/owned_learning_state.h"
#include "core/online/learning_json.h"
#include "core/session/query_encoding.h"

LearningNote LearningNote::fromJson(const json::Value& note)
{
    LearningNote n;
    n.id = learning_json::text(note, "id");
    n.courseTitle = learning_json::text(note, "course_title");
    // A source other than the exact text "ai", or none at all, counts as not from the assistant.
    n.fromAssistant = learning_json::text(note, "source") == QLatin1String("ai");
    n.sentence = learning_json::text(note, "sentence");
    n.translation = learning_json::text(note, "translation");
    n.content = learning_json::text(note, "content");
    n.courseId = json::integer(json::member(note, "course_id"));
    return n;
}

LearningNotesBatch LearningNotesBatch::fromJson(const json::Value& answer)
{
    learning_json::requireMap(answer);
    LearningNotesBatch page;
    // An absent or non-array "items" gives an empty batch, not a failure.
    if (const json::Value* items = learning_json::list(answer, "items"))
        for (const auto& item : items->GetArray())
            if (item.IsObject())
                page.items.append(LearningNote::fromJson(item));
    page.hasMore = json::isTrue(json::member(answer, "has_more"));
    return page;
}

QString learningNotesPath(const QString& search, const std::optional<QString>& before)
{
    // q is put in the query even when the search trims to nothing; before is added only when
    // given, so a request without it names no starting point.
    QueryParameters query{{QStringLiteral("q"), text::trim(search)}};
    if (before)
        query.append({QStringLiteral("before"), *before});
    return QStringLiteral("/api/v1/learning/notes?") + formQuery(query);
}

QString learningNotePath(const QString& id)
{
    return QStringLiteral("/api/v1/learning/notes/") + uriPathSegment(id);
}

namespace learning_notes {

QCoro::Task<LearningNotesBatch> fetch(OwnedLearningState& owner, QString search, std::optional<QString> before)
{
    auto asking = owner.ownedRequest(learningNotesPath(search, before));
    const json::Document answer = co_await std::move(asking);
    co_return LearningNotesBatch::fromJson(answer);
}

QCoro::Task<void> remove(OwnedLearningState& owner, QString id)
{
    auto deleting = owner.ownedRequest(learningNotePath(id), QByteArrayLiteral("DELETE"), std::nullopt);
    // The answer is dropped, so finishing without an exception is the only sign of success the
    // caller gets.
    co_await std::move(deleting);
}

} // namespace learning_notes
