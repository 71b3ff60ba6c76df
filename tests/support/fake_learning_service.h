#pragma once

// A real HTTP/1.1 server on 127.0.0.1 with a free port, standing in for the learning service.
// It records every request and answers what the test scripted for each route.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>

#include <atomic>
#include <functional>
#include <optional>

namespace test_support {

struct RecordedRequest {
    QByteArray method;
    QString target;                                  // path with query, as sent
    QString path;                                    // decoded path without query
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;    // as sent, in order; names lower-cased
    QByteArray body;

    QByteArray header(const QByteArray& lowerName) const;
    bool hasHeader(const QByteArray& lowerName) const;
    QList<QByteArray> headerNames() const;
};

struct ScriptedResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    int delayMs = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Content-Length sent instead of the body's own; a negative one sends none, and the body
    // then ends when the connection closes.
    std::optional<qint64> declaredLength;
    // The body sent again and again after the headers, as fast as the connection takes it,
    // until the client goes away: an answer that never ends (no Content-Length).
    bool endless = false;

    static ScriptedResponse json(int status, const QByteArray& body, int delayMs = 0)
    {
        return {status, body, "application/json", delayMs, {}, std::nullopt};
    }
    // An error answer with the service's code, {"code": code}.
    static ScriptedResponse error(int status, const QByteArray& code)
    {
        return json(status, "{\"code\":\"" + code + "\"}");
    }
};

class FakeLearningService : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<ScriptedResponse(const RecordedRequest&)>;

    explicit FakeLearningService(QObject* parent = nullptr);
    ~FakeLearningService() override;

    // Starts listening on a free port of 127.0.0.1. Returns false when that fails.
    bool start();
    quint16 port() const;
    QString baseUrl() const;    // "http://127.0.0.1:PORT"

    // Scripts a route (method and path without query). Several answers for one route are used in
    // order, the last one again for every later request until another answer is scripted.
    void on(const QByteArray& method, const QString& path, const ScriptedResponse& response);
    void onJson(const QByteArray& method, const QString& path, int status, const QByteArray& body, int delayMs = 0);
    // A handler decides the answer from the request.
    void onHandler(const QByteArray& method, const QString& path, Handler handler);
    // Serves `bytes` at GET `path` like a file server: "Accept-Ranges: bytes", and a single
    // "Range: bytes=a-b" (or "a-") answered with 206 and its slice, so a player can seek.
    void onFile(const QString& path, const QByteArray& bytes, const QByteArray& contentType);
    void clearRoutes();

    // Requests received so far, in order of arrival.
    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString& path) const;
    int countTo(const QString& path) const { return int(requestsTo(path).size()); }
    void clearRequests() { m_requests.clear(); }
    // Bytes of endless bodies handed to the network so far; may be read from any thread.
    qint64 endlessBytesSent() const { return m_endlessSent; }

    // Unscripted routes answer 404 {"code":"NOT_FOUND"}.

Q_SIGNALS:
    void requestReceived(const test_support::RecordedRequest& request);

private:
    struct Route {
        QList<ScriptedResponse> responses;
        Handler handler;
        bool lastServed = false;
    };
    void onConnection();
    void answer(class QTcpSocket* socket, const RecordedRequest& request);

    QTcpServer m_server;
    QHash<QString, Route> m_routes;     // "METHOD path"
    QList<RecordedRequest> m_requests;
    std::atomic<qint64> m_endlessSent{0};
};

// The fake learning service on a thread of its own, serving while the test's thread is busy, as
// a real server would (an endless body then comes as fast as the client's side takes it, not as
// fast as the test's own event loop lets the service write).
class FakeServiceThread {
public:
    FakeServiceThread();   // starts the thread and the service in it
    ~FakeServiceThread();
    FakeServiceThread(const FakeServiceThread&) = delete;
    FakeServiceThread& operator=(const FakeServiceThread&) = delete;

    // Runs `step` with the service on its thread and returns when it is done (to script routes).
    void run(const std::function<void(FakeLearningService&)>& step);
    QString baseUrl() const { return m_baseUrl; }
    qint64 endlessBytesSent() const { return m_service->endlessBytesSent(); }
    // Blocks the calling thread, its events waiting as behind a busy window, until the endless
    // body being sent has stood still for a moment (the client takes no more) or `bytes` of it
    // have gone. Returns what has gone.
    qint64 holdWhileSending(qint64 bytes) const;

private:
    class QThread* m_thread;
    QObject* m_anchor;
    FakeLearningService* m_service = nullptr;
    QString m_baseUrl;
};

} // namespace test_support
