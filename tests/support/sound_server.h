#pragma once

// A private PulseAudio server for one test process: a null sink, and the default source hearing
// what plays into it, reached through a socket in a temporary directory. Starting it points this process's
// sound (libmpv, Qt Multimedia, the speech engines) at it through PULSE_SERVER, so tests run
// side by side and as root, with or without a desktop sound server. It stops with the object,
// or with the test process should that die first.

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace test_support {

// One stream playing into a sink, as the server lists it.
struct SoundStream {
    int index = -1;
    QString sink;            // the sink's name
    qint64 processId = 0;    // the client process that plays it
    QString application;     // its application name
    bool corked = true;      // paused by its client
};

class SoundServer {
public:
    SoundServer();
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    static QString sinkName() { return QStringLiteral("veldmark_test"); }

    // Starts the server and waits until it answers; empty on success, else what went wrong.
    QString start();
    bool running() const { return m_process.state() == QProcess::Running; }
    // The address that PULSE_SERVER names.
    QString address() const;

    // Runs pactl against this server; its standard output, or nothing when it failed.
    QString pactl(const QStringList& args) const;
    // The streams playing into the null sink now.
    QList<SoundStream> streams() const;
    // This process's streams that play (not paused) into the null sink.
    QList<SoundStream> ownPlayingStreams() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

// The PULSE_SERVER address of a socket nothing listens on: a player pointed there finds no sound
// output at all.
QString unreachableSoundServer(const QString& directory);

} // namespace test_support
