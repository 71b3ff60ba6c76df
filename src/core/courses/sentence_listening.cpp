#include "core/courses/sentence_listening.h"

#include "core/base/task.h"
#include "core/session/api_exception.h"

#include <QCoreApplication>
#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <chrono>
#include <cmath>

namespace text = sentence_listening_text;

namespace {

QCoro::Task<void> disposeQuietly(std::unique_ptr<LocalMediaPlayback> player)
{
    if (!player)
        co_return;
    try {
        co_await player->dispose();
    } catch (const std::exception&) {
        // Releasing a player that already failed has nothing left to tell.
    }
}

QCoro::Task<void> cancelQuietly(QPointer<AudioRecorder> recorder)
{
    if (!recorder)
        co_return;
    try {
        co_await recorder->cancel();
    } catch (const std::exception&) {
    }
}

// The learner's text for a failure: our own errors carry one; with `platform`, the platform's
// too, which tell what the device lacks (no microphone).
std::optional<QString> ownMessage(const std::exception_ptr& failure, bool platform)
{
    try {
        std::rethrow_exception(failure);
    } catch (const StateError& error) {
        return error.message();
    } catch (const PlatformError& error) {
        if (platform)
            return error.message();
        return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

SentenceListeningState::SentenceListeningState(SentenceListeningConfig config, SentenceListeningEnvironment environment,
                                               QObject* parent)
    : QObject(parent), m_config(std::move(config)), m_env(std::move(environment)), m_voice(m_env.speech)
{
    m_ticker = new QTimer(this);
    m_ticker->setInterval(m_env.tickMs);
    m_ticker->setTimerType(Qt::PreciseTimer);
    connect(m_ticker, &QTimer::timeout, this, &SentenceListeningState::tick);
}

SentenceListeningState::~SentenceListeningState() { close(); }

bool SentenceListeningState::clipMode() const
{
    return !m_forceDevice && m_config.mediaUrl && m_config.startSeconds && m_config.endSeconds;
}

void SentenceListeningState::notify()
{
    if (!m_closed)
        Q_EMIT changed();
}

void SentenceListeningState::setLoop(bool on)
{
    m_loop = on;
    notify();
}

void SentenceListeningState::setForceDevice(bool on)
{
    m_forceDevice = on;
    notify();
}

void SentenceListeningState::setRate(std::optional<double> rate)
{
    m_rate = rate.value_or(1.0);
    notify();
}

void SentenceListeningState::setVoiceIndex(std::optional<int> index)
{
    m_voiceIndex = index.value_or(0);
    notify();
}

void SentenceListeningState::tick()
{
    if (m_closed || m_tickGeneration != m_generation)
        return;
    ++m_recordedSeconds;
    notify();
    if (m_recordedSeconds >= recordLimitSeconds)
        startTask(this, stop());
}

QCoro::Task<void> SentenceListeningState::pausePlayerQuietly()
{
    if (!m_player)
        co_return;
    try {
        co_await m_player->pause();
    } catch (const std::exception&) {
    }
}

QCoro::Task<void> SentenceListeningState::awaitStart()
{
    if (!m_config.onStart)
        co_return;
    auto starting = m_config.onStart();
    co_await std::move(starting);
}

QCoro::Task<void> SentenceListeningState::stop()
{
    QPointer<SentenceListeningState> self(this);
    ++m_generation;
    m_ticker->stop();
    const bool recorded = m_recording;
    m_playing = false;
    m_waitingPermission = false;
    m_recording = false;
    m_stopping = recorded;
    notify();

    try {
        m_voice.stop();
    } catch (const std::exception&) {
    }
    co_await pausePlayerQuietly();
    if (!self)
        co_return;

    if (recorded) {
        QPointer<AudioRecorder> recorder = m_recorder;
        std::optional<QString> saved;
        bool failed = !recorder;
        if (recorder) {
            try {
                saved = co_await recorder->stop();
            } catch (const std::exception&) {
                failed = true;
            }
        }
        if (!self || m_closed) {
            if (saved)
                QFile::remove(*saved);
            co_return;
        }
        if (saved)
            m_recordingPath = saved;
        if (failed)
            m_error = text::saveFailed;
    }
    m_stopping = false;
    notify();
}

void SentenceListeningState::throwIfPlayerFailed() const
{
    // A player that reported a failure plays no further: no need to wait out the deadline.
    if (m_playerFailure)
        throw PlaybackError(*m_playerFailure);
}

QCoro::Task<void> SentenceListeningState::openPlayer(LocalMediaPlaybackFactory factory, QString source)
{
    // Every pass opens the media anew, in a player of its own.
    std::unique_ptr<LocalMediaPlayback> previous = std::move(m_player);
    if (previous) {
        auto disposing = disposeQuietly(std::move(previous));
        co_await std::move(disposing);
    }
    if (!factory)
        throw PlaybackError(QStringLiteral("没有可用的播放器"));
    m_player = factory();
    m_playerPositionMs = -1;
    m_playerDurationMs = -1;
    m_playerCompleted = false;
    m_playerFailure.reset();
    LocalMediaPlayback* player = m_player.get();
    connect(player, &LocalMediaPlayback::errorOccurred, this, [this](const QString& message) { m_playerFailure = message; });
    connect(player, &LocalMediaPlayback::positionChanged, this, [this](qint64 ms) { m_playerPositionMs = ms; });
    connect(player, &LocalMediaPlayback::durationChanged, this, [this](qint64 ms) { m_playerDurationMs = ms; });
    connect(player, &LocalMediaPlayback::completedChanged, this, [this](bool done) { m_playerCompleted = done; });
    co_await player->open(std::move(source), false);
}

QCoro::Task<bool> SentenceListeningState::clipPass(int generation)
{
    QPointer<SentenceListeningState> self(this);
    const QString address = *m_config.mediaUrl;
    auto opening = openPlayer(m_env.clipPlayer, address);
    co_await std::move(opening);
    if (!self)
        co_return false;
    // Another operation may replace or release the player while this one waits.
    LocalMediaPlayback* player = m_player.get();
    auto mine = [&] { return self && current(generation) && player && m_player.get() == player; };

    QDeadlineTimer durationWait(m_env.durationWaitMs);
    while (m_playerDurationMs <= 0) {
        throwIfPlayerFailed();
        if (durationWait.hasExpired())
            throw PlaybackError(QStringLiteral("课程媒体没有时长"));
        co_await QCoro::sleepFor(std::chrono::milliseconds(m_env.pollMs));
        if (!mine())
            co_return false;
    }

    const double start = *m_config.startSeconds;
    const double end = *m_config.endSeconds;
    if (!std::isfinite(start) || !std::isfinite(end) || start < 0 || start >= end
        || end * 1000 > static_cast<double>(m_playerDurationMs) + 100)
        throw PlaybackError(QStringLiteral("句子时间超出课程媒体"));
    if (!mine())
        co_return false;

    co_await player->setRate(m_rate);
    if (!mine())
        co_return false;
    const qint64 startMs = std::llround(start * 1000);
    co_await player->seek(startMs);
    if (!mine())
        co_return false;

    m_playerCompleted = false;
    co_await player->play();
    if (!mine())
        co_return false;
    const double endMs = end * 1000;
    QDeadlineTimer deadline(std::llround((end - start) * 1000 / m_rate + 10000));
    while (mine()) {
        // The media's own end counts too: a clip may end a little past it.
        if (static_cast<double>(m_playerPositionMs) >= endMs - 30 || m_playerCompleted)
            break;
        throwIfPlayerFailed();
        if (deadline.hasExpired())
            throw PlaybackError(QStringLiteral("句子没有在时限内播完"));
        co_await QCoro::sleepFor(std::chrono::milliseconds(m_env.pollMs));
    }
    if (!mine())
        co_return false;
    co_await pausePlayerQuietly();
    co_return mine();
}

QCoro::Task<void> SentenceListeningState::play()
{
    if (m_stopping)
        co_return;
    QPointer<SentenceListeningState> self(this);
    co_await stop();
    if (!self || m_closed)
        co_return;
    const int generation = ++m_generation;
    m_playing = true;
    m_error.reset();
    notify();
    const bool clip = clipMode();

    std::exception_ptr failure;
    try {
        co_await awaitStart();
        if (!self)
            co_return;
        while (current(generation)) {
            bool completed = false;
            if (clip) {
                completed = co_await clipPass(generation);
            } else {
                if (!m_voices) {
                    std::vector<DeviceVoice> loaded = co_await m_voice.voices();
                    if (!self)
                        co_return;
                    m_voices = std::move(loaded);
                }
                if (m_voices->empty())
                    throw StateError(text::noEnglishVoice);
                if (!current(generation))
                    break;
                const int index = m_voiceIndex >= 0 && m_voiceIndex < static_cast<int>(m_voices->size()) ? m_voiceIndex : 0;
                auto speaking = m_voice.speak(m_config.text, (*m_voices)[static_cast<size_t>(index)], m_rate);
                completed = co_await std::move(speaking);
            }
            if (!self)
                co_return;
            if (!current(generation))
                break;
            if (!completed)
                throw StateError(text::unfinished);
            if (m_config.onListened)
                m_config.onListened();
            if (!self)
                co_return;
            if (!m_loop)
                break;
            co_await QCoro::sleepFor(std::chrono::milliseconds(m_env.loopPauseMs));
            if (!self)
                co_return;
            if (!m_loop)
                break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && current(generation)) {
        co_await pausePlayerQuietly();
        if (!self)
            co_return;
        if (current(generation)) {
            // The speech service's own words are the toolkit's, not the learner's language.
            if (clip)
                m_error = playerFailureText(m_playerFailure.value_or(QString()), text::clipFailed);
            else
                m_error = ownMessage(failure, false).value_or(text::voiceFailed);
        }
    }
    if (current(generation)) {
        m_playing = false;
        notify();
    }
}

QCoro::Task<void> SentenceListeningState::replay()
{
    if (!m_recordingPath)
        co_return;
    QPointer<SentenceListeningState> self(this);
    co_await stop();
    if (!self || m_closed || !m_recordingPath)
        co_return;
    const int generation = ++m_generation;
    m_playing = true;
    m_error.reset();
    notify();

    bool failed = false;
    try {
        co_await awaitStart();
        if (!self)
            co_return;
        if (current(generation) && m_recordingPath) {
            auto opening = openPlayer(m_env.recordingPlayer, *m_recordingPath);
            co_await std::move(opening);
            if (!self)
                co_return;
        }
        LocalMediaPlayback* player = m_player.get();
        auto mine = [&] { return self && current(generation) && player && m_player.get() == player; };
        if (mine()) {
            co_await player->setRate(1.0);
            if (mine()) {
                m_playerCompleted = false;
                co_await player->play();
            }
            QDeadlineTimer limit(m_env.replayLimitMs);
            while (mine() && !m_playerCompleted) {
                throwIfPlayerFailed();
                if (limit.hasExpired())
                    throw PlaybackError(QStringLiteral("录音没有在时限内播完"));
                co_await QCoro::sleepFor(std::chrono::milliseconds(m_env.pollMs));
            }
            if (!self)
                co_return;
        }
    } catch (const std::exception&) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed && current(generation)) {
        co_await pausePlayerQuietly();
        if (!self)
            co_return;
        if (current(generation))
            m_error = playerFailureText(m_playerFailure.value_or(QString()), text::replayFailed);
    }
    if (current(generation)) {
        m_playing = false;
        notify();
    }
}

QCoro::Task<void> SentenceListeningState::record()
{
    if (m_stopping)
        co_return;
    QPointer<SentenceListeningState> self(this);
    co_await stop();
    if (!self || m_closed)
        co_return;
    co_await deleteRecording();
    if (!self || m_closed)
        co_return;
    const int generation = ++m_generation;
    m_waitingPermission = true;
    m_error.reset();
    m_recordedSeconds = 0;
    notify();

    std::exception_ptr failure;
    try {
        co_await awaitStart();
        if (!self)
            co_return;
        if (!m_recorder && m_env.recorder)
            m_recorder = m_env.recorder();
        QPointer<AudioRecorder> recorder = m_recorder;
        if (!recorder)
            throw PlatformError(QStringLiteral("没有找到可用的麦克风，请连接麦克风后重试"));
        const bool allowed = co_await recorder->hasPermission();
        if (!self)
            co_return;
        if (current(generation)) {
            if (!allowed)
                throw StateError(text::noPermission);
            const QString directory = m_env.temporaryDirectory.isEmpty() ? QDir::tempPath() : m_env.temporaryDirectory;
            const QString path = directory + QStringLiteral("/korrin-recording-") + newRequestId() + QStringLiteral(".wav");
            auto starting = recorder->start(path);
            co_await std::move(starting);
            if (!self || !current(generation)) {
                auto cancelling = cancelQuietly(recorder);
                co_await std::move(cancelling);
                co_return;
            }
            m_waitingPermission = false;
            m_recording = true;
            m_tickGeneration = generation;
            m_ticker->start();
            notify();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && current(generation))
        m_error = ownMessage(failure, true).value_or(text::recordFailed);
    if (current(generation)) {
        m_waitingPermission = false;
        notify();
    }
}

QCoro::Task<void> SentenceListeningState::deleteRecording()
{
    QPointer<SentenceListeningState> self(this);
    const std::optional<QString> path = std::exchange(m_recordingPath, std::nullopt);
    if (path) {
        // The player may hold the file: let it go first.
        auto disposing = disposeQuietly(std::move(m_player));
        co_await std::move(disposing);
        QFile::remove(*path);
    }
    if (self)
        notify();
}

void SentenceListeningState::close()
{
    if (m_closed)
        return;
    m_closed = true;
    ++m_generation;
    m_ticker->stop();
    // Nothing below is awaited: the card is going.
    try {
        m_voice.stop();
    } catch (const std::exception&) {
    }
    QObject* context = QCoreApplication::instance();
    if (m_recorder && context)
        startTask(context, cancelQuietly(m_recorder));
    if (m_player && context)
        startTask(context, disposeQuietly(std::move(m_player)));
    m_player.reset();
    if (const std::optional<QString> path = std::exchange(m_recordingPath, std::nullopt))
        QFile::remove(*path);
}
