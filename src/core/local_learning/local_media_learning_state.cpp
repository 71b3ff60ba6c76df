#include "core/local_learning/local_media_learning_state.h"

#include "core/appearance/appearance_settings.h"
#include "core/base/task.h"
#include "core/local_learning/local_cue_timeline.h"
#include "core/local_learning/local_learning_rules.h"
#include "core/local_learning/local_review_settings.h"
#include "core/local_learning/local_study_time.h"
#include "core/local_media/local_media_merge.h"
#include "core/local_media/local_media_store.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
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

QString LocalMediaLearningState::playFailedText()
{
    return QStringLiteral("媒体无法播放，请确认本地文件仍可读取，或返回媒体库重新导入。");
}

QString LocalMediaLearningState::decodeFailedText()
{
    return QStringLiteral("媒体无法解码或读取，请检查文件，或返回媒体库重新导入。");
}

QString LocalMediaLearningState::seekStalledText()
{
    return QStringLiteral("播放定位尚未完成，请暂停后重新播放，或点击进度条定位。");
}

QString LocalMediaLearningState::saveFailedText()
{
    return QStringLiteral("学习记录暂未保存，请检查设备剩余空间后重试。");
}

QString LocalMediaLearningState::cueOutOfMediaText()
{
    return QStringLiteral("这一句的时间超出了媒体范围，请调整字幕时间。");
}

QString LocalMediaLearningState::editRefusedText()
{
    return QStringLiteral("当前字幕无法进行此编辑，请检查文本长度。");
}

QString LocalMediaLearningState::subtitlesSavedText()
{
    return QStringLiteral("字幕已保存");
}

QString LocalMediaLearningState::screenshotUnsupportedText()
{
    return QStringLiteral("当前媒体暂不支持截图");
}

QString LocalMediaLearningState::screenshotSavedText()
{
    return QStringLiteral("已保存当前句截图，可在学习工具中查看");
}

QString LocalMediaLearningState::screenshotUnlinkedText()
{
    return QStringLiteral("截图关联暂未保存，请检查存储空间后重试");
}

QString LocalMediaLearningState::screenshotFailedText()
{
    return QStringLiteral("截图保存失败，请确认视频已有画面及存储空间充足");
}

LocalMediaLearningState::LocalMediaLearningState(LocalMediaItem item, LocalMediaStore& store, LocalMediaLayout layout,
                                                 std::function<void(LocalMediaLayout)> onLayoutChanged,
                                                 LocalLearningEnvironment environment, LocalLearningHost& host)
    : m_store(store), m_onLayoutChanged(std::move(onLayoutChanged)), m_environment(std::move(environment)),
      m_host(&host)
{
    m_f.item = std::move(item);
    m_savedBase = m_f.item;
    m_f.layout = layout;
    m_f.positionMs = m_f.item.positionMs();
    m_f.loop = hasCue();
    m_f.studyMark = now();
    m_reviewSettings = m_environment.reviewSettings;

    m_autosaveTimer = new QTimer(this);
    m_autosaveTimer->setInterval(m_environment.timings.autosaveMs);
    connect(m_autosaveTimer, &QTimer::timeout, this, &LocalMediaLearningState::tick);

    m_repeatTimer = new QTimer(this);
    m_repeatTimer->setSingleShot(true);
    connect(m_repeatTimer, &QTimer::timeout, this, [this] {
        if (!repeatStillWanted(m_repeatGeneration))
            return;
        set([](LocalLearningFields& f) { f.repeating = false; });
        seekTo(m_repeatStart, {.play = true, .resetWords = false});
    });

    m_seekWatchdog = new QTimer(this);
    m_seekWatchdog->setSingleShot(true);
    connect(m_seekWatchdog, &QTimer::timeout, this, [this] {
        if (m_f.disposed || m_f.generation != m_watchdogGeneration || !m_f.seekTarget)
            return;
        pause();
        set([](LocalLearningFields& f) { f.playbackError = seekStalledText(); });
    });

    m_durationDeadline = new QTimer(this);
    m_durationDeadline->setSingleShot(true);
    connect(m_durationDeadline, &QTimer::timeout, this, [this] { Q_EMIT durationSettled(); });
}

LocalMediaLearningState::~LocalMediaLearningState() = default;

QDateTime LocalMediaLearningState::now() const
{
    return m_environment.clock ? m_environment.clock() : QDateTime::currentDateTime();
}

QString LocalMediaLearningState::cueText() const
{
    if (!hasCue())
        return {};
    const QString text = m_f.item.subtitles().at(m_f.index).text();
    return m_f.originalVisible ? text : localMaskedSentence(text, m_f.revealed);
}

// ---- lifetime ----

void LocalMediaLearningState::start(AppearanceSettings* appearance)
{
    if (m_started || m_f.disposed)
        return;
    m_started = true;

    const int count = int(m_f.item.subtitles().size());
    const int chosen = m_f.item.selectedSubtitle().value_or(indexAt(m_f.positionMs));
    m_f.index = std::clamp(chosen, 0, std::max(0, count - 1));
    m_f.studyMark = now();
    if (m_reviewSettings)
        m_reviewReady = m_reviewSettings->loadFuture();
    enqueue([this] { return openMedia(); });
    m_autosaveTimer->start();

    m_f.appearance = appearance;
    if (appearance)
        connect(appearance, &AppearanceSettings::changed, this, &LocalMediaLearningState::adoptAppearance);
    adoptAppearance();
    Q_EMIT changed();
}

void LocalMediaLearningState::adoptAppearance()
{
    if (m_f.disposed)
        return;
    AppearanceSettings* appearance = m_f.appearance.data();
    if (appearance && appearance->layout() != m_f.layout) {
        const LocalMediaLayout followed = appearance->layout();
        set([followed](LocalLearningFields& f) { f.layout = followed; });
        focusInput();
    }
}

void LocalMediaLearningState::dispose()
{
    if (m_f.disposed)
        return;
    flushStudyTime();
    m_f.disposed = true;
    m_f.playing = false;
    m_host = nullptr;
    invalidate();
    m_autosaveTimer->stop();
    settleDuration(0);
    for (const QMetaObject::Connection& subscription : std::as_const(m_subscriptions))
        disconnect(subscription);
    m_subscriptions.clear();
    startTask(this, finish());
}

void LocalMediaLearningState::detachHost()
{
    m_hostGone = true;
    dispose();
    if (m_finished)
        deleteLater();
}

QCoro::Task<void> LocalMediaLearningState::finish()
{
    QPointer<LocalMediaLearningState> self(this);
    auto saving = save();
    if (m_f.ready) {
        auto drained = drainActions();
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
        if (!self)
            co_return;
    }
    co_await std::move(saving);
    if (!self)
        co_return;
    Q_EMIT released();
    // Actions still queued find the state disposed; the last of them must end before the player
    // object they may still be inside goes away with this state.
    auto drained = drainActions();
    co_await std::move(drained);
    if (!self)
        co_return;
    // The page may still be there (a window closing after a failed save ends the visit early):
    // it reads this state until it goes.
    m_finished = true;
    if (m_hostGone)
        deleteLater();
}

// ---- the action queue ----

void LocalMediaLearningState::enqueue(Action action)
{
    startTask(this, runAction(std::move(action)));
}

QCoro::Task<void> LocalMediaLearningState::runAction(Action action)
{
    QPointer<LocalMediaLearningState> self(this);
    std::function<QCoro::Task<void>()> turn = [self, action = std::move(action)]() { return actionTurn(self, action); };
    auto running = m_actions.run<void>(std::move(turn));
    co_await std::move(running);
}

QCoro::Task<void> LocalMediaLearningState::actionTurn(QPointer<LocalMediaLearningState> self, Action action)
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
    self->invalidate();
    self->set([](LocalLearningFields& f) {
        // A machine without sound stays the reason: the refused command only follows from it.
        f.playbackError = playerFailureText(f.playbackError.value_or(QString()), playFailedText());
        f.playing = false;
    });
    if (self->m_playback) {
        try {
            auto pausing = self->m_playback->pause();
            co_await std::move(pausing);
        } catch (...) {
        }
    }
}

QCoro::Task<void> LocalMediaLearningState::drainActions()
{
    std::function<QCoro::Task<void>()> mark = [] { return nothing(); };
    auto draining = m_actions.run<void>(std::move(mark));
    co_await std::move(draining);
}

void LocalMediaLearningState::invalidate()
{
    ++m_f.generation;
    m_repeatTimer->stop();
    m_seekWatchdog->stop();
    m_f.repeating = false;
    m_f.seekTarget.reset();
}

QCoro::Task<void> LocalMediaLearningState::pausePlayer()
{
    if (m_playback) {
        auto pausing = m_playback->pause();
        co_await std::move(pausing);
    }
}

// ---- opening ----

QCoro::Task<void> LocalMediaLearningState::openMedia()
{
    QPointer<LocalMediaLearningState> self(this);
    if (m_environment.playback)
        m_playback = m_environment.playback();
    if (!m_playback)
        throw std::runtime_error("no media player is available");
    LocalMediaPlayback* player = m_playback.get();
    m_subscriptions = {
        connect(player, &LocalMediaPlayback::positionChanged, this, &LocalMediaLearningState::onPosition),
        connect(player, &LocalMediaPlayback::durationChanged, this, &LocalMediaLearningState::onDuration),
        connect(player, &LocalMediaPlayback::completedChanged, this, &LocalMediaLearningState::onCompleted),
        connect(player, &LocalMediaPlayback::errorOccurred, this, &LocalMediaLearningState::onPlayerError),
    };
    Q_EMIT playbackCreated();

    auto opening = player->open(m_f.item.path(), m_f.item.video());
    co_await std::move(opening);
    if (!self || m_f.disposed || m_f.leaving)
        co_return;
    if (m_reviewReady) {
        const QFuture<void> reviewReady = *m_reviewReady;
        co_await reviewReady;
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

    qint64 target = std::clamp(m_f.positionMs, qint64(0), *duration);
    if (m_f.loop && hasCue()) {
        const qint64 start = cueStart(m_f.index);
        if (target < start || target >= cueEnd(m_f.index))
            target = std::clamp(start, qint64(0), m_f.durationMs);
    }
    auto seeking = player->seek(target);
    co_await std::move(seeking);
    if (!self || m_f.disposed || m_f.leaving)
        co_return;

    const QDateTime at = now();
    set([&](LocalLearningFields& f) {
        f.positionMs = target;
        f.positionAt = at;
        f.ready = true;
        f.studyMark = at;
    });
    focusInput();
}

QCoro::Task<std::optional<qint64>> LocalMediaLearningState::waitForDuration()
{
    if (m_durationReady)
        co_return m_durationReady;
    QPointer<LocalMediaLearningState> self(this);
    auto settled = signalOrDestroyed(this, &LocalMediaLearningState::durationSettled);
    m_durationDeadline->start(m_environment.timings.durationWaitMs);
    const auto woke = co_await std::move(settled);
    if (!woke || !self)
        co_return std::nullopt;
    m_durationDeadline->stop();
    co_return m_durationReady;
}

void LocalMediaLearningState::settleDuration(qint64 durationMs)
{
    if (m_durationReady)
        return;
    m_durationReady = durationMs;
    m_durationDeadline->stop();
    Q_EMIT durationSettled();
}

// ---- the player's streams ----

void LocalMediaLearningState::onDuration(qint64 durationMs)
{
    if (m_f.disposed || durationMs <= 0)
        return;
    set([durationMs](LocalLearningFields& f) { f.durationMs = durationMs; });
    settleDuration(durationMs);
}

void LocalMediaLearningState::onPosition(qint64 positionMs)
{
    if (m_f.disposed || !m_f.ready || m_f.dragMs)
        return;
    const qint64 p = std::clamp(positionMs, qint64(0), m_f.durationMs);
    const double speed = m_f.item.speed();
    const QDateTime at = now();
    if (!m_f.seekTarget) {
        if (m_f.seeking || m_f.repeating || !m_f.playing)
            return;
        const qint64 elapsed = m_f.positionAt ? m_f.positionAt->msecsTo(at) : 0;
        if (p < m_f.positionMs - kPositionSlackBehindMs
            || double(p) > double(m_f.positionMs) + double(elapsed) * speed + double(kPositionSlackAheadMs))
            return;
    } else {
        const qint64 target = *m_f.seekTarget;
        const qint64 elapsed = m_f.seekAt ? m_f.seekAt->msecsTo(at) : 0;
        if (p < target - kPositionSlackBehindMs
            || double(p) > double(target) + double(elapsed) * speed + double(kPositionSlackAheadMs))
            return;
        m_f.seekTarget.reset();
        m_seekWatchdog->stop();
    }
    set([&](LocalLearningFields& f) {
        f.positionMs = p;
        f.positionAt = at;
        f.dirty = true;
        if (f.completing || !hasCue())
            return;
        // In repeat mode the cue stays while it is pending or while gaps are skipped.
        if (f.loop && (f.item.autoSkipGaps() || pending(f.index)))
            return;
        const int i = indexAt(p);
        if (i != f.index)
            select(f, i);
    });
    if (!m_f.seeking && !m_f.seekTarget && m_f.playing && m_f.loop && hasCue()
        && p >= std::clamp(cueEnd(m_f.index), qint64(0), m_f.durationMs))
        atSentenceEnd();
}

void LocalMediaLearningState::onCompleted(bool completed)
{
    if (m_f.disposed || !completed || !m_f.ready || !m_f.playing || m_f.seekTarget || m_f.seeking
        || m_f.repeating || m_f.positionMs < m_f.durationMs - kCompletionNearEndMs)
        return;
    if (m_f.loop && hasCue())
        atSentenceEnd();
    else
        pause();
}

void LocalMediaLearningState::onPlayerError(const QString& message)
{
    if (m_f.disposed)
        return;
    qWarning("learning screen: the player reported: %s", qUtf8Printable(message));
    invalidate();
    set([&message](LocalLearningFields& f) {
        f.playbackError = playerFailureText(message, decodeFailedText());
        f.playing = false;
    });
    enqueue([this] { return pausePlayer(); });
}

void LocalMediaLearningState::atSentenceEnd()
{
    if (m_f.completing || m_f.repeating || m_f.seeking || !m_f.ready || !m_f.playing || !hasCue())
        return;
    if (pending(m_f.index)) {
        const qint64 start = cueStart(m_f.index);
        if (start >= m_f.durationMs || start >= cueEnd(m_f.index)) {
            pause();
            return;
        }
        const int generation = m_f.generation;
        set([](LocalLearningFields& f) { f.repeating = true; });
        enqueue([this, generation, start] { return repeatAction(generation, start); });
        return;
    }
    if (!m_f.item.autoSkipGaps() && m_f.positionMs >= m_f.durationMs)
        pause();
    else
        advance();
}

bool LocalMediaLearningState::repeatStillWanted(int generation) const
{
    return !m_f.disposed && m_f.generation == generation && m_f.playing && m_f.loop;
}

QCoro::Task<void> LocalMediaLearningState::repeatAction(int generation, qint64 start)
{
    if (!repeatStillWanted(generation))
        co_return;
    QPointer<LocalMediaLearningState> self(this);
    auto pausing = pausePlayer();
    co_await std::move(pausing);
    if (!self || !repeatStillWanted(generation))
        co_return;
    startRepeatTimer(generation, start);
}

void LocalMediaLearningState::startRepeatTimer(int generation, qint64 start)
{
    m_repeatGeneration = generation;
    m_repeatStart = start;
    m_repeatTimer->start(std::max(0, m_f.item.repeatDelaySeconds()) * 1000);
}

// ---- play, pause and seeking ----

void LocalMediaLearningState::pause()
{
    invalidate();
    set([](LocalLearningFields& f) { f.playing = false; });
    enqueue([this] { return pauseAndSave(); });
}

QCoro::Task<void> LocalMediaLearningState::pauseAndSave()
{
    QPointer<LocalMediaLearningState> self(this);
    auto pausing = pausePlayer();
    co_await std::move(pausing);
    if (!self)
        co_return;
    auto saving = save();
    co_await std::move(saving);
}

void LocalMediaLearningState::togglePlaying()
{
    if (!m_f.ready)
        return;
    if (m_f.playing) {
        pause();
        return;
    }
    qint64 start = m_f.positionMs;
    if (m_f.loop && hasCue() && (m_f.positionMs < cueStart(m_f.index) || m_f.positionMs >= cueEnd(m_f.index)))
        start = cueStart(m_f.index);
    else if (m_f.positionMs >= m_f.durationMs - kRestartNearEndMs)
        start = 0;
    seekTo(start, {.play = true, .resetWords = false});
}

void LocalMediaLearningState::seekTo(qint64 positionMs, LocalSeekOptions options)
{
    if (!m_f.ready || m_f.disposed)
        return;
    const bool play = options.play.value_or(m_f.playing);
    const qint64 target = std::clamp(positionMs, qint64(0), m_f.durationMs);
    invalidate();
    const int generation = m_f.generation;
    set([&](LocalLearningFields& f) {
        f.positionMs = target;
        f.dirty = true;
        f.playbackError.reset();
        f.playing = play;
        if (options.resetWords)
            select(f, options.index.value_or(indexAt(target)));
    });
    m_f.seekTarget = target;
    enqueue([this, target, generation, play] { return performSeek(target, generation, play); });
    startTask(this, save());
}

QCoro::Task<void> LocalMediaLearningState::performSeek(qint64 target, int generation, bool play)
{
    if (m_f.disposed || m_f.generation != generation)
        co_return;
    QPointer<LocalMediaLearningState> self(this);
    m_f.seeking = true;
    m_f.seekTarget = target;
    m_f.seekAt = now();
    try {
        if (!m_playback)
            throw std::runtime_error("no media player is available");
        auto seeking = m_playback->seek(target);
        co_await std::move(seeking);
        if (!self)
            co_return;
        if (!m_f.disposed && m_f.generation == generation) {
            if (m_f.seekTarget)
                startWatchdog(generation);
            m_f.positionAt = now();
            auto moving = play && m_f.playing ? m_playback->play() : m_playback->pause();
            co_await std::move(moving);
            if (!self)
                co_return;
        }
    } catch (...) {
        if (self)
            m_f.seeking = false;
        throw;
    }
    m_f.seeking = false;
    set([](LocalLearningFields&) {});
}

void LocalMediaLearningState::startWatchdog(int generation)
{
    m_watchdogGeneration = generation;
    m_seekWatchdog->start(m_environment.timings.seekWatchdogMs);
}

void LocalMediaLearningState::seekSentence(int index, std::optional<bool> play, bool resetWords)
{
    if (index < 0 || index >= m_f.item.subtitles().size())
        return;
    const qint64 start = cueStart(index);
    if (start < m_f.durationMs && start < cueEnd(index)) {
        seekTo(start, {.index = index, .play = play, .resetWords = resetWords});
        return;
    }
    pause();
    Q_EMIT noticeRequested(cueOutOfMediaText());
}

int LocalMediaLearningState::indexAt(qint64 positionMs) const
{
    return localCueIndexAt(m_f.item, positionMs);
}

qint64 LocalMediaLearningState::cueStart(int index) const
{
    return localCueStart(m_f.item, index);
}

qint64 LocalMediaLearningState::cueEnd(int index) const
{
    return localCueEnd(m_f.item, index);
}

void LocalMediaLearningState::select(LocalLearningFields& f, int index) const
{
    f.index = index;
    f.input.clear();
    f.revealed.clear();
    f.feedback.reset();
    if (f.loop)
        f.originalVisible = false;
    f.allDone = false;
    f.cueDone = false;
}

bool LocalMediaLearningState::pending(int index) const
{
    return localSentencePending(m_f.item, index, nowMs());
}

// ---- speed, repeat, skipping ----

void LocalMediaLearningState::changeSpeed(double rate)
{
    const bool wasRepeating = m_f.repeating;
    invalidate();
    // The cancelled repeat will not restart the cue: the screen stays paused.
    if (wasRepeating)
        set([](LocalLearningFields& f) { f.playing = false; });
    update(m_f.item.copyWith({.speed = rate}));
    enqueue([this, rate] { return setRateAction(rate); });
}

QCoro::Task<void> LocalMediaLearningState::setRateAction(double rate)
{
    if (m_playback) {
        auto rating = m_playback->setRate(rate);
        co_await std::move(rating);
    }
}

void LocalMediaLearningState::changeRepeat(bool on)
{
    pause();
    set([on](LocalLearningFields& f) { f.loop = on; });
    if (!on)
        update(m_f.item.copyWith({.autoSkipGaps = false}));
}

void LocalMediaLearningState::toggleAutoSkip()
{
    if (!m_f.loop)
        return;
    pause();
    update(m_f.item.copyWith({.autoSkipGaps = !m_f.item.autoSkipGaps()}));
}

void LocalMediaLearningState::changeRepeatDelay(int seconds)
{
    pause();
    update(m_f.item.copyWith({.repeatDelaySeconds = seconds}));
    focusInput();
}

// ---- saving ----

void LocalMediaLearningState::update(const LocalMediaItem& item)
{
    set([&item](LocalLearningFields& f) {
        f.item = item;
        f.dirty = true;
    });
    startTask(this, save());
}

QCoro::Task<bool> LocalMediaLearningState::save()
{
    flushStudyTime();
    LocalMediaItem::Changes changes{.positionMs = m_f.positionMs};
    if (hasCue())
        changes.selectedSubtitle = m_f.index;
    LocalMediaItem snapshot = m_f.item.copyWith(changes);
    m_f.dirty = false;
    QPointer<LocalMediaLearningState> self(this);
    LocalMediaStore* store = &m_store;
    std::function<QCoro::Task<bool>()> write = [self, store, snapshot = std::move(snapshot)]() {
        return storeSnapshot(self, store, snapshot);
    };
    auto saving = m_saves.run<bool>(std::move(write));
    co_return co_await std::move(saving);
}

QCoro::Task<bool> LocalMediaLearningState::storeSnapshot(QPointer<LocalMediaLearningState> self, LocalMediaStore* store,
                                                        LocalMediaItem snapshot)
{
    // What this screen last wrote, or read: the snapshot's changes are what it differs by.
    std::optional<LocalMediaItem> base;
    if (self)
        base = self->m_savedBase;
    std::optional<LocalMediaItem> written;
    bool saved = true;
    try {
        // Written over the item as stored now, which another screen may have changed since: only
        // this screen's own changes go on top of it. The edit runs on the store's worker, where
        // the check of an item with thousands of cues does not hold up the screen.
        LocalMediaStore::ItemEdit merge = [base, snapshot](const LocalMediaItem& stored) {
            return base ? mergeLocalMediaItem(*base, snapshot, stored) : snapshot;
        };
        auto saving = store->update(snapshot.id(), std::move(merge));
        written = co_await std::move(saving);
    } catch (const std::exception& e) {
        qWarning("learning screen: saving the item failed: %s", e.what());
        saved = false;
    } catch (...) {
        saved = false;
    }
    if (!self)
        co_return saved;
    if (!saved) {
        self->m_f.dirty = true;
        self->set([](LocalLearningFields& f) { f.saveError = saveFailedText(); });
        co_return saved;
    }
    self->m_savedBase = snapshot;
    if (written)
        self->adoptStored(snapshot, *written);
    if (self->m_f.saveError)
        self->set([](LocalLearningFields& f) { f.saveError.reset(); });
    co_return saved;
}

void LocalMediaLearningState::adoptStored(const LocalMediaItem& snapshot, const LocalMediaItem& written)
{
    // What another screen saved shows here too, once it is safe to take it in: no save of an
    // older working copy waits behind this one, the learner changed nothing since the snapshot,
    // and the cue numbering stayed.
    if (m_f.disposed || m_saves.pending() > 1 || localSameButPlace(written, snapshot)
        || !localSameButPlace(m_f.item, snapshot) || written.subtitles() != snapshot.subtitles())
        return;
    LocalMediaItem::Fields adopted = written.fields();
    adopted.positionMs = m_f.item.positionMs();
    adopted.selectedSubtitle = m_f.item.selectedSubtitle();
    m_savedBase = written;
    set([&adopted](LocalLearningFields& f) { f.item = LocalMediaItem(std::move(adopted)); });
}

void LocalMediaLearningState::flushStudyTime()
{
    const QDateTime at = now();
    const std::optional<QDateTime> previous = m_f.studyMark;
    m_f.studyMark = at;
    if (m_f.disposed || !m_f.ready || !m_f.appResumed || m_f.dialogOpen || !previous)
        return;
    const std::optional<QDateTime> from = localStudySpanStart(*previous, at);
    if (!from)
        return;
    m_f.item = addLocalStudyTime(m_f.item, *from, at);
    m_f.dirty = true;
}

void LocalMediaLearningState::tick()
{
    flushStudyTime();
    if (m_f.dirty)
        startTask(this, save());
    const bool due = m_f.allDone && hasCue() && nextLocalPendingSentence(m_f.item, m_f.index, nowMs()).has_value();
    set([due](LocalLearningFields& f) {
        if (due)
            f.allDone = false;
    });
}

// ---- layout, focus and lifecycle ----

void LocalMediaLearningState::changeLayout(LocalMediaLayout layout)
{
    if (layout == m_f.layout) {
        focusInput();
        return;
    }
    set([layout](LocalLearningFields& f) { f.layout = layout; });
    if (m_onLayoutChanged)
        m_onLayoutChanged(layout);
    focusInput();
    if (m_f.appearance)
        startTask(this, saveLayout(m_f.appearance.data(), layout));
}

QCoro::Task<void> LocalMediaLearningState::saveLayout(AppearanceSettings* appearance, LocalMediaLayout layout)
{
    QPointer<LocalMediaLearningState> self(this);
    QPointer<AppearanceSettings> settings(appearance);
    auto selecting = appearance->selectLayout(layout);
    const bool saved = co_await std::move(selecting);
    if (saved || !self || m_f.disposed || !settings)
        co_return;
    if (settings->layout() == layout && !settings->error().isEmpty())
        Q_EMIT noticeRequested(settings->error());
}

void LocalMediaLearningState::focusInput()
{
    QTimer::singleShot(0, this, [this] {
        if (m_f.disposed || m_f.dialogOpen || (m_host && !m_host->isShown()))
            return;
        const bool toPage = (m_f.layout == LocalMediaLayout::classic && m_f.timingVisible) || !hasCue();
        Q_EMIT focusRequested(!toPage);
    });
}

void LocalMediaLearningState::applicationStateChanged(Qt::ApplicationState state)
{
    if (m_f.disposed)
        return;
    flushStudyTime();
    m_f.appResumed = state == Qt::ApplicationActive;
    if (!m_f.appResumed)
        pause();
}

// ---- the learner's actions ----

void LocalMediaLearningState::setInput(const QString& text)
{
    m_f.input = text;
}

void LocalMediaLearningState::submit()
{
    if (m_f.completing || !hasCue())
        return;
    const QString word = localLearningInput(m_f.input);
    if (word.isEmpty())
        return;
    const QStringList words = localLearningWords(m_f.item.subtitles().at(m_f.index).text());
    const bool correct = words.contains(word);
    set([&](LocalLearningFields& f) {
        if (correct)
            f.revealed.insert(word);
        f.feedback = correct ? word + QStringLiteral(" ✓") : word + QStringLiteral(" ✗，再听一次");
        f.input.clear();
    });
    if (m_f.cueDone || !correct || words.isEmpty())
        return;
    if (std::all_of(words.cbegin(), words.cend(), [this](const QString& w) { return m_f.revealed.contains(w); }))
        startTask(this, complete(false));
}

QCoro::Task<void> LocalMediaLearningState::complete(bool ignore)
{
    if (m_f.completing || !hasCue())
        co_return;
    invalidate();
    const int generation = m_f.generation;
    const int i = m_f.index;
    enqueue([this] { return pausePlayer(); });
    const qint64 at = nowMs();
    const LocalReviewPlan plan = m_reviewSettings ? m_reviewSettings->activePlan() : LocalReviewPlan::legacyDefault();
    set([&](LocalLearningFields& f) {
        f.completing = true;
        f.cueDone = true;
        if (ignore) {
            f.item = ignoreLocalSentence(f.item, i);
            f.feedback = QStringLiteral("已忽略本句");
        } else {
            f.item = recordLocalSentence(completeLocalSentence(f.item, i, at, plan), i, true, at);
            f.feedback = QStringLiteral("本句已完成，学习记录已更新");
        }
    });
    QPointer<LocalMediaLearningState> self(this);
    auto saving = save();
    const bool saved = co_await std::move(saving);
    if (!self || m_f.disposed)
        co_return;
    const bool current = m_f.generation == generation;
    set([saved, current](LocalLearningFields& f) {
        f.completing = false;
        // The player was paused for the completion and nothing since has told it to play:
        // without the advance that would resume it, the screen must not believe it plays.
        if (!saved && current)
            f.playing = false;
    });
    // Typing goes on where it was, for the next cue or this one again.
    focusInput();
    if (saved && current)
        advance();
}

void LocalMediaLearningState::advance()
{
    const std::optional<int> next = nextLocalPendingSentence(m_f.item, m_f.index, nowMs());
    if (!next) {
        pause();
        set([](LocalLearningFields& f) { f.allDone = true; });
        startTask(this, showCompletion());
        return;
    }
    if (m_f.item.autoSkipGaps()) {
        seekSentence(*next);
        return;
    }
    if (m_f.playing) {
        const int generation = m_f.generation;
        enqueue([this, generation] { return playAction(generation); });
    }
}

QCoro::Task<void> LocalMediaLearningState::playAction(int generation)
{
    if (m_f.disposed || m_f.generation != generation || !m_f.playing || !m_playback)
        co_return;
    auto playing = m_playback->play();
    co_await std::move(playing);
}

void LocalMediaLearningState::showOriginal(bool show)
{
    const bool counted = show && !m_f.originalVisible;
    set([show](LocalLearningFields& f) { f.originalVisible = show; });
    if (!show || !m_f.loop || !hasCue() || !pending(m_f.index))
        return;
    update(revealLocalSentence(m_f.item, m_f.index, counted, nowMs()));
}

void LocalMediaLearningState::toggleOriginalWithLookup()
{
    showOriginal(!m_f.originalVisible);
    if (!m_f.originalVisible || !hasCue())
        return;
    const QStringList words = localLearningWords(m_f.item.subtitles().at(m_f.index).text());
    for (const QString& word : words) {
        if (!m_f.revealed.contains(word)) {
            lookup(word);
            return;
        }
    }
}

void LocalMediaLearningState::lookup(const QString& word)
{
    set([&word](LocalLearningFields& f) {
        f.lookupWord = word;
        f.sidebarVisible = true;
        f.sidebarOpen = true;
        f.sidebarTab = LocalSidebarTab::dictionary;
    });
    focusInput();
}

QCoro::Task<void> LocalMediaLearningState::leave()
{
    if (m_f.leaving || m_f.disposed)
        co_return;
    QPointer<LocalMediaLearningState> self(this);
    set([](LocalLearningFields& f) { f.leaving = true; });
    pause();
    if (m_f.ready) {
        auto drained = drainActions();
        co_await std::move(drained);
        if (!self)
            co_return;
    } else {
        // An opening still waiting for the length gives up.
        settleDuration(0);
    }
    auto saving = save();
    const bool saved = co_await std::move(saving);
    if (!self || m_f.disposed)
        co_return;
    set([saved](LocalLearningFields& f) {
        f.leaving = false;
        if (saved)
            f.canPop = true;
    });
    Q_EMIT leaveEnded(saved);
    if (saved)
        QTimer::singleShot(0, this, [this] {
            if (!m_f.disposed)
                Q_EMIT closeRequested();
        });
}

// ---- the classic layout's switches ----

void LocalMediaLearningState::setSidebar(bool visible, bool open, LocalSidebarTab tab)
{
    set([=](LocalLearningFields& f) {
        f.sidebarVisible = visible;
        f.sidebarOpen = open;
        f.sidebarTab = tab;
    });
}

void LocalMediaLearningState::setVideoVisible(bool visible)
{
    set([visible](LocalLearningFields& f) { f.videoVisible = visible; });
}

void LocalMediaLearningState::setTranslationVisible(bool visible)
{
    set([visible](LocalLearningFields& f) { f.translationVisible = visible; });
}

void LocalMediaLearningState::setMaskVisible(bool visible)
{
    set([visible](LocalLearningFields& f) { f.maskVisible = visible; });
}

void LocalMediaLearningState::setVideoRatio(double ratio)
{
    set([ratio](LocalLearningFields& f) { f.videoRatio = std::clamp(ratio, 0.05, 0.95); });
}

void LocalMediaLearningState::setMaskHeight(double share)
{
    set([share](LocalLearningFields& f) { f.maskHeight = std::clamp(share, 0.05, 0.8); });
}

void LocalMediaLearningState::beginPositionDrag()
{
    if (!m_f.ready)
        return;
    invalidate();
}

void LocalMediaLearningState::dragPosition(double ms)
{
    if (!m_f.ready)
        return;
    set([ms](LocalLearningFields& f) { f.dragMs = ms; });
}

void LocalMediaLearningState::endPositionDrag()
{
    if (!m_f.ready || !m_f.dragMs)
        return;
    const qint64 target = qint64(std::llround(*m_f.dragMs));
    set([](LocalLearningFields& f) { f.dragMs.reset(); });
    seekTo(target);
    focusInput();
}

// ---- studying again, the completion dialog ----

void LocalMediaLearningState::retry()
{
    if (!hasCue())
        return;
    const int i = m_f.index;
    update(retryLocalSentence(m_f.item, i));
    seekSentence(i);
}

QCoro::Task<void> LocalMediaLearningState::showCompletion()
{
    if (m_f.completionShown || m_f.disposed || m_f.dialogOpen || !screenShown())
        co_return;
    QPointer<LocalMediaLearningState> self(this);
    m_f.completionShown = true;
    openDialog();
    const LocalCueCounts counts = localCueCounts(m_f.item, nowMs());
    auto asking = m_host->askCompletion(counts.total, counts.mastered, counts.ignored);
    const std::optional<bool> again = co_await std::move(asking);
    if (!self)
        co_return;
    // The time the dialog was open is not study time.
    m_f.studyMark = now();
    m_f.completionShown = false;
    m_f.dialogOpen = false;
    if (m_f.disposed)
        co_return;
    Q_EMIT changed();
    if (!again)
        co_return;
    if (*again) {
        retry();
        focusInput();
        co_return;
    }
    auto leaving = leave();
    co_await std::move(leaving);
}

// ---- cue editing and timing ----

void LocalMediaLearningState::editCue(LocalSubtitleEdit edit)
{
    const std::optional<LocalMediaItem> edited = editLocalSubtitle(m_f.item, m_f.index, edit);
    if (!edited) {
        Q_EMIT noticeRequested(editRefusedText());
        return;
    }
    pause();
    const int index = edited->selectedSubtitle().value_or(0);
    set([&](LocalLearningFields& f) {
        select(f, index);
        f.positionMs = edited->positionMs();
    });
    update(*edited);
    seekSentence(index, false);
}

void LocalMediaLearningState::adjustCue(qint64 deltaMs, bool start)
{
    if (!hasCue())
        return;
    const LocalSubtitleList& cues = m_f.item.subtitles();
    const int i = m_f.index;
    const LocalSubtitle& cue = cues.at(i);
    const qint64 newStart = start ? cue.startMs() + deltaMs : cue.startMs();
    const qint64 newEnd = start ? cue.endMs() : cue.endMs() + deltaMs;
    // The end may pass the next cue's start (cues may overlap); the order of starts stays.
    if (newStart < 0 || newEnd <= newStart || (m_f.durationMs > 0 && newEnd + m_f.item.subtitleOffsetMs() > m_f.durationMs)
        || (i > 0 && newStart < cues.at(i - 1).startMs())
        || (i + 1 < cues.size() && newStart > cues.at(i + 1).startMs()))
        return;
    pause();
    LocalSubtitleList changedCues = cues;
    changedCues.replace(i, cue.copyWith({.startMs = newStart, .endMs = newEnd}));
    update(m_f.item.copyWith({.subtitles = changedCues}));
    seekSentence(i, false, false);
}

QCoro::Task<void> LocalMediaLearningState::saveSubtitles()
{
    QPointer<LocalMediaLearningState> self(this);
    auto saving = save();
    const bool saved = co_await std::move(saving);
    if (saved && self && !m_f.disposed)
        toolMessage(subtitlesSavedText());
}

QCoro::Task<void> LocalMediaLearningState::adjustOffset()
{
    if (dialogsBlocked())
        co_return;
    QPointer<LocalMediaLearningState> self(this);
    pause();
    openDialog();
    auto asking = m_host->askSubtitleOffset(m_f.item.subtitleOffsetMs());
    const std::optional<qint64> offset = co_await std::move(asking);
    if (!self)
        co_return;
    if (!m_f.disposed && offset) {
        update(m_f.item.copyWith({.subtitleOffsetMs = *offset}));
        seekSentence(m_f.index, false, false);
    }
    returnFromDialog();
}

void LocalMediaLearningState::setTimingVisible(bool visible)
{
    pause();
    set([visible](LocalLearningFields& f) { f.timingVisible = visible; });
    focusInput();
}

// ---- the learning tools ----

bool LocalMediaLearningState::dialogsBlocked() const
{
    return m_f.disposed || m_f.completing || m_f.leaving || m_f.dialogOpen;
}

bool LocalMediaLearningState::screenShown() const
{
    return m_started && m_host && m_host->isShown();
}

void LocalMediaLearningState::openDialog()
{
    flushStudyTime();
    set([](LocalLearningFields& f) { f.dialogOpen = true; });
}

bool LocalMediaLearningState::toolsEnabled() const
{
    return !m_f.completing && !m_f.leaving;
}

bool LocalMediaLearningState::toolEnabled(LocalLearningTool tool) const
{
    const bool page = m_host && m_host->hasToolPage(tool);
    switch (tool) {
    case LocalLearningTool::review:
    case LocalLearningTool::history:
        return page;
    case LocalLearningTool::exportSubtitles:
    case LocalLearningTool::notebook:
    case LocalLearningTool::assistant:
        return page && hasCue();
    case LocalLearningTool::note:
        return hasCue();
    case LocalLearningTool::screenshot:
        return m_f.ready && m_f.item.video() && hasCue();
    case LocalLearningTool::viewScreenshot:
        return m_f.item.screenshots().contains(m_f.index);
    }
    return false;
}

QCoro::Task<void> LocalMediaLearningState::learningTool(LocalLearningTool tool)
{
    if (dialogsBlocked())
        co_return;
    if (tool == LocalLearningTool::screenshot) {
        auto capturing = captureScreenshot();
        co_await std::move(capturing);
        co_return;
    }
    if (tool == LocalLearningTool::viewScreenshot) {
        auto viewing = viewScreenshot();
        co_await std::move(viewing);
        co_return;
    }
    if (tool == LocalLearningTool::note) {
        auto noting = editNote();
        co_await std::move(noting);
        co_return;
    }
    if (!toolEnabled(tool))
        co_return;
    QPointer<LocalMediaLearningState> self(this);
    openDialog();
    // The statistics read the item from the store: it must be there as it is now.
    if (tool == LocalLearningTool::history) {
        auto saving = save();
        co_await std::move(saving);
        if (!self)
            co_return;
    }
    if (!m_f.disposed && screenShown()) {
        auto showing = m_host->openToolPage(tool);
        co_await std::move(showing);
        if (!self)
            co_return;
    }
    returnFromDialog();
}

QCoro::Task<void> LocalMediaLearningState::openSettings()
{
    if (dialogsBlocked())
        co_return;
    QPointer<LocalMediaLearningState> self(this);
    openDialog();
    if (screenShown()) {
        auto showing = m_host->openSettings();
        co_await std::move(showing);
        if (!self)
            co_return;
    }
    returnFromDialog();
}

QCoro::Task<void> LocalMediaLearningState::editNote()
{
    if (dialogsBlocked() || !hasCue())
        co_return;
    QPointer<LocalMediaLearningState> self(this);
    const int i = m_f.index;
    openDialog();
    auto asking = m_host->askNote(i, m_f.item.notes().value(i));
    const std::optional<QString> note = co_await std::move(asking);
    if (!self)
        co_return;
    // The note is taken in after the dialog has gone.
    auto settling = QCoro::sleepFor(std::chrono::milliseconds(300));
    co_await std::move(settling);
    if (!self)
        co_return;
    if (!m_f.disposed && note && i < m_f.item.subtitles().size()) {
        LocalCueTexts notes = m_f.item.notes();
        if (note->isEmpty())
            notes.remove(i);
        else
            notes.insert(i, *note);
        update(m_f.item.copyWith({.notes = notes}));
    }
    returnFromDialog();
}

QCoro::Task<std::optional<QByteArray>> LocalMediaLearningState::grabFrame(QPointer<LocalMediaLearningState> self)
{
    if (!self || self->m_f.disposed || !self->m_playback)
        co_return std::nullopt;
    try {
        auto grabbing = self->m_playback->screenshot();
        co_return co_await std::move(grabbing);
    } catch (const std::exception& e) {
        qWarning("learning screen: the player gave no picture: %s", e.what());
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<void> LocalMediaLearningState::captureScreenshot()
{
    if (dialogsBlocked())
        co_return;
    if (!m_f.item.video() || !m_playback || !m_playback->hasVideo() || !hasCue() || !m_f.ready) {
        toolMessage(screenshotUnsupportedText());
        co_return;
    }
    QPointer<LocalMediaLearningState> self(this);
    const int i = m_f.index;
    const LocalSubtitle cue = m_f.item.subtitles().at(i);
    const auto unchanged = [this, i, &cue] {
        return !m_f.disposed && m_f.index == i && i < m_f.item.subtitles().size() && m_f.item.subtitles().at(i) == cue;
    };
    openDialog();
    bool failed = false;
    try {
        // In turn with the player's other commands, so the release waits for it.
        std::function<QCoro::Task<std::optional<QByteArray>>()> grab = [self] { return grabFrame(self); };
        auto grabbing = m_actions.run<std::optional<QByteArray>>(std::move(grab));
        const std::optional<QByteArray> frame = co_await std::move(grabbing);
        if (!self)
            co_return;
        if (!frame || frame->isEmpty())
            throw std::runtime_error("no picture");
        if (unchanged()) {
            auto storing = m_store.saveScreenshot(m_f.item.id(), *frame);
            const QString name = co_await std::move(storing);
            if (!self)
                co_return;
            if (unchanged()) {
                set([&](LocalLearningFields& f) {
                    LocalCueTexts screenshots = f.item.screenshots();
                    screenshots.insert(i, name);
                    f.item = f.item.copyWith({.screenshots = screenshots});
                    f.dirty = true;
                });
                auto saving = save();
                const bool saved = co_await std::move(saving);
                if (!self)
                    co_return;
                toolMessage(saved ? screenshotSavedText() : screenshotUnlinkedText());
            }
        }
    } catch (const std::exception& e) {
        qWarning("learning screen: the screenshot was not stored: %s", e.what());
        failed = true;
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        toolMessage(screenshotFailedText());
    returnFromDialog();
}

QCoro::Task<void> LocalMediaLearningState::viewScreenshot()
{
    if (dialogsBlocked() || !m_f.item.screenshots().contains(m_f.index))
        co_return;
    QPointer<LocalMediaLearningState> self(this);
    const QString name = m_f.item.screenshots().value(m_f.index);
    openDialog();
    auto reading = readScreenshot(&m_store, name);
    auto showing = m_host->showScreenshot(m_f.index, std::move(reading));
    co_await std::move(showing);
    if (!self)
        co_return;
    returnFromDialog();
}

QCoro::Task<std::optional<QByteArray>> LocalMediaLearningState::readScreenshot(LocalMediaStore* store, QString name)
{
    try {
        auto reading = store->readScreenshot(name);
        co_return co_await std::move(reading);
    } catch (const std::exception& e) {
        qWarning("learning screen: the screenshot could not be read: %s", e.what());
    }
    co_return std::nullopt;
}

void LocalMediaLearningState::returnFromDialog()
{
    // Flushed while the dialog still counts as open: the time away is not study time.
    flushStudyTime();
    m_f.dialogOpen = false;
    if (m_f.disposed)
        return;
    Q_EMIT changed();
    if (m_f.allDone)
        startTask(this, showCompletion());
    else
        focusInput();
}

void LocalMediaLearningState::toolMessage(const QString& text)
{
    if (!m_f.disposed)
        Q_EMIT noticeRequested(text);
}
