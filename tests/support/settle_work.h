#pragma once

// Ends the work a test leaves running before the objects it runs on go. A coroutine awaiting a
// reply whose network manager is destroyed never resumes, and one resumed through a posted event
// that never runs stays suspended: either way its frame, and all it holds, outlives the test.

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>

#include <initializer_list>

namespace test_support {

// Runs the posted events (resumptions, deferred deletions) and aborts the requests still in
// flight under `roots`, whose coroutines resume with a failure and find their screens gone. A
// resumed coroutine may send again (a retry, a token refresh): a few rounds end those too.
inline void settleWork(std::initializer_list<QObject*> roots)
{
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QList<QPointer<QNetworkReply>> running;
        for (QObject* root : roots)
            if (root)
                for (QNetworkReply* reply : root->findChildren<QNetworkReply*>())
                    if (reply->isRunning())
                        running << reply;
        if (running.isEmpty())
            return;
        for (const QPointer<QNetworkReply>& reply : std::as_const(running))
            if (reply)
                reply->abort();
    }
}

} // namespace test_support
