/*
 * Plays the part of a media player in tests. A command is logged first, may then wait on a hold,
 * may then be made to fail, and only after that changes the fake's state. The test steers this
 * through the public fields, ends the holds with the release methods and feeds the streams with
 * the emit methods. Disposal ends held calls and silences the streams. The factory at the end
 * hands out such fakes and keeps weak handles to them.
 */
#include "support/fake_playback.h"

#include "core/base/task.h"

#include <QTimer>

#include <stdexcept>

namespace test_support {

int FakeLocalMediaPlayback::count(const QString& name) const
{
    return int(named(name).size());
}

QStringList FakeLocalMediaPlayback::named(const QString& name) const
{
    QStringList found;
    // The added space makes the name match as a whole word: "seek" finds "seek 5000" and "loop"
    // finds "loop on", but "see" finds neither.
    for (const QString& c : commands)
        if (c == name || c.startsWith(name + QLatin1Char(' ')))
            found << c;
    return found;
}

// Commands call this ahead of their hold and failure checks, so a refused command is still in the
// log.
void FakeLocalMediaPlayback::record(const QString& command)
{
    commands << command;
    Q_EMIT commandIssued(command);
}

void FakeLocalMediaPlayback::failIfAsked(const QString& name)
{
    // Checked ahead of the counter, so a call after dispose uses up no planned failure. With 2
    // stored for "play", two plays throw and the third finds 0 and goes through.
    if (m_disposed)
        throw std::runtime_error("the player is released");
    auto it = failures.find(name);
    if (it != failures.end() && *it > 0) {
        --*it;
        throw std::runtime_error("the player refused the command");
    }
}

void FakeLocalMediaPlayback::releaseOpen()
{
    // Cleared before the signal, so an open issued by the code it resumes does not wait again.
    holdOpen = false;
    Q_EMIT openReleased();
}

void FakeLocalMediaPlayback::releaseScreenshot()
{
    holdScreenshot = false;
    Q_EMIT screenshotReleased();
}

void FakeLocalMediaPlayback::emitPosition(qint64 ms)
{
    if (!m_disposed)
        Q_EMIT positionChanged(ms);
}

void FakeLocalMediaPlayback::emitDuration(qint64 ms)
{
    if (!m_disposed)
        Q_EMIT durationChanged(ms);
}

void FakeLocalMediaPlayback::emitCompleted(bool completed)
{
    if (!m_disposed)
        Q_EMIT completedChanged(completed);
}

void FakeLocalMediaPlayback::emitPlaying(bool playing)
{
    if (!m_disposed)
        Q_EMIT playingChanged(playing);
}

void FakeLocalMediaPlayback::emitError(const QString& message)
{
    if (!m_disposed)
        Q_EMIT errorOccurred(message);
}

QCoro::Task<void> FakeLocalMediaPlayback::open(QString path, bool video)
{
    record(QStringLiteral("open %1 %2").arg(path, video ? QStringLiteral("video") : QStringLiteral("audio")));
    if (holdOpen) {
        QPointer<FakeLocalMediaPlayback> self(this);
        auto released = signalOrDestroyed(this, &FakeLocalMediaPlayback::openReleased);
        co_await std::move(released);
        // The wait can also end because the fake was deleted, and then no member may be touched.
        if (!self)
            throw std::runtime_error("the player is gone");
    }
    failIfAsked(QStringLiteral("open"));
    m_video = video;
    if (durationOnOpen)
        emitDuration(*durationOnOpen);
}

QCoro::Task<void> FakeLocalMediaPlayback::play()
{
    record(QStringLiteral("play"));
    failIfAsked(QStringLiteral("play"));
    m_playing = true;
    co_return;
}

QCoro::Task<void> FakeLocalMediaPlayback::pause()
{
    record(QStringLiteral("pause"));
    failIfAsked(QStringLiteral("pause"));
    m_playing = false;
    co_return;
}

QCoro::Task<void> FakeLocalMediaPlayback::seek(qint64 positionMs)
{
    record(QStringLiteral("seek %1").arg(positionMs));
    failIfAsked(QStringLiteral("seek"));
    if (confirmSeeks) {
        // With the fake as context the timer is dropped if the fake is deleted first; emitPosition
        // stays silent if it was disposed meanwhile.
        QTimer::singleShot(0, this, [this, positionMs] { emitPosition(positionMs); });
    }
    co_return;
}

QCoro::Task<void> FakeLocalMediaPlayback::setRate(double rate)
{
    record(QStringLiteral("rate %1").arg(rate));
    failIfAsked(QStringLiteral("rate"));
    co_return;
}

QCoro::Task<void> FakeLocalMediaPlayback::setLooping(bool on)
{
    record(on ? QStringLiteral("loop on") : QStringLiteral("loop off"));
    failIfAsked(QStringLiteral("loop"));
    co_return;
}

QCoro::Task<std::optional<QByteArray>> FakeLocalMediaPlayback::screenshot()
{
    record(QStringLiteral("screenshot"));
    if (holdScreenshot) {
        QPointer<FakeLocalMediaPlayback> self(this);
        auto released = signalOrDestroyed(this, &FakeLocalMediaPlayback::screenshotReleased);
        co_await std::move(released);
        if (!self)
            throw std::runtime_error("the player is gone");
    }
    failIfAsked(QStringLiteral("screenshot"));
    // Read after the wait, so a test can still set the picture while the call is held.
    co_return frame;
}

QCoro::Task<void> FakeLocalMediaPlayback::dispose()
{
    record(QStringLiteral("dispose"));
    // Set before the release signals: a held open or screenshot that resumes then fails in
    // failIfAsked instead of completing.
    m_disposed = true;
    m_playing = false;
    Q_EMIT openReleased();
    Q_EMIT screenshotReleased();
    co_return;
}

LocalMediaPlaybackFactory FakePlaybackFactory::factory() const
{
    // Holds the shared state rather than the factory object, so the function may outlive it and a
    // setup given later still applies. The caller owns the fake.
    return [shared = m_shared]() -> std::unique_ptr<LocalMediaPlayback> {
        auto fake = std::make_unique<FakeLocalMediaPlayback>();
        if (shared->setup)
            shared->setup(*fake);
        shared->made.append(fake.get());
        return fake;
    };
}

} // namespace test_support
