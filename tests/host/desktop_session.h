#pragma once

// A desktop session of the test's own: a private D-Bus session bus (nothing is started on it by
// activation) and, on request, a Secret Service on it (gnome-keyring with its login keyring made
// and unlocked with an empty password, in a temporary home). The bus must be started before
// anything in the process uses the session bus: it replaces DBUS_SESSION_BUS_ADDRESS.

#include "support/child_process.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace host_test {

class DesktopSession {
public:
    DesktopSession() = default;
    ~DesktopSession()
    {
        test_support::stopChild(m_keyring);
        test_support::stopChild(m_bus);
    }
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Starts the bus; empty on success, else what went wrong.
    QString startBus()
    {
        if (!m_dir.isValid())
            return QStringLiteral("no temporary directory");
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write the bus configuration");
        file.write(QStringLiteral(
                       "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig><type>session</type><listen>unix:path=%1</listen><auth>EXTERNAL</auth>\n"
                       "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                       .arg(m_dir.filePath(QStringLiteral("bus")))
                       .toUtf8());
        file.close();
        test_support::endWithTestProcess(m_bus);
        m_bus.setProcessChannelMode(QProcess::SeparateChannels);
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                    QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted(10000))
            return QStringLiteral("dbus-daemon did not start: ") + m_bus.errorString();
        QDeadlineTimer deadline(10000);
        while (!m_bus.canReadLine() && !deadline.hasExpired() && m_bus.state() == QProcess::Running)
            m_bus.waitForReadyRead(100);
        const QByteArray address = m_bus.readLine().trimmed();
        if (address.isEmpty())
            return QStringLiteral("dbus-daemon told no address");
        m_address = QString::fromUtf8(address);
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        return {};
    }

    // Starts the Secret Service on the bus and waits until its login keyring is the default.
    QString startKeyring()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("home"));
        QDir(m_dir.path()).mkpath(QStringLiteral("run"));
        // A runtime directory must be the user's alone.
        QFile::setPermissions(m_dir.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        test_support::endWithTestProcess(m_keyring);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("home/data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("home/config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        env.remove(QStringLiteral("DISPLAY"));
        m_keyring.setProcessEnvironment(env);
        m_keyring.setStandardOutputFile(QProcess::nullDevice());
        m_keyring.setStandardErrorFile(QProcess::nullDevice());
        // --unlock reads the password from standard input: an empty line.
        m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                        {QStringLiteral("--unlock"), QStringLiteral("--foreground"), QStringLiteral("--components=secrets")});
        if (!m_keyring.waitForStarted(10000))
            return QStringLiteral("gnome-keyring-daemon did not start: ") + m_keyring.errorString();
        m_keyring.write("\n");
        m_keyring.waitForBytesWritten(5000);
        m_keyring.closeWriteChannel();
        QDeadlineTimer deadline(20000);
        while (defaultCollection().isEmpty()) {
            if (m_keyring.state() != QProcess::Running)
                return QStringLiteral("gnome-keyring-daemon ended at its start");
            if (deadline.hasExpired())
                return QStringLiteral("the keyring does not answer");
            QThread::msleep(20);
        }
        return {};
    }

    // Ends the bus, as when the desktop session's bus goes away.
    void stopBus() { test_support::stopChild(m_bus); }

    // Locks the login keyring as the desktop would (no password asked for that).
    bool lockKeyring()
    {
        QDBusInterface service(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                               QStringLiteral("org.freedesktop.Secret.Service"));
        const QList<QDBusObjectPath> collections{QDBusObjectPath(defaultCollection())};
        const QDBusMessage reply = service.call(QStringLiteral("Lock"), QVariant::fromValue(collections));
        return reply.type() == QDBusMessage::ReplyMessage;
    }

private:
    static QString defaultCollection()
    {
        QDBusInterface service(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                               QStringLiteral("org.freedesktop.Secret.Service"));
        if (!service.isValid())
            return {};
        const QDBusReply<QDBusObjectPath> alias = service.call(QStringLiteral("ReadAlias"), QStringLiteral("default"));
        if (!alias.isValid() || alias.value().path() == QStringLiteral("/"))
            return {};
        return alias.value().path();
    }

    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_keyring;
    QString m_address;
};

} // namespace host_test
