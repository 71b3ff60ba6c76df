#pragma once

#include "core/base/serial_queue.h"
#include "core/local_learning/local_learning_fields.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

// What the sentence player asks of the screen it plays for.
class LocalSentencePlayerHost {
public:
    virtual ~LocalSentencePlayerHost() = default;
    // Fields changed: the screen shows them.
    virtual void playerChanged() = 0;
    // The current cue ended and is learned: the screen goes on to the next pending one.
    virtual void sentenceFinished() = 0;
    // Writes the item with the position as it is now; false when the store refused it.
    virtual QCoro::Task<bool> savePosition() = 0;
    // Typing goes on where it was.
    virtual void focusInput() = 0;
    // A short notice on the screen.
    virtual void playerNotice(const QString& text) = 0;
};

// The learning screen's player, cue by cue: opens the media, keeps one serial queue of player
// commands, filters the player's position reports against the seek and the time elapsed, and
// runs the cue loop (repeat a pending cue after its delay, go on past a learned one). It works on
// the screen's fields and leaves saving, the learner's progress and the dialogs to its host.
class LocalSentencePlayer : public QObject {
    Q_OBJECT
public:
    static QString playFailedText();
    static QString decodeFailedText();
    static QString seekStalledText();
    static QString cueOutOfMediaText();

    LocalSentencePlayer(LocalLearningFields& fields, LocalSentencePlayerHost& host, LocalMediaPlaybackFactory makePlayback,
                        LocalLearningTimings timings, std::function<QDateTime()> clock);
    ~LocalSentencePlayer() override;

    LocalMediaPlayback* playback() const { return m_playback.get(); }
    int indexAt(qint64 positionMs) const;
    qint64 cueStart(int index) const;
    qint64 cueEnd(int index) const;
    // The cue is still to be learned or reviewed now.
    bool pending(int index) const;

    // Opens the media once `before` (when given) has finished; it never plays by itself.
    void open(std::optional<QFuture<void>> before);
    // An opening still waiting for the media's length gives up.
    void stopWaiting();
    // The visit ended: timers stop and the player's reports are no longer heard.
    void dispose();
    // The player goes, after the commands still queued; a failure to release is ignored.
    QCoro::Task<void> release();

    // ---- commands, in the player's queue ----
    using Action = std::function<QCoro::Task<void>()>;
    void enqueue(Action action);
    // Ends once every command queued so far has ended.
    QCoro::Task<void> drain();
    // A new generation: the repeat and the seek under way no longer count.
    void invalidate();
    void pause();
    void togglePlaying();
    void seekTo(qint64 positionMs, LocalSeekOptions options = {});
    void seekSentence(int index, std::optional<bool> play = std::nullopt, bool resetWords = true);
    // Plays on from where the player is, when the screen wants it to play.
    void playOn();
    void pausePlayer();
    void setRate(double rate);
    // A picture of the current frame, in turn with the other commands; none when it gave none.
    QCoro::Task<std::optional<QByteArray>> grabFrame();

    // ---- the timeline's drag ----
    void beginPositionDrag();
    void dragPosition(double ms);
    void endPositionDrag();

    // ---- the player's reports ----
    void onPosition(qint64 positionMs);
    void onDuration(qint64 durationMs);
    void onCompleted(bool completed);
    void onPlayerError(const QString& message);
    void atSentenceEnd();

    // Commands queued or running.
    int pendingActions() const { return m_actions.pending(); }

Q_SIGNALS:
    // The player exists (its picture can be shown).
    void playbackCreated();
    // Internal: the length of the media is known, or the wait for it is over.
    void durationSettled();

private:
    template <typename Change>
    void set(Change change)
    {
        if (m_f.disposed)
            return;
        change(m_f);
        m_host.playerChanged();
    }
    QDateTime now() const { return m_clock(); }
    QCoro::Task<void> runAction(Action action);
    static QCoro::Task<void> actionTurn(QPointer<LocalSentencePlayer> self, Action action);
    QCoro::Task<void> openMedia(std::optional<QFuture<void>> before);
    QCoro::Task<std::optional<qint64>> waitForDuration();
    void settleDuration(qint64 durationMs);
    QCoro::Task<void> performSeek(qint64 target, int generation, bool play);
    QCoro::Task<void> pauseAndSave();
    QCoro::Task<void> repeatAction(int generation, qint64 start);
    QCoro::Task<void> playAction(int generation);
    QCoro::Task<void> setRateAction(double rate);
    QCoro::Task<void> pauseAction();
    static QCoro::Task<std::optional<QByteArray>> frameOf(QPointer<LocalSentencePlayer> self);
    void startWatchdog(int generation);
    void startRepeatTimer(int generation, qint64 start);
    bool repeatStillWanted(int generation) const;

    LocalLearningFields& m_f;
    LocalSentencePlayerHost& m_host;
    LocalMediaPlaybackFactory m_factory;
    LocalLearningTimings m_timings;
    std::function<QDateTime()> m_clock;
    std::unique_ptr<LocalMediaPlayback> m_playback;
    QList<QMetaObject::Connection> m_subscriptions;
    std::optional<qint64> m_durationReady;
    SerialQueue m_actions;
    QTimer* m_repeatTimer;
    QTimer* m_seekWatchdog;
    QTimer* m_durationDeadline;
    int m_watchdogGeneration = 0;
    int m_repeatGeneration = 0;
    qint64 m_repeatStart = 0;
};
