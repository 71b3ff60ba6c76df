/*
 * Serves scripted HTTP answers over real sockets. Bytes from a connection gather in its buffer
 * until parseRequest() can cut out a complete request, which is recorded, announced and then
 * answered from the route table under "METHOD path". An ordinary answer closes its connection,
 * while an endless one keeps refilling the socket. The second class puts such a server on its own
 * thread: scripting goes through run(), while the byte counter is atomic and read directly.
 */
#include "support/fake_learning_service.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace test_support {
namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 416: return "Range Not Satisfiable";
    case 422: return "Unprocessable Entity";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Parses one complete request from the buffer; returns false while more bytes are needed.
bool parseRequest(QByteArray& buffer, RecordedRequest& out)
{
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return false;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    RecordedRequest r;
    r.method = requestLine.value(0);
    r.target = QString::fromLatin1(requestLine.value(1));
    qint64 contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        r.headers.append({name, value});
        if (name == "content-length")
            contentLength = value.toLongLong();
    }
    // Nothing is taken from the buffer until head and body are both there, so the parse simply
    // starts over on the next read. With the blank line at 50 and a Content-Length of 10, 64 bytes
    // are needed.
    if (buffer.size() < headerEnd + 4 + contentLength)
        return false;
    r.body = buffer.mid(headerEnd + 4, contentLength);
    // Bytes after this request stay, as they may begin the next one, which the caller's loop then
    // parses.
    buffer.remove(0, headerEnd + 4 + contentLength);
    // QUrl needs a host to split the target into path and query; the name itself is not used.
    const QUrl url(QStringLiteral("http://host") + r.target);
    r.path = url.path();
    r.query = QUrlQuery(url);
    out = r;
    return true;
}

} // namespace

QByteArray RecordedRequest::header(const QByteArray& lowerName) const
{
    for (const auto& h : headers)
        if (h.first == lowerName)
            return h.second;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray& lowerName) const
{
    for (const auto& h : headers)
        if (h.first == lowerName)
            return true;
    return false;
}

QList<QByteArray> RecordedRequest::headerNames() const
{
    QList<QByteArray> names;
    for (const auto& h : headers)
        names << h.first;
    return names;
}

FakeLearningService::FakeLearningService(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeLearningService::onConnection);
}

FakeLearningService::~FakeLearningService() = default;

bool FakeLearningService::start()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

quint16 FakeLearningService::port() const { return m_server.serverPort(); }

QString FakeLearningService::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void FakeLearningService::on(const QByteArray& method, const QString& path, const ScriptedResponse& response)
{
    // The key must be built just as in answer(). Scripting A and B before any request gives A,
    // then B for good; scripting C after B was served drops B, so the next answer is C.
    Route& route = m_routes[QString::fromLatin1(method) + QLatin1Char(' ') + path];
    // An answer that was already given once is not queued ahead of a newly scripted one.
    if (route.lastServed)
        route.responses.clear();
    route.lastServed = false;
    route.responses.append(response);
}

void FakeLearningService::onJson(const QByteArray& method, const QString& path, int status,
                                 const QByteArray& body, int delayMs)
{
    on(method, path, ScriptedResponse::json(status, body, delayMs));
}

void FakeLearningService::onHandler(const QByteArray& method, const QString& path, Handler handler)
{
    // answer() prefers a handler to queued answers, so on() for the same route has no effect while
    // a handler is set.
    m_routes[QString::fromLatin1(method) + QLatin1Char(' ') + path].handler = std::move(handler);
}

void FakeLearningService::onFile(const QString& path, const QByteArray& bytes, const QByteArray& contentType)
{
    onHandler("GET", path, [bytes, contentType](const RecordedRequest& request) {
        ScriptedResponse response{200, bytes, contentType, 0, {{"Accept-Ranges", "bytes"}}, std::nullopt};
        const QByteArray range = request.header("range");
        if (!range.startsWith("bytes="))
            return response;
        const QList<QByteArray> bounds = range.mid(6).split('-');
        bool ok = false;
        const qint64 size = bytes.size();
        const qint64 first = bounds.value(0).toLongLong(&ok);
        qint64 last = size - 1;
        if (ok && bounds.size() == 2 && !bounds[1].isEmpty())
            last = std::min(bounds[1].toLongLong(&ok), size - 1);
        if (!ok || first >= size || first > last) {
            response.status = 416;
            response.body.clear();
            response.headers.append({"Content-Range", "bytes */" + QByteArray::number(size)});
            return response;
        }
        response.status = 206;
        response.body = bytes.mid(first, last - first + 1);
        response.headers.append({"Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last)
                                                      + '/' + QByteArray::number(size)});
        return response;
    });
}

void FakeLearningService::clearRoutes() { m_routes.clear(); }

QList<RecordedRequest> FakeLearningService::requestsTo(const QString& path) const
{
    QList<RecordedRequest> out;
    for (const auto& r : m_requests)
        if (r.path == path)
            out << r;
    return out;
}

void FakeLearningService::onConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Shared by the calls of the lambda below, since one request may arrive over several
        // readyRead signals.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            RecordedRequest request;
            while (parseRequest(*buffer, request)) {
                m_requests.append(request);
                // Announced before the route lookup, so a directly connected slot can still script
                // the answer to this request.
                Q_EMIT requestReceived(request);
                answer(socket, request);
            }
        });
    }
}

void FakeLearningService::answer(QTcpSocket* socket, const RecordedRequest& request)
{
    ScriptedResponse response = ScriptedResponse::error(404, "NOT_FOUND");
    auto it = m_routes.find(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
    if (it != m_routes.end()) {
        if (it->handler) {
            response = it->handler(request);
        } else if (!it->responses.isEmpty()) {
            if (it->responses.size() > 1) {
                response = it->responses.takeFirst();
            } else {
                // The last answer stays to be repeated; the mark lets on() replace it instead of
                // queueing behind it.
                response = it->responses.first();
                it->lastServed = true;
            }
        }
    }
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        bytes += "Content-Type: " + response.contentType + "\r\n";
    for (const auto& h : response.headers)
        bytes += h.first + ": " + h.second + "\r\n";
    // A declared 100 with a 40-byte body makes the client see the connection end 60 bytes short; a
    // negative value leaves the header out.
    const qint64 length = response.endless ? -1 : response.declaredLength.value_or(response.body.size());
    if (length >= 0)
        bytes += "Content-Length: " + QByteArray::number(length) + "\r\n";
    bytes += "Connection: close\r\n\r\n";
    if (response.endless && !response.body.isEmpty()) {
        socket->write(bytes);
        // A few copies queued at all times: the body comes as fast as the client reads it.
        const QByteArray chunk = response.body;
        // Tops the queue up to at least four chunks. With 1000-byte chunks and 150 header bytes
        // waiting it stops at 4150, and every bytesWritten afterwards refills it while the client
        // is connected.
        auto feed = [socket, chunk] {
            while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * chunk.size())
                socket->write(chunk);
        };
        connect(socket, &QTcpSocket::bytesWritten, this, [this, feed](qint64 written) {
            m_endlessSent += written;   // the few header bytes included
            feed();
        });
        feed();
        return;
    }
    bytes += response.body;
    // The client may leave during the delay and the socket then deletes itself, so the pointer has
    // to notice.
    QPointer<QTcpSocket> guard(socket);
    auto send = [guard, bytes] {
        if (!guard)
            return;
        guard->write(bytes);
        // Closes only after the queued bytes are written, which also marks the end of a body sent
        // without a length.
        guard->disconnectFromHost();
    };
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, this, send);
    else
        send();
}

FakeServiceThread::FakeServiceThread() : m_thread(new QThread), m_anchor(new QObject)
{
    m_thread->start();
    m_anchor->moveToThread(m_thread);
    // An empty step makes run() create the service on its thread before the constructor returns,
    // so m_service is set from then on and, if listening worked, m_baseUrl too.
    run([](FakeLearningService&) {});
}

FakeServiceThread::~FakeServiceThread()
{
    // The service and its sockets end on their own thread; the anchor once that has stopped.
    QMetaObject::invokeMethod(m_anchor, [this] { delete m_service; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_anchor;
    delete m_thread;
}

qint64 FakeServiceThread::holdWhileSending(qint64 bytes) const
{
    // "Stood still" is a quarter second without progress; a slow machine can only end the hold
    // early, never make it wrongly long.
    constexpr auto still = std::chrono::milliseconds(250);
    // The counter is a total over the service's life, so `bytes` includes what earlier endless
    // answers sent. It is sampled every 5 ms, and any change restarts the quiet period.
    qint64 sent = m_service->endlessBytesSent();
    QDeadlineTimer quiet(still);
    while (sent < bytes && !quiet.hasExpired()) {
        QThread::msleep(5);
        const qint64 now = m_service->endlessBytesSent();
        if (now != sent) {
            sent = now;
            quiet.setRemainingTime(still);
        }
    }
    return sent;
}

void FakeServiceThread::run(const std::function<void(FakeLearningService&)>& step)
{
    // Blocking until the step ends is what allows capturing it by reference and reading m_baseUrl
    // afterwards without a lock. Called from the service's own thread, for example within a step,
    // it would deadlock.
    QMetaObject::invokeMethod(
        m_anchor,
        [this, &step] {
            if (!m_service) {
                m_service = new FakeLearningService;
                if (m_service->start())
                    m_baseUrl = m_service->baseUrl();
            }
            step(*m_service);
        },
        Qt::BlockingQueuedConnection);
}

} // namespace test_support
