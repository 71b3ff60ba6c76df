#pragma once

#include "core/appearance/local_media_layout.h"
#include "core/base/serial_queue.h"
#include "core/local_learning/local_learning_host.h"
#include "core/local_learning/local_learning_screen.h"
#include "core/local_media/local_media_edit.h"
#include "core/local_media/local_media_item.h"
#include "core/playback/local_media_playback.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AppearanceSettings;
class LocalMediaStore;
class LocalReviewSettings;
class QTimer;

// The learning screen's clocks, shortened by tests.
struct LocalLearningTimings {
    int autosaveMs = 5000;      // housekeeping: study time, autosave, due reviews
    int seekWatchdogMs = 3000;  // a seek no position confirmed by then pauses the screen
    int durationWaitMs = 15000; // opening fails when the player gives no length by then
};

// What the learning engine takes from the program besides its item, store and layout.
struct LocalLearningEnvironment {
    LocalMediaPlaybackFactory playback;             // none or an empty answer: nothing plays
    LocalReviewSettings* reviewSettings = nullptr;  // none: the built-in plan
    std::function<QDateTime()> clock;               // the local time; the system clock when empty
    LocalLearningTimings timings;
};

// How a seek of the learning screen treats the cue and playback.
struct LocalSeekOptions {
    std::optional<int> index{};  // the cue to select; the cue at the target when none
    std::optional<bool> play{};  // none keeps the playing state
    bool resetWords = true;      // select the cue afresh (typed words, text band)
};

// Everything the learning screen shows and decides on, for the layouts to read. Field names
// follow the screen's description; only the state changes them.
struct LocalLearningFields {
    LocalMediaItem item;                 // working copy; every edit replaces it
    LocalMediaLayout layout = LocalMediaLayout::classic;
    QPointer<AppearanceSettings> appearance;
    std::optional<QDateTime> studyMark;  // start of the study time not yet counted
    bool appResumed = true;
    QString input;                       // the dictation input's text
    qint64 positionMs = 0;               // last accepted position on the media's time line
    std::optional<QDateTime> positionAt;
    qint64 durationMs = 0;
    int index = 0;                       // current cue (0 without cues)
    int generation = 0;
    std::optional<qint64> seekTarget;    // a seek no position has confirmed yet
    std::optional<QDateTime> seekAt;
    std::optional<double> dragMs;        // the timeline while dragged
    bool ready = false;                  // opened and positioned; player events count from here
    bool disposed = false;
    bool playing = false;                // the screen wants the player to play
    bool repeating = false;              // the current cue waits for its repeat
    bool seeking = false;
    bool dirty = false;
    bool originalVisible = false;
    bool translationVisible = false;
    bool allDone = false;
    bool cueDone = false;
    bool completing = false;
    bool dialogOpen = false;
    bool leaving = false;
    bool canPop = false;
    QSet<QString> revealed;
    std::optional<QString> feedback;
    std::optional<QString> playbackError;
    std::optional<QString> saveError;
    bool sidebarVisible = true;
    bool sidebarOpen = true;
    LocalSidebarTab sidebarTab = LocalSidebarTab::statistics;
    std::optional<QString> lookupWord;
    bool videoVisible = true;
    bool maskVisible = false;
    double maskHeight = 0.2;
    bool timingVisible = false;
    double videoRatio = 0.5;
    bool completionShown = false;
    bool loop = false;                   // repeat mode
};

// The state and engine of one visit of the learning screen: the player with its serial action
// queue, the position filter, the cue loop, the learner's progress, the tools and the save chain.
// Both layouts are thin views over it. What the learner decides in a dialog, and the pages it
// opens over the screen, it asks of its host (the page).
//
// It outlives its page, and the page never outlives it: dispose() starts the last save and the
// release of the player; the object deletes itself once both chains have drained and its host
// has gone (detachHost(), from the page's destructor). Work that resumes after dispose() finds
// `disposed` set and does nothing; the host is never asked again.
class LocalMediaLearningState : public QObject {
    Q_OBJECT
public:
    static QString playFailedText();
    static QString decodeFailedText();
    static QString seekStalledText();
    static QString saveFailedText();
    static QString cueOutOfMediaText();
    static QString editRefusedText();
    static QString subtitlesSavedText();
    static QString screenshotUnsupportedText();
    static QString screenshotSavedText();
    static QString screenshotUnlinkedText();
    static QString screenshotFailedText();

    LocalMediaLearningState(LocalMediaItem item, LocalMediaStore& store, LocalMediaLayout layout,
                            std::function<void(LocalMediaLayout)> onLayoutChanged,
                            LocalLearningEnvironment environment, LocalLearningHost& host);
    ~LocalMediaLearningState() override;

    const LocalLearningFields& fields() const { return m_f; }
    LocalMediaPlayback* playback() const { return m_playback.get(); }
    LocalMediaStore& store() const { return m_store; }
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

    // ---- the engine ----
    void pause();
    void togglePlaying();
    void seekTo(qint64 positionMs, LocalSeekOptions options = {});
    void seekSentence(int index, std::optional<bool> play = std::nullopt, bool resetWords = true);
    int indexAt(qint64 positionMs) const;
    qint64 cueStart(int index) const;
    qint64 cueEnd(int index) const;
    void changeSpeed(double rate);
    void changeRepeat(bool on);
    void toggleAutoSkip();
    void changeRepeatDelay(int seconds);
    void changeLayout(LocalMediaLayout layout);
    void update(const LocalMediaItem& item);
    QCoro::Task<bool> save();
    void flushStudyTime();
    void focusInput();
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
    // Shows or hides the cue text; shown, it also looks up the first word not typed yet.
    void toggleOriginalWithLookup();
    void lookup(const QString& word);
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

    // ---- the learning tools ----
    // The tools menu can be used (no completion saving, not leaving).
    bool toolsEnabled() const;
    // An entry of the tools menu is enabled.
    bool toolEnabled(LocalLearningTool tool) const;
    // Runs an entry: the note, the screenshots, or a page pushed over the screen until it closes.
    QCoro::Task<void> learningTool(LocalLearningTool tool);
    QCoro::Task<void> editNote();
    QCoro::Task<void> captureScreenshot();
    QCoro::Task<void> viewScreenshot();
    // The settings page, pushed over the screen until it closes.
    QCoro::Task<void> openSettings();
    // After any dialog or page of the screen closed: the study clock runs again, and the
    // completion dialog comes back while nothing is left to study.
    void returnFromDialog();
    // A short notice of the tools.
    void toolMessage(const QString& text);

    // ---- the classic layout's switches: presentation only, never saved ----
    void setSidebar(bool visible, bool open, LocalSidebarTab tab);
    void setVideoVisible(bool visible);
    void setTranslationVisible(bool visible);
    void setMaskVisible(bool visible);
    // Share of the player column wanted for the video, kept within 0.05..0.95.
    void setVideoRatio(double ratio);
    // Share of the picture the mask covers, kept within 0.05..0.8.
    void setMaskHeight(double share);
    // The timeline's drag: starting it stops the cue loop, moving shows the position, ending it
    // seeks there. Only while ready.
    void beginPositionDrag();
    void dragPosition(double ms);
    void endPositionDrag();

    // ---- the player's streams ----
    void onPosition(qint64 positionMs);
    void onDuration(qint64 durationMs);
    void onCompleted(bool completed);
    void onPlayerError(const QString& message);
    void atSentenceEnd();

    // The housekeeping tick (every 5 seconds).
    void tick();

    // Queued player actions and saves not finished yet.
    int pendingActions() const { return m_actions.pending(); }
    int pendingSaves() const { return m_saves.pending(); }

Q_SIGNALS:
    // Any field the screen shows changed: the views render.
    void changed();
    // The player exists (its picture can be shown).
    void playbackCreated();
    // Focus where typing goes: the input when `input`, else the page.
    void focusRequested(bool input);
    void noticeRequested(const QString& text);
    // The leave finished its save: the page closes its route.
    void closeRequested();
    // A leave ended; `closing` when the route is about to close.
    void leaveEnded(bool closing);
    // The player was released and the last save finished: nothing of the visit is left to write.
    void released();
    // Internal: the length of the media is known, or the wait for it is over.
    void durationSettled();

private:
    using Action = std::function<QCoro::Task<void>()>;

    template <typename Change>
    void set(Change change)
    {
        if (m_f.disposed)
            return;
        change(m_f);
        Q_EMIT changed();
    }
    void select(LocalLearningFields& f, int index) const;
    void invalidate();
    void enqueue(Action action);
    QCoro::Task<void> runAction(Action action);
    static QCoro::Task<void> actionTurn(QPointer<LocalMediaLearningState> self, Action action);
    static QCoro::Task<bool> storeSnapshot(QPointer<LocalMediaLearningState> self, LocalMediaStore* store,
                                           LocalMediaItem snapshot);
    // Takes in what the store holds after this screen's write, when another screen changed it.
    void adoptStored(const LocalMediaItem& snapshot, const LocalMediaItem& written);
    QCoro::Task<void> drainActions();
    QCoro::Task<void> openMedia();
    QCoro::Task<std::optional<qint64>> waitForDuration();
    void settleDuration(qint64 durationMs);
    QCoro::Task<void> performSeek(qint64 target, int generation, bool play);
    QCoro::Task<void> pauseAndSave();
    QCoro::Task<void> repeatAction(int generation, qint64 start);
    QCoro::Task<void> playAction(int generation);
    QCoro::Task<void> setRateAction(double rate);
    QCoro::Task<void> pausePlayer();
    QCoro::Task<void> saveLayout(AppearanceSettings* appearance, LocalMediaLayout layout);
    // Follows the layout the program's appearance holds.
    void adoptAppearance();
    static QCoro::Task<std::optional<QByteArray>> readScreenshot(LocalMediaStore* store, QString name);
    QCoro::Task<void> finish();
    void startWatchdog(int generation);
    void startRepeatTimer(int generation, qint64 start);
    bool repeatStillWanted(int generation) const;
    bool pending(int index) const;
    // Another dialog, a completion or the leave keeps the tools and dialogs closed.
    bool dialogsBlocked() const;
    bool screenShown() const;
    void openDialog();
    static QCoro::Task<std::optional<QByteArray>> grabFrame(QPointer<LocalMediaLearningState> self);
    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }

    LocalLearningFields m_f;
    LocalMediaStore& m_store;
    // The item as this screen last wrote (or first read) it: a save writes what the working copy
    // changed since, over whatever the store holds then.
    LocalMediaItem m_savedBase;
    std::function<void(LocalMediaLayout)> m_onLayoutChanged;
    LocalLearningEnvironment m_environment;
    // Cleared once the visit ends: its dialogs and pages go with the page.
    LocalLearningHost* m_host;
    bool m_started = false;
    bool m_hostGone = false;
    // The last save is written and the player released.
    bool m_finished = false;

    LocalReviewSettings* m_reviewSettings = nullptr;
    std::optional<QFuture<void>> m_reviewReady;
    std::unique_ptr<LocalMediaPlayback> m_playback;
    QList<QMetaObject::Connection> m_subscriptions;
    std::optional<qint64> m_durationReady;
    SerialQueue m_actions;
    SerialQueue m_saves;
    QTimer* m_autosaveTimer;
    QTimer* m_repeatTimer;
    QTimer* m_seekWatchdog;
    QTimer* m_durationDeadline;
    int m_watchdogGeneration = 0;
    int m_repeatGeneration = 0;
    qint64 m_repeatStart = 0;
};
