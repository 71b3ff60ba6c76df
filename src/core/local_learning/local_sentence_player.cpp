/*
 * Drives one media playback through the sentences of an item and keeps the shared learning fields
 * in step with it. Commands such as seekTo() and pause() change the fields at once and queue the
 * player's part of the work, so these actions run one after another. invalidate() raises a
 * generation number, and queued or timed work that carries an older one drops out. The player's
 * reports return by signal; at a sentence's end in loop mode the sentence repeats, playback pauses
 * or the host takes over. Seeking and toggling have no effect until openMedia() has set `ready`.
 */
#include "core/local_learning/local_sentence_player.h"

#include "core/base/task.h"
#include "core/local_learning/local_cue_timeline.h"
#include "core/local_learning/local_learning_rules.h"

#include <QCoro/QCoroFuture>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

namespace {

// How far a reported position may stray from the expected one before it counts as stale or
// stray: behind by at most this much ...
constexpr qint64 kPositionSlackBehindMs = 180;
// ... and ahead of the time elapsed (at the playback speed) by at most this much.
constexpr qint64 kPositionSlackAheadMs = 350;
// Play within this distance of the end starts over from the beginning.
constexpr qint64 kRestartNearEndMs = 20;
// A completion event counts only this close to the end.
constexpr qint64 kCompletionNearEndMs = 350;

QCoro::Task<void> nothing()
{
    co_return;
}

} // namespace

QString LocalSentencePlayer::playFailedText()
{
    return QStringLiteral("媒体无法播放，请确认本地文件仍可读取，或返回媒体库重新导入。");
}

QString LocalSentencePlayer::decodeFailedText()
{
    return QStringLiteral("媒体无法解码或读取，请检查文件，或返回媒体库重新导入。");
}

QString LocalSentencePlayer::seekStalledText()
{
    return QStringLiteral("播放定位尚未完成，请暂停后重新播放，或点击进度条定位。");
}

QString LocalSentencePlayer::cueOutOfMediaText()
{
    return QStringLiteral("这一句的时间超出了媒体范围，请调整字幕时间。");
}

LocalSentencePlayer::LocalSentencePlayer(LocalLearningFields& fields, LocalSentencePlayerHost& host,
                                         LocalMediaPlaybackFactory makePlayback, LocalLearningTimings timings,
                                         std::function<QDateTime()> clock)
    : m_f(fields), m_host(host), m_factory(std::move(makePlayback)), m_timings(timings), m_clock(std::move(clock))
{
    m_repeatTimer = new QTimer(this);
    m_repeatTimer->setSingleShot(true);
    connect(m_repeatTimer, &QTimer::timeout, this, [this] {
        // The delay leaves time for the shared fields to change, so generation, playing and loop
        // are tested again before the cue starts over.
        if (!repeatStillWanted(m_repeatGeneration))
            return;
        set([](LocalLearningFields& f) { f.repeating = false; });
        seekTo(m_repeatStart, {.play = true, .resetWords = false});
    });

    m_seekWatchdog = new QTimer(this);
    m_seekWatchdog->setSingleShot(true);
    connect(m_seekWatchdog, &QTimer::timeout, this, [this] {
        // onPosition() clears seekTarget once a plausible position arrives. A target still set
        // here means the player has not reported reaching it in time.
        if (m_f.disposed || m_f.generation != m_watchdogGeneration || !m_f.seekTarget)
            return;
        pause();
        set([](LocalLearningFields& f) { f.playbackError = seekStalledText(); });
    });

    m_durationDeadline = new QTimer(this);
    m_durationDeadline->setSingleShot(true);
    // Wakes waitForDuration() without storing a length, so the wait ends empty and openMedia()
    // fails.
    connect(m_durationDeadline, &QTimer::timeout, this, [this] { Q_EMIT durationSettled(); });
}

LocalSentencePlayer::~LocalSentencePlayer() = default;

int LocalSentencePlayer::indexAt(qint64 positionMs) const
{
    return localCueIndexAt(m_f.item, positionMs);
}

qint64 LocalSentencePlayer::cueStart(int index) const
{
    return localCueStart(m_f.item, index);
}

qint64 LocalSentencePlayer::cueEnd(int index) const
{
    return localCueEnd(m_f.item, index);
}

bool LocalSentencePlayer::pending(int index) const
{
    return localSentencePending(m_f.item, index, now().toMSecsSinceEpoch());
}

// ---- lifetime ----

void LocalSentencePlayer::open(std::optional<QFuture<void>> before)
{
    // Opening is an ordinary queued action: commands given meanwhile wait behind it, and an error
    // in it is shown by actionTurn().
    enqueue([this, before] { return openMedia(before); });
}

void LocalSentencePlayer::stopWaiting()
{
    // onDuration() refuses zero, so this is no real length. It only wakes an openMedia() that is
    // waiting, which can then reach its check for `leaving` and `disposed`.
    settleDuration(0);
}

void LocalSentencePlayer::dispose()
{
    // Stops the repeat and seek timers and makes queued seeks stale before the waiting open is
    // woken and the player's signals are cut. The playback itself is closed in release().
    invalidate();
    settleDuration(0);
    for (const QMetaObject::Connection& subscription : std::as_const(m_subscriptions))
        disconnect(subscription);
    m_subscriptions.clear();
}

QCoro::Task<void> LocalSentencePlayer::release()
{
    QPointer<LocalSentencePlayer> self(this);
    // Before `ready` the queue may still hold openMedia(), waiting for the media or for `before`.
    // Draining would wait for that too, so it is skipped.
    if (m_f.ready) {
        auto drained = drain();
        co_await std::move(drained);
        if (!self)
            co_return;
    }
    if (m_playback) {
        try {
            auto releasing = m_playback->dispose();
            co_await std::move(releasing);
        } catch (...) {
        }
    }
}

// ---- the command queue ----

void LocalSentencePlayer::enqueue(Action action)
{
    // Nobody waits for the result, so actionTurn() has to deal with an action's errors itself.
    startTask(this, runAction(std::move(action)));
}

QCoro::Task<void> LocalSentencePlayer::runAction(Action action)
{
    QPointer<LocalSentencePlayer> self(this);
    // The step reaches the player only through the QPointer. If the player is gone when the turn
    // comes, the action, which holds a plain `this`, is not called.
    std::function<QCoro::Task<void>()> turn = [self, action = std::move(action)]() { return actionTurn(self, action); };
    auto running = m_actions.run<void>(std::move(turn));
    co_await std::move(running);
}

QCoro::Task<void> LocalSentencePlayer::actionTurn(QPointer<LocalSentencePlayer> self, Action action)
{
    if (!self || self->m_f.disposed)
        co_return;
    bool failed = false;
    QString why;
    try {
        auto acting = action();
        co_await std::move(acting);
    } catch (const std::exception& e) {
        why = QString::fromUtf8(e.what());
        failed = true;
    } catch (...) {
        failed = true;
    }
    // A visit already over has nothing left to tell.
    if (!failed || !self || self->m_f.disposed)
        co_return;
    qWarning("learning screen: a player action failed: %s", qUtf8Printable(why));
    // A seek or repeat queued behind the failed action now carries an old generation and will not
    // start the player again.
    self->invalidate();
    self->set([](LocalLearningFields& f) {
        // A machine without sound stays the reason: the refused command only follows from it.
        f.playbackError = playerFailureText(f.playbackError.value_or(QString()), playFailedText());
        f.playing = false;
    });
    if (self->m_playback) {
        try {
            // Calls the player directly, because this code still holds the queue's turn; a queued
            // pause would run only after the actions already waiting. A second failure is
            // swallowed, as the first is already shown.
            auto pausing = self->m_playback->pause();
            co_await std::move(pausing);
        } catch (...) {
        }
    }
}

QCoro::Task<void> LocalSentencePlayer::drain()
{
    // An empty action at the end of the queue: once it has had its turn, the actions queued before
    // it are done.
    std::function<QCoro::Task<void>()> mark = [] { return nothing(); };
    auto draining = m_actions.run<void>(std::move(mark));
    co_await std::move(draining);
}

void LocalSentencePlayer::invalidate()
{
    // Work captures the number when it is queued and compares it when it runs. A seek queued under
    // generation 4 does nothing if a pause has since raised it to 5. `seeking` is left alone here:
    // it belongs to the performSeek() in progress, which clears it itself.
    ++m_f.generation;
    m_repeatTimer->stop();
    m_seekWatchdog->stop();
    m_f.repeating = false;
    m_f.seekTarget.reset();
}

void LocalSentencePlayer::pausePlayer()
{
    enqueue([this] { return pauseAction(); });
}

QCoro::Task<void> LocalSentencePlayer::pauseAction()
{
    if (m_playback) {
        auto pausing = m_playback->pause();
        co_await std::move(pausing);
    }
}

// ---- opening ----

QCoro::Task<void> LocalSentencePlayer::openMedia(std::optional<QFuture<void>> before)
{
    QPointer<LocalSentencePlayer> self(this);
    if (m_factory)
        m_playback = m_factory();
    if (!m_playback)
        throw std::runtime_error("no media player is available");
    LocalMediaPlayback* player = m_playback.get();
    // Connected before open(), so a length reported while the file is still opening is kept in
    // m_durationReady and not missed.
    m_subscriptions = {
        connect(player, &LocalMediaPlayback::positionChanged, this, &LocalSentencePlayer::onPosition),
        connect(player, &LocalMediaPlayback::durationChanged, this, &LocalSentencePlayer::onDuration),
        connect(player, &LocalMediaPlayback::completedChanged, this, &LocalSentencePlayer::onCompleted),
        connect(player, &LocalMediaPlayback::errorOccurred, this, &LocalSentencePlayer::onPlayerError),
    };
    Q_EMIT playbackCreated();

    auto opening = player->open(m_f.item.path(), m_f.item.video());
    co_await std::move(opening);
    // `self` is tested first, because m_f is reached through `this`, which no longer exists when
    // `self` is null. The same test follows the other waits here.
    if (!self || m_f.disposed || m_f.leaving)
        co_return;
    // Awaited after open(), so both can overlap, but before speed and position are read, so what
    // `before` changes in those fields still counts.
    if (before) {
        const QFuture<void> waited = *before;
        co_await waited;
        if (!self || m_f.disposed || m_f.leaving)
            co_return;
    }
    auto waiting = waitForDuration();
    const std::optional<qint64> duration = co_await std::move(waiting);
    if (!self || m_f.disposed || m_f.leaving)
        co_return;
    if (!duration)
        throw std::runtime_error("the player gave no media length in time");

    auto rating = player->setRate(m_f.item.speed());
    co_await std::move(rating);
    if (!self || m_f.disposed || m_f.leaving)
        co_return;

    const bool hasCue = !m_f.item.subtitles().isEmpty();
    qint64 target = std::clamp(m_f.positionMs, qint64(0), *duration);
    // In loop mode playback must start inside the current cue, whose end is exclusive. With a cue
    // from 5000 to 8000 ms, a stored 7999 is kept, while 8000 goes back to 5000.
    if (m_f.loop && hasCue) {
        const qint64 start = cueStart(m_f.index);
        if (target < start || target >= cueEnd(m_f.index))
            target = std::clamp(start, qint64(0), m_f.durationMs);
    }
    // seekTo() would refuse, since `ready` is not set yet, so the player is called directly within
    // this turn.
    auto seeking = player->seek(target);
    co_await std::move(seeking);
    if (!self || m_f.disposed || m_f.leaving)
        co_return;

    const QDateTime at = now();
    set([&](LocalLearningFields& f) {
        f.positionMs = target;
        f.positionAt = at;
        // onPosition() ignores reports until this is set, so those made during opening cannot
        // overwrite the stored position.
        f.ready = true;
        f.studyMark = at;
    });
    m_host.focusInput();
}

QCoro::Task<std::optional<qint64>> LocalSentencePlayer::waitForDuration()
{
    // The length may have come during open(). Its signal has then already passed, and waiting for
    // it would run into the deadline.
    if (m_durationReady)
        co_return m_durationReady;
    QPointer<LocalSentencePlayer> self(this);
    auto settled = signalOrDestroyed(this, &LocalSentencePlayer::durationSettled);
    m_durationDeadline->start(m_timings.durationWaitMs);
    const auto woke = co_await std::move(settled);
    if (!woke || !self)
        co_return std::nullopt;
    m_durationDeadline->stop();
    // Empty if the deadline woke the wait, otherwise the settled length, or 0 from stopWaiting()
    // or dispose().
    co_return m_durationReady;
}

void LocalSentencePlayer::settleDuration(qint64 durationMs)
{
    // The first value wins. Later lengths still reach the fields through onDuration() but wake
    // nobody.
    if (m_durationReady)
        return;
    // Stored before the signal, because the woken waiter reads it.
    m_durationReady = durationMs;
    m_durationDeadline->stop();
    Q_EMIT durationSettled();
}

// ---- the player's reports ----

void LocalSentencePlayer::onDuration(qint64 durationMs)
{
    if (m_f.disposed || durationMs <= 0)
        return;
    set([durationMs](LocalLearningFields& f) { f.durationMs = durationMs; });
    settleDuration(durationMs);
}

void LocalSentencePlayer::onPosition(qint64 positionMs)
{
    // During a drag the learner's hand decides the position, so the player's reports are ignored.
    if (m_f.disposed || !m_f.ready || m_f.dragMs)
        return;
    const qint64 p = std::clamp(positionMs, qint64(0), m_f.durationMs);
    const double speed = m_f.item.speed();
    const QDateTime at = now();
    if (!m_f.seekTarget) {
        if (m_f.seeking || m_f.repeating || !m_f.playing)
            return;
        // Media time advances by elapsed time multiplied by speed. If the last position was 10000
        // ms, taken 200 ms ago at speed 1.5, reports from 9820 to 10650 are accepted (10000 + 300
        // + 350).
        const qint64 elapsed = m_f.positionAt ? m_f.positionAt->msecsTo(at) : 0;
        if (p < m_f.positionMs - kPositionSlackBehindMs
            || double(p) > double(m_f.positionMs) + double(elapsed) * speed + double(kPositionSlackAheadMs))
            return;
    } else {
        // After a seek the target is the reference, which weeds out late reports from the old
        // place. Jumping from 60000 back to 5000 at speed 1, a report of 60040 after 100 ms is
        // beyond 5450 and is dropped.
        const qint64 target = *m_f.seekTarget;
        const qint64 elapsed = m_f.seekAt ? m_f.seekAt->msecsTo(at) : 0;
        if (p < target - kPositionSlackBehindMs
            || double(p) > double(target) + double(elapsed) * speed + double(kPositionSlackAheadMs))
            return;
        // A report in range confirms the seek, and the watchdog is no longer needed.
        m_f.seekTarget.reset();
        m_seekWatchdog->stop();
    }
    const bool hasCue = !m_f.item.subtitles().isEmpty();
    set([&](LocalLearningFields& f) {
        f.positionMs = p;
        f.positionAt = at;
        f.dirty = true;
        // The position is recorded even while a sentence is completing, but the selected cue
        // stays.
        if (f.completing || !hasCue)
            return;
        // In repeat mode the cue stays while it is pending or while gaps are skipped.
        if (f.loop && (f.item.autoSkipGaps() || pending(f.index)))
            return;
        const int i = indexAt(p);
        if (i != f.index)
            selectLocalCue(f, i);
    });
    // The end is limited to the media length, as `p` is. A cue ending at 61000 in media of 60000
    // ms would otherwise not reach its end here.
    if (!m_f.seeking && !m_f.seekTarget && m_f.playing && m_f.loop && hasCue
        && p >= std::clamp(cueEnd(m_f.index), qint64(0), m_f.durationMs))
        atSentenceEnd();
}

void LocalSentencePlayer::onCompleted(bool completed)
{
    // An event left over from before a seek or pause must not end the sentence. With media of
    // 60000 ms, the last known position has to be at least 59650.
    if (m_f.disposed || !completed || !m_f.ready || !m_f.playing || m_f.seekTarget || m_f.seeking
        || m_f.repeating || m_f.positionMs < m_f.durationMs - kCompletionNearEndMs)
        return;
    if (m_f.loop && !m_f.item.subtitles().isEmpty())
        atSentenceEnd();
    else
        pause();
}

void LocalSentencePlayer::onPlayerError(const QString& message)
{
    if (m_f.disposed)
        return;
    qWarning("learning screen: the player reported: %s", qUtf8Printable(message));
    // Cancels a pending repeat or seek, which could otherwise start the failed player again.
    invalidate();
    set([&message](LocalLearningFields& f) {
        f.playbackError = playerFailureText(message, decodeFailedText());
        f.playing = false;
    });
    // Only the player is stopped; unlike pause(), this does not save the position.
    pausePlayer();
}

void LocalSentencePlayer::atSentenceEnd()
{
    // onPosition() and onCompleted() can both report the same end. Once a repeat is under way,
    // `repeating` makes the second call return.
    if (m_f.completing || m_f.repeating || m_f.seeking || !m_f.ready || !m_f.playing || m_f.item.subtitles().isEmpty())
        return;
    if (pending(m_f.index)) {
        const qint64 start = cueStart(m_f.index);
        // A cue that starts beyond the media or has no length cannot be played again; repeating it
        // would only arrive at its end once more.
        if (start >= m_f.durationMs || start >= cueEnd(m_f.index)) {
            pause();
            return;
        }
        const int generation = m_f.generation;
        set([](LocalLearningFields& f) { f.repeating = true; });
        // Without a delay the cue starts over at once: the seek cuts its end off as a pause
        // would, and the player need not stop and start again.
        if (m_f.item.repeatDelaySeconds() <= 0)
            startRepeatTimer(generation, start);
        else
            enqueue([this, generation, start] { return repeatAction(generation, start); });
        return;
    }
    // Without gap skipping, nothing is left to play at the end of the media. Otherwise the host
    // decides what follows the sentence.
    if (!m_f.item.autoSkipGaps() && m_f.positionMs >= m_f.durationMs)
        pause();
    else
        m_host.sentenceFinished();
}

bool LocalSentencePlayer::repeatStillWanted(int generation) const
{
    return !m_f.disposed && m_f.generation == generation && m_f.playing && m_f.loop;
}

QCoro::Task<void> LocalSentencePlayer::repeatAction(int generation, qint64 start)
{
    if (!repeatStillWanted(generation))
        co_return;
    QPointer<LocalSentencePlayer> self(this);
    auto pausing = pauseAction();
    co_await std::move(pausing);
    // The learner may have paused, sought or left loop mode while the player was stopping.
    if (!self || !repeatStillWanted(generation))
        co_return;
    // Started only after the pause has gone through, so the delay does not include the time the
    // player took to stop.
    startRepeatTimer(generation, start);
}

void LocalSentencePlayer::startRepeatTimer(int generation, qint64 start)
{
    m_repeatGeneration = generation;
    m_repeatStart = start;
    // Seconds become milliseconds, 3 giving 3000, and a negative delay counts as 0. Even at 0 the
    // timer fires from the event loop, so the seek does not run inside the position report that
    // led here.
    m_repeatTimer->start(std::max(0, m_f.item.repeatDelaySeconds()) * 1000);
}

// ---- play, pause and seeking ----

void LocalSentencePlayer::pause()
{
    // Comes first so that a seek or play already queued cannot start the player again after this
    // pause.
    invalidate();
    set([](LocalLearningFields& f) { f.playing = false; });
    enqueue([this] { return pauseAndSave(); });
}

QCoro::Task<void> LocalSentencePlayer::pauseAndSave()
{
    QPointer<LocalSentencePlayer> self(this);
    auto pausing = pauseAction();
    co_await std::move(pausing);
    if (!self)
        co_return;
    // Reached only if the pause succeeded; if it throws, actionTurn() reports the error and
    // nothing is saved here.
    auto saving = m_host.savePosition();
    co_await std::move(saving);
}

void LocalSentencePlayer::togglePlaying()
{
    if (!m_f.ready)
        return;
    if (m_f.playing) {
        pause();
        return;
    }
    // Resumes where playback stopped, with two exceptions. In loop mode a position outside the
    // current cue goes to the cue's start: 8000 in a cue from 5000 to 8000 becomes 5000. Otherwise
    // a position within 20 ms of the end goes to 0: of 60000 ms, 59980 restarts and 59979 resumes.
    qint64 start = m_f.positionMs;
    if (m_f.loop && !m_f.item.subtitles().isEmpty()
        && (m_f.positionMs < cueStart(m_f.index) || m_f.positionMs >= cueEnd(m_f.index)))
        start = cueStart(m_f.index);
    else if (m_f.positionMs >= m_f.durationMs - kRestartNearEndMs)
        start = 0;
    seekTo(start, {.play = true, .resetWords = false});
}

void LocalSentencePlayer::seekTo(qint64 positionMs, LocalSeekOptions options)
{
    if (!m_f.ready || m_f.disposed)
        return;
    const bool play = options.play.value_or(m_f.playing);
    const qint64 target = std::clamp(positionMs, qint64(0), m_f.durationMs);
    invalidate();
    // Read after invalidate(), so this seek carries the new number and earlier ones are stale.
    const int generation = m_f.generation;
    set([&](LocalLearningFields& f) {
        f.positionMs = target;
        f.dirty = true;
        f.playbackError.reset();
        f.playing = play;
        if (options.resetWords)
            selectLocalCue(f, options.index.value_or(indexAt(target)));
    });
    // Has to follow invalidate(), which clears it. From now on onPosition() measures reports
    // against the target, even before the player has begun to move.
    m_f.seekTarget = target;
    enqueue([this, target, generation, play] { return performSeek(target, generation, play); });
    startTask(this, m_host.savePosition());
}

QCoro::Task<void> LocalSentencePlayer::performSeek(qint64 target, int generation, bool play)
{
    // When several seeks pile up in the queue, those overtaken by a newer one return here without
    // moving the player.
    if (m_f.disposed || m_f.generation != generation)
        co_return;
    QPointer<LocalSentencePlayer> self(this);
    m_f.seeking = true;
    // Set again because a report close to the target may have cleared it while this seek was still
    // waiting for its turn.
    m_f.seekTarget = target;
    m_f.seekAt = now();
    try {
        if (!m_playback)
            throw std::runtime_error("no media player is available");
        auto seeking = m_playback->seek(target);
        co_await std::move(seeking);
        if (!self)
            co_return;
        // A newer command during the seek makes this one stale; it then neither plays nor pauses,
        // so as not to work against what follows.
        if (!m_f.disposed && m_f.generation == generation) {
            // No watchdog is needed if a report has already confirmed the target during the seek.
            if (m_f.seekTarget)
                startWatchdog(generation);
            m_f.positionAt = now();
            auto moving = play && m_f.playing ? m_playback->play() : m_playback->pause();
            co_await std::move(moving);
            if (!self)
                co_return;
        }
    } catch (...) {
        // Left set, this flag would make onPosition() drop reports and keep atSentenceEnd() from
        // acting. The error goes on to actionTurn().
        if (self)
            m_f.seeking = false;
        throw;
    }
    m_f.seeking = false;
    set([](LocalLearningFields&) {});
}

void LocalSentencePlayer::startWatchdog(int generation)
{
    m_watchdogGeneration = generation;
    m_seekWatchdog->start(m_timings.seekWatchdogMs);
}

void LocalSentencePlayer::seekSentence(int index, std::optional<bool> play, bool resetWords)
{
    if (index < 0 || index >= m_f.item.subtitles().size())
        return;
    const qint64 start = cueStart(index);
    // A cue must begin within the media and have a length. With media of 60000 ms, a cue starting
    // at 61000 pauses playback and gives a notice, since seekTo() would clamp it to the very end.
    if (start < m_f.durationMs && start < cueEnd(index)) {
        seekTo(start, {.index = index, .play = play, .resetWords = resetWords});
        return;
    }
    pause();
    m_host.playerNotice(cueOutOfMediaText());
}

void LocalSentencePlayer::playOn()
{
    if (!m_f.playing)
        return;
    // The generation is read but not raised: a running seek or repeat is kept, while a later pause
    // makes this play stale.
    const int generation = m_f.generation;
    enqueue([this, generation] { return playAction(generation); });
}

QCoro::Task<void> LocalSentencePlayer::playAction(int generation)
{
    if (m_f.disposed || m_f.generation != generation || !m_f.playing || !m_playback)
        co_return;
    auto playing = m_playback->play();
    co_await std::move(playing);
}

void LocalSentencePlayer::setRate(double rate)
{
    // Carries no generation, since a new speed still holds after a seek or pause. Asked for during
    // opening, it runs after openMedia() has set its own rate and so prevails.
    enqueue([this, rate] { return setRateAction(rate); });
}

QCoro::Task<void> LocalSentencePlayer::setRateAction(double rate)
{
    if (m_playback) {
        auto rating = m_playback->setRate(rate);
        co_await std::move(rating);
    }
}

QCoro::Task<std::optional<QByteArray>> LocalSentencePlayer::grabFrame()
{
    QPointer<LocalSentencePlayer> self(this);
    // Taken in the queue's order, so the picture does not fall into the middle of a seek that is
    // being carried out.
    std::function<QCoro::Task<std::optional<QByteArray>>()> grab = [self] { return frameOf(self); };
    auto grabbing = m_actions.run<std::optional<QByteArray>>(std::move(grab));
    co_return co_await std::move(grabbing);
}

QCoro::Task<std::optional<QByteArray>> LocalSentencePlayer::frameOf(QPointer<LocalSentencePlayer> self)
{
    if (!self || self->m_f.disposed || !self->m_playback)
        co_return std::nullopt;
    // Errors are caught here and give an empty result. A missing picture thus does not reach the
    // learner as a playback error or stop playback.
    try {
        auto grabbing = self->m_playback->screenshot();
        co_return co_await std::move(grabbing);
    } catch (const std::exception& e) {
        qWarning("learning screen: the player gave no picture: %s", e.what());
    } catch (...) {
    }
    co_return std::nullopt;
}

// ---- the timeline's drag ----

void LocalSentencePlayer::beginPositionDrag()
{
    if (!m_f.ready)
        return;
    // A pending seek or repeat must not move the position under the learner's hand. Playback
    // itself is not paused.
    invalidate();
}

void LocalSentencePlayer::dragPosition(double ms)
{
    if (!m_f.ready)
        return;
    set([ms](LocalLearningFields& f) { f.dragMs = ms; });
}

void LocalSentencePlayer::endPositionDrag()
{
    if (!m_f.ready || !m_f.dragMs)
        return;
    // Rounded to whole milliseconds, 1234.6 becoming 1235; seekTo() then limits it to the media.
    // The drag value is cleared before that seek, because onPosition() would otherwise ignore the
    // reports that confirm it.
    const qint64 target = qint64(std::llround(*m_f.dragMs));
    set([](LocalLearningFields& f) { f.dragMs.reset(); });
    seekTo(target);
    m_host.focusInput();
}
