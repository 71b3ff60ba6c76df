#pragma once

// LocalMediaPlayback over one libmpv player (client API only; the picture is drawn by the video
// view of the user-interface library through the render API).
//
// Threads: libmpv reports on its own threads. Its wakeup callback only posts a drain to this
// object's thread; every signal, every completion and every libmpv call is on that thread.

#include "core/playback/local_media_playback.h"

#include <QHash>
#include <QString>

#include <atomic>
#include <memory>

struct mpv_handle;
struct mpv_event;
class QTemporaryDir;
class QTimer;

class NativeLocalMediaPlayback : public LocalMediaPlayback {
    Q_OBJECT
public:
    struct Options {
        // The audio output driver; empty lets the player try its drivers in turn. Tests that
        // need no sound pass "null".
        QString audioOutput;
        // Also accept generated `av://lavfi:` sources. Tests only: the application opens local
        // files and http(s) addresses, nothing else.
        bool allowGeneratedSources = false;
        // Also accept absolute paths of local files. Media named by the learning service is only
        // ever fetched over http(s): its players turn this off.
        bool allowLocalFiles = true;
        // Let the player draw the subtitle tracks of the media itself (the learning screen draws
        // cue texts on its own and keeps them off).
        bool playerSubtitles = false;
    };

    // Creates the player. Fails with PlaybackError when libmpv cannot start.
    explicit NativeLocalMediaPlayback(QObject* parent = nullptr);
    explicit NativeLocalMediaPlayback(const Options& options, QObject* parent = nullptr);
    // Releases the player at once when dispose was not awaited.
    ~NativeLocalMediaPlayback() override;

    // Accepts an absolute path to a regular local file (unless turned off) or an http(s)
    // address; anything else fails with PlaybackError before the player sees it. A file the player cannot load fails
    // with the player's reason and is also reported on errorOccurred. No sound output to be
    // had is reported there as noAudioOutputText(), for a video too (which would play mute).
    QCoro::Task<void> open(QString path, bool video) override;
    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> seek(qint64 positionMs) override;
    QCoro::Task<void> setRate(double rate) override;
    QCoro::Task<void> setLooping(bool on) override;
    QCoro::Task<std::optional<QByteArray>> screenshot() override;
    bool hasVideo() const override;
    QCoro::Task<void> dispose() override;

    // The last values of the streams; -1 while a position or length is unknown.
    bool isOpen() const { return m_loaded; }
    bool isPlaying() const { return m_playing; }
    const Options& options() const { return m_options; }
    bool isDisposed() const { return m_disposed; }
    qint64 positionMs() const { return m_positionMs; }
    qint64 durationMs() const { return m_durationMs; }

    // For the video view, the one owner of the player's render context. The handle is null once
    // disposed. The player decodes into a null output until a view switches it to the render
    // context (asynchronously), and the view switches it back (waiting for the player) before
    // it frees the context. One view at a time.
    mpv_handle* renderHandle() const { return m_handle; }
    void setRenderOutput(bool on);

Q_SIGNALS:
    // Emitted once while disposing, before the player is destroyed: the render context must be
    // freed now, from the receiver's thread, before this returns.
    void renderOutputReleasing();

private:
    struct Reply;
    class ReplyAwaiter;

    void ensureAlive() const;
    QString checkedTarget(const QString& path) const;
    ReplyAwaiter command(const QList<QByteArray>& args);
    ReplyAwaiter setProperty(const char* name, const QByteArray& value);
    void settle(quint64 id, int error);
    void failAll(const std::exception_ptr& error);

    static void wakeup(void* context);
    void drainEvents();
    void handleEvent(const mpv_event& event);
    void updatePlaying();
    void readAudioClock();
    void publishPosition(qint64 ms);
    // Stops callbacks, frees the view's render context and fails what waits; returns the handle
    // to destroy, or null when already released.
    mpv_handle* release();

    Options m_options;
    mpv_handle* m_handle = nullptr;
    std::atomic_bool m_drainQueued{false};
    quint64 m_nextRequest = 1;
    QHash<quint64, std::shared_ptr<Reply>> m_replies;
    std::shared_ptr<Reply> m_loading;
    qint64 m_loadingEntry = 0;
    std::unique_ptr<QTemporaryDir> m_shots;
    int m_shotSerial = 0;

    // While playing, the position is the player's audio clock, read every few milliseconds: the
    // player reports its position only per shown frame (40 ms at 25 frames per second) or, for
    // audio, per refill of its buffer (60 ms or so), too coarse to stop at the end of a
    // sentence. Paused, seeking, or without an audio track, the reported position is used.
    QTimer* m_clock = nullptr;
    bool m_clockReadable = false;
    bool m_seeking = false;

    bool m_disposed = false;
    bool m_video = false;
    // No sound output could be opened for the current file (reported once).
    bool m_audioOutputFailed = false;
    bool m_loaded = false;
    bool m_paused = true;
    bool m_playing = false;
    bool m_completed = false;
    qint64 m_positionMs = -1;
    // The player's own last report, kept while the audio clock stands in for it.
    qint64 m_reportedMs = -1;
    qint64 m_durationMs = -1;
};
