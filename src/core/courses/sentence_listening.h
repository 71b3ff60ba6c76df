#pragma once

// One sentence heard and repeated: its clip of the lesson media or the device voice, once or in
// a loop, and the learner's own recording (at most a minute) played back. Grades nothing.

#include "core/courses/device_sentence_voice.h"
#include "core/playback/local_media_playback.h"
#include "core/platform/platform_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

struct SentenceListeningConfig {
    QString text;
    std::optional<QString> mediaUrl;
    std::optional<double> startSeconds;
    std::optional<double> endSeconds;
    // Told after every complete playback of the sentence (never after a replay).
    std::function<void()> onListened;
    // Awaited before any playback, replay or recording starts.
    std::function<QCoro::Task<void>()> onStart;
};

struct SentenceListeningEnvironment {
    // A fresh player for each pass of the clip and for each replay. The clip's player refuses
    // anything but http(s) media: the address comes from the service.
    LocalMediaPlaybackFactory clipPlayer;
    LocalMediaPlaybackFactory recordingPlayer;
    std::function<AudioRecorder*()> recorder;
    std::function<SpeechSynthesizer*()> speech;
    QString temporaryDirectory;

    int durationWaitMs = 10000;
    int loopPauseMs = 400;
    int pollMs = 40;
    int replayLimitMs = 65000;
    int tickMs = 1000;
};

namespace sentence_listening_text {
inline const QString clipFailed = QStringLiteral("原音暂时无法播放，请检查网络与时间轴，或主动改用设备朗读。");
inline const QString noEnglishVoice = QStringLiteral("设备没有可用的英语声音，请先安装英语语音包");
inline const QString unfinished = QStringLiteral("朗读未完成，请重新播放");
inline const QString voiceFailed = QStringLiteral("设备朗读暂不可用，请检查英语声音后重试");
inline const QString noPermission = QStringLiteral("未获麦克风权限，请在系统设置中允许跟读录音");
inline const QString recordFailed = QStringLiteral("麦克风录音失败，请检查设备后重试");
inline const QString saveFailed = QStringLiteral("无法保存跟读录音，请重新录制");
inline const QString replayFailed = QStringLiteral("录音暂时无法回放，请重新录制");
} // namespace sentence_listening_text

class SentenceListeningState : public QObject {
    Q_OBJECT
public:
    static constexpr int recordLimitSeconds = 60;

    SentenceListeningState(SentenceListeningConfig config, SentenceListeningEnvironment environment,
                           QObject* parent = nullptr);
    // Closes the card: whatever runs ends and the recording file goes.
    ~SentenceListeningState() override;

    const SentenceListeningConfig& config() const { return m_config; }

    bool playing() const { return m_playing; }
    bool waitingPermission() const { return m_waitingPermission; }
    bool recording() const { return m_recording; }
    bool stopping() const { return m_stopping; }
    bool loop() const { return m_loop; }
    bool forceDevice() const { return m_forceDevice; }
    double rate() const { return m_rate; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QString>& recordingPath() const { return m_recordingPath; }
    int recordedSeconds() const { return m_recordedSeconds; }
    const std::optional<std::vector<DeviceVoice>>& voices() const { return m_voices; }
    int voiceIndex() const { return m_voiceIndex; }

    // The lesson's clip plays (not forced to the device voice, and media, start and end known).
    bool clipMode() const;
    // A playback, replay or recording runs or is being saved: the controls rest.
    bool active() const { return m_playing || m_waitingPermission || m_recording || m_stopping; }
    // The learner may switch between the clip and the device voice.
    bool offersSourceChoice() const { return m_config.mediaUrl.has_value() && m_config.startSeconds.has_value(); }

    // Ends whatever runs; a running recording is finished and kept.
    QCoro::Task<void> stop();
    QCoro::Task<void> play();
    QCoro::Task<void> replay();
    QCoro::Task<void> record();
    QCoro::Task<void> deleteRecording();

    void setLoop(bool on);
    void setForceDevice(bool on);
    void setRate(std::optional<double> rate);
    void setVoiceIndex(std::optional<int> index);

    // The card is gone: every operation ends quietly and the recording file is deleted.
    void close();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<bool> clipPass(int generation);
    // Waits for the owner's `onStart`, when it gave one.
    QCoro::Task<void> awaitStart();
    QCoro::Task<void> openPlayer(LocalMediaPlaybackFactory factory, QString source);
    void throwIfPlayerFailed() const;
    QCoro::Task<void> pausePlayerQuietly();
    bool current(int generation) const { return !m_closed && generation == m_generation; }
    void notify();
    void tick();

    SentenceListeningConfig m_config;
    SentenceListeningEnvironment m_env;
    DeviceSentenceVoice m_voice;
    QPointer<AudioRecorder> m_recorder;
    std::unique_ptr<LocalMediaPlayback> m_player;
    qint64 m_playerPositionMs = -1;
    qint64 m_playerDurationMs = -1;
    bool m_playerCompleted = false;
    // What the current player reported on errorOccurred, if anything.
    std::optional<QString> m_playerFailure;

    std::optional<std::vector<DeviceVoice>> m_voices;
    int m_voiceIndex = 0;
    bool m_playing = false;
    bool m_waitingPermission = false;
    bool m_recording = false;
    bool m_loop = false;
    bool m_forceDevice = false;
    bool m_stopping = false;
    double m_rate = 1.0;
    std::optional<QString> m_error;
    std::optional<QString> m_recordingPath;
    int m_generation = 0;
    int m_recordedSeconds = 0;
    int m_tickGeneration = -1;
    QTimer* m_ticker = nullptr;
    bool m_closed = false;
};
