// What the notebook and review pages send and read: paths with the search text, bodies in their
// key order with explicit nulls, lists that are read leniently, and the review answer's key.

#include "core/online/notebook_requests.h"
#include "core/online/review_requests.h"
#include "core/session/api_exception.h"
#include "support/run_task.h"
#include "support/service_client.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The texts given to it below are all well-formed JSON, even the ones that get refused, so those
// tests exercise the list readers and not the parser.
json::Document parsed(const QByteArray& text)
{
    return json::parse(text, u"bad"_s);
}

} // namespace

// Lets typedWrites keep a callable in a test-data column, since addColumn and QFETCH go through
// Qt's meta-type system. The macro has to stand outside any namespace and before the first use of
// the type.
Q_DECLARE_METATYPE(std::function<QCoro::Task<json::Document>(ApiClient&)>)

class TestOnlineRequests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void entriesPath_data()
    {
        // The kind travels as an int, so the enum needs no meta-type of its own; entriesPath()
        // casts it back.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("path");
        // Without a search the query parameter is left out altogether, not sent empty.
        QTest::newRow("no search") << int(NotebookKind::vocabulary) << QString()
                                   << u"/api/v1/vocabulary/notebooks/7/items?limit=100"_s;
        // Trimming comes before the test for emptiness, so blanks and tabs alone count as no
        // search.
        QTest::newRow("only blanks") << int(NotebookKind::sentences) << u"  \t "_s
                                     << u"/api/v1/sentences/notebooks/7/items?limit=100"_s;
        QTest::newRow("blank inside, trimmed") << int(NotebookKind::vocabulary) << u"  look up "_s
                                               << u"/api/v1/vocabulary/notebooks/7/items?limit=100&query=look+up"_s;
        // The & and = typed by the user must become %26 and %3D; left as they are, "x=1" would
        // reach the service as a parameter of its own.
        QTest::newRow("Chinese and reserved") << int(NotebookKind::sentences) << u"你好&x=1"_s
                                              << u"/api/v1/sentences/notebooks/7/items?limit=100&query=%E4%BD%A0%E5%A5%BD%26x%3D1"_s;
    }

    void entriesPath()
    {
        QFETCH(int, kind);
        QFETCH(QString, search);
        QFETCH(QString, path);
        QCOMPARE(notebook_api::entriesPath(NotebookKind(kind), 7, search), path);
    }

    void otherPaths()
    {
        QCOMPARE(notebook_api::notebooksPath(NotebookKind::vocabulary), u"/api/v1/vocabulary/notebooks?limit=100"_s);
        QCOMPARE(notebook_api::notebookPath(NotebookKind::sentences, 3), u"/api/v1/sentences/notebooks/3"_s);
        // An entry is addressed by its own id alone; the notebook it belongs to does not appear in
        // the path.
        QCOMPARE(notebook_api::entryPath(NotebookKind::vocabulary, 41), u"/api/v1/vocabulary/items/41"_s);
        QCOMPARE(review_api::plansPath(), u"/api/v1/review/plans?limit=100"_s);
        QCOMPARE(review_api::duePath(), u"/api/v1/review/vocabulary/due?include_new=true&limit=100"_s);
        QCOMPARE(review_api::answerPath(9), u"/api/v1/review/vocabulary/items/9/answers"_s);
        QCOMPARE(review_api::activatePath(2), u"/api/v1/review/plans/2/activate"_s);
    }

    void bodies()
    {
        // Bodies are compared as bytes, so a changed key order or an added space fails here even
        // where the JSON means the same.
        QCOMPARE(notebook_api::makeCurrentBody(), QByteArray(R"({"is_current":true})"));
        QCOMPARE(notebook_api::vocabularyNotebookBody(u"考研"_s, u"en"_s),
                 QByteArray(R"({"name":"考研","lang_code":"en"})"));
        QCOMPARE(notebook_api::wordBody(u"apple"_s, u"en"_s, u"zh"_s),
                 QByteArray(R"({"word":"apple","lang_code":"en","target_lang":"zh"})"));
        // A missing description is written as an explicit null; the key itself must stay.
        QCOMPARE(notebook_api::sentenceNotebookBody(u"口语"_s, std::nullopt, u"en"_s, u"zh"_s),
                 QByteArray(R"({"name":"口语","description":null,"lang_code":"en","translation_lang_code":"zh"})"));
        // Only the sentence is set, which pins the defaults of the rest: five nulls and a status
        // of 0.
        notebook_api::CollectedSentence bare;
        bare.sentence = u"Hi."_s;
        QCOMPARE(bare.toJson(), QByteArray(R"({"sentence":"Hi.","translation":null,"lang_code":null,"note":null,"source":null,"context":null,"status":0})"));
        QCOMPARE(review_api::answerBody(u"spell"_s, false), QByteArray(R"({"exercise":"spell","correct":false})"));
    }

    void standardPlanHasTwelveStages()
    {
        // The literals join without any separator into one line of JSON. Stages count from 1, and
        // the waits are 5 and 30 minutes, 12 hours, then 1, 2, 4, 7, 15, 30, 90, 180 and 360 days,
        // written in seconds. For example, stage 7 is 7 x 86400 = 604800.
        const QByteArray expected =
            R"({"name":"标准复习计划","plan_type":1,"intervals":[)"
            R"({"review_progress":1,"review_time_seconds":300},{"review_progress":2,"review_time_seconds":1800},)"
            R"({"review_progress":3,"review_time_seconds":43200},{"review_progress":4,"review_time_seconds":86400},)"
            R"({"review_progress":5,"review_time_seconds":172800},{"review_progress":6,"review_time_seconds":345600},)"
            R"({"review_progress":7,"review_time_seconds":604800},{"review_progress":8,"review_time_seconds":1296000},)"
            R"({"review_progress":9,"review_time_seconds":2592000},{"review_progress":10,"review_time_seconds":7776000},)"
            R"({"review_progress":11,"review_time_seconds":15552000},{"review_progress":12,"review_time_seconds":31104000}]})";
        QCOMPARE(review_api::standardPlanBody(), expected);
    }

    void readsNotebooksAndPrefersTheCurrent()
    {
        // Of five entries three survive: the object without an id and the bare number 7 are
        // skipped without failing the list. The id 2.0 is a whole number written as a decimal and
        // is read as 2.
        const auto notebooks = notebook_api::readNotebooks(parsed(
            R"({"items":[{"id":1,"name":"A","is_current":"true"},{"id":2.0,"name":"B","is_current":true,"lang_code":"en"},)"
            R"({"name":"no id"},7,{"id":3,"name":"C","is_current":true}]})"));
        QCOMPARE(notebooks.size(), 3);
        QCOMPARE(notebooks.at(1).id, 2);
        QCOMPARE(notebooks.at(1).langCode, std::optional<QString>(u"en"_s));
        QVERIFY(!notebooks.at(0).isCurrent);   // only the literal true counts
        // Notebooks 2 and 3 are both marked current, and the earlier one in the list wins.
        QCOMPARE(notebook_api::preferredNotebook(notebooks), std::optional<qint64>(2));
        // With only notebook 1 left nothing is current, so the choice falls back to the first. An
        // empty list gives no choice at all.
        QCOMPARE(notebook_api::preferredNotebook(notebooks.mid(0, 1)), std::optional<qint64>(1));
        QCOMPARE(notebook_api::preferredNotebook({}), std::nullopt);
    }

    // Leniency ends at the list itself. A bad entry is skipped, but an answer that is not an
    // object, or whose items are not an array, raises TypeError, so it cannot pass for an empty
    // list.
    void refusesListsOfAnotherShape_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("array") << QByteArray("[]");
        QTest::newRow("items no list") << QByteArray(R"({"items":{}})");
        QTest::newRow("null") << QByteArray("null");
    }

    void refusesListsOfAnotherShape()
    {
        QFETCH(QByteArray, answer);
        QVERIFY_THROWS_EXCEPTION(TypeError, notebook_api::readNotebooks(parsed(answer)));
        QVERIFY_THROWS_EXCEPTION(TypeError, review_api::readDue(parsed(answer)));
    }

    void readsReview()
    {
        const auto plans = review_api::readPlans(parsed(
            R"({"items":[{"id":4,"name":"标准","is_active":true,"intervals":[{},{}]},{"id":5,"name":"无阶段"}]})"));
        QCOMPARE(plans.size(), 2);
        QVERIFY(plans.at(0).active);
        // The count is the length of the intervals list; the empty objects in it still count. A
        // plan without the list is kept, with 0 stages.
        QCOMPARE(plans.at(0).stageCount, 2);
        QCOMPARE(plans.at(1).stageCount, 0);
        // The reason sits beside the nested item, while id, word and progress are inside it. The
        // second entry has no reason, so its text below is the fallback.
        const auto due = review_api::readDue(parsed(
            R"({"items":[{"due_reason":"new","item":{"id":8,"word":"apple"}},{"item":{"id":9,"word":"pear","review_progress":3}}]})"));
        QCOMPARE(due.size(), 2);
        // A word without review_progress starts at 0 rather than being skipped.
        QCOMPARE(due.at(0).progress, 0.0);
        QCOMPARE(review_api::dueReasonText(due.at(0).reason), u"新词，开始学习"_s);
        QCOMPARE(review_api::dueReasonText(due.at(1).reason), u"已到计划复习时间"_s);
        QCOMPARE(review_api::dueReasonText(u"incorrect"_s), u"上次答错，立即重学"_s);
        // Progress is held as a floating-point number, and a whole value is shown without
        // decimals: 3.0 gives "3".
        QCOMPARE(review_api::numberText(due.at(1).progress), u"3"_s);
    }

    // Both lists are asked for at once; a failed request wins over a list that cannot be read.
    void loadsPlansAndDueWords()
    {
        test_support::ServiceClient fixture;
        // The plans answer is delayed, so the due words can come back first; each list must still
        // land in its own field.
        fixture.service.onJson("GET", u"/api/v1/review/plans"_s, 200, R"({"items":[{"id":4,"name":"标准"}]})", 300);
        fixture.service.onJson("GET", u"/api/v1/review/vocabulary/due"_s, 200, R"({"items":[{"item":{"id":8,"word":"apple"}}]})");
        const review_api::Listing listing = test_support::runTask(review_api::load(*fixture.client));
        QCOMPARE(listing.plans.size(), 1);
        QCOMPARE(listing.due.at(0).word, u"apple"_s);
        QStringList targets;
        for (const auto& r : fixture.service.requests())
            targets << r.target;
        // Requests in flight together may reach the service in either order. Sorting makes the
        // comparison stable, and the expected list is already in that order because "plans" sorts
        // before "vocabulary".
        targets.sort();
        QCOMPARE(targets, (QStringList{review_api::plansPath(), review_api::duePath()}));

        // The plans answer succeeds but its items are no list, while the due request fails. If
        // load() read the plans before looking at both outcomes, a TypeError would come out
        // instead of the 503.
        fixture.service.onJson("GET", u"/api/v1/review/plans"_s, 200, R"({"items":7})");
        fixture.service.on("GET", u"/api/v1/review/vocabulary/due"_s, test_support::ScriptedResponse::error(503, "UNAVAILABLE"));
        try {
            test_support::runTask(review_api::load(*fixture.client));
            // Without this line a load that returned normally would skip the catch block and the
            // test would pass.
            QFAIL("a failed request was not reported");
        } catch (const ApiException& e) {
            QCOMPARE(e.statusCode(), 503);
        }
    }

    // The notebook pages' and the review's writes, each its own typed request.
    void typedWrites_data()
    {
        using Send = std::function<QCoro::Task<json::Document>(ApiClient&)>;
        // Each row pairs a deferred call with the method, target and body it must produce. The
        // call is wrapped in a lambda because the client exists only once typedWrites() has built
        // its fixture.
        QTest::addColumn<Send>("send");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("create") << Send([](ApiClient& a) {
            return notebook_api::createNotebook(a, NotebookKind::vocabulary, notebook_api::vocabularyNotebookBody(u"旅行"_s, u"en"_s));
        }) << QByteArray("POST") << notebook_api::createNotebookPath(NotebookKind::vocabulary)
           << notebook_api::vocabularyNotebookBody(u"旅行"_s, u"en"_s);
        // The body is passed through as ready-made bytes, so the same literal is expected on the
        // wire.
        QTest::newRow("add") << Send([](ApiClient& a) {
            return notebook_api::addEntry(a, NotebookKind::sentences, 4, QByteArray(R"({"sentence":"Hi."})"));
        }) << QByteArray("POST") << notebook_api::addEntryPath(NotebookKind::sentences, 4) << QByteArray(R"({"sentence":"Hi."})");
        QTest::newRow("current") << Send([](ApiClient& a) { return notebook_api::makeCurrent(a, NotebookKind::sentences, 4); })
                                 << QByteArray("PATCH") << notebook_api::notebookPath(NotebookKind::sentences, 4)
                                 << notebook_api::makeCurrentBody();
        // A DELETE carries no body, hence the empty array.
        QTest::newRow("remove") << Send([](ApiClient& a) { return notebook_api::removeEntry(a, NotebookKind::vocabulary, 31); })
                                << QByteArray("DELETE") << notebook_api::entryPath(NotebookKind::vocabulary, 31) << QByteArray();
    }
    void typedWrites()
    {
        using Send = std::function<QCoro::Task<json::Document>(ApiClient&)>;
        QFETCH(Send, send);
        QFETCH(QByteArray, method);
        QFETCH(QString, target);
        QFETCH(QByteArray, body);
        test_support::ServiceClient fixture;
        // The answer is registered by path alone, so any query is cut off the target here. The
        // check below still compares the full target, query included.
        fixture.service.onJson(method, QUrl(target).path(), 200, "{}");
        test_support::runTask(send(*fixture.client));
        // Exactly one request means that neither building the client nor the write itself sent
        // anything else, such as a token renewal.
        QCOMPARE(fixture.service.requests().size(), 1);
        const test_support::RecordedRequest sent = fixture.service.requests().first();
        QCOMPARE(sent.method, method);
        QCOMPARE(sent.target, target);
        QCOMPARE(sent.body, body);
        QCOMPARE(sent.header("authorization"), QByteArray("Bearer acc"));
    }

    // The key stays for the same answer until the service has given a definite result.
    void answerKeys()
    {
        ReviewAnswerKeys keys;
        const QByteArray knew = review_api::answerBody(u"spell"_s, true);
        // The key belongs to the pair of item and body, so asking again with the same pair returns
        // the same key.
        const QString first = keys.keyFor(8, knew);
        // After a timeout or a broken connection nobody knows whether the service took the answer,
        // so a repeat must carry the same key.
        keys.settle(std::make_exception_ptr(TimeoutError()));
        QCOMPARE(keys.keyFor(8, knew), first);
        keys.settle(std::make_exception_ptr(NetworkError(u"reset"_s)));
        QCOMPARE(keys.keyFor(8, knew), first);
        // A 503 is an answer but not a verdict on the review, so it is treated like the lost
        // connections above. The 422 further down is a verdict and ends the key.
        keys.settle(std::make_exception_ptr(ApiException(503, u"UNAVAILABLE"_s)));
        QCOMPARE(keys.keyFor(8, knew), first);
        // Only the latest answer is remembered: asking for item 9 pushes out the key of item 8,
        // which is why item 8 gets a new one next.
        QVERIFY(keys.keyFor(9, knew) != first);                                         // another item
        const QString second = keys.keyFor(8, knew);
        QVERIFY(second != first);                                                         // a new answer after another
        keys.settle(std::make_exception_ptr(ApiException(422, u"INVALID"_s)));
        QVERIFY(keys.keyFor(8, knew) != second);                                         // refused: a new answer
        // The check above has already drawn the new key; with nothing settled in between, this
        // reads the same one again.
        const QString third = keys.keyFor(8, knew);
        // A null exception pointer reports success.
        keys.settle(nullptr);
        QVERIFY(keys.keyFor(8, knew) != third);                                           // accepted: a new answer
    }
};

QTEST_GUILESS_MAIN(TestOnlineRequests)
#include "tst_online_requests.moc"
