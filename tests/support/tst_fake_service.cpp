/*
 * Checks the scripted learning service by talking to it over HTTP through Qt's own network stack.
 * Each test starts a service of its own, scripts a route, and sends requests from a coroutine that
 * runTask drives to its end. The status and body the client sees are then compared with the
 * script, and the first test also reads back the requests the service recorded.
 */
#include "support/fake_learning_service.h"
#include "support/run_task.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

using namespace test_support;

class TestFakeService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripThroughQtNetwork()
    {
        FakeLearningService service;
        QVERIFY(service.start());
        // Two answers for the same method and path queue up: the first request gets 201, the
        // second 409.
        service.onJson("POST", QStringLiteral("/api/v1/things"), 201, R"({"id":5})");
        service.onJson("POST", QStringLiteral("/api/v1/things"), 409, R"({"code":"CONFLICT"})");
        QNetworkAccessManager nam;
        auto send = [&]() -> QCoro::Task<QPair<int, QByteArray>> {
            // The route is scripted without a query, so this also shows that "?q=a%20b&x" plays no
            // part in matching it.
            QNetworkRequest req(QUrl(service.baseUrl() + QStringLiteral("/api/v1/things?q=a%20b&x")));
            req.setRawHeader("accept", "application/json");
            req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
            QNetworkReply* reply = co_await nam.post(req, QByteArray(R"({"name":"中"})"));
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QByteArray body = reply->readAll();
            reply->deleteLater();
            co_return qMakePair(status, body);
        };
        auto first = runTask(send());
        QCOMPARE(first.first, 201);
        QCOMPARE(first.second, QByteArray(R"({"id":5})"));
        QCOMPARE(runTask(send()).first, 409);
        QCOMPARE(runTask(send()).first, 409);   // the last answer repeats
        const auto reqs = service.requestsTo(QStringLiteral("/api/v1/things"));
        QCOMPARE(reqs.size(), 3);
        QCOMPARE(reqs[0].method, QByteArray("POST"));
        // The recorded query is read decoded: "a%20b" went out and "a b" comes back.
        QCOMPARE(reqs[0].query.queryItemValue(QStringLiteral("q")), QStringLiteral("a b"));
        QCOMPARE(reqs[0].header("accept"), QByteArray("application/json"));
        QCOMPARE(QString::fromUtf8(reqs[0].body), QStringLiteral(R"({"name":"中"})"));
    }

    void unscriptedRouteAnswers404AndDelaysWork()
    {
        FakeLearningService service;
        QVERIFY(service.start());
        service.onHandler("GET", QStringLiteral("/slow"), [](const RecordedRequest&) {
            return ScriptedResponse::json(200, "[]", 200);
        });
        QNetworkAccessManager nam;
        QElapsedTimer timer;
        timer.start();
        // The path is taken by value because a coroutine keeps its own copy of such a parameter,
        // while a reference to the caller's temporary could dangle after the first suspension.
        auto get = [&](QString path) -> QCoro::Task<int> {
            QNetworkReply* reply = co_await nam.get(QNetworkRequest(QUrl(service.baseUrl() + path)));
            // Deletion waits for the event loop, so the attribute can still be read on the next
            // line.
            reply->deleteLater();
            co_return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        };
        QCOMPARE(runTask(get(QStringLiteral("/slow"))), 200);
        // The bound sits 50 ms under the scripted 200 ms delay, which leaves room for coarse
        // timers.
        QVERIFY(timer.elapsed() >= 150);
        QCOMPARE(runTask(get(QStringLiteral("/missing"))), 404);
    }
};

QTEST_GUILESS_MAIN(TestFakeService)
#include "tst_fake_service.moc"
