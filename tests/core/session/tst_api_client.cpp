/*
 * Runs ApiClient against fake HTTP services on this machine and checks both sides: what a service
 * received and what the caller got. A request takes its bearer token from the fake key store; a
 * 401 leads to one refresh and one repeat, unless the call rules that out. Further tests cover how
 * answers are decoded and limited in size and time, which redirects and paths are refused, and how
 * signing in and out changes the stored tokens. The client, service and key store are made anew
 * for each test and data row, so counts start at zero.
 */
#include "core/base/bounded_exchange.h"
#include "core/session/api_answer.h"
#include "core/online/learning_groups.h"
#include "core/online/learning_notes.h"
#include "core/online/scene_practice.h"
#include "core/session/account_service.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"
#include "core/session/dictionary_lookup.h"
#include "support/fake_learning_service.h"
#include "support/fake_platform.h"
#include "support/peak_memory.h"
#include "support/run_task.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace test_support;

namespace {

const QString kAccess = QString::fromLatin1(SecureTokenStore::accessTokenKey);
const QString kRefresh = QString::fromLatin1(SecureTokenStore::refreshTokenKey);
const QString kMe = QStringLiteral("/api/v1/me");
const QString kRefreshPath = QStringLiteral("/api/v1/auth/refresh");

// Runs the task and returns the ApiException it failed with, as a copy the caller can examine. A
// task that succeeds raises a runtime_error, and another type of exception passes through; both
// fail the test. The time limit covers the whole wait and must exceed the client's own when that
// is raised.
ApiException expectApiFailure(QCoro::Task<json::Document> task, int timeoutMs = 15000)
{
    auto error = runTaskError(std::move(task), timeoutMs);
    if (!error)
        throw std::runtime_error("expected an ApiException, the request succeeded");
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        return e;
    }
}

// Answers /api/v1/me with 200 for the bearer "new-access", 401 otherwise.
void scriptMeAcceptingNewToken(FakeLearningService& service)
{
    // Lets a test tell by the answer alone whether the client used the refreshed token.
    service.onHandler("GET", kMe, [](const RecordedRequest& r) {
        if (r.header("authorization") == "Bearer new-access")
            return ScriptedResponse::json(200, R"({"id":7,"username":"lin"})");
        return ScriptedResponse::error(401, "TOKEN_INVALID");
    });
}

} // namespace

class TestApiClient : public QObject {
    Q_OBJECT

    PlatformRegistry registry;
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<FakeLearningService> service;
    std::unique_ptr<ApiClient> client;

    // Writes straight into the fake key store, past the client, so the client learns of the tokens
    // only by reading them.
    void storeTokens(const QString& access, const QString& refresh)
    {
        platform->keyStore->items.insert(kAccess, access);
        platform->keyStore->items.insert(kRefresh, refresh);
    }

private Q_SLOTS:
    // Runs before each test and data row. The platform comes first because the client works with
    // the registry it was created for.
    void init()
    {
        platform = std::make_unique<FakePlatform>(registry);
        service = std::make_unique<FakeLearningService>();
        QVERIFY(service->start());
        // The slash at the end is deliberate: baseUrlIsNormalised expects the client to drop it,
        // and the other tests run with such a base.
        client = std::make_unique<ApiClient>(service->baseUrl() + QLatin1Char('/'), registry);
    }
    // The client is released first, while the service and platform it works with still exist.
    void cleanup()
    {
        client.reset();
        service.reset();
        platform.reset();
    }

    void baseUrlIsNormalised()
    {
        QCOMPARE(client->baseUrl(), service->baseUrl());
        // A base address that is not http or https is refused by the constructor itself, before
        // any request.
        QVERIFY_THROWS_EXCEPTION(StateError, ApiClient(QStringLiteral("ftp://127.0.0.1"), registry));
    }

    void headersInOrderAndBodyAsJson()
    {
        storeTokens(QStringLiteral("acc"), QStringLiteral("ref"));
        service->onJson("POST", QStringLiteral("/api/v1/things"), 201, R"({"id":5})");
        // The path carries a query. The service finds the route without it, but the recorded
        // target must still contain it.
        auto value = runTask(client->post(QStringLiteral("/api/v1/things?x=1"), QByteArray(R"({"name":"中文"})"),
                                          {{"Idempotency-Key", "abc"}, {"accept", "text/plain"}}));
        QCOMPARE(json::integer(json::member(value, "id")), 5);
        const auto r = service->requestsTo(QStringLiteral("/api/v1/things")).value(0);
        QCOMPARE(r.target, QStringLiteral("/api/v1/things?x=1"));
        QCOMPARE(r.header("accept"), QByteArray("text/plain"));   // a later header replaces an earlier one
        QCOMPARE(r.header("idempotency-key"), QByteArray("abc"));
        // Sent because there is a body. The GET in the next test has none and must not carry this
        // header.
        QCOMPARE(r.header("content-type"), QByteArray("application/json"));
        QCOMPARE(r.header("authorization"), QByteArray("Bearer acc"));
        QCOMPARE(QString::fromUtf8(r.body), QStringLiteral(R"({"name":"中文"})"));
    }

    // A caller may bring its own bearer token. With authenticated off, the client must send that
    // header unchanged and leave the key store alone.
    void explicitBearerOnUnauthenticatedRequest()
    {
        service->onJson("GET", kMe, 200, R"({"id":1})");
        ApiRequestOptions options;
        options.authenticated = false;
        options.retry = false;
        options.extraHeaders = {{"authorization", "Bearer explicit"}};
        runTask(client->request(kMe, options));
        const auto r = service->requestsTo(kMe).value(0);
        QCOMPARE(r.header("authorization"), QByteArray("Bearer explicit"));
        QVERIFY(!r.hasHeader("content-type"));
        // Not even a read: the stored tokens play no part in such a request.
        QCOMPARE(platform->keyStore->reads, 0);
    }

    // The rows show a rule in two halves. A success whose body is no valid JSON gives null and not
    // a failure. An error status fails in any case, with the service's code if the body is an
    // object holding one as text, otherwise with REQUEST_FAILED.
    void decoding_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("result");   // serialized value, or "!CODE" for a failure
        QTest::newRow("object") << 200 << QByteArray(R"({"a":1})") << R"({"a":1})";
        QTest::newRow("top-level scalar") << 200 << QByteArray("42") << "42";
        QTest::newRow("top-level text") << 200 << QByteArray(R"("ok")") << R"("ok")";
        QTest::newRow("empty body") << 204 << QByteArray() << "null";
        QTest::newRow("not json") << 200 << QByteArray("<html>") << "null";
        QTest::newRow("invalid utf-8") << 200 << QByteArray("\"\xff\"") << "null";
        QTest::newRow("service code") << 404 << QByteArray(R"({"code":"COURSE_NOT_FOUND"})") << "!COURSE_NOT_FOUND";
        QTest::newRow("error not json") << 502 << QByteArray("Bad gateway") << "!REQUEST_FAILED";
        QTest::newRow("code not text") << 400 << QByteArray(R"({"code":12})") << "!REQUEST_FAILED";
        // Nesting this deep would exhaust the stack of a parser that calls itself for each level.
        // It must end as plain invalid JSON.
        QTest::newRow("a million [") << 200 << QByteArray(1000000, '[') << "null";
        QTest::newRow("error with a million [") << 500 << QByteArray(1000000, '[') << "!REQUEST_FAILED";
        // The length is given because the constructor would otherwise stop at the nul: 7 bytes of
        // JSON, the nul and 7 more make 15. Cut at the nul, the text would be valid and the row
        // would test nothing.
        QTest::newRow("nul then text") << 200 << QByteArray("{\"a\":1}\0garbage", 15) << "null";
        // Likewise 12 bytes of JSON and the nul. The code is not taken from a body that is invalid
        // as a whole.
        QTest::newRow("error code then nul") << 409 << QByteArray("{\"code\":\"X\"}\0", 13) << "!REQUEST_FAILED";
        QTest::newRow("error list") << 400 << QByteArray(R"(["code"])") << "!REQUEST_FAILED";
    }
    void decoding()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        service->onJson("GET", QStringLiteral("/dict/v1/entry"), status, body);
        // No JSON text begins with an exclamation mark, so it can mark the rows that expect a
        // failure; mid(1) takes it off again.
        if (result.startsWith(QLatin1Char('!'))) {
            const ApiException e = expectApiFailure(client->dictGet(QStringLiteral("/dict/v1/entry")));
            QCOMPARE(e.statusCode(), status);
            QCOMPARE(e.code(), result.mid(1));
        } else {
            const auto value = runTask(client->dictGet(QStringLiteral("/dict/v1/entry")));
            QCOMPARE(QString::fromUtf8(json::serialize(value)), result);
        }
    }

    // A dictionary request goes out without the stored token, and so its 401 says nothing about
    // the session: it is passed on and no refresh follows.
    void dictionaryCarriesNoToken()
    {
        storeTokens(QStringLiteral("acc"), QStringLiteral("ref"));
        service->onJson("GET", QStringLiteral("/dict/v1/en-zh/word"), 401, R"({"code":"TOKEN_INVALID"})");
        QCOMPARE(expectApiFailure(client->dictGet(QStringLiteral("/dict/v1/en-zh/word"))).statusCode(), 401);
        QCOMPARE(service->requests().size(), 1);   // no refresh
        QVERIFY(!service->requests().first().hasHeader("authorization"));
    }

    // Two requests refused at the same time must wait for one refresh. If each made its own, the
    // second would send a refresh token that the first had already replaced.
    void concurrent401sShareOneRefresh()
    {
        storeTokens(QStringLiteral("old-access"), QStringLiteral("old-refresh"));
        scriptMeAcceptingNewToken(*service);
        service->onJson("POST", kRefreshPath, 200, R"({"access_token":"new-access","refresh_token":"new-refresh"})", 300);

        // Both tasks start when they are created, so both are under way with the old token before
        // the first is waited for.
        auto first = client->me();
        auto second = client->me();
        QCOMPARE(json::integer(json::member(runTask(std::move(first)), "id")), 7);
        QCOMPARE(json::integer(json::member(runTask(std::move(second)), "id")), 7);

        QCOMPARE(service->countTo(kRefreshPath), 1);
        QCOMPARE(service->requestsTo(kRefreshPath).first().body, QByteArray(R"({"refresh_token":"old-refresh"})"));
        const auto mes = service->requestsTo(kMe);
        // Two refused requests and two repeats. The repeats wait for the shared refresh, so they
        // come last, at indexes 2 and 3, with the new token.
        QCOMPARE(mes.size(), 4);
        QCOMPARE(mes[2].header("authorization"), QByteArray("Bearer new-access"));
        QCOMPARE(mes[3].header("authorization"), QByteArray("Bearer new-access"));
        // The new pair has replaced the old one in the key store, both halves of it.
        QCOMPARE(platform->keyStore->items.value(kAccess), QStringLiteral("new-access"));
        QCOMPARE(platform->keyStore->items.value(kRefresh), QStringLiteral("new-refresh"));
    }

    // The refresh succeeds, but the service refuses the new token as well. The client must give up
    // after one repeat, or it would refresh and repeat without end.
    void secondRefusalIsNotRefreshedAgain()
    {
        storeTokens(QStringLiteral("old-access"), QStringLiteral("old-refresh"));
        service->onJson("GET", kMe, 401, R"({"code":"TOKEN_INVALID"})");
        service->onJson("POST", kRefreshPath, 200, R"({"access_token":"a2","refresh_token":"r2"})");
        const ApiException e = expectApiFailure(client->me());
        QCOMPARE(e.code(), QStringLiteral("TOKEN_INVALID"));
        QCOMPARE(service->countTo(kMe), 2);
        QCOMPARE(service->countTo(kRefreshPath), 1);
    }

    // A refresh refused with 401 or 403 means that the stored pair is worthless, so it is cleared.
    // It is kept if another pair was stored while the refresh was running.
    void refusedRefresh_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("signInMeanwhile");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("401") << 401 << false << true;
        QTest::newRow("403") << 403 << false << true;
        QTest::newRow("401, signed in meanwhile") << 401 << true << false;
        QTest::newRow("403, signed in meanwhile") << 403 << true << false;
    }
    void refusedRefresh()
    {
        QFETCH(int, status);
        QFETCH(bool, signInMeanwhile);
        QFETCH(bool, cleared);
        storeTokens(QStringLiteral("old-access"), QStringLiteral("old-refresh"));
        service->onJson("GET", kMe, 401, R"({"code":"TOKEN_INVALID"})");
        // Storing the other pair inside the handler places the sign-in exactly between sending the
        // refresh token and receiving the refusal.
        service->onHandler("POST", kRefreshPath, [&](const RecordedRequest&) {
            if (signInMeanwhile)
                storeTokens(QStringLiteral("other-access"), QStringLiteral("other-refresh"));
            return ScriptedResponse::error(status, "TOKEN_INVALID");
        });
        const ApiException e = expectApiFailure(client->me());
        QCOMPARE(e.statusCode(), 401);     // the request's own answer
        // Without a new token there is no point in repeating the request.
        QCOMPARE(service->countTo(kMe), 1);
        QCOMPARE(platform->keyStore->items.isEmpty(), cleared);
        // The pair that survives must be the one signed in with meanwhile, not the old one put
        // back.
        if (!cleared)
            QCOMPARE(platform->keyStore->items.value(kRefresh), QStringLiteral("other-refresh"));
    }

    // The refresh is answered with 200, but half of the pair is missing. That is a fault of the
    // answer and not a refusal, so the old tokens stay.
    void otherRefreshFailurePassesOn()
    {
        storeTokens(QStringLiteral("old-access"), QStringLiteral("old-refresh"));
        service->onJson("GET", kMe, 401, R"({"code":"TOKEN_INVALID"})");
        service->onJson("POST", kRefreshPath, 200, R"({"access_token":"only-one"})");
        const ApiException e = expectApiFailure(client->me());
        // The service never sent a 500; the client gives this status to an unusable token answer.
        QCOMPARE(e.statusCode(), 500);
        QCOMPARE(e.code(), QStringLiteral("INVALID_TOKEN_RESPONSE"));
        QCOMPARE(platform->keyStore->items.value(kAccess), QStringLiteral("old-access"));
        QCOMPARE(platform->keyStore->items.value(kRefresh), QStringLiteral("old-refresh"));
    }

    // A token goes into a header line, and a line break within it would end that line and begin
    // another. Such a token is refused before it is stored.
    void tokenUnfitForHeaderIsRefused()
    {
        storeTokens(QStringLiteral("old-access"), QStringLiteral("old-refresh"));
        service->onJson("GET", kMe, 401, R"({"code":"TOKEN_INVALID"})");
        // The doubled backslashes put the JSON escapes \r and \n into the body; decoding turns
        // them into real line breaks.
        service->onJson("POST", kRefreshPath, 200, "{\"access_token\":\"a\\r\\nX-Evil: 1\",\"refresh_token\":\"r\"}");
        QCOMPARE(expectApiFailure(client->me()).code(), QStringLiteral("INVALID_TOKEN_RESPONSE"));
        QCOMPARE(platform->keyStore->items.value(kAccess), QStringLiteral("old-access"));
    }

    // The last argument of post() turns the retry off. The 401 then reaches the caller at once and
    // both tokens stay stored.
    void noRetryMeansNoRefresh()
    {
        storeTokens(QStringLiteral("old-access"), QStringLiteral("old-refresh"));
        service->onJson("POST", QStringLiteral("/api/v1/x"), 401, R"({"code":"TOKEN_INVALID"})");
        const ApiException e = expectApiFailure(client->post(QStringLiteral("/api/v1/x"), QByteArray("{}"), {}, false));
        QCOMPARE(e.code(), QStringLiteral("TOKEN_INVALID"));
        QCOMPARE(service->countTo(kRefreshPath), 0);
        QCOMPARE(platform->keyStore->items.size(), 2);
    }

    // The refresh token alone decides: with it the client can obtain an access token, without it
    // there is nothing to send.
    void noAccessToken_data()
    {
        QTest::addColumn<bool>("refreshStored");
        QTest::newRow("no tokens at all") << false;
        QTest::newRow("refresh token only") << true;
    }
    void noAccessToken()
    {
        QFETCH(bool, refreshStored);
        if (refreshStored)
            platform->keyStore->items.insert(kRefresh, QStringLiteral("old-refresh"));
        service->onJson("POST", kRefreshPath, 200, R"({"access_token":"new-access","refresh_token":"new-refresh"})");
        scriptMeAcceptingNewToken(*service);
        if (!refreshStored) {
            const ApiException e = expectApiFailure(client->me());
            QCOMPARE(e.statusCode(), 401);
            QCOMPARE(e.code(), QStringLiteral("UNAUTHENTICATED"));
            // The 401 was made by the client itself, without asking the service.
            QVERIFY(service->requests().isEmpty());   // nothing sent
        } else {
            runTask(client->me());
            QCOMPARE(service->countTo(kRefreshPath), 1);
            // The refresh came before the request, so the request was sent once and with the new
            // token, not refused first.
            QCOMPARE(service->countTo(kMe), 1);
        }
    }

    // The caller names the access token its data belongs to. If another one is stored, or none,
    // the request must not go out for the wrong session.
    void expectedAccessTokenMismatch_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("changed") << "other";
        // The empty string stands for no stored access token; the refresh token is still there.
        QTest::newRow("signed out") << "";
    }
    void expectedAccessTokenMismatch()
    {
        QFETCH(QString, stored);
        if (!stored.isEmpty())
            storeTokens(stored, QStringLiteral("r"));
        else
            platform->keyStore->items.insert(kRefresh, QStringLiteral("r"));
        // A refresh would succeed here, yet its token is not the expected one either. So a session
        // that was renewed in between counts as changed too.
        service->onJson("POST", kRefreshPath, 200, R"({"access_token":"fresh","refresh_token":"r2"})");
        const ApiException e = expectApiFailure(client->post(QStringLiteral("/api/v1/sentences/items"), QByteArray("{}"),
                                                              {}, true, QStringLiteral("mine")));
        // The client reports the conflict itself: the route was not called, as the count below
        // shows.
        QCOMPARE(e.statusCode(), 409);
        QCOMPARE(e.code(), QStringLiteral("SESSION_CHANGED"));
        QCOMPARE(service->countTo(QStringLiteral("/api/v1/sentences/items")), 0);
    }

    // A caller with its own bearer header names the token it read: sent while that token is
    // still stored, refused unsent once another is.
    void expectedTokenWithOwnHeader_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("sent");
        QTest::newRow("still stored") << "mine" << true;
        QTest::newRow("replaced") << "other" << false;
    }
    void expectedTokenWithOwnHeader()
    {
        QFETCH(QString, stored);
        QFETCH(bool, sent);
        storeTokens(stored, QStringLiteral("r"));
        const QString path = QStringLiteral("/api/v1/learning/notes");
        service->onJson("GET", path, 200, "{}");
        // The client adds no token and does not retry, but still compares the expected token with
        // the stored one before sending.
        ApiRequestOptions options;
        options.authenticated = false;
        options.retry = false;
        options.extraHeaders = {{"authorization", "Bearer mine"}};
        options.expectedAccessToken = QStringLiteral("mine");
        const auto error = runTaskError(client->request(path, options));
        QCOMPARE(service->countTo(path), sent ? 1 : 0);
        if (sent) {
            QVERIFY(!error);
            QCOMPARE(service->requestsTo(path).first().header("authorization"), QByteArray("Bearer mine"));
        } else {
            QVERIFY(error);
        }
    }

    // Tests both sides of the limit: exactly maxBytes passes and one byte more fails, with or
    // without a declared length.
    void answerSizeLimit_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("bodySize");         // a JSON text of this many bytes
        QTest::addColumn<qint64>("declaredLength");   // -1: no Content-Length, 0: the body's own
        QTest::addColumn<bool>("accepted");
        const qint64 limit = api_answer::maxBytes;
        QTest::newRow("at the limit, no length") << 200 << limit << qint64(-1) << true;
        QTest::newRow("one byte more, no length") << 200 << limit + 1 << qint64(-1) << false;
        QTest::newRow("one byte more") << 200 << limit + 1 << qint64(0) << false;
        // The body has just 2 bytes, so only the declared length can cause the refusal.
        QTest::newRow("short body, long length") << 200 << qint64(2) << limit + 1 << false;
        QTest::newRow("error answer too long") << 500 << limit + 1 << qint64(-1) << false;
        QTest::newRow("large answer") << 200 << api_answer::workerBytes + 1 << qint64(0) << true;
    }
    void answerSizeLimit()
    {
        QFETCH(int, status);
        QFETCH(qint64, bodySize);
        QFETCH(qint64, declaredLength);
        QFETCH(bool, accepted);
        // The quotes count towards the size: bodySize - 2 letters and 2 quotes make bodySize
        // bytes. For 2 this is the empty JSON string.
        ScriptedResponse response = ScriptedResponse::json(status, '"' + QByteArray(bodySize - 2, 'a') + '"');
        // For 0 the field is left as it is, so the response states its true length.
        if (declaredLength != 0)
            response.declaredLength = declaredLength;
        service->on("GET", QStringLiteral("/dict/v1/big"), response);
        // Tens of megabytes through the reply's small window take seconds on a busy machine: the
        // call waits for its end, however long that takes, with a time limit far beyond it.
        const std::chrono::minutes patience(3);
        // The value is 180000 ms, which fits an int. Both limits need raising, the client's and
        // the test's, because the shorter one would end the wait.
        const int patienceMs = int(std::chrono::milliseconds(patience).count());
        client->setTimeout(patience);
        if (accepted) {
            const json::Document value = runTask(client->dictGet(QStringLiteral("/dict/v1/big")), patienceMs);
            QVERIFY(value.IsString());
            // Two less than the body, as the quotes are not part of the text.
            QCOMPARE(qint64(value.GetStringLength()), bodySize - 2);
        } else {
            // A length that promises too much is refused at once, not when the connection ends.
            const ApiException e = expectApiFailure(client->dictGet(QStringLiteral("/dict/v1/big")), patienceMs);
            // The failure carries the status the service sent, even if that was 200; the code says
            // that the answer could not be used.
            QCOMPARE(e.statusCode(), status);
            QCOMPARE(e.code(), QStringLiteral("REQUEST_FAILED"));
        }
    }

    // The time limit must cover the whole exchange. One that starts again with each byte received
    // would never run out here.
    void wholeExchangeIsTimeLimited()
    {
        // A server that keeps trickling bytes never looks idle, yet never finishes.
        QTcpServer slow;
        QVERIFY(slow.listen(QHostAddress::LocalHost, 0));
        QTimer drip;
        // A socket may be deleted while the timer still runs. QPointer then turns null, and the
        // timer's handler skips it.
        QList<QPointer<QTcpSocket>> sockets;
        connect(&slow, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket* s = slow.nextPendingConnection()) {
                sockets << s;
                connect(s, &QTcpSocket::readyRead, s, [s] {
                    s->readAll();
                    // Promises 100000 bytes and sends the opening bracket. The timer adds 2 bytes
                    // every 50 ms, so about 24 have followed when the client's 600 ms are over.
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n[");
                });
            }
        });
        connect(&drip, &QTimer::timeout, this, [&] {
            for (const auto& s : sockets)
                if (s)
                    s->write("0,");
        });
        drip.start(50);
        ApiClient slowClient(QStringLiteral("http://127.0.0.1:%1").arg(slow.serverPort()), registry);
        // Set on a client of its own, so the short limit does not touch the one from init().
        slowClient.setTimeout(std::chrono::milliseconds(600));
        auto error = runTaskError(slowClient.dictGet(QStringLiteral("/dict/v1/slow")));
        QVERIFY(error);
        try {
            std::rethrow_exception(error);
        } catch (const TimeoutError& e) {
            // A timeout is shown to the user like a failed connection.
            QCOMPARE(errorMessage(e), QStringLiteral("无法连接服务，请检查网络和服务器地址"));
        }
    }

    // Checks two things about a reply that does not end: that the client stops reading ahead while
    // its event loop is held up, and that it gives up at the size limit once it runs again.
    void endlessAnswerEndsAtTheSizeLimit()
    {
        // A body that never ends, from a service on a thread of its own: it comes as fast as
        // the client's side takes it.
        FakeServiceThread remote;
        const QString path = QStringLiteral("/dict/v1/words/en/endless");
        // The function receives the service that lives on the other thread, which is where the
        // route is set up.
        remote.run([&](FakeLearningService& s) {
            ScriptedResponse endless = ScriptedResponse::json(200, QByteArray(64 * 1024, 'a'));
            endless.endless = true;
            s.on("GET", path, endless);
        });
        ApiClient remoteClient(remote.baseUrl(), registry);
        // Created before the call, so the growth measured includes everything the call holds.
        const PeakMemory peak;
        auto call = remoteClient.dictGet(path);
        // The window is busy elsewhere once the answer flows: the client's side must stop
        // taking it at the read window, long before the service has sent twice the limit.
        QVERIFY(spinUntil([&] { return remote.endlessBytesSent() > 0; }));
        const qint64 flood = 2 * api_answer::maxBytes;
        // The result is how much the service has sent while this thread was held. If it reaches
        // twice the limit, the client's side was buffering whatever came.
        QVERIFY2(remote.holdWhileSending(flood) < flood, "the client's side took the answer without bound");
        // Only now does the event loop run again, and the call can end by itself at the size
        // limit.
        const ApiException e = expectApiFailure(std::move(call));
        QCOMPARE(e.statusCode(), 200);
        QCOMPARE(e.code(), QStringLiteral("REQUEST_FAILED"));
#ifndef __SANITIZE_ADDRESS__   // its quarantine keeps freed memory resident
        // At its peak the call held the answer up to the limit and little besides; a reply that
        // read ahead without bound held what the network brought meanwhile as well.
        QVERIFY(peak.valid());
        // The bound is the largest answer, the read-ahead window and a margin for the process,
        // converted from bytes to KiB to match the measurement.
        QVERIFY2(peak.grownKiB() < (api_answer::maxBytes + bounded_exchange::readAheadBytes + kProcessSlackBytes) / 1024,
                 qPrintable(QStringLiteral("grew by %1 KiB").arg(peak.grownKiB())));
#endif
    }

    // Covers calls that send a password, a refresh token or a bearer token, and one that sends no
    // token. None of them may follow a redirect to another origin.
    void credentialsNeverFollowRedirectToAnotherOrigin_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("path");   // the route answered with the redirect
        QTest::newRow("login") << QStringLiteral("login") << QStringLiteral("/api/v1/auth/login");
        QTest::newRow("registration") << QStringLiteral("register") << QStringLiteral("/api/v1/auth/register");
        QTest::newRow("token refresh") << QStringLiteral("refresh") << kRefreshPath;
        QTest::newRow("bearer token") << QStringLiteral("me") << kMe;
        QTest::newRow("dictionary") << QStringLiteral("dict") << QStringLiteral("/dict/v1/words/en/cat");
    }
    void credentialsNeverFollowRedirectToAnotherOrigin()
    {
        QFETCH(QString, call);
        QFETCH(QString, path);
        // Another port of the same host is another origin.
        FakeLearningService elsewhere;
        QVERIFY(elsewhere.start());
        // The other service would answer with success, so a redirect that was followed would also
        // show as a call that did not fail.
        elsewhere.onJson("POST", path, 200, R"({"access_token":"x","refresh_token":"y"})");
        elsewhere.onJson("GET", path, 200, R"({"id":666})");
        const QByteArray location = (elsewhere.baseUrl() + path).toUtf8();
        // Scripted for both methods because the calls differ: signing in posts, me() gets. Status
        // 307 asks for the same method and body again, so following it would hand the credentials
        // on.
        for (const QByteArray& method : {QByteArray("GET"), QByteArray("POST")})
            service->on(method, path, {307, {}, {}, 0, {{"Location", location}}, std::nullopt});
        // With a refresh token alone, me() has to refresh first, so it is the refresh that meets
        // the redirect.
        if (call == QLatin1String("refresh"))
            platform->keyStore->items.insert(kRefresh, QStringLiteral("refresh-secret"));   // refreshes first
        else
            storeTokens(QStringLiteral("secret"), QStringLiteral("r"));

        // A placeholder that the branches below overwrite.
        ApiException e(0, {});
        if (call == QLatin1String("login")) {
            e = expectApiFailure(client->login(QStringLiteral("lin"), QStringLiteral("password-1")));
        } else if (call == QLatin1String("register")) {
            AccountService accounts(*client);
            // registerAccount() yields no value, while expectApiFailure() takes a task with a
            // document, so this wraps it. The captures live in the lambda object and not in the
            // coroutine, so the lambda has to stay in scope until the task is done.
            auto registering = [&]() -> QCoro::Task<json::Document> {
                co_await accounts.registerAccount({QStringLiteral("lin"), QStringLiteral("password-1")});
                co_return json::Document();
            };
            e = expectApiFailure(registering());
        } else if (call == QLatin1String("dict")) {
            e = expectApiFailure(client->dictGet(path));
        } else {
            e = expectApiFailure(client->me());
        }
        // The redirect itself is reported as the failure, with its own status.
        QCOMPARE(e.statusCode(), 307);
        QCOMPARE(e.code(), QStringLiteral("REQUEST_FAILED"));
        QCOMPARE(service->countTo(path), 1);
        QVERIFY(elsewhere.requests().isEmpty());
    }

    // The counterpart: a Location without a host stays with the same service, so it is followed
    // and the bearer token goes along.
    void redirectWithinTheOriginIsFollowed()
    {
        storeTokens(QStringLiteral("secret"), QStringLiteral("r"));
        service->on("GET", QStringLiteral("/old"), {301, {}, {}, 0, {{"Location", "/api/v1/you"}}, std::nullopt});
        service->onJson("GET", QStringLiteral("/api/v1/you"), 200, R"({"id":1})");
        runTask(client->request(QStringLiteral("/old")));
        QCOMPARE(service->requestsTo(QStringLiteral("/api/v1/you")).value(0).header("authorization"), QByteArray("Bearer secret"));
    }

    // URL handling removes the segments "." and "..", so an id of that form would lead to a parent
    // path, another route altogether. Three dots or dots within a word have no such meaning and
    // must pass.
    void dotSegmentsNeverReachAnotherPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("sent");
        QTest::newRow("looked-up word \".\"") << dictionaryWordPath(QStringLiteral(".")) << false;
        QTest::newRow("looked-up word \"..\"") << dictionaryWordPath(QStringLiteral("..")) << false;
        QTest::newRow("note id") << learningNotePath(QStringLiteral("..")) << false;
        QTest::newRow("group id") << learning_groups::groupPath(QStringLiteral("..")) << false;
        QTest::newRow("conversation id") << scene_practice::conversationPath(QStringLiteral(".")) << false;
        QTest::newRow("three dots") << dictionaryWordPath(QStringLiteral("...")) << true;
        QTest::newRow("dots inside a word") << dictionaryWordPath(QStringLiteral("e.g.")) << true;
    }
    void dotSegmentsNeverReachAnotherPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, sent);
        storeTokens(QStringLiteral("a"), QStringLiteral("r"));
        // QUrl is used to get the plain path the route is registered under; the host serves only
        // to make the address complete.
        service->onHandler("GET", QUrl(QStringLiteral("http://h") + path).path(),
                           [](const RecordedRequest&) { return ScriptedResponse::json(200, "{}"); });
        // What the service receives is the check: a string can look right and still be rewritten.
        if (sent) {
            QVERIFY(!runTaskError(client->request(path)));
            QCOMPARE(service->requests().size(), 1);
            QCOMPARE(service->requests().value(0).target, path);
            return;
        }
        const ApiException e = expectApiFailure(client->request(path));
        // The client refuses the path with an error of its own; the service has seen no request.
        QCOMPARE(e.statusCode(), 400);
        QCOMPARE(e.code(), QStringLiteral("VALIDATION_FAILED"));
        QVERIFY(service->requests().isEmpty());
    }

    void pathMustBeginWithSlash()
    {
        storeTokens(QStringLiteral("a"), QStringLiteral("r"));
        // Joined to the base address, a path without a leading slash would run into the port
        // number.
        QVERIFY(runTaskError(client->request(QStringLiteral("api/v1/me"))));
        // Here an @ would follow the host and port directly. They would then be read as user
        // information and the rest of the text as the host to contact.
        QVERIFY(runTaskError(client->dictGet(QStringLiteral("@evil.example/x"))));
        QVERIFY(service->requests().isEmpty());
    }

    // Signing in stores both tokens from the answer. The quote in the password must be escaped in
    // the body, or it would end the JSON string early.
    void loginStoresThePair()
    {
        service->onJson("POST", QStringLiteral("/api/v1/auth/login"), 200,
                        R"({"access_token":"a1","refresh_token":"r1","user":{"id":3}})");
        runTask(client->login(QStringLiteral("lin"), QStringLiteral("pa\"ss")));
        const auto r = service->requestsTo(QStringLiteral("/api/v1/auth/login")).value(0);
        QCOMPARE(r.body, QByteArray("{\"identifier\":\"lin\",\"password\":\"pa\\\"ss\"}"));
        QVERIFY(!r.hasHeader("authorization"));
        QCOMPARE(platform->keyStore->items.value(kAccess), QStringLiteral("a1"));
        QCOMPARE(platform->keyStore->items.value(kRefresh), QStringLiteral("r1"));
    }

    // Signing out must work on this machine without a connection: the error is reported, and the
    // tokens are gone all the same.
    void logoutClearsTokensEvenWhenTheServiceFails()
    {
        // Read before the service is released, as the address is not available afterwards.
        const QString base = service->baseUrl();
        service.reset();   // nothing listens there any more
        ApiClient offline(base, registry);
        storeTokens(QStringLiteral("a"), QStringLiteral("r"));
        auto error = runTaskError(offline.logout());
        QVERIFY(error);
        QCOMPARE(errorMessage(error), QStringLiteral("无法连接服务，请检查网络和服务器地址"));
        QVERIFY(platform->keyStore->items.isEmpty());
    }

    void logoutSendsTheRefreshToken()
    {
        storeTokens(QStringLiteral("a"), QStringLiteral("r"));
        service->onJson("POST", QStringLiteral("/api/v1/auth/logout"), 401, R"({"code":"TOKEN_INVALID"})");
        // The service's 401 reaches the caller, but it leads to no refresh: a new pair would undo
        // the sign-out.
        QVERIFY(runTaskError(client->logout()));
        QCOMPARE(service->countTo(QStringLiteral("/api/v1/auth/logout")), 1);
        QCOMPARE(service->countTo(kRefreshPath), 0);   // no retry
        QCOMPARE(service->requests().first().body, QByteArray(R"({"refresh_token":"r"})"));
        QVERIFY(platform->keyStore->items.isEmpty());

        // Nothing stored: nothing sent.
        runTask(client->logout());
        // Still the one request from before; signing out again succeeds without the network.
        QCOMPARE(service->requests().size(), 1);
    }

    // Clearing a key known to be empty costs no key-store round trip; a save makes it real again.
    void clearingTwiceTouchesTheKeyStoreOnce()
    {
        storeTokens(QStringLiteral("a"), QStringLiteral("r"));
        runTask(client->tokens().clear());
        runTask(client->tokens().clear());
        // One removal for each of the two keys, all made by the first clear(); the second finds
        // both known to be empty.
        QCOMPARE(platform->keyStore->removes, 2);
        runTask(client->tokens().save(QStringLiteral("a2"), QStringLiteral("r2")));
        runTask(client->tokens().clear());
        // Saving makes both keys count as filled again, so clearing adds two removals: 2 + 2 = 4.
        QCOMPARE(platform->keyStore->removes, 4);
        QVERIFY(platform->keyStore->items.isEmpty());

        // Keys read as empty are not removed again.
        runTask(client->tokens().save(QStringLiteral("a3"), QStringLiteral("r3")));
        // Taken out behind the client's back, so the client learns of it only through the read
        // that follows.
        platform->keyStore->items.remove(kAccess);
        QVERIFY(!runTask(client->tokens().readAccessToken()));
        runTask(client->tokens().clear());
        // 4 + 1 = 5: the read showed the access token to be missing, so it needs no removal.
        QCOMPARE(platform->keyStore->removes, 5);   // the refresh token only
        QVERIFY(platform->keyStore->items.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_api_client.moc"
