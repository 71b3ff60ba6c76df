/*
 * Builds the paths and bodies of the word review requests, sends them and turns the answers into
 * plain structs. The readers let a missing field fall back to empty, false or 0, but leave out
 * rows without a numeric id, since answering and activating are addressed by id. For an answer,
 * call `ReviewAnswerKeys::keyFor` with the body before sending and `settle` with the outcome
 * afterwards, so that a retry after an unknown outcome carries the same key.
 */
#include "core/online/review_requests.h"

#include "core/local_learning/account_review_plan.h"
#include "core/local_learning/local_review_plan.h"
#include "core/online/notebook_requests.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"
#include "core/session/query_encoding.h"

namespace review_api {

QString plansPath()
{
    return accountReviewPlansPath(std::nullopt);
}

// Asks for new words as well as due ones, up to the same limit of 100 that the notebook lists use.
QString duePath()
{
    return QStringLiteral("/api/v1/review/vocabulary/due?")
           + formQuery({{QStringLiteral("include_new"), QStringLiteral("true")},
                        {QStringLiteral("limit"), QString::number(notebook_api::listLimit)}});
}

QString answerPath(qint64 itemId)
{
    return QStringLiteral("/api/v1/review/vocabulary/items/%1/answers").arg(itemId);
}

QString createPlanPath()
{
    return QStringLiteral("/api/v1/review/plans");
}

QString activatePath(qint64 planId)
{
    return QStringLiteral("/api/v1/review/plans/%1/activate").arg(planId);
}

QList<ReviewPlanSummary> readPlans(const json::Value& answer)
{
    QList<ReviewPlanSummary> out;
    for (const json::Value& item : notebook_api::listItems(answer).GetArray()) {
        const std::optional<qint64> id = notebook_api::numericId(json::member(item, "id"));
        if (!item.IsObject() || !id)
            continue;
        ReviewPlanSummary plan;
        plan.id = *id;
        plan.name = json::string(json::member(item, "name")).value_or(QString());
        plan.active = json::isTrue(json::member(item, "is_active"));
        // Only the length is kept: twelve intervals give 12, and a value that is not an array
        // leaves 0.
        if (const json::Value* intervals = json::member(item, "intervals"); intervals && intervals->IsArray())
            plan.stageCount = int(intervals->Size());
        out.append(std::move(plan));
    }
    return out;
}

QList<DueReviewWord> readDue(const json::Value& answer)
{
    QList<DueReviewWord> out;
    for (const json::Value& entry : notebook_api::listItems(answer).GetArray()) {
        // The word itself is nested: id, word and progress come from "item", while the reason sits
        // beside it on the entry.
        const json::Value* item = json::member(entry, "item");
        const std::optional<qint64> id = item ? notebook_api::numericId(json::member(*item, "id")) : std::nullopt;
        if (!id)
            continue;
        DueReviewWord word;
        word.itemId = *id;
        word.word = json::string(json::member(*item, "word")).value_or(QString());
        word.reason = json::string(json::member(entry, "due_reason")).value_or(QString());
        word.progress = json::number(json::member(*item, "review_progress")).value_or(0);
        out.append(std::move(word));
    }
    return out;
}

const QList<ReviewExerciseKind>& exerciseKinds()
{
    static const QList<ReviewExerciseKind> kinds{
        {QStringLiteral("lang1_to_lang2"), QStringLiteral("母语 → 目标语")},
        {QStringLiteral("lang2_to_lang1"), QStringLiteral("目标语 → 母语")},
        {QStringLiteral("spell"), QStringLiteral("拼写")},
        {QStringLiteral("voice"), QStringLiteral("语音")},
        {QStringLiteral("handwrite"), QStringLiteral("手写")},
    };
    return kinds;
}

QString dueReasonText(const QString& reason)
{
    if (reason == QLatin1String("new"))
        return QStringLiteral("新词，开始学习");
    if (reason == QLatin1String("incorrect"))
        return QStringLiteral("上次答错，立即重学");
    // Any other reason, an empty one included, reads as a scheduled review.
    return QStringLiteral("已到计划复习时间");
}

// The bytes also feed the idempotency key, so the same exercise and result must give the same
// text, such as {"exercise":"spell","correct":true}.
QByteArray answerBody(const QString& exercise, bool correct)
{
    json::Writer w;
    w.beginObject().field("exercise", exercise).field("correct", correct).endObject();
    return w.bytes();
}

QByteArray standardPlanBody()
{
    json::Writer w;
    w.beginObject().field("name", QStringLiteral("标准复习计划")).field("plan_type", 1);
    w.key("intervals").beginArray();
    int stage = 0;
    for (const std::chrono::seconds interval : LocalReviewPlan::legacyDefault().intervals()) {
        // Stages count from 1: if the first interval were 300 seconds, it would be sent as
        // progress 1 with 300.
        w.beginObject().field("review_progress", ++stage).field("review_time_seconds", qint64(interval.count()));
        w.endObject();
    }
    w.endArray().endObject();
    return w.bytes();
}

QString numberText(double value)
{
    // Fifteen significant digits hide binary rounding: 0.30000000000000004 becomes "0.3" and 3.0
    // becomes "3".
    return QString::number(value, 'g', 15);
}

QCoro::Task<double> sendAnswer(ApiClient& api, qint64 itemId, QByteArray body, QString key)
{
    auto sending = api.post(answerPath(itemId), std::move(body), {{"Idempotency-Key", key.toLatin1()}});
    const json::Document result = co_await std::move(sending);
    co_return json::number(json::member(result, "review_progress")).value_or(0);
}

QCoro::Task<void> createStandardPlan(ApiClient& api)
{
    auto sending = api.post(createPlanPath(), standardPlanBody());
    co_await std::move(sending);
}

QCoro::Task<void> activatePlan(ApiClient& api, qint64 planId)
{
    auto sending = api.post(activatePath(planId));
    co_await std::move(sending);
}

QCoro::Task<Listing> load(ApiClient& api)
{
    // QCoro tasks start when called, so both requests are under way before the first wait.
    QCoro::Task<json::Document> plansRequest = api.request(plansPath());
    QCoro::Task<json::Document> dueRequest = api.request(duePath());
    std::exception_ptr failure;
    json::Document plansAnswer;
    json::Document dueAnswer;
    try {
        plansAnswer = co_await std::move(plansRequest);
    } catch (...) {
        failure = std::current_exception();
    }
    // The due request is awaited even when the plans failed, so it is not dropped while running;
    // if both fail, the plans' failure is the one reported.
    try {
        dueAnswer = co_await std::move(dueRequest);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    Listing listing;
    listing.plans = readPlans(plansAnswer);
    listing.due = readDue(dueAnswer);
    co_return listing;
}

} // namespace review_api

QString ReviewAnswerKeys::keyFor(qint64 itemId, const QByteArray& body)
{
    // For item 42 the text is "42", a line break and the body, so another word, exercise or result
    // counts as a different answer.
    return m_submission.idFor(QByteArray::number(itemId) + '\n' + body);
}

void ReviewAnswerKeys::settle(const std::exception_ptr& failure)
{
    if (!failure) {
        m_submission.forget();
        return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& e) {
        // A 409 gives up the key, while a 503 keeps it. Failures of other types end in the empty
        // handler below and keep it too.
        if (e.statusCode() >= 400 && e.statusCode() < 500)
            m_submission.forget();
    } catch (...) {
    }
}
