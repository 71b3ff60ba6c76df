/*
 * Runs a private PulseAudio server as a child process, with a null sink in place of hardware, and
 * reports which streams play on it. start() must return an empty string before the queries mean
 * anything; it also points this process at the server through PULSE_SERVER. The queries run the
 * pactl tool against the same socket and parse its JSON. Server and tool share one isolated
 * environment, rooted in the object's own directory.
 */
#include "support/sound_server.h"

#include "support/child_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

namespace test_support {

namespace {

QProcessEnvironment serverEnvironment(const QString& root)
{
    // Its own home and runtime directory: nothing of a desktop session's server or settings.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), root);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    // An inherited value would name some other server; pactl() puts this server's address in
    // afterwards.
    env.remove(QStringLiteral("PULSE_SERVER"));
    // No session bus to be found (not through the X server either): a server on one claims a
    // name that only one server of the session may hold.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + root + QStringLiteral("/no-bus"));
    env.remove(QStringLiteral("DISPLAY"));
    return env;
}

} // namespace

SoundServer::SoundServer() = default;

SoundServer::~SoundServer()
{
    // Done in the destructor's body, while the process object and the directory with the socket
    // still exist; members are destroyed only after it.
    stopChild(m_process);
}

QString SoundServer::address() const
{
    // Must name the same file as the socket argument in start(): for a directory /tmp/x both use
    // /tmp/x/native.
    return QStringLiteral("unix:") + m_dir.filePath(QStringLiteral("native"));
}

// Returns an empty string on success, otherwise the reason for the failure. Blocks until the
// server answers or a limit is reached.
QString SoundServer::start()
{
    if (!m_dir.isValid())
        return QStringLiteral("no temporary directory");
    QDir(m_dir.path()).mkpath(QStringLiteral("run"));
    // A runtime directory has to be accessible to its owner alone.
    QFile::setPermissions(m_dir.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_process.setProcessEnvironment(serverEnvironment(m_dir.path()));
    endWithTestProcess(m_process);
    // The server's error messages appear in the test's own error output, while its standard output
    // is dropped.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    // -n: none of the system's start-up script (no hardware, no session modules); the server
    // runs in the foreground as our child and never exits on its own.
    m_process.start(QStringLiteral("pulseaudio"),
                    {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                     QStringLiteral("--use-pid-file=no"), QStringLiteral("--disallow-exit=no"),
                     QStringLiteral("--log-level=error"),
                     QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=%1").arg(sinkName()),
                     // The toolkit lists no monitor as an input: a source of its own hears the sink.
                     QStringLiteral("-L"),
                     QStringLiteral("module-remap-source master=%1.monitor source_name=%1_input").arg(sinkName()),
                     QStringLiteral("-L"),
                     QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=%1")
                         .arg(m_dir.filePath(QStringLiteral("native")))});
    if (!m_process.waitForStarted(10000))
        return QStringLiteral("pulseaudio did not start: ") + m_process.errorString();
    // A started process may not have opened its socket yet, so the server counts as ready only
    // once "pactl info" prints something. The deadline is looked at between attempts, and one
    // attempt can itself take about 11 s, so the wait may run past 20 s.
    QDeadlineTimer deadline(20000);
    while (pactl({QStringLiteral("info")}).isEmpty()) {
        if (m_process.state() != QProcess::Running)
            return QStringLiteral("pulseaudio ended at its start");
        if (deadline.hasExpired())
            return QStringLiteral("pulseaudio does not answer");
        QThread::msleep(20);
    }
    // Set only after the server has answered, so a failed start leaves the variable as it was.
    // Sound code in this process has to connect after this point to reach the private server.
    qputenv("PULSE_SERVER", address().toUtf8());
    return {};
}

// Gives the tool's standard output, or an empty string when it cannot start, runs over 10 s,
// crashes or exits with an error. Callers cannot tell these cases from a command that prints
// nothing.
QString SoundServer::pactl(const QStringList& args) const
{
    QProcess client;
    QProcessEnvironment env = serverEnvironment(m_dir.path());
    env.insert(QStringLiteral("PULSE_SERVER"), address());
    client.setProcessEnvironment(env);
    client.setStandardErrorFile(QProcess::nullDevice());
    client.start(QStringLiteral("pactl"), args);
    if (!client.waitForFinished(10000) || client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0) {
        // Matters for a tool that ran out of time: it is killed and waited for before its QProcess
        // goes out of scope. One that has already ended is not affected.
        client.kill();
        client.waitForFinished(1000);
        return {};
    }
    return QString::fromUtf8(client.readAllStandardOutput());
}

QList<SoundStream> SoundServer::streams() const
{
    // Streams refer to their sink by index only, so a first query maps indexes to names. The two
    // queries are separate: a sink that appears between them is not in the map, and its streams
    // get an empty sink name.
    QHash<int, QString> sinks;
    const QJsonArray sinkList =
        QJsonDocument::fromJson(pactl({QStringLiteral("--format=json"), QStringLiteral("list"), QStringLiteral("short"),
                                       QStringLiteral("sinks")})
                                    .toUtf8())
            .array();
    for (const QJsonValue& sink : sinkList)
        sinks.insert(sink[QStringLiteral("index")].toInt(), sink[QStringLiteral("name")].toString());

    QList<SoundStream> out;
    // Empty output from a failed query parses to an empty array, so a failure gives the same
    // result as no streams.
    const QJsonArray inputs =
        QJsonDocument::fromJson(
            pactl({QStringLiteral("--format=json"), QStringLiteral("list"), QStringLiteral("sink-inputs")}).toUtf8())
            .array();
    for (const QJsonValue& input : inputs) {
        const QJsonObject properties = input[QStringLiteral("properties")].toObject();
        SoundStream stream;
        stream.index = input[QStringLiteral("index")].toInt();
        stream.sink = sinks.value(input[QStringLiteral("sink")].toInt());
        // The property list carries the process id as text, hence the string step before the
        // number; a missing id becomes 0.
        stream.processId = properties[QStringLiteral("application.process.id")].toString().toLongLong();
        stream.application = properties[QStringLiteral("application.name")].toString();
        stream.corked = input[QStringLiteral("corked")].toBool();
        out.append(stream);
    }
    return out;
}

QList<SoundStream> SoundServer::ownPlayingStreams() const
{
    QList<SoundStream> own;
    for (const SoundStream& stream : streams()) {
        // A corked stream is paused. One that this process has open on the null sink but holds
        // paused is left out, as are those of other processes or sinks.
        if (stream.sink == sinkName() && stream.processId == QCoreApplication::applicationPid() && !stream.corked)
            own.append(stream);
    }
    return own;
}

// The address is well formed, but connecting fails as long as the directory holds no socket of
// that name.
QString unreachableSoundServer(const QString& directory)
{
    return QStringLiteral("unix:") + QDir(directory).filePath(QStringLiteral("no-sound-server"));
}

} // namespace test_support
