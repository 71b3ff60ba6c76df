#pragma once

#include "core/local_learning/local_learning_fields.h"
#include "core/local_learning/local_learning_host.h"
#include "core/local_learning/local_learning_saver.h"
#include "core/local_learning/local_learning_tools.h"
#include "core/local_learning/local_sentence_player.h"
#include "core/local_media/local_media_edit.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class LocalMediaStore;
class QTimer;

// The state and engine of one visit of the learning screen. It holds the fields both layouts
// read and coordinates three parts that work on them: the sentence player (opening, the player's
// queue and reports, seeking, the cue loop), the saver (the save chain and what another screen
// saved) and the tools. What is left here is the learner's progress on the cues, cue edits, the
// study clock and the visit's lifetime. What the learner decides in a dialog, and the pages it
// opens over the screen, it asks of its host (the page).
//
// It outlives its page, and the page never outlives it: dispose() starts the last save and the
// release of the player; the object deletes itself once both chains have drained and its host
// has gone (detachHost(), from the page's destructor). Work that resumes after dispose() finds
// `disposed` set and does nothing; the host is never asked again.
class LocalMediaLearningState : public QObject, private LocalSentencePlayerHost, private LocalLearningToolsHost {
    Q_OBJECT
public:
    static QString editRefusedText();
    static QString subtitlesSavedText();

    LocalMediaLearningState(LocalMediaItem item, LocalMediaStore& store, LocalMediaLayout layout,
                            std::function<void(LocalMediaLayout)> onLayoutChanged,
                            LocalLearningEnvironment environment, LocalLearningHost& host);
    ~LocalMediaLearningState() override;

    const LocalLearningFields& fields() const { return m_f; }
    LocalMediaPlayback* playback() const { return m_player.playback(); }
    LocalSentencePlayer& player() { return m_player; }
    LocalLearningTools& tools() { return m_tools; }
    LocalMediaStore& store() const { return m_saver.store(); }
    // The source of the active review plan; none: the built-in plan.
    LocalReviewSettings* reviewSettings() const { return m_reviewSettings; }
    bool hasCue() const { return !m_f.item.subtitles().isEmpty(); }
    // The cue text as the learner sees it: whole while shown, otherwise with the untyped words
    // masked. Empty without cues.
    QString cueText() const;
    QDateTime now() const;

    // ---- lifetime, called by the page ----
    // When the screen is first shown: the program's appearance (none where it has none), whose
    // layout the screen follows and where a layout choice is saved.
    void start(AppearanceSettings* appearance);
    bool started() const { return m_started; }
    // The visit ends (the screen closes, or the window quits with it): the last save and the
    // release of the player start.
    void dispose();
    // The host is going away: the visit ends if it has not, and the engine deletes itself once
    // nothing of the visit is left to do.
    void detachHost();

    // ---- playback (the player's, for the layouts) ----
    void pause() { m_player.pause(); }
    void togglePlaying() { m_player.togglePlaying(); }
    void seekTo(qint64 positionMs, LocalSeekOptions options = {}) { m_player.seekTo(positionMs, options); }
    void seekSentence(int index, std::optional<bool> play = std::nullopt, bool resetWords = true)
    {
        m_player.seekSentence(index, play, resetWords);
    }
    int indexAt(qint64 positionMs) const { return m_player.indexAt(positionMs); }
    qint64 cueStart(int index) const { return m_player.cueStart(index); }
    qint64 cueEnd(int index) const { return m_player.cueEnd(index); }
    void changeSpeed(double rate);
    void changeRepeat(bool on);
    void toggleAutoSkip();
    void changeRepeatDelay(int seconds);
    void changeLayout(LocalMediaLayout layout);
    void update(const LocalMediaItem& item) override;
    QCoro::Task<bool> save() override;
    void flushStudyTime();
    void focusInput() override;
    // The program went to the background or came back (from the page).
    void applicationStateChanged(Qt::ApplicationState state);

    // ---- the learner's actions on the current cue ----
    void setInput(const QString& text);
    // Judges the typed word; the last missing word completes the cue.
    void submit();
    // Masters (or ignores) the current cue with its next review on the active plan, saves, and
    // goes on to the next pending cue once saved.
    QCoro::Task<void> complete(bool ignore);
    void advance();
    // Studies the current cue again: it becomes wrong and plays from its start.
    void retry();
    // Shows or hides the cue text; showing a due cue counts one error.
    void showOriginal(bool show);
    // Shows or hides the cue text; shown, it also asks for the first word not typed yet to be
    // looked up.
    void toggleOriginalWithLookup();
    // The dialog when nothing is left to study: study again, or save and leave.
    QCoro::Task<void> showCompletion();
    // Leaves once everything is saved; a failed save keeps the screen.
    QCoro::Task<void> leave();

    // ---- cue editing and timing ----
    // Merges, splits or deletes the current cue; a refused edit shows a notice.
    void editCue(LocalSubtitleEdit edit);
    // Moves the start (or the end) of the current cue by `deltaMs`; a move that would break the
    // order of the cues or leave the media changes nothing.
    void adjustCue(qint64 deltaMs, bool start);
    // Saves now and says so when it worked.
    QCoro::Task<void> saveSubtitles();
    // The global offset dialog.
    QCoro::Task<void> adjustOffset();
    // Pauses, then shows or hides the timing panel.
    void setTimingVisible(bool visible);

    // ---- dialogs ----
    // After any dialog or page of the screen closed: the study clock runs again, and the
    // completion dialog comes back while nothing is left to study.
    void returnFromDialog() override;
    // A short notice of the tools.
    void toolMessage(const QString& text) override;

    // The housekeeping tick (every 5 seconds).
    void tick();

    // Queued player actions and saves not finished yet.
    int pendingActions() const { return m_player.pendingActions(); }
    int pendingSaves() const { return m_saver.pending(); }

Q_SIGNALS:
    // Any field the screen shows changed: the views render.
    void changed();
    // The player exists (its picture can be shown).
    void playbackCreated();
    // Focus where typing goes: the input when `input`, else the page.
    void focusRequested(bool input);
    void noticeRequested(const QString& text);
    // The learner wants `word` looked up in the dictionary beside the screen.
    void lookupRequested(const QString& word);
    // The leave finished its save: the page closes its route.
    void closeRequested();
    // A leave ended; `closing` when the route is about to close.
    void leaveEnded(bool closing);
    // The player was released and the last save finished: nothing of the visit is left to write.
    void released();

private:
    static LocalLearningFields initialFields(LocalMediaItem item, LocalMediaLayout layout);
    template <typename Change>
    void set(Change change)
    {
        if (m_f.disposed)
            return;
        change(m_f);
        Q_EMIT changed();
    }
    QCoro::Task<void> saveLayout(AppearanceSettings* appearance, LocalMediaLayout layout);
    // Follows the layout the program's appearance holds.
    void adoptAppearance();
    QCoro::Task<void> finish();
    bool pending(int index) const { return m_player.pending(index); }
    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }

    // ---- what the player asks ----
    void playerChanged() override;
    void sentenceFinished() override;
    QCoro::Task<bool> savePosition() override;
    void playerNotice(const QString& text) override;

    // ---- what the tools ask ----
    LocalLearningHost* page() const override { return m_host; }
    // Another dialog, a completion or the leave keeps the tools and dialogs closed.
    bool dialogsBlocked() const override;
    bool screenShown() const override;
    void openDialog() override;
    void toolsChanged() override;

    LocalLearningFields m_f;
    std::function<void(LocalMediaLayout)> m_onLayoutChanged;
    LocalLearningEnvironment m_environment;
    // Cleared once the visit ends: its dialogs and pages go with the page.
    LocalLearningHost* m_host;
    bool m_started = false;
    bool m_hostGone = false;
    // The last save is written and the player released.
    bool m_finished = false;

    LocalReviewSettings* m_reviewSettings = nullptr;
    LocalSentencePlayer m_player;
    LocalLearningSaver m_saver;
    LocalLearningTools m_tools;
    QTimer* m_autosaveTimer;
};
