/*
 * Supplies the application's name and version, and holds off the screen saver through counted
 * D-Bus requests. The acquire() that raises the count from 0 sends Inhibit; the reply arrives
 * later with a cookie, which release() sends back with UnInhibit once the count is 0 again. A
 * cookie of 0 means nothing is held.
 */
#include "desktop_services.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {
const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

bool screenSaverAvailable()
{
    auto bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(screenSaverService);
}
} // namespace

ApplicationInfo BuildAppInformation::info() const
{
    return {QStringLiteral("Veldmark"), QStringLiteral(VELDMARK_VERSION)};
}

ScreenSaverKeepAwake::~ScreenSaverKeepAwake()
{
    // Outstanding acquires collapse into one, so a single release() gives a held cookie back.
    if (m_count > 0) {
        m_count = 1;
        release();
    }
}

void ScreenSaverKeepAwake::acquire(QString reason)
{
    // Counted even when no service is there; the matching release() then finds cookie 0 and sends
    // nothing.
    if (m_count++ > 0 || !screenSaverAvailable())
        return;
    auto msg = QDBusMessage::createMethodCall(screenSaverService, screenSaverPath, screenSaverService,
                                              QStringLiteral("Inhibit"));
    msg << QStringLiteral("Veldmark") << reason;
    m_waiting = true;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(msg), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<quint32> reply = *w;
        m_waiting = false;
        if (!reply.isError()) {
            m_cookie = reply.value();
            // That release() returned early at cookie 0, so the count goes back to 1 to let it run
            // again, now with the cookie.
            if (m_count == 0) { // released while the call was on its way
                m_count = 1;
                release();
            }
        }
        w->deleteLater();
    });
}

void ScreenSaverKeepAwake::release()
{
    // A surplus release() stops at the first test, which keeps the count from going negative.
    if (m_count == 0 || --m_count > 0 || m_cookie == 0)
        return;
    auto msg = QDBusMessage::createMethodCall(screenSaverService, screenSaverPath, screenSaverService,
                                              QStringLiteral("UnInhibit"));
    msg << m_cookie;
    m_cookie = 0;
    QDBusConnection::sessionBus().asyncCall(msg);
}
