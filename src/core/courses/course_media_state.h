#pragma once

// The state of a lesson's audio or video player on the course page: it opens the media paused,
// jumps once to the saved position as soon as the length is known, and keeps the chosen rate and
// loop across re-openings. The panel (gui/courses/course_media) draws it; the course page reads
// `position` and `playing` and calls `pause`. One object per lesson: a new lesson gets a new one.

#include "core/playback/local_media_playback.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <optional>

struct CourseMediaSource {
    // The resolved address (resolveCourseMediaUrl); an empty or refused one is never opened.
    QUrl url;
    bool video = false;          // show the picture
    qint64 initialPosition = 0;  // saved position, whole seconds
};

// Players for lesson media: libmpv over http(s) only, no local files, the media's own subtitles
// drawn by the player. `audioOutput` as in NativeLocalMediaPlayback::Options ("null" in tests).
LocalMediaPlaybackFactory courseMediaPlayback(const QString& audioOutput = {});

class CourseMediaState : public QObject {
    Q_OBJECT
public:
    CourseMediaState(CourseMediaSource source, LocalMediaPlaybackFactory factory, QObject* parent = nullptr);
    // Releases the player without waiting; nothing is reported afterwards.
    ~CourseMediaState() override;

    static QString initFailedText();    // "播放器初始化失败，请重试"
    static QString playbackFailedText();  // "媒体暂时无法播放，请检查网络后重试"
    static QString refusedText();       // the address is no http(s) address: nothing to retry
    // The rates offered, slowest first.
    static const QList<double>& rates();

    const CourseMediaSource& source() const { return m_source; }

    // For the course page. The current position in whole seconds (the saved one while no player
    // exists); whether the player plays; pausing completes once the player paused (at once
    // without a player) and fails as the player's command does.
    qint64 position() const;
    bool playing() const { return m_player && m_playing; }
    QCoro::Task<void> pause();

    // A fresh opening with a new player, keeping rate and loop. Runs when the panel is first
    // shown and on "重试播放"; a later opening or the object's end overtakes an earlier one.
    QCoro::Task<void> open();

    // The panel's controls; the player's part is not awaited. Playing at the media's end starts
    // again from its beginning.
    void togglePlaying();
    void seek(qint64 positionMs);
    void setRate(double rate);
    void setLoop(bool on);

    // What the panel shows.
    LocalMediaPlayback* player() const { return m_player.get(); }
    bool ready() const { return m_ready; }
    bool seeked() const { return m_seeked; }
    bool loop() const { return m_loop; }
    double rate() const { return m_rate; }
    const std::optional<QString>& error() const { return m_error; }
    // The address was refused: no player is ever made, and retrying cannot help.
    bool refused() const;
    qint64 positionMs() const { return std::max<qint64>(m_positionMs, 0); }
    qint64 durationMs() const { return std::max<qint64>(m_durationMs, 0); }
    int generation() const { return m_generation; }

Q_SIGNALS:
    void changed();
    // A new player exists (or none): a picture shown for the old one must go.
    void playerChanged();
    // The player's position, whole seconds, on every position event.
    void positionReported(qint64 seconds);
    void started();
    void stopped();

private:
    void connectPlayer(LocalMediaPlayback* player);
    void dropConnections();
    void durationKnown(qint64 durationMs);
    void command(QCoro::Task<void> task);
    static QCoro::Task<void> playFromStart(LocalMediaPlayback* player);

    CourseMediaSource m_source;
    LocalMediaPlaybackFactory m_factory;
    std::unique_ptr<LocalMediaPlayback> m_player;
    QList<QMetaObject::Connection> m_connections;
    bool m_ready = false;
    bool m_seeked = false;
    bool m_loop = false;
    bool m_playing = false;
    bool m_completed = false;   // the player stands at the media's end
    std::optional<QString> m_error;
    int m_generation = 0;
    double m_rate = 1.0;
    qint64 m_positionMs = -1;
    qint64 m_durationMs = -1;
};
