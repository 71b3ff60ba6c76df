// The course requests against the fake learning service: the catalogue's pages, one course, a
// lesson's progress and the favourite flag, with their exact paths, queries, bodies and
// authentication; the catalogue's lenient reading of a page.

#include "core/base/errors.h"
#include "core/courses/course_catalogue_state.h"
#include "core/courses/course_service.h"
#include "core/session/api_exception.h"
#include "support/run_task.h"
#include "support/service_client.h"

#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

// Sends each course request through a real client to the fake service, then compares the recorded
// request with the exact text expected and checks the typed result. Every test gets its own
// service and client from init(), so request counts start at zero. Replies are scripted by path
// before the call, and scripting a path again changes what later requests receive. Some tests skip
// the network and check query building, page reading or grading on the device directly.
json::Document parse(const QByteArray& text) { return json::parse(text, u"bad test JSON"_s); }

const QByteArray kCourse = R"({"course":{"id":5,"title":"T","description":"d","resume_lesson_id":302},"chapters":[]})";

} // namespace

class TestCourseService : public QObject {
    Q_OBJECT

    std::unique_ptr<ServiceClient> fixture;

    FakeLearningService& service() { return fixture->service; }
    // Makes a new CourseService on the shared client at each call. The tests keep it in a local
    // variable, so it outlives the task that runTask() drives.
    CourseService courses() { return CourseService(*fixture->client); }

private Q_SLOTS:
    void init() { fixture = std::make_unique<ServiceClient>(); }
    void cleanup() { fixture.reset(); }

    void catalogueQueries_data()
    {
        QTest::addColumn<bool>("guest");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("favorites");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("target");
        QTest::newRow("guest, nothing chosen") << true << QString() << false << 0
                                               << u"/api/v1/public/courses?q&category&level&favorites=false&limit=20&offset=0"_s;
        // Asks for favourites and searches for blanks only. The expected target still has
        // favorites=false and a bare q, since the search is trimmed to nothing.
        QTest::newRow("a guest never asks for favourites") << true << u"  "_s << true << 40
                                                           << u"/api/v1/public/courses?q&category&level&favorites=false&limit=20&offset=40"_s;
        // Trimming takes only the outer blanks. The inner one is sent as + and the Chinese
        // characters as percent-encoded UTF-8.
        QTest::newRow("member, trimmed search") << false << u" daily 英语 "_s << true << 20
                                                << u"/api/v1/courses?q=daily+%E8%8B%B1%E8%AF%AD&category&level&favorites=true&limit=20&offset=20"_s;
    }
    void catalogueQueries()
    {
        QFETCH(bool, guest);
        QFETCH(QString, search);
        QFETCH(bool, favorites);
        QFETCH(int, offset);
        QFETCH(QString, target);
        // The service is scripted by path alone, so the query is cut off here; the full target,
        // with the order of its parameters, is compared after the call.
        const QString path = target.section(u'?', 0, 0);
        service().onJson("GET", path, 200, R"({"items":[],"has_more":true})");
        CourseService requests = courses();
        const CourseCataloguePage page = runTask(requests.catalogue(CourseCatalogueQuery{search, {}, {}, favorites, offset}, guest));
        QVERIFY(page.items.isEmpty());
        QVERIFY(page.hasMore);
        const RecordedRequest sent = fixture->service.requestsTo(path).first();
        QCOMPARE(sent.target, target);
        QCOMPARE(sent.hasHeader("authorization"), !guest);
    }

    void catalogueFilters()
    {
        const CourseCatalogueQuery query{u"a&b"_s, u"travel"_s, u"advanced"_s, false, 0};
        // The & in the search has to become %26, or the service would read the b as a parameter of
        // its own.
        QCOMPARE(query.query(false), u"q=a%26b&category=travel&level=advanced&favorites=false&limit=20&offset=0"_s);
        QCOMPARE(courseCatalogueLabel(courseTopicLabels(), u"travel"_s), u"旅行出行"_s);
        QCOMPARE(courseCatalogueLabel(courseLevelLabels(), u"advanced"_s), u"高级"_s);
        // An unknown key gives an empty label, just as an empty key does.
        QCOMPARE(courseCatalogueLabel(courseTopicLabels(), u"space"_s), QString());
        QCOMPARE(courseCatalogueLabel(courseTopicLabels(), QString()), QString());
    }

    void readsSummariesLeniently()
    {
        // Each item tests a different leniency: 8.9 lessons is cut to 8, numbers written as
        // strings read as 0, and the bare 7 becomes an empty summary instead of being dropped, so
        // the page still has three items.
        const CourseCataloguePage page = CourseCataloguePage::fromJson(parse(
            R"({"items":[{"id":10,"title":"旅行","category":"travel","level":"beginner","description":"d","lesson_count":8.9,)"
            R"("completed_count":3,"resume_lesson_id":5},{"id":"11","lesson_count":"8","resume_lesson_id":null},7],"has_more":1})"));
        QCOMPARE(page.items.size(), 3);
        const CourseSummary& first = page.items[0];
        QCOMPARE(first.id, 10);
        QCOMPARE(first.title, u"旅行"_s);
        QCOMPARE(first.lessonCount, 8);
        QCOMPARE(first.completedCount, 3);
        QVERIFY(first.resumable);
        QCOMPARE(page.items[1].id, 0);
        QCOMPARE(page.items[1].lessonCount, 0);
        QVERIFY(!page.items[1].resumable);
        QCOMPARE(page.items[2].title, QString());
        QVERIFY(!page.hasMore);   // only a literal true
    }

    void malformedPagesAreFormatErrors_data()
    {
        QTest::addColumn<QByteArray>("answer");
        // Leniency ends at the page's frame: it must be an object with a list under items,
        // whatever the items hold.
        QTest::newRow("no object") << QByteArray("[]");
        QTest::newRow("no items") << QByteArray(R"({"has_more":false})");
        QTest::newRow("items no list") << QByteArray(R"({"items":{}})");
    }
    void malformedPagesAreFormatErrors()
    {
        QFETCH(QByteArray, answer);
        service().onJson("GET", u"/api/v1/public/courses"_s, 200, answer);
        CourseService requests = courses();
        QVERIFY_THROWS_EXCEPTION(FormatError, runTask(requests.catalogue(CourseCatalogueQuery{}, true)));
    }

    // The catalogue's state follows the account shown and keeps only its newest load: a page
    // still on its way when a filter is chosen is dropped, even when it arrives first.
    void catalogueStateKeepsTheNewestLoad()
    {
        const QString path = u"/api/v1/courses"_s;
        // The last argument delays the reply. With 300 here and 900 for the second load, the old
        // page comes in first and would show if the state did not drop it.
        service().onJson("GET", path, 200, R"({"items":[{"id":1,"title":"Old"}],"has_more":false})", 300);
        CourseCatalogueState catalogue;
        catalogue.followAccount(*fixture->client, u"7"_s);
        QVERIFY(!catalogue.guest());
        // Waits until the first request has reached the service, so that it gets the "Old" reply
        // before the path is scripted again.
        QTRY_COMPARE(service().countTo(path), 1);
        catalogue.followAccount(*fixture->client, u"7"_s);   // the same account: nothing again
        service().onJson("GET", path, 200, R"({"items":[{"id":2,"title":"A"},{"id":3,"title":"B"}],"has_more":true})", 900);
        runTask(catalogue.chooseLevel(u"advanced"_s));
        // One request from the first followAccount() and one from chooseLevel(); the repeated
        // followAccount() added none.
        QCOMPARE(service().countTo(path), 2);
        QVERIFY(service().requestsTo(path).last().target.contains(u"level=advanced"_s));
        QCOMPARE(catalogue.itemCount(), 2);
        QVERIFY(catalogue.hasMore());
        QCOMPARE(catalogue.items().first().id, 2);
        QVERIFY(!catalogue.loading());
    }

    // An answer goes out as its attempt's body and comes back typed; without a reference the
    // unit's sentence is shown; an answer that is no map is a FormatError.
    void submitsAnAnswer()
    {
        CourseUnit unit;
        unit.id = 7;
        unit.sentence = u"Excuse me."_s;
        const PracticeAttempt attempt{3, PracticeMode::dictation, u"excuse me"_s, true, u"s-1"_s};
        const QString path = u"/api/v1/courses/5/units/7/attempts"_s;
        service().onJson("POST", path, 200, R"({"correct":true,"used_hint":true,"mode_completed":true})");
        CourseService requests = courses();
        const PracticeGrade graded = runTask(requests.submitAnswer(5, unit, attempt));
        QVERIFY(graded.grade.correct && graded.grade.usedHint);
        QCOMPARE(graded.grade.modeCompleted, std::optional(true));
        // The reply has no reference, so this text can only come from the unit.
        QCOMPARE(graded.reference, u"Excuse me."_s);
        const RecordedRequest sent = service().requestsTo(path).first();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.body, attempt.toJson());
        QCOMPARE(sent.header("authorization"), QByteArray("Bearer acc"));

        // Valid JSON with status 200, but a list and not an object, so the failure comes from
        // reading the reply and not from the transport.
        service().onJson("POST", path, 200, R"([true])");
        QVERIFY_THROWS_EXCEPTION(FormatError, runTask(requests.submitAnswer(5, unit, attempt)));
    }

    // On the device an answer is graded against the sentence as both read once normalised.
    void gradesOnTheDevice_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("correct");
        QTest::newRow("same") << u"Excuse me."_s << true;
        QTest::newRow("case and blanks") << u"  excuse   ME "_s << true;
        QTest::newRow("other") << u"Excuse you."_s << false;
    }
    void gradesOnTheDevice()
    {
        QFETCH(QString, answer);
        QFETCH(bool, correct);
        // The attempt says a hint was used, and the grade carries that over even for a right
        // answer. Completion and review stay unset, leaving them to whoever applies the grade.
        const PracticeGrade graded = PracticeGrade::onDevice(PracticeAttempt{1, PracticeMode::typing, answer, true, {}}, u"Excuse me."_s);
        QCOMPARE(graded.grade.correct, correct);
        QVERIFY(graded.grade.usedHint);
        QVERIFY(!graded.grade.modeCompleted && !graded.grade.needsReview);
        QCOMPARE(graded.reference, u"Excuse me."_s);
    }
};

// A QCoreApplication is enough here: the client needs an event loop but no windows.
QTEST_GUILESS_MAIN(TestCourseService)
#include "tst_course_service.moc"
