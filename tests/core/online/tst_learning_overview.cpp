// The overview's reader and its request against the fake learning service.

#include "core/base/errors.h"
#include "core/online/learning_overview.h"
#include "core/online/overview_state.h"
#include "core/session/api_exception.h"
#include "support/run_task.h"
#include "support/service_client.h"

#include <QDateTime>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

// The first test needs just the JSON reader; the other two create their own ServiceClient, so no
// state is shared between them.
class TestLearningOverview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsWhatIsThere()
    {
        // A field that is missing, null or of the wrong type stays empty and does not fail the
        // whole reading. Numbers are kept as doubles without rounding, so 12.7 stays 12.7.
        const LearningOverview o = LearningOverview::fromJson(json::parse(
            R"({"study_days":12.7,"date":"2026-12-17","vocabulary":{"total_items":0,"due_items":"3"},)"
            R"("activity":[],"cumulative":{"total_study_time_seconds":7500.4,"total_learned_sentences":null}})",
            u"bad"_s));
        QCOMPARE(*o.studyDays, 12.7);
        QCOMPARE(*o.date, u"2026-12-17"_s);
        QCOMPARE(*o.vocabulary.totalItems, 0.0);   // present, so the empty-vocabulary card shows
        QVERIFY(!o.vocabulary.resolvedItems);
        QVERIFY(!o.vocabulary.dueItems);           // a text is no figure
        QVERIFY(!o.activity.reviewAnswers);        // not an object
        QCOMPARE(*o.cumulative.studySeconds, 7500.4);
        QVERIFY(!o.cumulative.learnedSentences);

        // A date written as a number is treated like a missing one.
        const LearningOverview empty = LearningOverview::fromJson(json::parse(R"({"date":20261217})", u"bad"_s));
        QVERIFY(!empty.date);
        QVERIFY(!empty.vocabulary.totalItems);
        // The top level is stricter than the fields: anything read here has to be an object, so an
        // array throws.
        QVERIFY_THROWS_EXCEPTION(FormatError, LearningOverview::fromJson(json::parse("[]", u"bad"_s)));
    }

    void requestsWithTheDevicesOffset()
    {
        ServiceClient fixture;
        fixture.service.onJson("GET", u"/api/v1/statistics/overview"_s, 200, R"({"study_days":3})");
        const LearningOverview o = runTask(fetchLearningOverview(*fixture.client));
        QCOMPARE(*o.studyDays, 3.0);
        const RecordedRequest sent = fixture.service.requestsTo(u"/api/v1/statistics/overview"_s).first();
        // The offset comes from the machine's time zone, so this expectation is computed; the two
        // fixed paths below pin the format and the sign, -90 being an hour and a half behind UTC.
        QCOMPARE(sent.target, learningOverviewPath(QDateTime::currentDateTime().offsetFromUtc() / 60));
        QCOMPARE(sent.header("authorization"), QByteArray("Bearer acc"));
        QCOMPARE(learningOverviewPath(480), u"/api/v1/statistics/overview?utc_offset_minutes=480"_s);
        QCOMPARE(learningOverviewPath(-90), u"/api/v1/statistics/overview?utc_offset_minutes=-90"_s);

        // Valid JSON with status 200 but the wrong shape: the reader's FormatError has to come out
        // through the awaited task.
        fixture.service.onJson("GET", u"/api/v1/statistics/overview"_s, 200, "[1]");
        QVERIFY_THROWS_EXCEPTION(FormatError, runTask(fetchLearningOverview(*fixture.client)));
    }

    // The overview's state: a guest loads nothing; an account loads once; the same account back
    // online loads again; another account starts afresh.
    void stateFollowsTheAccount()
    {
        ServiceClient fixture;
        const QString path = u"/api/v1/statistics/overview"_s;
        fixture.service.onJson("GET", path, 200, R"({"study_days":3})");
        OverviewState state;
        state.followAccount(fixture.client.get(), u"guest"_s, false);
        QVERIFY(state.guest() && !state.loading());
        state.followAccount(fixture.client.get(), u"7"_s, true);
        QVERIFY(!state.guest());
        QVERIFY(spinUntil([&] { return !state.loading(); }));
        QCOMPARE(*state.overview()->studyDays, 3.0);
        // Same account and same flag, so nothing is sent. Further down, the flag going from true
        // to false for the same account triggers a reload.
        state.followAccount(fixture.client.get(), u"7"_s, true);
        QCOMPARE(fixture.service.countTo(path), 1);
        fixture.service.on("GET", path, ScriptedResponse::error(503, "UNAVAILABLE"));
        state.followAccount(fixture.client.get(), u"7"_s, false);   // back online
        // The count is part of the condition so that the wait cannot end on the first, already
        // finished load.
        QVERIFY(spinUntil([&] { return fixture.service.countTo(path) == 2 && !state.loading(); }));
        QVERIFY(state.error().has_value());
        state.followAccount(fixture.client.get(), u"8"_s, false);
        // Checked before the event loop runs again: figures and error of the former account go at
        // once, not when the new answer arrives.
        QVERIFY(!state.overview() && !state.error() && state.loading());
        QVERIFY(spinUntil([&] { return !state.loading(); }));
        // One request each for the first load, the return online and the other account; the guest
        // and the repeated call added none.
        QCOMPARE(fixture.service.countTo(path), 3);
    }
};

QTEST_GUILESS_MAIN(TestLearningOverview)
#include "tst_learning_overview.moc"
