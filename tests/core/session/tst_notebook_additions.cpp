/*
 * Checks the JSON bodies of notebook sentences and words, and the two ways of sending them. The
 * pinned writer is bound to one account and the token read when it was pinned; the default sender
 * goes through the API client and may refresh. Sending tests sign in as user 7 through signIn(),
 * script the answers, send, and then compare what the service recorded. Pinning asks the service
 * for the account again, so the profile answer scripted at sign-in is still needed after the
 * login.
 */
#include "core/session/notebook_additions.h"

#include "core/base/errors.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"
#include "core/session/app_state.h"
#include "support/fake_learning_service.h"
#include "support/run_task.h"
#include "support/test_services.h"

#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {
const QString kSentences = QString::fromLatin1(currentSentenceNotebookPath);
const QString kWords = QString::fromLatin1(currentVocabularyNotebookPath);
const QString kMe = u"/api/v1/me"_s;
const QString kRefresh = u"/api/v1/auth/refresh"_s;
const QString kAccessKey = QString::fromLatin1(SecureTokenStore::accessTokenKey);
} // namespace

class TestNotebookAdditions : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeLearningService> service;
    // Declared after `service`, so it is destroyed first, in the same order as cleanup() uses.
    std::unique_ptr<TestServices> services;

    AppState& state() { return services->services->state(); }

    // Signs in through a real login, which leaves access-1 and refresh-1 in the key store. A
    // caller that passes its own `user` must keep id 7, since that id is checked here.
    void signIn(const QByteArray& user = R"({"id":7,"username":"amy"})")
    {
        service->onJson("POST", u"/api/v1/auth/login"_s, 200, R"({"access_token":"access-1","refresh_token":"refresh-1"})");
        service->onJson("GET", kMe, 200, user);
        runTask(state().login(u"amy"_s, u"secret-1"_s));
        QCOMPARE(state().userId(), std::optional<qint64>(7));
        // Forgets the login and profile requests, so tests can count and index from their own
        // first request.
        service->clearRequests();
    }

private Q_SLOTS:
    void init()
    {
        service = std::make_unique<FakeLearningService>();
        QVERIFY(service->start());
        services = std::make_unique<TestServices>(service->baseUrl());
    }
    void cleanup()
    {
        services.reset();
        service.reset();
    }

    // Keys go out in their fixed order; a sender without a note field sends neither "note" nor
    // "status", and a missing translation or blank note is JSON null, never an empty text.
    void bodiesKeepTheirKeyOrder_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expected");

        // Changed and reused for the next row. That is possible because toJson() makes the bytes
        // of a row when the row is added.
        NotebookSentence local;
        local.sentence = u"Hello there."_s;
        // Makes the sentence send its "note" key even when there is no note, as null. The course
        // sentence below leaves this unset, and neither "note" nor "status" appears in its body.
        local.withNote = true;
        local.source = u"Lesson 3 · 第 4 句 · 12.5 秒"_s;
        local.context = u"Hello there."_s;
        // Zero is a status that was set, so it is sent; only an unset status is left out.
        local.status = 0;
        QTest::newRow("sentence, no translation, blank note")
            << local.toJson()
            << R"({"sentence":"Hello there.","translation":null,"lang_code":"en","note":null,"source":"Lesson 3 · 第 4 句 · 12.5 秒","context":"Hello there.","status":0})"_ba;
        local.translation = u"你好。"_s;
        local.note = u"greeting"_s;
        QTest::newRow("sentence with translation and note")
            << local.toJson()
            << R"({"sentence":"Hello there.","translation":"你好。","lang_code":"en","note":"greeting","source":"Lesson 3 · 第 4 句 · 12.5 秒","context":"Hello there.","status":0})"_ba;

        NotebookSentence course;
        course.sentence = u"Go on."_s;
        // Assigning a null QString still sets the optional, so the body says "" where an unset
        // translation gives null.
        course.translation = QString();
        course.source = u"课程 12"_s;
        course.context = u"Go on."_s;
        QTest::newRow("course sentence")
            << course.toJson()
            << R"({"sentence":"Go on.","translation":"","lang_code":"en","source":"课程 12","context":"Go on."})"_ba;

        // A word has no switch like withNote: the "note" key appears once a note is set and is
        // missing otherwise.
        NotebookWord word;
        word.word = u"there"_s;
        QTest::newRow("word without note") << word.toJson() << R"({"word":"there","lang_code":"en","target_lang":"zh"})"_ba;
        // The real line break must leave as the JSON escape; in the raw literal below, \n is a
        // backslash and an n.
        word.note = u"line 1\nline 2"_s;
        QTest::newRow("word with note")
            << word.toJson() << R"({"word":"there","lang_code":"en","target_lang":"zh","note":"line 1\nline 2"})"_ba;
    }
    void bodiesKeepTheirKeyOrder()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expected);
        QCOMPARE(QString::fromUtf8(body), QString::fromUtf8(expected));
    }

    // A pinned write goes to the current notebook with the token read first, as JSON.
    void pinnedWritesCarryTheTokenReadFirst()
    {
        signIn();
        service->onJson("POST", kSentences, 201, "{}");
        service->onJson("POST", kWords, 201, "{}");
        // Sends a profile request of its own, which is why the recorded list starts with kMe.
        const PinnedNotebookWriter writer = runTask(PinnedNotebookWriter::pin(state(), 7));
        QCOMPARE(writer.accessToken(), u"access-1"_s);
        QVERIFY(writer.current());
        NotebookSentence sentence;
        sentence.sentence = u"Hi."_s;
        sentence.source = u"s"_s;
        sentence.context = u"Hi."_s;
        runTask(writer.addSentence(sentence));
        NotebookWord word;
        word.word = u"hi"_s;
        runTask(writer.addWord(word));

        const QList<RecordedRequest> requests = service->requests();
        // One account check and two writes: a pinned write does not repeat the check.
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[0].path, kMe);
        QCOMPARE(requests[1].method, "POST"_ba);
        QCOMPARE(requests[1].path, kSentences);
        QCOMPARE(requests[1].header("authorization"), "Bearer access-1"_ba);
        QCOMPARE(requests[1].header("content-type"), "application/json"_ba);
        QCOMPARE(requests[1].body, sentence.toJson());
        QCOMPARE(requests[2].path, kWords);
        QCOMPARE(requests[2].body, word.toJson());
    }

    // A 401 on a pinned write is no reason to refresh and repeat: it fails as it came.
    void pinnedWriteDoesNotRefreshOn401()
    {
        signIn();
        service->on("POST", kWords, ScriptedResponse::error(401, "TOKEN_INVALID"));
        // The refresh is scripted to succeed, so the count of zero below shows that it was not
        // tried, rather than tried and refused.
        service->onJson("POST", kRefresh, 200, R"({"access_token":"access-2","refresh_token":"refresh-2"})");
        const PinnedNotebookWriter writer = runTask(PinnedNotebookWriter::pin(state(), 7));
        NotebookWord word;
        word.word = u"hi"_s;
        const auto error = runTaskError(writer.addWord(word));
        QVERIFY(error);
        QCOMPARE(errorMessage(error), u"登录已失效，请重新登录"_s);
        QCOMPARE(service->countTo(kWords), 1);
        QCOMPARE(service->countTo(kRefresh), 0);
    }

    // The default sender (the dictionary) refreshes once and repeats.
    void defaultWriteRefreshesOnce()
    {
        signIn();
        // The first write is answered with 401 and the repeated one with 201, which makes two
        // requests to the same path.
        service->on("POST", kWords, ScriptedResponse::error(401, "TOKEN_INVALID"));
        service->onJson("POST", kWords, 201, "{}");
        service->onJson("POST", kRefresh, 200, R"({"access_token":"access-2","refresh_token":"refresh-2"})");
        NotebookWord word;
        word.word = u"hi"_s;
        runTask(addToCurrentVocabularyNotebook(services->services->api(), word, {}));
        QCOMPARE(service->countTo(kWords), 2);
        // The repeat has to carry the refreshed token; sending access-1 again would only earn
        // another 401 from a real service.
        QCOMPARE(service->requestsTo(kWords).last().header("authorization"), "Bearer access-2"_ba);
    }

    // A token replaced after the pin (a sign-in elsewhere, a refresh): the client refuses to
    // send, with its own code.
    void replacedTokenIsRefusedUnsent()
    {
        signIn();
        const PinnedNotebookWriter writer = runTask(PinnedNotebookWriter::pin(state(), 7));
        // Replaces the stored token behind the writer's back. The writer still holds access-1, and
        // the mismatch is found when it sends.
        services->platform.keyStore->items.insert(kAccessKey, u"access-9"_s);
        NotebookWord word;
        word.word = u"hi"_s;
        const auto error = runTaskError(writer.addWord(word));
        QVERIFY(error);
        // Rethrown to reach the status and code. An error of another type is not caught here and
        // so cannot pass as the expected one.
        try {
            std::rethrow_exception(error);
        } catch (const ApiException& e) {
            QCOMPARE(e.statusCode(), 409);
            QCOMPARE(e.code(), u"SESSION_CHANGED"_s);
        }
        // Nothing reached the service, so the 409 above was made by the client itself.
        QCOMPARE(service->countTo(kWords), 0);
    }

    // Pinning refuses without a token, and when the service or the sign-in state names another
    // user once the account check has answered.
    void pinRefusesAnotherAccount()
    {
        // Three refusals in turn: the caller asks for 8 while 7 is signed in; the service answers
        // 9 while the state still says 7; and the access token is gone, which has its own message.
        signIn();
        QCOMPARE(expectFailure<StateError>(PinnedNotebookWriter::pin(state(), 8)),
                 PinnedNotebookWriter::accountChangedMessage);
        service->onJson("GET", kMe, 200, R"({"id":9})");
        QCOMPARE(expectFailure<StateError>(PinnedNotebookWriter::pin(state(), 7)),
                 PinnedNotebookWriter::accountChangedMessage);
        services->platform.keyStore->items.remove(kAccessKey);
        QCOMPARE(expectFailure<StateError>(PinnedNotebookWriter::pin(state(), 7)), PinnedNotebookWriter::noTokenMessage);
    }
};

QTEST_GUILESS_MAIN(TestNotebookAdditions)
#include "tst_notebook_additions.moc"
