/*
 * Runs LocalAiClient against a fake HTTP service and checks both ends of the exchange: the request
 * the service recorded, and the text, error or cancellation the call ends with. A test scripts a
 * route for kPath, starts a call with the settings from access(), then waits through runTask for
 * an answer or through failure() for a message. The service and the network manager are shared by
 * the whole class, so init() drops routes and recorded requests to let every test count from zero.
 * Messages are compared in full, so rewording one in the client means changing it here too.
 */
#include "core/assistant/local_ai_client.h"
#include "core/base/bounded_exchange.h"
#include "support/fake_learning_service.h"
#include "support/peak_memory.h"
#include "support/run_task.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace test_support;

namespace {

const QString kPath = u"/v1/chat/completions"_s;

// The content goes in as raw JSON, so the caller supplies the quotes: "\"ok\"" gives the text ok.
// That also lets a row pass bytes that are not valid JSON text. The finish value is quoted here.
QByteArray answerBody(const QByteArray& content, const QByteArray& finish = "stop")
{
    return R"({"choices":[{"message":{"role":"assistant","content":)" + content + R"(},"finish_reason":")" + finish
        + R"("}]})";
}

// Folds every outcome into one string, so a single QCOMPARE also shows an unexpected success or
// cancellation. Taking the shared_ptr by value keeps a call passed as a temporary alive until its
// answer has ended.
QString failure(std::shared_ptr<LocalAiCall> call)
{
    auto error = runTaskError(call->answer());
    if (!error)
        return u"<success>"_s;
    try {
        std::rethrow_exception(error);
    } catch (const LocalAiException& e) {
        return e.message();
    } catch (const LocalAiCancelled&) {
        return u"<cancelled>"_s;
    } catch (...) {
        return u"<other>"_s;
    }
}

} // namespace

class TestLocalAiClient : public QObject {
    Q_OBJECT

    FakeLearningService m_service;
    QNetworkAccessManager m_network;

    // With no key given, the request must carry no Authorization header; answerAndRequest checks
    // both cases.
    LocalAiAccess access(std::optional<QString> key = std::nullopt) const
    {
        LocalAiAccess a;
        a.configuration.endpoint = m_service.baseUrl() + kPath;
        a.configuration.model = u"model-x"_s;
        a.apiKey = std::move(key);
        return a;
    }

private Q_SLOTS:
    // If this check fails, Qt Test runs none of the test functions.
    void initTestCase() { QVERIFY(m_service.start()); }
    void init()
    {
        m_service.clearRoutes();
        m_service.clearRequests();
    }

    void answerAndRequest_data()
    {
        QTest::addColumn<QString>("key");
        // The spaces must be trimmed: the header expected below is "Bearer sk-123".
        QTest::newRow("with key") << u" sk-123 "_s;
        QTest::newRow("no key") << QString();
    }
    void answerAndRequest()
    {
        QFETCH(QString, key);
        // The finish reason "length" is what must set truncated; the spaces around the text must
        // be gone from the answer.
        m_service.onJson("POST", kPath, 200, answerBody(R"("  讲解内容  ")", "length"));
        LocalAiClient client(m_network);
        auto call = client.start(access(key.isEmpty() ? std::nullopt : std::optional<QString>(key)), u"  问题 \n"_s);
        const LocalAiAnswer answer = runTask(call->answer());
        QCOMPARE(answer.text, u"讲解内容"_s);
        QVERIFY(answer.truncated);
        QVERIFY(call->done());
        const auto requests = m_service.requestsTo(kPath);
        QCOMPARE(requests.size(), 1);
        const RecordedRequest& r = requests.first();
        QCOMPARE(r.method, QByteArray("POST"));
        // Compared byte for byte, so field order and the absence of spaces count, as does the
        // trimming of the question.
        QCOMPARE(r.body, u"{\"model\":\"model-x\",\"messages\":[{\"role\":\"user\",\"content\":\"问题\"}],\"stream\":false}"_s.toUtf8());
        QCOMPARE(r.header("content-type"), QByteArray("application/json"));
        QCOMPARE(r.header("accept"), QByteArray("application/json"));
        QCOMPARE(r.hasHeader("authorization"), !key.isEmpty());
        if (!key.isEmpty())
            QCOMPARE(r.header("authorization"), QByteArray("Bearer sk-123"));
    }

    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("301") << 301 << QByteArray() << u"服务返回重定向（HTTP 301），请在设置中填写最终 API 地址"_s;
        QTest::newRow("307") << 307 << QByteArray() << u"服务返回重定向（HTTP 307），请在设置中填写最终 API 地址"_s;
        QTest::newRow("401") << 401 << QByteArray("{}") << u"密钥无效或没有访问权限，请检查 AI 设置（HTTP 401）"_s;
        QTest::newRow("404") << 404 << QByteArray("{}") << u"API 地址或模型不存在，请检查 AI 设置（HTTP 404）"_s;
        QTest::newRow("422") << 422 << QByteArray("{}") << u"服务未接受请求，请检查模型名称和接口兼容性（HTTP 422）"_s;
        QTest::newRow("429") << 429 << QByteArray("{}") << u"调用频率或额度已达服务商限制，请稍后重试或检查额度（HTTP 429）"_s;
        QTest::newRow("503") << 503 << QByteArray("{}") << u"AI 服务暂时不可用，请稍后重试（HTTP 503）"_s;
        QTest::newRow("html") << 200 << QByteArray("<html>hi</html>") << u"AI 返回了无法解析的内容，请检查 API 地址与接口兼容性"_s;
        // The byte 0xff never occurs in UTF-8. The JSON around it is well formed, so only the
        // encoding can get this reply refused.
        QTest::newRow("bad utf-8") << 200 << answerBody("\"\xff\"") << u"AI 返回了无法解析的内容，请检查 API 地址与接口兼容性"_s;
        QTest::newRow("empty body") << 200 << QByteArray() << u"AI 返回了无法解析的内容，请检查 API 地址与接口兼容性"_s;
        QTest::newRow("no choices") << 200 << QByteArray(R"({"choices":[]})") << u"AI 返回格式无效：未收到回答"_s;
        // Empty content alone would also mean no text, so the refusal has to be looked at first to
        // give this message.
        QTest::newRow("refusal") << 200 << QByteArray(R"({"choices":[{"message":{"content":"","refusal":"no"}}]})")
                                 << u"AI 服务拒绝了该请求，请调整问题后重试"_s;
        QTest::newRow("no text") << 200 << QByteArray(R"({"choices":[{"message":{"content":null}}]})")
                                 << u"AI 没有返回文字回答，请检查模型与接口兼容性"_s;
    }
    void failures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        ScriptedResponse response = ScriptedResponse::json(status, body);
        // The target is a working route. A client that followed the redirect would return
        // "followed" and be counted there, so both checks below would fail.
        if (status >= 300 && status < 400)
            response.headers.append({"Location", (m_service.baseUrl() + u"/moved/chat/completions"_s).toUtf8()});
        m_service.on("POST", kPath, response);
        m_service.onJson("POST", u"/moved/chat/completions"_s, 200, answerBody("\"followed\""));
        LocalAiClient client(m_network);
        QCOMPARE(failure(client.start(access(u"sk"_s), u"q"_s)), error);
        QCOMPARE(m_service.countTo(u"/moved/chat/completions"_s), 0);
    }

    void replySizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("declared");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        const QString tooLarge = u"AI 返回内容过大，请缩短问题后重试"_s;
        // The limit is inclusive: a reply of exactly maxReplyBytes is still accepted.
        QTest::newRow("exactly 1 MiB") << LocalAiClient::maxReplyBytes << true << 200 << QString();
        QTest::newRow("1 MiB + 1, declared") << LocalAiClient::maxReplyBytes + 1 << true << 200 << tooLarge;
        QTest::newRow("1 MiB + 1, streamed") << LocalAiClient::maxReplyBytes + 1 << false << 200 << tooLarge;
        // The size error wins over the message for the HTTP status.
        QTest::newRow("large error reply") << LocalAiClient::maxReplyBytes + 1 << true << 500 << tooLarge;
    }
    void replySizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, declared);
        QFETCH(int, status);
        QFETCH(QString, error);
        // The body with empty text measures the JSON around the answer. Filling size -
        // shell.size() letters into it makes the whole body exactly size bytes, which the next
        // check confirms.
        const QByteArray shell = answerBody("\"\"");
        const QByteArray body = answerBody('"' + QByteArray(size - shell.size(), 'a') + '"');
        QCOMPARE(body.size(), size);
        ScriptedResponse response = ScriptedResponse::json(status, body);
        // Without a declared length the client can only find the excess by counting the bytes as
        // they arrive.
        if (!declared)
            response.declaredLength = -1;
        m_service.on("POST", kPath, response);
        LocalAiClient client(m_network);
        auto call = client.start(access(), u"q"_s);
        if (error.isEmpty())
            QCOMPARE(runTask(call->answer()).text.size(), size - shell.size());
        else
            QCOMPARE(failure(call), error);
    }

    void endlessReplyEndsAtTheSizeLimit()
    {
        // A reply that never ends, from a service on a thread of its own.
        FakeServiceThread remote;
        remote.run([](FakeLearningService& s) {
            ScriptedResponse endless = ScriptedResponse::json(200, QByteArray(64 * 1024, 'a'));
            endless.endless = true;
            s.on("POST", kPath, endless);
        });
        LocalAiAccess remoteAccess = access();
        // access() points at the shared service, so the endpoint is replaced by that of the
        // threaded one.
        remoteAccess.configuration.endpoint = remote.baseUrl() + kPath;
        LocalAiClient client(m_network);
        // Created before the call starts, so that the growth measured includes all the client
        // buffers.
        const PeakMemory peak;
        auto call = client.start(remoteAccess, u"q"_s);
        // The window is busy elsewhere once the answer flows: whatever the client's side takes
        // meanwhile is held until the window reads it. It must stop at the read window, long
        // before the service has sent many times the limit.
        QVERIFY(spinUntil([&] { return remote.endlessBytesSent() > 0; }));
        // This is 64 times the limit. If that much can be sent while nobody reads here, nothing is
        // holding the sender back.
        const qint64 flood = 64 * LocalAiClient::maxReplyBytes;
        QVERIFY2(remote.holdWhileSending(flood) < flood, "the client's side took the answer without bound");
        QCOMPARE(failure(call), u"AI 返回内容过大，请缩短问题后重试"_s);
#ifndef __SANITIZE_ADDRESS__   // its quarantine keeps freed memory resident
        QVERIFY(peak.valid());
        // Allows for one reply of the largest size, the read-ahead and some slack for the process;
        // dividing by 1024 turns bytes into KiB.
        QVERIFY2(peak.grownKiB() < (LocalAiClient::maxReplyBytes + bounded_exchange::readAheadBytes + kProcessSlackBytes) / 1024,
                 qPrintable(u"grew by %1 KiB"_s.arg(peak.grownKiB())));
#endif
    }

    void timeLimit()
    {
        // The reply is 5000 ms late and the client waits 200 ms, so the time limit has to end the
        // call.
        m_service.on("POST", kPath, ScriptedResponse::json(200, answerBody("\"late\""), 5000));
        LocalAiClient client(m_network, std::chrono::milliseconds(200));
        QCOMPARE(failure(client.start(access(), u"q"_s)), u"AI 请求超时，请稍后手动重试"_s);
    }

    void cancel()
    {
        m_service.on("POST", kPath, ScriptedResponse::json(200, answerBody("\"late\""), 5000));
        LocalAiClient client(m_network);
        auto call = client.start(access(), u"q"_s);
        // Cancelling only after the service has seen the request makes sure that a request under
        // way is cancelled, not one still unsent.
        QVERIFY(spinUntil([&] { return m_service.countTo(kPath) == 1; }));
        QElapsedTimer timer;
        timer.start();
        call->cancel();
        QCOMPARE(failure(call), u"<cancelled>"_s);
        // Less than the 5000 ms delay, so the call cannot have ended by waiting for the reply.
        QVERIFY(timer.elapsed() < 4000);
        call->cancel();   // after the end: nothing
        QVERIFY(call->done());
    }

    void refusedBeforeSending_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("error");
        const QString badKey = u"已保存的 API 密钥含有换行或控制字符，无法发送。请打开 AI 设置重新输入密钥。"_s;
        const QString badQuestion = u"本次提问需为 1–24000 个字符"_s;
        // Sent as it stands, the line feed would end the Authorization header and start a second
        // one.
        QTest::newRow("key with line feed") << u"sk\nX-Injected: 1"_s << u"q"_s << badKey;
        QTest::newRow("key with carriage return") << u"sk\r\nX: 1"_s << u"q"_s << badKey;
        QTest::newRow("key with NUL") << u"sk"_s + QChar(0) + u"x"_s << u"q"_s << badKey;
        QTest::newRow("key too long") << QString(8193, u'k') << u"q"_s << badKey;
        // The length is taken after trimming, so three spaces count as zero characters.
        QTest::newRow("question spaces") << QString() << u"   "_s << badQuestion;
        QTest::newRow("question 24001") << QString() << QString(24001, u'q') << badQuestion;
    }
    void refusedBeforeSending()
    {
        QFETCH(QString, key);
        QFETCH(QString, question);
        QFETCH(QString, error);
        // The route would answer, so a request that slipped out would show as a success and in the
        // count.
        m_service.onJson("POST", kPath, 200, answerBody("\"x\""));
        LocalAiClient client(m_network);
        auto call = client.start(access(key.isEmpty() ? std::nullopt : std::optional<QString>(key)), question);
        QCOMPARE(failure(call), error);
        QCOMPARE(m_service.countTo(kPath), 0);
    }

    // The accepted side of the limit: 24000 characters go out, while the row above with 24001 is
    // refused.
    void longestQuestionIsSent()
    {
        m_service.onJson("POST", kPath, 200, answerBody("\"ok\""));
        LocalAiClient client(m_network);
        QCOMPARE(runTask(client.start(access(), QString(24000, u'q'))->answer()).text, u"ok"_s);
    }
};

QTEST_GUILESS_MAIN(TestLocalAiClient)
#include "tst_local_ai_client.moc"
