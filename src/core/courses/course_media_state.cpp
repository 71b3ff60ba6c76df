/*
 * Runs one lesson's media player with coroutines and signals. open() replaces the player, connects
 * its events, then sends the address, the rate and the loop setting in turn. The events fill the
 * state that the controls read, and the first known duration causes the jump to the saved position
 * and makes the controls usable. A generation counter, raised by open() and by the destructor,
 * tells a suspended open() that it has been overtaken.
 */
#include "core/courses/course_media_state.h"

#include "core/base/errors.h"
#include "core/base/task.h"
#include "core/courses/course_media_url.h"
#include "core/playback/native_local_media_playback.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace {

// Caps only the jump to the saved position; seek() is bounded by the duration alone.
constexpr qint64 kLongestJumpSeconds = 86400;

// Keeps the player alive until it has been released; the video view still hears its release.
QCoro::Task<void> releasePlayer(std::unique_ptr<LocalMediaPlayback> player)
{
    if (!player)
        co_return;
    try {
        QCoro::Task<void> disposing = player->dispose();
        co_await std::move(disposing);
    } catch (...) {
        // Released either way; nothing is left to report to.
    }
}

// Controls are not awaited: the player reports the outcome on its streams.
QCoro::Task<void> quietly(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace

LocalMediaPlaybackFactory courseMediaPlayback(const QString& audioOutput)
{
    // The output name is captured by value because the factory runs later, at each opening, when
    // the caller's string may be gone.
    return [audioOutput]() -> std::unique_ptr<LocalMediaPlayback> {
        NativeLocalMediaPlayback::Options options;
        options.audioOutput = audioOutput;
        options.allowLocalFiles = false;
        options.playerSubtitles = true;
        return std::make_unique<NativeLocalMediaPlayback>(options);
    };
}

CourseMediaState::CourseMediaState(CourseMediaSource source, LocalMediaPlaybackFactory factory, QObject* parent)
    : QObject(parent), m_source(std::move(source)), m_factory(std::move(factory))
{
}

CourseMediaState::~CourseMediaState()
{
    ++m_generation;
    // Disconnecting comes first, so events sent during the release no longer reach this object.
    dropConnections();
    if (!m_player)
        return;
    // The release is started on the application because this object is about to vanish and cannot
    // own the task. Without an application the player is destroyed directly.
    if (QCoreApplication* app = QCoreApplication::instance())
        startTask(app, releasePlayer(std::move(m_player)));
    else
        m_player.reset();
}

QString CourseMediaState::initFailedText()
{
    return QStringLiteral("播放器初始化失败，请重试");
}

QString CourseMediaState::playbackFailedText()
{
    return QStringLiteral("媒体暂时无法播放，请检查网络后重试");
}

QString CourseMediaState::refusedText()
{
    return QStringLiteral("媒体地址无效，无法播放");
}

const QList<double>& CourseMediaState::rates()
{
    static const QList<double> values{0.5, 0.75, 1.0, 1.25, 1.5, 2.0};
    return values;
}

bool CourseMediaState::refused() const
{
    return !isCourseMediaUrl(m_source.url);
}

qint64 CourseMediaState::position() const
{
    if (!m_player)
        return m_source.initialPosition;
    // Whole seconds, cut off: 12999 ms gives 12.
    return positionMs() / 1000;
}

QCoro::Task<void> CourseMediaState::pause()
{
    if (!m_player)
        co_return;
    QCoro::Task<void> pausing = m_player->pause();
    co_await std::move(pausing);
}

QCoro::Task<void> CourseMediaState::open()
{
    // This number identifies the opening. It is compared again after each wait, and a mismatch
    // means that a later open() owns the state. `self` is tested first, since the member cannot be
    // read once the object is gone.
    const int generation = ++m_generation;
    QPointer<CourseMediaState> self(this);

    // The old player's events stop before it goes, so two players never mix.
    dropConnections();
    if (m_player) {
        // The move empties m_player before the signal, so listeners already see no player while
        // the old one is being released.
        std::unique_ptr<LocalMediaPlayback> old = std::move(m_player);
        m_playing = false;
        Q_EMIT playerChanged();
        QCoro::Task<void> released = releasePlayer(std::move(old));
        co_await std::move(released);
        if (!self)
            co_return;
    }
    if (generation != m_generation)
        co_return;

    // Everything tied to the old media is cleared, while m_rate and m_loop are left alone for the
    // new player. The -1 values mean "not reported yet" and read as 0 through the getters.
    m_error.reset();
    m_ready = false;
    m_seeked = false;
    m_playing = false;
    m_completed = false;
    m_positionMs = -1;
    m_durationMs = -1;
    if (refused()) {
        // Only http(s) media reaches a player: a file: or other address is never opened.
        m_error = refusedText();
        Q_EMIT changed();
        co_return;
    }
    Q_EMIT changed();

    try {
        // A missing factory and one that returns null both end in the handler below with the
        // initialisation text.
        m_player = m_factory ? m_factory() : nullptr;
        if (!m_player)
            throw PlaybackError(initFailedText());
        LocalMediaPlayback* player = m_player.get();
        // Connected before opening, so that a duration or an error reported during it is not lost.
        connectPlayer(player);
        Q_EMIT playerChanged();
        // Nothing was awaited here, but a slot of playerChanged may itself delete this object or
        // call open().
        if (!self || generation != m_generation)
            co_return;

        QCoro::Task<void> opening = player->open(m_source.url.toString(QUrl::FullyEncoded), m_source.video);
        co_await std::move(opening);
        if (!self || generation != m_generation)
            co_return;
        QCoro::Task<void> rating = player->setRate(m_rate);
        co_await std::move(rating);
        if (!self || generation != m_generation)
            co_return;
        QCoro::Task<void> looping = player->setLooping(m_loop);
        co_await std::move(looping);
    } catch (...) {
        // An overtaken opening stays silent; its error would overwrite the state of the newer one.
        if (self && generation == m_generation) {
            m_error = initFailedText();
            Q_EMIT changed();
        }
    }
}

void CourseMediaState::connectPlayer(LocalMediaPlayback* player)
{
    m_connections << connect(player, &LocalMediaPlayback::errorOccurred, this, [this](const QString& message) {
        m_error = playerFailureText(message, playbackFailedText());
        Q_EMIT changed();
    });
    m_connections << connect(player, &LocalMediaPlayback::positionChanged, this, [this](qint64 ms) {
        m_positionMs = ms;
        // A negative position counts as 0, and 2999 ms is reported as second 2.
        Q_EMIT positionReported(std::max<qint64>(ms, 0) / 1000);
        Q_EMIT changed();
    });
    m_connections << connect(player, &LocalMediaPlayback::playingChanged, this, [this](bool playing) {
        m_playing = playing;
        Q_EMIT changed();
        if (playing)
            Q_EMIT started();
        else
            Q_EMIT stopped();
    });
    m_connections << connect(player, &LocalMediaPlayback::durationChanged, this, &CourseMediaState::durationKnown);
    m_connections << connect(player, &LocalMediaPlayback::completedChanged, this, [this](bool completed) { m_completed = completed; });
}

void CourseMediaState::dropConnections()
{
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
}

void CourseMediaState::durationKnown(qint64 durationMs)
{
    // An unknown length changes nothing: after an opening, togglePlaying() and seek() stay without
    // effect until a positive duration arrives.
    if (durationMs <= 0 || !m_player)
        return;
    m_durationMs = durationMs;
    if (!m_seeked) {
        // Once per opening: a saved position past the end lands on the last whole second.
        m_seeked = true;
        // For 90500 ms the bound is 90 - 1 = 89, so a saved position of 200 seeks to 89000 ms. For
        // 800 ms the bound would be -1 and is raised to 0.
        const qint64 upper = std::clamp<qint64>(durationMs / 1000 - 1, 0, kLongestJumpSeconds);
        const qint64 target = std::clamp<qint64>(m_source.initialPosition, 0, upper);
        command(m_player->seek(target * 1000));
    }
    m_ready = true;
    Q_EMIT changed();
}

void CourseMediaState::command(QCoro::Task<void> task)
{
    // A failed command would otherwise surface in a task that nobody awaits, so quietly() swallows
    // it.
    startTask(this, quietly(std::move(task)));
}

void CourseMediaState::togglePlaying()
{
    if (!m_player || !m_ready)
        return;
    if (m_playing)
        command(m_player->pause());
    else if (m_completed)
        command(playFromStart(m_player.get()));
    else
        command(m_player->play());
}

QCoro::Task<void> CourseMediaState::playFromStart(LocalMediaPlayback* player)
{
    // The player is kept open at the end; unpausing there would end again at once.
    QPointer<LocalMediaPlayback> alive(player);
    // The seek has to finish before play() is sent. The player may be released in the meantime,
    // hence the guard on the player itself.
    QCoro::Task<void> rewinding = player->seek(0);
    co_await std::move(rewinding);
    if (!alive)
        co_return;
    QCoro::Task<void> playing = player->play();
    co_await std::move(playing);
}

void CourseMediaState::seek(qint64 positionMs)
{
    if (!m_player || !m_ready)
        return;
    // With a length of 60000 ms, a request for 75000 becomes 60000 and one for -200 becomes 0.
    command(m_player->seek(std::clamp<qint64>(positionMs, 0, durationMs())));
}

void CourseMediaState::setRate(double rate)
{
    // Stored even without a player, so that the next open() applies it; setLoop() works the same
    // way.
    m_rate = rate;
    Q_EMIT changed();
    if (m_player)
        command(m_player->setRate(rate));
}

void CourseMediaState::setLoop(bool on)
{
    m_loop = on;
    Q_EMIT changed();
    if (m_player)
        command(m_player->setLooping(on));
}
