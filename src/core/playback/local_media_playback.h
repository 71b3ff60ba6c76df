#pragma once

// The learning screen's only way to a media player. One object per visit of the screen:
// `open` once, commands while open, `dispose` last. The native implementation drives libmpv;
// tests drive the screen with a fake.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class LocalMediaPlayback : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~LocalMediaPlayback() override = default;

    // Loads the file paused at its start, with the file's own subtitles switched off. `video`
    // says whether the item has a picture; completes when the media is loaded.
    virtual QCoro::Task<void> open(QString path, bool video) = 0;

    // Each completes when the player has taken the command; a refused command fails.
    virtual QCoro::Task<void> play() = 0;
    virtual QCoro::Task<void> pause() = 0;
    // Exact: playback resumes at the given position, not at the nearest key frame.
    virtual QCoro::Task<void> seek(qint64 positionMs) = 0;
    virtual QCoro::Task<void> setRate(double rate) = 0;
    // Repeats the loaded item from its start when it ends (on), or stops at its end (off). A
    // player without it fails with PlaybackError.
    virtual QCoro::Task<void> setLooping(bool on);

    // The current video frame as JPEG, without subtitles; none without a picture.
    virtual QCoro::Task<std::optional<QByteArray>> screenshot() = 0;

    // True once `open` set up a video output for the item.
    virtual bool hasVideo() const = 0;

    // Releases the player. Afterwards no signal is emitted and commands fail.
    virtual QCoro::Task<void> dispose() = 0;

Q_SIGNALS:
    // The streams: repeated values are suppressed. They may be connected before `open`.
    void positionChanged(qint64 positionMs);
    void durationChanged(qint64 durationMs);
    void playingChanged(bool playing);
    void completedChanged(bool completed);
    void errorOccurred(QString message);
};

using LocalMediaPlaybackFactory = std::function<std::unique_ptr<LocalMediaPlayback>()>;

// What a player reports on errorOccurred when it can open no sound output: the machine is at
// fault, neither the media nor the network.
QString noAudioOutputText();
// The text a screen shows for a player's report `message`: the report itself where the machine
// is at fault, otherwise the screen's own text for a media that does not play.
QString playerFailureText(const QString& message, const QString& ownText);
