/*
 * Checks how readActiveAccountReviewPlan pages through an account's review plans, picks the first
 * usable active one and turns it into a local plan. The helpers write plans as JSON, the tests
 * script that JSON into a fake service, and a real ApiClient fetches it from there. Results are
 * judged from two sides: the plan or the type of failure that comes back, and the requests the
 * service recorded. The service must be started before the client is built on its base URL.
 */
#include "core/local_learning/account_review_plan.h"

#include "core/base/errors.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"
#include "support/fake_learning_service.h"
#include "support/fake_platform.h"
#include "support/run_task.h"

#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;
using std::chrono::seconds;

namespace {

const QString kPlans = u"/api/v1/review/plans"_s;

// Each pair is a stage number and its seconds, written unchecked in the given order, so tests can
// send stages that are unsorted, repeated or have gaps. {{1, 300}} gives
// [{"review_progress":1,"review_time_seconds":300}].
QByteArray stagesJson(const QList<QPair<int, qint64>>& stages)
{
    QByteArray out = "[";
    for (qsizetype i = 0; i < stages.size(); ++i) {
        if (i)
            out += ',';
        out += "{\"review_progress\":" + QByteArray::number(stages[i].first) + ",\"review_time_seconds\":"
               + QByteArray::number(stages[i].second) + '}';
    }
    return out + ']';
}

// The status and the stages are pasted in as raw JSON, which lets a test send a value of another
// type, such as the number 1 for the status. The name ends in the id, and the paging test compares
// it.
QByteArray planJson(int id, bool active, const QByteArray& status = "true",
                    const QByteArray& stages = R"([{"review_progress":1,"review_time_seconds":300}])")
{
    return "{\"id\":" + QByteArray::number(id) + ",\"name\":\"计划 " + QByteArray::number(id) + "\",\"is_active\":"
           + (active ? "true" : "false") + ",\"status\":" + status + ",\"intervals\":" + stages + '}';
}

// `count` inactive plans with ids from 1, and `active` (when given) in place of the item at
// that position (1-based).
QList<QByteArray> plans(int count, int activeAt = 0, const QByteArray& activeStages = {})
{
    QList<QByteArray> out;
    for (int id = 1; id <= count; ++id) {
        // Ids start at 1, so the default activeAt of 0 matches none and every plan stays inactive.
        if (id == activeAt)
            out.append(activeStages.isEmpty() ? planJson(id, true) : planJson(id, true, "true", activeStages));
        else
            out.append(planJson(id, false));
    }
    return out;
}

} // namespace

class TestAccountReviewPlan : public QObject {
    Q_OBJECT

    PlatformRegistry registry;
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<FakeLearningService> service;
    std::unique_ptr<ApiClient> client;

    // The account's plans, served 100 at a time by "offset".
    void serve(const QList<QByteArray>& all)
    {
        service->onHandler("GET", kPlans, [all](const RecordedRequest& r) {
            const int offset = r.query.queryItemValue(u"offset"_s).toInt();
            // mid() past the end gives an empty list, so offset 200 of 200 plans is answered with
            // {"items":[]} and not with an error.
            const QList<QByteArray> page = all.mid(offset, 100);
            QByteArray body = R"({"items":[)";
            for (qsizetype i = 0; i < page.size(); ++i)
                body += (i ? "," : "") + page[i];
            return ScriptedResponse::json(200, body + "]}");
        });
    }
    QStringList offsetsAsked() const
    {
        QStringList out;
        for (const RecordedRequest& r : service->requestsTo(kPlans)) {
            // The path as sent, limit first: anything else shows as a wrong offset.
            out.append(r.target.startsWith(u"/api/v1/review/plans?limit=100&offset="_s) ? r.query.queryItemValue(u"offset"_s)
                                                                                       : r.target);
        }
        return out;
    }

private Q_SLOTS:
    void init()
    {
        platform = std::make_unique<FakePlatform>(registry);
        service = std::make_unique<FakeLearningService>();
        QVERIFY(service->start());
        client = std::make_unique<ApiClient>(service->baseUrl(), registry);
        platform->keyStore->items.insert(QString::fromLatin1(SecureTokenStore::accessTokenKey), u"acc"_s);
    }
    void cleanup()
    {
        // The client goes first, while the service it talks to and the platform in its registry
        // still exist.
        client.reset();
        service.reset();
        platform.reset();
    }

    void pagesUntilTheActivePlan_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("activeAt");
        QTest::addColumn<QStringList>("offsets");
        QTest::newRow("first page") << 3 << 2 << QStringList{u"0"_s};
        // Offset 0 brings ids 1 to 100 with none active; offset 100 brings 101 to 180, where 150
        // is found.
        QTest::newRow("150th item") << 180 << 150 << QStringList{u"0"_s, u"100"_s};
        QTest::newRow("none, one short page") << 40 << 0 << QStringList{u"0"_s};
        // A full page does not tell whether it is the last, so a third request is needed, and its
        // empty page ends the reading.
        QTest::newRow("none, exactly two full pages") << 200 << 0 << QStringList{u"0"_s, u"100"_s, u"200"_s};
        QTest::newRow("no plans") << 0 << 0 << QStringList{u"0"_s};
    }
    void pagesUntilTheActivePlan()
    {
        QFETCH(int, count);
        QFETCH(int, activeAt);
        QFETCH(QStringList, offsets);
        serve(plans(count, activeAt));
        const std::optional<LocalReviewPlan> plan = runTask(readActiveAccountReviewPlan(*client, 42));
        QCOMPARE(offsetsAsked(), offsets);
        QCOMPARE(plan.has_value(), activeAt > 0);
        if (plan) {
            // The local id is this fixed text whichever plan was read; the account and the plan it
            // came from are kept in the two source fields.
            QCOMPARE(plan->id(), u"account-snapshot"_s);
            QCOMPARE(plan->name(), u"计划 %1"_s.arg(activeAt));
            QCOMPARE(plan->sourceAccountId(), std::optional<qint64>(42));
            QCOMPARE(plan->sourcePlanId(), std::optional<qint64>(activeAt));
        }
        QCOMPARE(service->requestsTo(kPlans).first().header("authorization"), "Bearer acc"_ba);
    }

    // Only the literal true counts, for "is_active" and "status" alike.
    void inactiveOrDisabledPlansArePassedOver()
    {
        // All three plans say they are active. The first has status false and the second the
        // number 1, so the search must go on to plan 3.
        service->onJson("GET", kPlans, 200,
                        "{\"items\":[" + planJson(1, true, "false") + "," + planJson(2, true, "1") + ","
                            + planJson(3, true, "true", stagesJson({{1, 600}})) + "]}");
        const std::optional<LocalReviewPlan> plan = runTask(readActiveAccountReviewPlan(*client, 42));
        QVERIFY(plan);
        QCOMPARE(plan->sourcePlanId(), std::optional<qint64>(3));
        service->onJson("GET", kPlans, 200, "{\"items\":[" + planJson(1, true, "false") + "]}");
        QCOMPARE(runTask(readActiveAccountReviewPlan(*client, 42)), std::nullopt);
    }

    // Stages come out in stage order; the service's twelve standard stages equal the built-in plan.
    void stagesAreSortedAndConverted()
    {
        service->onJson("GET", kPlans, 200,
                        "{\"items\":[" + planJson(5, true, "true", stagesJson({{3, 43200}, {1, 300}, {2, 1800}})) + "]}");
        QCOMPARE(runTask(readActiveAccountReviewPlan(*client, 42))->intervals(),
                 (LocalReviewIntervals{seconds(300), seconds(1800), seconds(43200)}));

        QList<QPair<int, qint64>> standard;
        const LocalReviewIntervals builtIn = LocalReviewPlan::legacyDefault().intervals();
        // Goes from the last stage to the first, so the answer lists them backwards and only
        // sorting by review_progress can give the built-in order.
        for (qsizetype i = builtIn.size() - 1; i >= 0; --i)
            standard.append({int(i + 1), builtIn[i].count()});
        service->onJson("GET", kPlans, 200, "{\"items\":[" + planJson(6, true, "true", stagesJson(standard)) + "]}");
        QCOMPARE(runTask(readActiveAccountReviewPlan(*client, 42))->intervals(), builtIn);
    }

    // An active plan that breaks a rule fails with the rule's text; nothing else is read.
    void activePlanThatFailsValidation_data()
    {
        QTest::addColumn<QByteArray>("stages");
        QTest::addColumn<QString>("message");
        QTest::newRow("gap") << stagesJson({{1, 300}, {2, 600}, {4, 900}}) << u"账号计划的复习阶段不连续"_s;
        // Sorted stages must run 1, 2, 3 without a break; a second 2 breaks this as much as a
        // missing 3, hence the same message.
        QTest::newRow("repeat") << stagesJson({{1, 300}, {2, 600}, {2, 900}}) << u"账号计划的复习阶段不连续"_s;
        QTest::newRow("no stages") << "[]"_ba << u"复习间隔需有 1–64 项"_s;
        QTest::newRow("too short") << stagesJson({{1, 30}}) << u"每项间隔需为 1 分钟到 3650 天之间的整秒"_s;
        QTest::newRow("falling") << stagesJson({{1, 600}, {2, 300}}) << u"复习间隔必须从小到大排列，不能重复"_s;
    }
    void activePlanThatFailsValidation()
    {
        QFETCH(QByteArray, stages);
        QFETCH(QString, message);
        service->onJson("GET", kPlans, 200, "{\"items\":[" + planJson(1, true, "true", stages) + "]}");
        QCOMPARE(expectFailure<FormatError>(readActiveAccountReviewPlan(*client, 42)), message);
        QCOMPARE(service->countTo(kPlans), 1);
    }

    // An answer of another shape is no format error of the learner's: the page shows its
    // general text.
    void unreadableAnswersFailApart_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("no items") << R"({"plans":[]})"_ba;
        QTest::newRow("item not an object") << R"({"items":[1]})"_ba;
        // The time is the text "300"; it is refused, not converted to a number.
        QTest::newRow("stage time as text")
            << R"({"items":[{"id":1,"name":"a","is_active":true,"status":true,"intervals":[{"review_progress":1,"review_time_seconds":"300"}]}]})"_ba;
        QTest::newRow("name missing")
            << R"({"items":[{"id":1,"is_active":true,"status":true,"intervals":[{"review_progress":1,"review_time_seconds":300}]}]})"_ba;
    }
    void unreadableAnswersFailApart()
    {
        QFETCH(QByteArray, body);
        service->onJson("GET", kPlans, 200, body);
        // The task's exception is taken as a pointer and thrown again so that its type can be
        // told: TypeError passes, FormatError fails the test, and another type leaves the function
        // uncaught.
        const auto error = runTaskError(readActiveAccountReviewPlan(*client, 42));
        QVERIFY(error);
        try {
            std::rethrow_exception(error);
        } catch (const FormatError&) {
            QFAIL("a shape failure must not read as a format error");
        } catch (const TypeError&) {
        }
    }

    void hundredFullPagesWithoutActivePlanStop()
    {
        // Ignores the offset and answers with 100 inactive plans each time, so neither an active
        // plan nor a short page can end the reading; only the page limit does.
        service->onHandler("GET", kPlans, [](const RecordedRequest&) {
            QByteArray body = R"({"items":[)";
            for (int i = 0; i < 100; ++i)
                body += (i ? "," : "") + planJson(i + 1, false);
            return ScriptedResponse::json(200, body + "]}");
        });
        QCOMPARE(expectFailure<FormatError>(readActiveAccountReviewPlan(*client, 42)),
                 u"账号计划数量过多，请先在账号中整理后重试"_s);
        QCOMPARE(service->countTo(kPlans), 100);
        // The hundredth request asks from 99 * 100 = 9900; one for offset 10000 is not made.
        QCOMPARE(service->requestsTo(kPlans).last().query.queryItemValue(u"offset"_s), u"9900"_s);
    }

    void serviceFailuresPassThrough()
    {
        service->on("GET", kPlans, ScriptedResponse::error(403, "FORBIDDEN"));
        const auto error = runTaskError(readActiveAccountReviewPlan(*client, 42));
        QVERIFY(error);
        try {
            std::rethrow_exception(error);
        } catch (const ApiException& e) {
            // The service's own failure keeps its type and status, so a caller can tell a refusal
            // from a plan that breaks a rule.
            QCOMPARE(e.statusCode(), 403);
        }
    }
};

QTEST_GUILESS_MAIN(TestAccountReviewPlan)
#include "tst_account_review_plan.moc"
