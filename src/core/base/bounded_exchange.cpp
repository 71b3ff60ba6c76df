#include "core/base/bounded_exchange.h"

#include <QCoro/QCoroNetworkReply>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace bounded_exchange {
namespace {

int defaultPort(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
}

bool redirectStatus(int status)
{
    return status >= 300 && status <= 399;
}

// Small bodies grow as usual; past a megabyte the buffer is made as large as the limit at once.
// Growing it step by step copies it each time, and the old and the new copy are both held for a
// moment: a long answer would cost up to twice the limit. Reserved pages that are never written
// cost no memory.
void reserveFor(QByteArray& body, qint64 needed, qint64 maxBytes)
{
    constexpr qint64 stepwiseBytes = 1024 * 1024;
    if (needed > body.capacity() && needed > stepwiseBytes)
        body.reserve(std::max(needed, maxBytes));
}

// What ended the exchange before its natural end. Lives in the coroutine's frame; the handlers
// that set it are disconnected before the frame goes.
struct Stop {
    bool stopped = false;
    End end = End::finished;
    int status = 0;
};

} // namespace

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort(a)) == b.port(defaultPort(b));
}

QCoro::Task<Answer> run(QNetworkAccessManager* network, Request r)
{
    QNetworkRequest request = std::move(r.request);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, r.redirects == Redirects::none
                                                                       ? QNetworkRequest::ManualRedirectPolicy
                                                                       : QNetworkRequest::UserVerifiedRedirectPolicy);
    const QUrl origin = request.url();
    const qint64 maxBytes = r.maxBodyBytes;
    const Redirects redirects = r.redirects;
    // setTransferTimeout only times silence: the whole call has its own deadline, which the
    // timer below and every arrival of bytes check.
    const QDeadlineTimer deadline(r.timeout);
    QNetworkReply* reply = r.body ? network->sendCustomRequest(request, r.method, *r.body)
                                  : network->sendCustomRequest(request, r.method);
    // A request without a body starts at once and takes the window here. One with a body starts
    // on the next turn of the event loop, and a window told before that never reaches the
    // connection: told again once it has started, so an answer to a POST is held as well.
    reply->setReadBufferSize(readAheadBytes);
    QTimer::singleShot(0, reply, [reply] { reply->setReadBufferSize(readAheadBytes); });
    if (r.started)
        r.started(reply);

    Stop stop;
    QByteArray received;
    // Aborting finishes the reply, which resumes this coroutine at once: the handlers touch
    // nothing after it.
    auto end = [&stop, reply](End why, int status) {
        if (stop.stopped)
            return;
        stop = {true, why, status};
        reply->abort();
    };

    // Owned by the reply, so it cannot fire after the reply is gone.
    auto* limit = new QTimer(reply);
    limit->setSingleShot(true);
    QList<QMetaObject::Connection> handlers;
    handlers << QObject::connect(limit, &QTimer::timeout, reply, [end] { end(End::timedOut, 0); });
    limit->start(r.timeout);

    handlers << QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [end, reply, maxBytes, redirects] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (redirects == Redirects::none && redirectStatus(status)) {
            end(End::redirected, status);
            return;
        }
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes)
            end(End::tooLarge, status);
    });
    handlers << QObject::connect(reply, &QNetworkReply::redirected, reply, [end, reply, origin](const QUrl& target) {
        // Whatever the request carries (a token, a password, a key) stays with its own origin.
        if (sameOrigin(origin, target)) {
            Q_EMIT reply->redirectAllowed();
            return;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        end(End::redirected, status != 0 ? status : 302);
    });
    handlers << QObject::connect(reply, &QNetworkReply::readyRead, reply,
                                 [end, reply, maxBytes, deadline, &stop, &received] {
        if (stop.stopped)
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (deadline.hasExpired()) {
            end(End::timedOut, 0);
            return;
        }
        const qint64 available = reply->bytesAvailable();
        if (received.size() + available > maxBytes) {
            end(End::tooLarge, status);
            return;
        }
        reserveFor(received, received.size() + available, maxBytes);
        received += reply->read(available);
    });

    co_await reply;
    limit->stop();
    for (const auto& handler : std::as_const(handlers))
        QObject::disconnect(handler);
    reply->deleteLater();

    Answer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.error = reply->error();
    answer.errorText = reply->errorString();
    if (stop.stopped) {
        answer.end = stop.end;
        if (stop.status != 0)
            answer.status = stop.status;
        co_return answer;
    }
    if (redirects == Redirects::none && redirectStatus(answer.status)) {
        answer.end = End::redirected;
        co_return answer;
    }
    if (received.size() + reply->bytesAvailable() > maxBytes) {
        answer.end = End::tooLarge;
        co_return answer;
    }
    reserveFor(received, received.size() + reply->bytesAvailable(), maxBytes);
    received += reply->readAll();
    answer.body = std::move(received);
    co_return answer;
}

} // namespace bounded_exchange
