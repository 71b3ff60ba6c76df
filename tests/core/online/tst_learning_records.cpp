// What the account pages read from the service's answers and send back.

#include "core/online/learning_commerce.h"
#include "core/online/learning_notes.h"
#include "core/online/learning_report.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The text must be valid JSON. qFatal aborts the process, so the dereference after it is reached
// only with a document, which is then moved out of the parse result.
json::Document parse(const QByteArray& text)
{
    auto doc = json::tryParse(text);
    if (!doc)
        qFatal("test JSON does not parse");
    return std::move(*doc);
}

// Splices today and goal into the text as raw JSON, so each must be one complete value such as {}.
// The history is an empty list, which leaves those two objects as the sole difference between
// rows.
LearningReport report(const QByteArray& today, const QByteArray& goal)
{
    return LearningReport::fromJson(parse(R"({"today":)" + today + R"(,"goal":)" + goal + R"(,"history":[]})"));
}

} // namespace

class TestLearningRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void independentAccuracy_data()
    {
        QTest::addColumn<QByteArray>("today");
        QTest::addColumn<QString>("accuracy");
        // Assisted attempts leave the denominator: 10 - 2 = 8 independent attempts, and 6 correct
        // out of 8 gives 75%.
        QTest::newRow("75") << QByteArray(R"({"attempts":10,"assisted_attempts":2,"independent_correct":6})") << u"75%"_s;
        // 2 of 3 is 66.67%, so this row tells rounding to the nearest whole percent from cutting
        // off, which would give 66%.
        QTest::newRow("67") << QByteArray(R"({"attempts":3,"assisted_attempts":0,"independent_correct":2})") << u"67%"_s;
        // 4 - 4 leaves no independent attempts, so there is no ratio to show and the text is a
        // dash rather than 0%.
        QTest::newRow("all assisted") << QByteArray(R"({"attempts":4,"assisted_attempts":4,"independent_correct":0})") << u"—"_s;
        QTest::newRow("none") << QByteArray(R"({"attempts":0,"assisted_attempts":0})") << u"—"_s;
        QTest::newRow("absent") << QByteArray("{}") << u"—"_s;
    }
    void independentAccuracy()
    {
        QFETCH(QByteArray, today);
        QFETCH(QString, accuracy);
        // The goal is filler here; accuracy comes from today's counts alone.
        QCOMPARE(report(today, R"({"target_units":10,"target_minutes":20})").independentAccuracy(), accuracy);
    }

    // A goal of 0, or none at all, leaves the bars empty instead of dividing by it.
    void progressWithinBounds_data()
    {
        QTest::addColumn<QByteArray>("goal");
        QTest::addColumn<double>("units");
        QTest::addColumn<double>("time");
        // The shared day has 5 units and 300 seconds, which is 5 minutes: 5 / 10 = 0.5 and 5 / 20
        // = 0.25.
        QTest::newRow("half and a quarter") << QByteArray(R"({"target_units":10,"target_minutes":20})") << 0.5 << 0.25;
        // 5 / 2 and 5 / 1 would be 2.5 and 5.0; both are capped at a full bar.
        QTest::newRow("over the goal") << QByteArray(R"({"target_units":2,"target_minutes":1})") << 1.0 << 1.0;
        QTest::newRow("goal 0") << QByteArray(R"({"target_units":0,"target_minutes":0})") << 0.0 << 0.0;
        QTest::newRow("goal missing") << QByteArray("{}") << 0.0 << 0.0;
    }
    void progressWithinBounds()
    {
        QFETCH(QByteArray, goal);
        QFETCH(double, units);
        QFETCH(double, time);
        const LearningReport r = report(R"({"independent_units":5,"seconds":300})", goal);
        QCOMPARE(r.unitProgress(), units);
        QCOMPARE(r.timeProgress(), time);
    }

    void minutesAndActiveDays()
    {
        // Seconds become minutes with one decimal: 125 / 60 = 2.083 gives 2.1, and 90 / 60 gives
        // 1.5.
        QCOMPARE(learning_report::minutesText(125), u"2.1"_s);
        QCOMPARE(learning_report::minutesText(90), u"1.5"_s);
        // Attempts or seconds alone make a day active. The middle day has neither and drops out,
        // so three entries become two.
        const LearningReport r = LearningReport::fromJson(parse(
            R"({"today":{},"goal":{},"history":[{"date":"2026-12-01","attempts":2},{"date":"2026-12-02"},)"
            R"({"date":"2026-12-03","seconds":30}]})"));
        // The history is given oldest first, so the order checked below shows that the result is
        // reversed.
        const auto days = r.activeDaysNewestFirst();
        QCOMPARE(days.size(), 2);
        QCOMPARE(days[0].date, u"2026-12-03"_s);
        QCOMPARE(days[1].date, u"2026-12-01"_s);
        // Complete is about the parts being present, not filled: the empty today and goal objects
        // above count, while an answer without goal and history does not.
        QVERIFY(r.complete);
        QVERIFY(!LearningReport::fromJson(parse(R"({"today":{}})")).complete);
    }

    // Units run from 1 to 200 and minutes from 1 to 180, bounds included. Each refused row keeps
    // the other field valid, so a failure points at one rule.
    void goalBounds_data()
    {
        QTest::addColumn<QString>("units");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("upper bounds") << u"200"_s << u"180"_s << true;
        QTest::newRow("lower bounds") << u"1"_s << u"1"_s << true;
        QTest::newRow("units 0") << u"0"_s << u"30"_s << false;
        QTest::newRow("units 201") << u"201"_s << u"30"_s << false;
        QTest::newRow("minutes 0") << u"10"_s << u"0"_s << false;
        QTest::newRow("minutes 181") << u"10"_s << u"181"_s << false;
        QTest::newRow("empty") << QString() << u"30"_s << false;
        QTest::newRow("not whole") << u"1.5"_s << u"30"_s << false;
        // QString::toInt would take "+5" as 5, so parsing must check the characters and not rely
        // on the conversion alone.
        QTest::newRow("sign") << u"+5"_s << u"30"_s << false;
    }
    void goalBounds()
    {
        QFETCH(QString, units);
        QFETCH(QString, minutes);
        QFETCH(bool, valid);
        QCOMPARE(learning_report::parseGoal(units, minutes).has_value(), valid);
    }

    void goalBody()
    {
        // Compared as bytes, so key order and the absence of spaces are part of the expectation.
        QCOMPARE(learning_report::goalBody(12, 30, 480), QByteArray(R"({"target_units":12,"target_minutes":30,"utc_offset_minutes":480})"));
        QCOMPARE(learning_report::reportPath(7), u"/api/v1/learning/report?days=7"_s);
    }

    void notesQuery_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("path");
        // An empty search keeps the bare key "q", without an equals sign, instead of dropping the
        // parameter.
        QTest::newRow("empty search") << QString() << QString() << u"/api/v1/learning/notes?q"_s;
        // Outer blanks are trimmed before encoding; the blank between the words becomes a plus
        // sign.
        QTest::newRow("two words") << u"  good morning "_s << QString() << u"/api/v1/learning/notes?q=good+morning"_s;
        // Non-ASCII text goes out as percent-encoded UTF-8, three bytes for each of these
        // characters, and the cursor follows the search.
        QTest::newRow("before") << u"咖啡"_s << u"41"_s << u"/api/v1/learning/notes?q=%E5%92%96%E5%95%A1&before=41"_s;
    }
    void notesQuery()
    {
        QFETCH(QString, search);
        QFETCH(QString, before);
        QFETCH(QString, path);
        // A test column holds a plain QString, so an empty one stands for "no cursor" and is
        // turned into nullopt here.
        QCOMPARE(learningNotesPath(search, before.isEmpty() ? std::nullopt : std::optional(before)), path);
    }

    void notesPage()
    {
        // The two items differ on purpose: a numeric id against a text one, source "ai" against
        // "me", and a course against none. Both kinds of id end up as text.
        const LearningNotesBatch page = LearningNotesBatch::fromJson(parse(
            R"({"items":[{"id":3,"course_title":"旅行","source":"ai","sentence":"Hi","translation":"你好","content":"c","course_id":5},)"
            R"({"id":"n2","source":"me"}],"has_more":true})"));
        QCOMPARE(page.items.size(), 2);
        QCOMPARE(page.items[0].id, u"3"_s);
        QVERIFY(page.items[0].fromAssistant);
        QCOMPARE(page.items[0].courseId, std::optional<qint64>(5));
        QCOMPARE(page.items[1].id, u"n2"_s);
        QVERIFY(!page.items[1].fromAssistant);
        QVERIFY(!page.items[1].courseId);
        QVERIFY(page.hasMore);
        // Without has_more the batch counts as the last one, so paging stops.
        QVERIFY(!LearningNotesBatch::fromJson(parse(R"({"items":[]})")).hasMore);
        QCOMPARE(learningNotePath(u"3"_s), u"/api/v1/learning/notes/3"_s);
    }

    void commerce()
    {
        // An order opens a course only when it is paid and names one. A has a course but is
        // pending, B is paid without a course, D meets both conditions.
        const LearningCommerce c = LearningCommerce::fromJson(parse(
            R"({"channels":[],"orders":[{"title":"A","amount_cents":1990,"status":"pending","course_id":5},)"
            R"({"title":"B","amount_cents":500,"status":"paid"},{"title":"C","amount_cents":0,"status":"refunded","course_id":6},)"
            R"({"title":"D","amount_cents":12345,"status":"paid","course_id":7}]})"));
        QVERIFY(!c.membershipExpiresAt);
        // Purchasing follows the channel list: empty means closed, and the single "web" entry
        // further down opens it.
        QVERIFY(!c.purchasingOpen);
        QCOMPARE(c.orders.size(), 4);
        // Amounts arrive in cents and are shown with two decimals: 1990 gives 19.90, and 0 still
        // gives 0.00.
        QCOMPARE(c.orders[0].amountText(), u"¥19.90"_s);
        QCOMPARE(c.orders[0].statusLabel(), u"等待付款"_s);
        QVERIFY(!c.orders[0].opensCourse());
        QCOMPARE(c.orders[1].amountText(), u"¥5.00"_s);
        QVERIFY(!c.orders[1].opensCourse());   // paid, but for no course
        // A status with no label of its own is shown as the service sent it.
        QCOMPARE(c.orders[2].statusLabel(), u"refunded"_s);
        QCOMPARE(c.orders[2].amountText(), u"¥0.00"_s);
        QVERIFY(c.orders[3].opensCourse());
        QCOMPARE(c.orders[3].amountText(), u"¥123.45"_s);
        const LearningCommerce member = LearningCommerce::fromJson(parse(R"({"membership_expires_at":"2027-01-01","channels":["web"],"orders":[]})"));
        QCOMPARE(member.membershipExpiresAt, std::optional(u"2027-01-01"_s));
        QVERIFY(member.purchasingOpen);
    }
};

// Runs on QCoreApplication, so no display is needed. The moc include after it is required because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLearningRecords)
#include "tst_learning_records.moc"
