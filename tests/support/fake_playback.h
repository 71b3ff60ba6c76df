#pragma once

#include "core/playback/local_media_playback.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

#include <memory>

namespace test_support {

// A player the screens drive in tests: it records every command ("open <path> video",
// "open <path> audio", "play", "pause", "seek <ms>", "rate <rate>", "loop on", "loop off",
// "screenshot", "dispose"), completes them at once unless told otherwise, and lets the test emit
// the player's streams.
class FakeLocalMediaPlayback : public LocalMediaPlayback {
    Q_OBJECT
public:
    using LocalMediaPlayback::LocalMediaPlayback;

    QStringList commands;
    // Emitted as the duration right after `open` completes; none emits nothing.
    std::optional<qint64> durationOnOpen;
    // After a seek completes, report the target as the position from the event loop, as a real
    // player does once it got there. Off: the seek is never confirmed.
    bool confirmSeeks = true;
    // `open` waits until releaseOpen() or dispose().
    bool holdOpen = false;
    // How many of the next commands of a name ("play", "seek" ...) fail.
    QHash<QString, int> failures;
    // What `screenshot` answers (a JPEG's bytes); none: no picture.
    std::optional<QByteArray> frame;
    // `screenshot` waits until releaseScreenshot() or dispose().
    bool holdScreenshot = false;

    bool playing() const { return m_playing; }
    bool disposed() const { return m_disposed; }
    int count(const QString& name) const;
    // The commands whose name is `name`, in order ("seek 5000" ...).
    QStringList named(const QString& name) const;

    void releaseOpen();
    void releaseScreenshot();
    // The streams; nothing is emitted after dispose.
    void emitPosition(qint64 ms);
    void emitDuration(qint64 ms);
    void emitCompleted(bool completed);
    void emitPlaying(bool playing);
    void emitError(const QString& message);

    QCoro::Task<void> open(QString path, bool video) override;
    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> seek(qint64 positionMs) override;
    QCoro::Task<void> setRate(double rate) override;
    QCoro::Task<void> setLooping(bool on) override;
    QCoro::Task<std::optional<QByteArray>> screenshot() override;
    bool hasVideo() const override { return m_video; }
    QCoro::Task<void> dispose() override;

Q_SIGNALS:
    void commandIssued(const QString& command);
    void openReleased();
    void screenshotReleased();

private:
    void record(const QString& command);
    void failIfAsked(const QString& name);

    bool m_playing = false;
    bool m_disposed = false;
    bool m_video = false;
};

// Makes the fakes the screen asks for and keeps a handle on each.
class FakePlaybackFactory {
public:
    // Applied to every new fake before the screen sees it; may be set after factory().
    void setSetup(std::function<void(FakeLocalMediaPlayback&)> setup) { m_shared->setup = std::move(setup); }

    LocalMediaPlaybackFactory factory() const;
    // The last fake made (null before the first, or once the screen deleted it).
    FakeLocalMediaPlayback* last() const { return m_shared->made.isEmpty() ? nullptr : m_shared->made.last().data(); }
    int made() const { return int(m_shared->made.size()); }

private:
    struct Shared {
        std::function<void(FakeLocalMediaPlayback&)> setup;
        QList<QPointer<FakeLocalMediaPlayback>> made;
    };
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};

} // namespace test_support
