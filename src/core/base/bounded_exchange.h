#pragma once

// One HTTP exchange held within limits, for every client that talks to a service: the whole
// call (sending and reading together) within a time, the body within a size, both enforced as
// the bytes arrive. The reply reads only a small window ahead of us (Qt would otherwise take the
// whole body off the network and queue it for us, however long it is), so an endless answer
// costs at most the size limit and that window.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace bounded_exchange {

// How far the reply may read ahead of the body taken so far.
inline constexpr qint64 readAheadBytes = 64 * 1024;

enum class Redirects {
    sameOrigin,   // followed while they stay at the request's scheme, host and port
    none,         // any 3xx answer ends the exchange, its body unread
};

struct Request {
    QNetworkRequest request;
    QByteArray method = "GET";
    std::optional<QByteArray> body;
    qint64 maxBodyBytes = 0;
    std::chrono::milliseconds timeout{20000};
    Redirects redirects = Redirects::sameOrigin;
    // Told the reply as soon as it exists, so its owner can abort it (a cancel).
    std::function<void(QNetworkReply*)> started;
};

enum class End {
    finished,     // the answer arrived whole, or the connection failed (see `error`)
    timedOut,
    tooLarge,     // longer than maxBodyBytes, by its declared length or by the bytes so far
    redirected,   // a redirect that is not followed; `status` is its status
};

struct Answer {
    End end = End::finished;
    int status = 0;   // the HTTP status; 0 when no answer arrived
    QByteArray body;  // the whole body, when finished
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
};

// Sends the request and reads its answer within the limits. Fails only when the manager
// cannot send it; every end of the exchange is in the answer.
QCoro::Task<Answer> run(QNetworkAccessManager* network, Request request);

// Whether two URLs share scheme, host and port (default ports filled in).
bool sameOrigin(const QUrl& a, const QUrl& b);

} // namespace bounded_exchange
