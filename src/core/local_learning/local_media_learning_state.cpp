/*
 * Runs one visit of the learning screen, from the first cue shown to the last save. Changes to the
 * fields mostly go through set(), which emits changed() and does nothing once the visit is
 * disposed; update() also marks the item dirty and starts a save. Typed words lead from submit()
 * to complete() and, once saved, to advance(), which the player also reaches through
 * sentenceFinished(). The study clock is a single mark that flushStudyTime() moves forward, so it
 * must be flushed before any flag that decides whether time counts is changed. dispose() hands
 * over to finish(), which waits for the save and the player.
 */
#include "core/local_learning/local_media_learning_state.h"

#include "core/appearance/appearance_settings.h"
#include "core/base/task.h"
#include "core/local_learning/local_learning_rules.h"
#include "core/local_learning/local_review_settings.h"
#include "core/local_learning/local_study_time.h"

#include <QTimer>

#include <algorithm>

QString LocalMediaLearningState::editRefusedText()
{
    return QStringLiteral("当前字幕无法进行此编辑，请检查文本长度。");
}

QString LocalMediaLearningState::subtitlesSavedText()
{
    return QStringLiteral("字幕已保存");
}

LocalLearningFields LocalMediaLearningState::initialFields(LocalMediaItem item, LocalMediaLayout layout)
{
    LocalLearningFields f;
    f.item = std::move(item);
    f.layout = layout;
    f.positionMs = f.item.positionMs();
    // Repeating needs a cue to repeat, so media without subtitles starts with it off.
    f.loop = !f.item.subtitles().isEmpty();
    return f;
}

// The player, saver and tools keep working on m_f, and the player's clock reads m_environment, so
// both must stay declared before them in the class.
LocalMediaLearningState::LocalMediaLearningState(LocalMediaItem item, LocalMediaStore& store, LocalMediaLayout layout,
                                                 std::function<void(LocalMediaLayout)> onLayoutChanged,
                                                 LocalLearningEnvironment environment, LocalLearningHost& host)
    : m_f(initialFields(std::move(item), layout)), m_onLayoutChanged(std::move(onLayoutChanged)),
      m_environment(std::move(environment)), m_host(&host), m_reviewSettings(m_environment.reviewSettings),
      m_player(m_f, *this, m_environment.playback, m_environment.timings, [this] { return now(); }),
      m_saver(m_f, store, [this] { Q_EMIT changed(); }), m_tools(m_f, *this, m_player, store)
{
    m_f.studyMark = now();
    connect(&m_player, &LocalSentencePlayer::playbackCreated, this, &LocalMediaLearningState::playbackCreated);

    m_autosaveTimer = new QTimer(this);
    m_autosaveTimer->setInterval(m_environment.timings.autosaveMs);
    connect(m_autosaveTimer, &QTimer::timeout, this, &LocalMediaLearningState::tick);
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
    // The mask depends on the words typed so far, so each correct word changes this text.
    return m_f.originalVisible ? text : localMaskedSentence(text, m_f.revealed);
}

// ---- lifetime ----

void LocalMediaLearningState::start(AppearanceSettings* appearance)
{
    if (m_started || m_f.disposed)
        return;
    m_started = true;

    const int count = int(m_f.item.subtitles().size());
    // The saved choice wins; without one, the cue at the saved position is taken.
    const int chosen = m_f.item.selectedSubtitle().value_or(indexAt(m_f.positionMs));
    // The saved index may not fit the list: 7 with five cues becomes 4. Without cues the upper
    // bound is max(0, -1) = 0, so the index stays 0 and hasCue() has to be asked before it is
    // used.
    m_f.index = std::clamp(chosen, 0, std::max(0, count - 1));
    // Moves the mark set by the constructor, so the time before the screen was shown does not
    // count as study.
    m_f.studyMark = now();
    std::optional<QFuture<void>> reviewReady;
    if (m_reviewSettings)
        reviewReady = m_reviewSettings->loadFuture();
    m_player.open(reviewReady);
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
    // A layout chosen on this screen is already in the fields when the appearance reports it, so
    // that report ends here.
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
    // Must come before `disposed` is set, since a disposed visit counts no more time and the last
    // seconds would be lost.
    flushStudyTime();
    m_f.disposed = true;
    // Assigned directly because set() refuses changes from here on.
    m_f.playing = false;
    m_host = nullptr;
    m_player.dispose();
    m_autosaveTimer->stop();
    startTask(this, finish());
}

void LocalMediaLearningState::detachHost()
{
    // Set before dispose(), so that finish() finds it whenever it ends. If finish() had already
    // ended while the page was still there, the deletion is left to this method.
    m_hostGone = true;
    dispose();
    if (m_finished)
        deleteLater();
}

QCoro::Task<void> LocalMediaLearningState::finish()
{
    QPointer<LocalMediaLearningState> self(this);
    // QCoro tasks start when called, so the snapshot with the current position is taken before the
    // player is released, and the two then run side by side.
    auto saving = save();
    auto releasing = m_player.release();
    co_await std::move(releasing);
    if (!self)
        co_return;
    co_await std::move(saving);
    if (!self)
        co_return;
    Q_EMIT released();
    // Actions still queued find the state disposed; the last of them must end before the player
    // object they may still be inside goes away with this state.
    auto drained = m_player.drain();
    co_await std::move(drained);
    if (!self)
        co_return;
    // The page may still be there (a window closing after a failed save ends the visit early):
    // it reads this state until it goes.
    m_finished = true;
    if (m_hostGone)
        deleteLater();
}

// ---- speed, repeat, skipping ----

void LocalMediaLearningState::changeSpeed(double rate)
{
    // Read before invalidate(), which cancels the repeat.
    const bool wasRepeating = m_f.repeating;
    m_player.invalidate();
    // The cancelled repeat will not restart the cue: the screen stays paused.
    if (wasRepeating)
        set([](LocalLearningFields& f) { f.playing = false; });
    update(m_f.item.copyWith({.speed = rate}));
    m_player.setRate(rate);
}

void LocalMediaLearningState::changeRepeat(bool on)
{
    pause();
    set([on](LocalLearningFields& f) { f.loop = on; });
    // Skipping gaps works only together with repeating, as toggleAutoSkip() also requires. Turning
    // repeat on again does not bring it back.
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
    // First, because it adds the time since the last mark to the item that is copied below.
    flushStudyTime();
    // Position and cue go only into the snapshot; while the visit runs, the fields hold the
    // current values. Without cues the stored selection is left alone.
    LocalMediaItem::Changes changes{.positionMs = m_f.positionMs};
    if (hasCue())
        changes.selectedSubtitle = m_f.index;
    LocalMediaItem snapshot = m_f.item.copyWith(changes);
    // Cleared before the write ends, so a change made during the write marks the item again and
    // the next tick saves it.
    m_f.dirty = false;
    return m_saver.save(std::move(snapshot));
}

void LocalMediaLearningState::flushStudyTime()
{
    const QDateTime at = now();
    const std::optional<QDateTime> previous = m_f.studyMark;
    // The mark moves even when the span does not count, which is how time away is dropped. With a
    // dialog open from 10:00:05 to 10:00:30, the flush on opening handles the time up to :05, and
    // the one on closing only moves the mark to :30.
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
    // Time alone can make a cue due for review again. Once that happens, the finished state is
    // withdrawn, so closing a dialog no longer brings up the completion dialog.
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
    // The choice is reported only when made here; a layout followed in adoptAppearance() does not
    // come back through this callback.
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
    // The error is shown only while the failed choice is still the current one; after a newer
    // choice it would be about a layout the learner has left.
    if (settings->layout() == layout && !settings->error().isEmpty())
        Q_EMIT noticeRequested(settings->error());
}

void LocalMediaLearningState::focusInput()
{
    // Deferred to the event loop, so the conditions are judged after the current change or closing
    // dialog is through. With `this` as context, the call is dropped if the state is deleted
    // first.
    QTimer::singleShot(0, this, [this] {
        if (m_f.disposed || m_f.dialogOpen || (m_host && !m_host->isShown()))
            return;
        // The classic layout's open timing panel gives the keys to the page; otherwise they go to
        // the input as long as there is a cue to type.
        const bool toPage = (m_f.layout == LocalMediaLayout::classic && m_f.timingVisible) || !hasCue();
        Q_EMIT focusRequested(!toPage);
    });
}

void LocalMediaLearningState::applicationStateChanged(Qt::ApplicationState state)
{
    if (m_f.disposed)
        return;
    // Flushed under the old state: going to the background counts the time until now, and coming
    // back drops the time away.
    flushStudyTime();
    m_f.appResumed = state == Qt::ApplicationActive;
    if (!m_f.appResumed)
        pause();
}

// ---- the learner's actions ----

void LocalMediaLearningState::setInput(const QString& text)
{
    // No changed() here, so typing alone does not make the views render.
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
    // Words are matched by their text in any order, so a word that occurs twice in the cue needs
    // typing only once.
    const bool correct = words.contains(word);
    set([&](LocalLearningFields& f) {
        if (correct)
            f.revealed.insert(word);
        f.feedback = correct ? word + QStringLiteral(" ✓") : word + QStringLiteral(" ✗，再听一次");
        f.input.clear();
    });
    // A cue already done is not completed a second time when its words are typed again.
    if (m_f.cueDone || !correct || words.isEmpty())
        return;
    if (std::all_of(words.cbegin(), words.cend(), [this](const QString& w) { return m_f.revealed.contains(w); }))
        startTask(this, complete(false));
}

QCoro::Task<void> LocalMediaLearningState::complete(bool ignore)
{
    if (m_f.completing || !hasCue())
        co_return;
    m_player.invalidate();
    // Read after invalidate(). If it differs once the save has ended, playback was directed
    // elsewhere in the meantime.
    const int generation = m_f.generation;
    const int i = m_f.index;
    m_player.pausePlayer();
    // One moment serves both the review plan and the study record, so they cannot disagree.
    const qint64 at = nowMs();
    const LocalReviewPlan plan = m_reviewSettings ? m_reviewSettings->activePlan() : LocalReviewPlan::legacyDefault();
    set([&](LocalLearningFields& f) {
        // Blocks submit(), a second completion and the dialogs until the save has ended.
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
    // After a seek during the save, the learner stays where they went instead of being moved to
    // the next cue.
    if (saved && current)
        advance();
}

void LocalMediaLearningState::advance()
{
    // Asked with the current time, since whether a cue is pending depends on when its review falls
    // due.
    const std::optional<int> next = nextLocalPendingSentence(m_f.item, m_f.index, nowMs());
    if (!next) {
        pause();
        set([](LocalLearningFields& f) { f.allDone = true; });
        startTask(this, showCompletion());
        return;
    }
    if (m_f.item.autoSkipGaps()) {
        // Goes straight to the next pending cue; otherwise the media plays on from where it is,
        // including what lies between.
        seekSentence(*next);
        return;
    }
    m_player.playOn();
}

void LocalMediaLearningState::showOriginal(bool show)
{
    // Must be read before the field changes. Showing a text that is already visible is then not
    // counted again.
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
        // Only the first missing word is looked up: for "we walk home" with "we" typed, that is
        // "walk".
        if (!m_f.revealed.contains(word)) {
            Q_EMIT lookupRequested(word);
            return;
        }
    }
}

QCoro::Task<void> LocalMediaLearningState::leave()
{
    if (m_f.leaving || m_f.disposed)
        co_return;
    QPointer<LocalMediaLearningState> self(this);
    set([](LocalLearningFields& f) { f.leaving = true; });
    pause();
    // A ready player finishes its queued actions before the save, so the saved position is final.
    // One that is still opening is told to stop waiting, so that leaving is not held up by it.
    if (m_f.ready) {
        auto drained = m_player.drain();
        co_await std::move(drained);
        if (!self)
            co_return;
    } else {
        m_player.stopWaiting();
    }
    auto saving = save();
    const bool saved = co_await std::move(saving);
    if (!self || m_f.disposed)
        co_return;
    set([saved](LocalLearningFields& f) {
        // Cleared on failure too, so the screen can be used and left again; only a successful save
        // lets the page close.
        f.leaving = false;
        if (saved)
            f.canPop = true;
    });
    Q_EMIT leaveEnded(saved);
    // Deferred, so the views have taken in the changed fields and leaveEnded() before the page is
    // asked to close.
    if (saved)
        QTimer::singleShot(0, this, [this] {
            if (!m_f.disposed)
                Q_EMIT closeRequested();
        });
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
    // If another dialog is open, nothing is lost: `allDone` stays set, and returnFromDialog()
    // starts this again.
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
    // The dialog is closed by hand here because returnFromDialog() would find `allDone` still set
    // and open this same dialog again.
    m_f.completionShown = false;
    m_f.dialogOpen = false;
    if (m_f.disposed)
        co_return;
    Q_EMIT changed();
    // Closed without a choice: the screen stays as it is.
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
    // Index and position are set from the edited item before update(), because save() writes those
    // fields and would otherwise store the old cue's place with the new list.
    const int index = edited->selectedSubtitle().value_or(0);
    set([&](LocalLearningFields& f) {
        selectLocalCue(f, index);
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
    // Only one edge moves. For a cue from 2000 to 4000 ms, -500 on the start gives 1500 to 4000,
    // which is refused if the previous cue starts at 1600; an equal start is allowed. The end is
    // compared with the duration after adding the global offset, and not at all while the duration
    // is unknown (0).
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
    // Stays paused at the cue and keeps the words already typed, since its text has not changed.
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
        // The offset moves the current cue within the media, so the player must be placed at its
        // new start.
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

// ---- dialogs ----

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
    // Before the flag is set, so the time up to the opening still counts.
    flushStudyTime();
    set([](LocalLearningFields& f) { f.dialogOpen = true; });
}

void LocalMediaLearningState::returnFromDialog()
{
    // Flushed while the dialog still counts as open: the time away is not study time.
    flushStudyTime();
    // Cleared before showCompletion() starts, which gives up while a dialog counts as open.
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
    // A tool can finish its wait after the visit has ended; its message is then dropped.
    if (!m_f.disposed)
        Q_EMIT noticeRequested(text);
}

// ---- what the player and the tools ask ----

void LocalMediaLearningState::playerChanged()
{
    Q_EMIT changed();
}

void LocalMediaLearningState::sentenceFinished()
{
    advance();
}

QCoro::Task<bool> LocalMediaLearningState::savePosition()
{
    return save();
}

void LocalMediaLearningState::playerNotice(const QString& text)
{
    Q_EMIT noticeRequested(text);
}

void LocalMediaLearningState::toolsChanged()
{
    Q_EMIT changed();
}
