#include "core/local_learning/account_review_plan.h"

#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/session/api_client.h"

#include <algorithm>

namespace {

constexpr int kPageSize = 100;
constexpr int kOffsetLimit = 10000;

const QString kShapeMessage = QStringLiteral("服务返回的复习计划格式不正确");
const QString kStagesMessage = QStringLiteral("账号计划的复习阶段不连续");
const QString kTooManyMessage = QStringLiteral("账号计划数量过多，请先在账号中整理后重试");

// A shape the import cannot read is no fault of the learner's input: it is kept apart from the
// format errors whose messages are shown as they are.
[[noreturn]] void shapeFailure()
{
    throw TypeError(kShapeMessage);
}

LocalReviewPlan convert(const json::Value& plan, qint64 userId)
{
    const json::Value* stagesValue = json::member(plan, "intervals");
    if (!stagesValue || !stagesValue->IsArray())
        shapeFailure();
    struct Stage {
        qint64 progress;
        const json::Value* stage;
    };
    QList<Stage> stages;
    for (const json::Value& stage : stagesValue->GetArray()) {
        if (!stage.IsObject())
            shapeFailure();
        const std::optional<qint64> progress = json::integer(json::member(stage, "review_progress"));
        if (!progress)
            shapeFailure();
        stages.append({*progress, &stage});
    }
    std::stable_sort(stages.begin(), stages.end(), [](const Stage& a, const Stage& b) { return a.progress < b.progress; });
    for (qsizetype i = 0; i < stages.size(); ++i) {
        if (stages[i].progress != i + 1)
            throw FormatError(kStagesMessage);
    }

    const std::optional<QString> name = json::string(json::member(plan, "name"));
    const std::optional<qint64> planId = json::integer(json::member(plan, "id"));
    LocalReviewIntervals intervals;
    for (const Stage& stage : stages) {
        const std::optional<qint64> secs = json::integer(json::member(*stage.stage, "review_time_seconds"));
        if (!secs)
            shapeFailure();
        intervals.append(std::chrono::seconds(*secs));
    }
    if (!name || !planId)
        shapeFailure();
    return LocalReviewPlan(accountSnapshotPlanId, *name, intervals, userId, *planId);
}

} // namespace

QString accountReviewPlansPath(std::optional<int> offset)
{
    QString path = QStringLiteral("/api/v1/review/plans?limit=100");
    if (offset)
        path += QStringLiteral("&offset=") + QString::number(*offset);
    return path;
}

QCoro::Task<std::optional<LocalReviewPlan>> readActiveAccountReviewPlan(ApiClient& api, qint64 userId)
{
    for (int offset = 0; offset < kOffsetLimit; offset += kPageSize) {
        QCoro::Task<json::Document> reading = api.request(accountReviewPlansPath(offset));
        json::Document page = co_await std::move(reading);
        const json::Value* items = json::member(page, "items");
        if (!page.IsObject() || !items || !items->IsArray())
            shapeFailure();
        for (const json::Value& item : items->GetArray()) {
            if (!item.IsObject())
                shapeFailure();
        }
        for (const json::Value& item : items->GetArray()) {
            if (json::isTrue(json::member(item, "is_active")) && json::isTrue(json::member(item, "status")))
                co_return convert(item, userId);
        }
        if (items->Size() < kPageSize)
            co_return std::nullopt;
    }
    throw FormatError(kTooManyMessage);
}
