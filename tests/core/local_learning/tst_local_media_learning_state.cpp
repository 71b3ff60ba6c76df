// The learning engine without its page: opening, the playback loop, the position filter, the
// action queue's failures, the save chain, the study clock, and what it asks of its host. A fake
// player, a fake host and the real store.

#include "core/local_learning/engine_fixture.h"

#include "core/base/task.h"

#include <QElapsedTimer>

using namespace learning_test;
using namespace Qt::StringLiterals;

namespace {

// Moves the clock and reports a position, as the player does while playing.
void playTo(EngineFixture& f, qint64 positionMs, qint64 elapsedMs)
{
    // The clock moves before the report because the engine weighs a new position against the time
    // gone by since the last accepted one. In the other order a normal step forward could look
    // like a jump and be dropped.
    f.clock = f.clock.addMSecs(elapsedMs);
    f.player().emitPosition(positionMs);
}

} // namespace

// The tests act on the engine through its public calls and look at three places: its fields, the
// commands the fake player received and the item in the store. Two kinds of time are at work. The
// fixture's clock moves when a test moves it and drives study time and the position filter, while
// autosave, watchdog and repeat delay run on real timers, hence the QTRY waits. Before the store
// is read, drained lets queued actions and saves finish.
class TestLocalMediaLearningState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensPausedAtTheSavedPlace_data()
    {
        QTest::addColumn<int>("cues");
        QTest::addColumn<qint64>("saved");
        QTest::addColumn<int>("selected");   // -1: none stored
        QTest::addColumn<qint64>("seek");
        QTest::addColumn<int>("index");
        QTest::newRow("inside a cue") << 3 << qint64(5500) << -1 << qint64(5500) << 1;
        QTest::newRow("in a gap: the cue's start") << 3 << qint64(4000) << -1 << cueStartMs(0) << 0;
        QTest::newRow("the stored cue wins") << 3 << qint64(500) << 2 << cueStartMs(2) << 2;
        // A saved place of 90000 lies past the end of the media and is cut to its length. Without
        // cues there is no cue start to fall back on, and the index stays 0.
        QTest::newRow("no cues, beyond the end") << 0 << qint64(90000) << -1 << kDurationMs << 0;
    }
    void opensPausedAtTheSavedPlace()
    {
        QFETCH(int, cues);
        QFETCH(qint64, saved);
        QFETCH(int, selected);
        QFETCH(qint64, seek);
        QFETCH(int, index);
        EngineFixture f;
        LocalMediaLearningState* state = f.open({.cues = cues, .positionMs = saved,
                             .selected = selected < 0 ? std::nullopt : std::optional<int>(selected)});
        const LocalLearningFields& s = state->fields();
        QVERIFY(s.ready);
        QVERIFY(!s.playing);
        QCOMPARE(s.positionMs, seek);
        QCOMPARE(s.index, index);
        QCOMPARE(s.loop, cues > 0);
        QCOMPARE(s.durationMs, kDurationMs);
        // The whole command list is compared, so a play slipped in while opening would fail here.
        // The speed is set before the seek, and the seek is the last thing the player hears.
        QCOMPARE(f.player().commands,
                 QStringList({QStringLiteral("open %1 video").arg(f.item({}).path()), QStringLiteral("rate 1"),
                              QStringLiteral("seek %1").arg(seek)}));
        QVERIFY(!f.player().playing());
    }

    void openingWithoutALengthFails()
    {
        // The length is waited for just 150 ms, so the failure comes quickly, while autosave at
        // ten minutes stays out of the way.
        EngineFixture f({.autosaveMs = 600000, .seekWatchdogMs = 3000, .durationWaitMs = 150});
        // An empty setup leaves the fake player without a length to report, which is what the
        // opening waits for.
        f.players.setSetup([](FakeLocalMediaPlayback&) {});
        LocalMediaLearningState* state = f.open({}, false);
        QTRY_COMPARE_WITH_TIMEOUT(state->fields().playbackError, LocalSentencePlayer::playFailedText(), kWaitMs);
        QVERIFY(!state->fields().ready);
        // A length arriving later does not revive the opening.
        f.player().emitDuration(kDurationMs);
        QVERIFY(!state->fields().ready);
        QCOMPARE(f.player().count(QStringLiteral("seek")), 0);
    }

    void aPendingCueRepeatsAfterItsDelay()
    {
        EngineFixture f;
        LocalMediaLearningState* state = f.open({.positionMs = cueStartMs(0), .repeatDelaySeconds = 1});
        QVERIFY(startPlaying(*state, f));
        QCOMPARE(f.player().named(QStringLiteral("seek")).last(), QStringLiteral("seek %1").arg(cueStartMs(0)));

        // A typed word stays through the repeat.
        state->setInput(QStringLiteral("says"));
        // Submitting turns the typed word into a revealed one; the check at the end finds it still
        // there after the repeat.
        state->submit();
        playTo(f, 2000, 1000);
        QCOMPARE(state->fields().positionMs, 2000);
        QVERIFY(!state->fields().repeating);
        QElapsedTimer waited;
        waited.start();
        playTo(f, cueEndMs(0), 1000);
        QVERIFY(state->fields().repeating);
        // The field keeps saying playing during the pause between two repeats, although the player
        // itself is stopped. It tells what the learner asked for, not what the player is doing.
        QVERIFY(state->fields().playing);
        QTRY_VERIFY_WITH_TIMEOUT(!f.player().playing(), kWaitMs);
        // The two seeks so far are the one from opening and the one from starting to play; the
        // repeat adds the third.
        QCOMPARE(f.player().count(QStringLiteral("seek")), 2);

        // After the delay the cue plays again from its start.
        QTRY_COMPARE_WITH_TIMEOUT(f.player().count(QStringLiteral("seek")), 3, kWaitMs);
        // f.clock stands still here, so the delay is measured in real time. The limit is 900 and
        // not 1000 ms to leave room for a timer that fires a little early.
        QVERIFY2(waited.elapsed() >= 900, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(f.player().named(QStringLiteral("seek")).last(), QStringLiteral("seek %1").arg(cueStartMs(0)));
        QTRY_VERIFY_WITH_TIMEOUT(f.player().playing(), kWaitMs);
        QVERIFY(!state->fields().repeating);
        QCOMPARE(state->fields().index, 0);
        QCOMPARE(state->fields().revealed, QSet<QString>{QStringLiteral("says")});
    }

    void aSpeedChangeCancelsAWaitingRepeat()
    {
        EngineFixture f;
        // A delay of 30 s keeps the repeat waiting, so the speed change meets it before it fires.
        LocalMediaLearningState* state = f.open({.positionMs = cueStartMs(0), .repeatDelaySeconds = 30});
        QVERIFY(startPlaying(*state, f));
        playTo(f, cueEndMs(0), 2000);
        QVERIFY(state->fields().repeating);
        QTRY_VERIFY_WITH_TIMEOUT(!f.player().playing(), kWaitMs);

        state->changeSpeed(1.5);
        QVERIFY(!state->fields().repeating);
        // With the repeat cancelled there is nothing left that would start the player again, so
        // the field gives up its playing state too.
        QVERIFY(!state->fields().playing);
        QTRY_COMPARE_WITH_TIMEOUT(f.player().commands.last(), QStringLiteral("rate 1.5"), kWaitMs);
        QVERIFY(f.drained(*state));
        QCOMPARE(f.stored().speed(), 1.5);
    }

    void repeatModeOffEndsSkipping()
    {
        EngineFixture f;
        LocalMediaLearningState* state = f.open({.positionMs = cueStartMs(0)});
        state->toggleAutoSkip();
        QVERIFY(!state->fields().item.autoSkipGaps());
        // Switched on again, so that the false found below comes from changeRepeat and not from
        // the first toggle.
        state->toggleAutoSkip();
        state->changeRepeat(false);
        QVERIFY(!state->fields().loop);
        QVERIFY(!state->fields().item.autoSkipGaps());
        // Outside repeat mode F2 changes nothing.
        state->toggleAutoSkip();
        QVERIFY(!state->fields().item.autoSkipGaps());
        QVERIFY(f.drained(*state));
        QVERIFY(!f.stored().autoSkipGaps());
    }

    void aDoneCueGoesOn_data()
    {
        QTest::addColumn<bool>("autoSkip");
        QTest::addColumn<int>("indexAfterGap");
        // Skipping jumps over the gap and the done cue 1 to the pending cue 2.
        QTest::newRow("gaps skipped") << true << 2;
        // Without skipping playback runs on and the cue follows the playhead.
        QTest::newRow("gaps played") << false << 1;
    }
    void aDoneCueGoesOn()
    {
        QFETCH(bool, autoSkip);
        QFETCH(int, indexAfterGap);
        EngineFixture f;
        LocalMediaLearningState* state = f.open({.cues = 4, .positionMs = cueStartMs(0), .autoSkipGaps = autoSkip, .done = LocalCueSet{0, 1}});
        QVERIFY(startPlaying(*state, f));
        // Counted after playback has begun, so one more play is the engine's answer to the end of
        // cue 0. It sends that play in both rows, with or without a seek before it.
        const int plays = f.player().count(QStringLiteral("play"));
        playTo(f, cueEndMs(0), 2000);
        QVERIFY(!state->fields().repeating);
        if (autoSkip) {
            QTRY_COMPARE_WITH_TIMEOUT(f.player().named(QStringLiteral("seek")).last(), QStringLiteral("seek %1").arg(cueStartMs(2)), kWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(f.player().count(QStringLiteral("play")), plays + 1, kWaitMs);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(f.player().count(QStringLiteral("play")), plays + 1, kWaitMs);
            playTo(f, cueStartMs(1) + 200, 2200);
            // Still the seeks from opening and from starting to play: without skipping, the index
            // moves to cue 1 because the reported position does.
            QCOMPARE(f.player().count(QStringLiteral("seek")), 2);
        }
        QCOMPARE(state->fields().index, indexAfterGap);
        QVERIFY(state->fields().playing);
    }

    void anUnconfirmedSeekTripsTheWatchdog()
    {
        EngineFixture f({.autosaveMs = 600000, .seekWatchdogMs = 200, .durationWaitMs = 15000});
        LocalMediaLearningState* state = f.open({.positionMs = cueStartMs(1)});
        // From here on the fake player takes a seek without reporting the new position, so the
        // target stays open until the 200 ms run out.
        f.player().confirmSeeks = false;
        state->seekTo(cueStartMs(2), {.play = true});
        QTRY_COMPARE_WITH_TIMEOUT(state->fields().playbackError, LocalSentencePlayer::seekStalledText(), kWaitMs);
        QVERIFY(!state->fields().playing);
        QTRY_VERIFY_WITH_TIMEOUT(!f.player().playing(), kWaitMs);
        QCOMPARE(f.player().commands.last(), QStringLiteral("pause"));

        // A new seek clears the text.
        f.player().confirmSeeks = true;
        state->togglePlaying();
        QVERIFY(!state->fields().playbackError);
    }

    // The window reaches from 180 ms below the last accepted position to 350 ms above the expected
    // one. After 1000 ms at speed 1 that is 10000 - 180 = 9820 up to 10000 + 1000 + 350 = 11350,
    // both ends included.
    void positionsOutsideTheWindowAreDropped_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<qint64>("reported");
        QTest::addColumn<bool>("accepted");
        // 1000 ms after an accepted 10000 ms at speed 1.
        QTest::newRow("at the upper bound") << true << qint64(11350) << true;
        QTest::newRow("one past the upper bound") << true << qint64(11351) << false;
        QTest::newRow("at the lower bound") << true << qint64(9820) << true;
        QTest::newRow("one below the lower bound") << true << qint64(9819) << false;
        // 10100 would fit the window while playing. Paused, the place must not move, so the report
        // is dropped whatever its value.
        QTest::newRow("while paused") << false << qint64(10100) << false;
    }
    void positionsOutsideTheWindowAreDropped()
    {
        QFETCH(bool, playing);
        QFETCH(qint64, reported);
        QFETCH(bool, accepted);
        EngineFixture f;
        LocalMediaLearningState* state = f.open({.cues = 0, .positionMs = 10000});
        const LocalLearningFields& s = state->fields();
        if (playing) {
            // The fake's own confirmation is switched off so that the 10000 sent below is the
            // report that settles the seek. It fixes the position and the clock time from which
            // the window is measured.
            f.player().confirmSeeks = false;
            state->togglePlaying();
            QTRY_VERIFY_WITH_TIMEOUT(f.player().playing(), kWaitMs);
            f.player().emitPosition(10000);
            QVERIFY(!s.seekTarget);
        }
        playTo(f, reported, 1000);
        QCOMPARE(s.positionMs, accepted ? reported : 10000);
    }

    void aPositionNearTheTargetConfirmsASeek()
    {
        EngineFixture f;
        LocalMediaLearningState* state = f.open({.cues = 0});
        const LocalLearningFields& s = state->fields();
        f.player().confirmSeeks = false;
        state->seekTo(5000);
        QTRY_COMPARE_WITH_TIMEOUT(f.player().commands.last(), QStringLiteral("pause"), kWaitMs);
        f.player().emitPosition(4700);
        QCOMPARE(s.seekTarget, std::optional<qint64>(5000));
        // 4900 is 100 ms from the target and settles the seek, while 4700, 300 ms away, did not.
        // The position becomes the reported 4900 and not the 5000 asked for.
        f.player().emitPosition(4900);
        QVERIFY(!s.seekTarget);
        QCOMPARE(s.positionMs, 4900);
    }

    void aPlayerFailureShowsItsTextAndTheQueueGoesOn_data()
    {
        QTest::addColumn<bool>("errorEvent");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused command") << false << LocalSentencePlayer::playFailedText();
        QTest::newRow("error event") << true << LocalSentencePlayer::decodeFailedText();
    }
    void aPlayerFailureShowsItsTextAndTheQueueGoesOn()
    {
        QFETCH(bool, errorEvent);
        QFETCH(QString, text);
        EngineFixture f;
        LocalMediaLearningState* state = f.open({.positionMs = cueStartMs(0)});
        if (errorEvent) {
            QVERIFY(startPlaying(*state, f));
            f.player().emitError(QStringLiteral("demuxer failed"));
        } else {
            // Makes the next play fail once; the play sent at the end of the test goes through
            // again. In the other row the player's own message is not shown, but the engine's text
            // for a decoding error.
            f.player().failures.insert(QStringLiteral("play"), 1);
            state->togglePlaying();
        }
        QTRY_COMPARE_WITH_TIMEOUT(state->fields().playbackError, std::optional<QString>(text), kWaitMs);
        QVERIFY(!state->fields().playing);
        QTRY_COMPARE_WITH_TIMEOUT(f.player().commands.last(), QStringLiteral("pause"), kWaitMs);

        // The next command runs as usual.
        const int plays = f.player().count(QStringLiteral("play"));
        state->togglePlaying();
        QTRY_COMPARE_WITH_TIMEOUT(f.player().count(QStringLiteral("play")), plays + 1, kWaitMs);
        QVERIFY(f.player().playing());
        QVERIFY(state->fields().playing);
        QVERIFY(!state->fields().playbackError);
    }

    void autosaveWritesOnlyWhenDirtyAndInOrder()
    {
        EngineFixture f({.autosaveMs = 50, .seekWatchdogMs = 3000, .durationWaitMs = 15000});
        auto writes = std::make_shared<std::atomic<int>>(0);
        // Returning false lets the write go on, so this hook just counts. The rename is the step
        // to count because it comes once per write. The lambda holds its own share of the counter.
        f.writeFaults().set([writes](atomic_file::Step step) {
            if (step == atomic_file::Step::rename)
                ++*writes;
            return false;
        });
        LocalMediaLearningState* state = f.open({.cues = 0, .positionMs = 1000});
        // Opening changes the item and saves it, so the count is taken once that has settled.
        QTRY_VERIFY_WITH_TIMEOUT(!state->fields().dirty && state->pendingSaves() == 0, kWaitMs);
        const int settled = *writes;

        // Ticks with nothing new write nothing.
        QSignalSpy ticks(state, &LocalMediaLearningState::changed);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 5, kWaitMs);
        QCOMPARE(state->pendingSaves(), 0);
        QCOMPARE(int(*writes), settled);

        // Study time makes the state dirty: the next tick writes it, once.
        f.clock = f.clock.addSecs(2);
        QTRY_COMPARE_WITH_TIMEOUT(int(*writes), settled + 1, kWaitMs);
        // The two seconds fall on the day the fixture's clock shows. The file is read back because
        // the rename count alone does not tell what was written.
        QTRY_COMPARE_WITH_TIMEOUT(f.stored().studyMsByDay().value(QStringLiteral("2024-01-05")), 2000, kWaitMs);
        ticks.clear();
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 5, kWaitMs);
        QCOMPARE(int(*writes), settled + 1);

        // Saves asked for in a row reach the store in that order: the last one stays.
        for (qint64 p : {4000, 8000, 12000, 16000})
            state->seekTo(p);
        QVERIFY(f.drained(*state));
        QCOMPARE(f.stored().positionMs(), 16000);
    }

    void aFailedSaveShowsItsTextUntilASaveWorks()
    {
        EngineFixture f({.autosaveMs = 100, .seekWatchdogMs = 3000, .durationWaitMs = 15000});
        LocalMediaLearningState* state = f.open({.positionMs = cueStartMs(0)});
        // Failing the rename leaves the earlier file in place, so the store still gives the old
        // position below although the engine has moved on.
        f.writeFaults().set([](atomic_file::Step step) { return step == atomic_file::Step::rename; });
        state->seekTo(cueStartMs(2));
        QTRY_COMPARE_WITH_TIMEOUT(state->fields().saveError, LocalLearningSaver::saveFailedText(), kWaitMs);
        QCOMPARE(f.stored().positionMs(), cueStartMs(0));

        // The housekeeping tick retries; success clears the text.
        f.writeFaults().clear();
        QTRY_VERIFY_WITH_TIMEOUT(!state->fields().saveError, kWaitMs);
        QCOMPARE(f.stored().positionMs(), cueStartMs(2));
        // The current cue is stored along with the position, so opening again finds the same cue.
        QCOMPARE(f.stored().selectedSubtitle(), std::optional<int>(2));
    }

    void studyTimeIsCountedPerDayWithoutGaps()
    {
        EngineFixture f({.autosaveMs = 60, .seekWatchdogMs = 3000, .durationWaitMs = 15000});
        // Two seconds before midnight: of the 5 s added below, 2 belong to the 5th and 3 to the
        // 6th.
        f.clock = QDateTime(QDate(2024, 1, 5), QTime(23, 59, 58), Qt::LocalTime);
        LocalMediaLearningState* state = f.open({.cues = 0});
        auto day = [&](const QString& key) { return f.stored().studyMsByDay().value(key); };

        // Across midnight: each day gets its share.
        f.clock = f.clock.addSecs(5);
        QTRY_COMPARE_WITH_TIMEOUT(day(QStringLiteral("2024-01-06")), 3000, kWaitMs);
        QCOMPARE(day(QStringLiteral("2024-01-05")), 2000);

        // A gap over 10 seconds counts its last 5.
        f.clock = f.clock.addSecs(12);
        // 12 s is over the limit of 10, so 5 s are added to the 3 already there: 3000 + 5000 =
        // 8000.
        QTRY_COMPARE_WITH_TIMEOUT(day(QStringLiteral("2024-01-06")), 8000, kWaitMs);

        // In the background nothing counts, and coming back starts afresh.
        state->applicationStateChanged(Qt::ApplicationInactive);
        f.clock = f.clock.addSecs(4);
        // Waiting for a few ticks makes sure the engine has met the 4 s while inactive. The later
        // total of 8000 + 3000 = 11000 then shows that they were left out.
        QSignalSpy ticks(state, &LocalMediaLearningState::changed);
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 3, kWaitMs);
        state->applicationStateChanged(Qt::ApplicationActive);
        f.clock = f.clock.addSecs(3);
        QTRY_COMPARE_WITH_TIMEOUT(day(QStringLiteral("2024-01-06")), 11000, kWaitMs);
        QCOMPARE(f.stored().studyMsByDay().size(), 2);
    }

    void theLayoutFollowsTheAppearance()
    {
        EngineFixture f;
        AppearanceSettings& appearance = f.services().appearance();
        // Must be set before open, which hands the appearance to the engine.
        f.appearance = &appearance;
        LocalMediaLearningState* state = f.open({});
        QCOMPARE(state->fields().appearance.data(), &appearance);

        state->changeLayout(LocalMediaLayout::cards);
        QCOMPARE(state->fields().layout, LocalMediaLayout::cards);
        QCOMPARE(f.layoutsReported, QList<LocalMediaLayout>{LocalMediaLayout::cards});
        QTRY_COMPARE_WITH_TIMEOUT(appearance.pendingSaves(), 0, kWaitMs);
        QCOMPARE(appearance.layout(), LocalMediaLayout::cards);

        // Choosing it again changes nothing; a choice made elsewhere is followed.
        state->changeLayout(LocalMediaLayout::cards);
        QCOMPARE(f.layoutsReported.size(), 1);
        test_support::runTask(appearance.selectLayout(LocalMediaLayout::classic));
        QCOMPARE(state->fields().layout, LocalMediaLayout::classic);
        // A layout chosen elsewhere is taken over without being reported, so the callback tells of
        // choices made on this screen and the count stays at 1.
        QCOMPARE(f.layoutsReported.size(), 1);
    }

    void twoScreensOnOneItemKeepEachOthersProgress()
    {
        EngineFixture f;
        LocalMediaLearningState* first = f.open({.positionMs = cueStartMs(0)});
        f.clock = f.clock.addSecs(4);
        // A second screen on the same item (a second library opened from a sign-in page over the
        // first screen) masters cue 1 and closes.
        QPointer<LocalMediaLearningState> second = f.openAgain();
        f.clock = f.clock.addSecs(2);
        second->seekSentence(1);
        // complete acts on the current cue, so the seek to cue 1 has to come first. With false the
        // cue is mastered; the first screen later passes true, which ignores its cue instead.
        test_support::runTask(second->complete(false));
        f.close(second);
        QTRY_VERIFY_WITH_TIMEOUT(!second, kWaitMs);
        QVERIFY(f.stored().mastered().contains(1));

        // Back on the first screen, which never saw that: it ignores cue 2 and saves.
        first->seekSentence(2);
        test_support::runTask(first->complete(true));
        QVERIFY(f.drained(*first));
        const LocalMediaItem stored = f.stored();
        QCOMPARE(stored.mastered(), LocalCueSet{1});
        // Mastering adds a history entry and ignoring does not, so cue 2 has none.
        QCOMPARE(stored.history().keys(), QList<int>{1});
        QCOMPARE(stored.ignored(), LocalCueSet{2});
        // Each screen's study time counts: 2 s on the second, 6 s on the first.
        QCOMPARE(stored.studyMsByDay().value(u"2024-01-05"_s), 8000);
        // The first screen now shows the other's completion too.
        QVERIFY(first->fields().item.mastered().contains(1));
    }

    void theEngineOutlivesItsHost()
    {
        EngineFixture f;
        QPointer<LocalMediaLearningState> state = f.open({.positionMs = cueStartMs(0)});
        QSignalSpy released(state, &LocalMediaLearningState::released);
        // Nothing waits between this seek and the dispose, so the new position must still reach
        // the store while the engine is shutting down.
        state->seekTo(cueStartMs(1));
        // The visit ends before the host goes (a window closing after a failed save).
        state->dispose();
        QVERIFY(released.wait(kWaitMs));
        QCOMPARE(f.stored().positionMs(), cueStartMs(1));
        QVERIFY(f.player().disposed());
        QTRY_VERIFY_WITH_TIMEOUT(!state || (state->pendingActions() == 0 && state->pendingSaves() == 0), kWaitMs);
        // Carries out deletions that are waiting in the event queue. If the engine had already
        // scheduled its own end, the check after this would find the pointer empty.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(state);
        // The host goes: so does the engine.
        state->detachHost();
        QVERIFY(f.statesGone());
    }

    // ---- what the engine asks of its host ----

    void theCompletionFollowsTheHostsAnswer_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("study again") << u"again"_s;
        QTest::newRow("finish") << u"finish"_s;
        QTest::newRow("dismissed") << u"none"_s;
        QTest::newRow("screen covered") << u"covered"_s;
    }
    void theCompletionFollowsTheHostsAnswer()
    {
        QFETCH(QString, answer);
        EngineFixture f;
        // The host keeps its question open until close is called, so the test can look at the
        // dialog state in between. startTask leaves the task waiting, where running it to the end
        // would block.
        f.host.hold = true;
        // An answer of true means study again and false means finish. For a dismissed dialog the
        // answer stays unset, which is a third case and not a false.
        if (answer == u"again"_s || answer == u"finish"_s)
            f.host.completionAnswer = answer == u"again"_s;
        f.host.shown = answer != u"covered"_s;
        // Two of the three cues are done, so completing cue 0 finishes the last one.
        QPointer<LocalMediaLearningState> state = f.open({.cues = 3, .positionMs = cueStartMs(0), .done = {1, 2}});
        startTask(state, state->complete(false));
        QTRY_VERIFY_WITH_TIMEOUT(state->fields().allDone, kWaitMs);
        if (answer == u"covered"_s) {
            // Nothing is asked while a page lies over the screen.
            QVERIFY(f.drained(*state));
            QVERIFY(f.host.asked.isEmpty());
            QVERIFY(!state->fields().dialogOpen);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.host.asked, QStringList{u"completion 3 3 0"_s}, kWaitMs);
        QVERIFY(state->fields().dialogOpen);
        QVERIFY(state->fields().completionShown);
        QVERIFY(!state->fields().playing);

        f.host.close();
        // Finishing destroys the engine, so the pointer is empty from here on and the row ends
        // before the checks that read the fields.
        if (answer == u"finish"_s) {
            // Saved, then the screen closes.
            QVERIFY(f.statesGone());
            QVERIFY(f.stored().mastered().contains(0));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!state->fields().dialogOpen, kWaitMs);
        QVERIFY(!state->fields().completionShown);
        QVERIFY(!state->fields().leaving);
        QVERIFY(f.drained(*state));
        if (answer == u"again"_s) {
            QVERIFY(!state->fields().allDone);
            QVERIFY(state->fields().item.wrong().contains(0));
            QCOMPARE(f.player().named(u"seek"_s).last(), u"seek %1"_s.arg(cueStartMs(0)));
        } else {
            // Dismissing the question changes nothing: the cues stay done and the screen stays
            // open.
            QVERIFY(state->fields().allDone);
            QVERIFY(!state->fields().item.wrong().contains(0));
        }
    }

    void aNoteComesFromTheHost_data()
    {
        // The optional separates two kinds of nothing: an empty text removes the note, while no
        // value means the dialog was cancelled and the old note stays.
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QString>("kept");   // empty: no note
        QTest::newRow("written") << std::optional<QString>(u"记住 says 的读音"_s) << u"记住 says 的读音"_s;
        QTest::newRow("emptied") << std::optional<QString>(QString()) << QString();
        QTest::newRow("cancelled") << std::optional<QString>() << u"old"_s;
    }
    void aNoteComesFromTheHost()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, kept);
        EngineFixture f;
        f.host.hold = true;
        LocalMediaItem::Fields it = f.item({.cues = 3, .selected = 1}).fields();
        it.notes.insert(1, u"old"_s);
        LocalMediaLearningState* state = f.openItem(LocalMediaItem(it));
        startTask(state, state->tools().learningTool(LocalLearningTool::note));
        QCOMPARE(f.host.asked, QStringList{u"note 1 old"_s});
        QVERIFY(state->fields().dialogOpen);
        // A second tool waits for the first.
        startTask(state, state->tools().learningTool(LocalLearningTool::review));
        QCOMPARE(f.host.asked.size(), 1);

        f.host.noteAnswer = answer;
        f.host.close();
        QTRY_VERIFY_WITH_TIMEOUT(!state->fields().dialogOpen, kWaitMs);
        QVERIFY(f.drained(*state));
        // Asking for the value of a missing note gives an empty string, just like a note stored
        // empty. Checking contains as well makes sure an emptied note is really removed.
        QCOMPARE(f.stored().notes().contains(1), !kept.isEmpty());
        QCOMPARE(f.stored().notes().value(1), kept);
    }

    void theOffsetComesFromTheHost_data()
    {
        QTest::addColumn<std::optional<qint64>>("answer");
        QTest::newRow("applied") << std::optional<qint64>(200);
        QTest::newRow("cancelled") << std::optional<qint64>();
    }
    void theOffsetComesFromTheHost()
    {
        QFETCH(std::optional<qint64>, answer);
        EngineFixture f;
        LocalMediaLearningState* state = f.open({.cues = 3, .selected = 1});
        QVERIFY(startPlaying(*state, f));
        const int seeks = f.player().count(u"seek"_s);
        f.host.offsetAnswer = answer;
        startTask(state, state->adjustOffset());
        QTRY_VERIFY_WITH_TIMEOUT(!state->fields().dialogOpen, kWaitMs);
        QVERIFY(f.drained(*state));
        QCOMPARE(f.host.asked, QStringList{u"offset 0"_s});
        // Paused either way; an applied offset goes to the cue's new start.
        QVERIFY(!state->fields().playing);
        QVERIFY(!f.player().playing());
        QCOMPARE(f.stored().subtitleOffsetMs(), answer.value_or(0));
        // The cues shift with the offset, so with 200 ms the player is sent to 200 ms after the
        // cue's original start. Cancelling pauses as well but adds no seek.
        if (answer)
            QCOMPARE(f.player().named(u"seek"_s).last(), u"seek %1"_s.arg(cueStartMs(1) + *answer));
        else
            QCOMPARE(f.player().count(u"seek"_s), seeks);
    }

    void aPageOverTheScreenStopsTheStudyClock_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("asked");   // empty: nothing opens
        QTest::newRow("statistics") << u"history"_s << u"page history"_s;
        QTest::newRow("review plans") << u"review"_s << u"page review"_s;
        QTest::newRow("settings") << u"settings"_s << u"settings"_s;
        QTest::newRow("a tool without a page") << u"export"_s << QString();
    }
    void aPageOverTheScreenStopsTheStudyClock()
    {
        QFETCH(QString, page);
        QFETCH(QString, asked);
        EngineFixture f;
        f.host.hold = true;
        f.host.toolPages.removeAll(LocalLearningTool::exportSubtitles);
        LocalMediaLearningState* state = f.open({.cues = 2});
        QVERIFY(f.drained(*state));
        QVERIFY(!state->tools().toolEnabled(LocalLearningTool::exportSubtitles));
        // Not waited for, so the new position may still be unsaved when the tool starts. The
        // statistics row relies on the tool's own save to bring it to the store.
        state->seekTo(cueStartMs(1) + 200);
        const qint64 studied = state->fields().item.studyMsByDay().value(u"2024-01-05"_s);
        QSignalSpy focus(state, &LocalMediaLearningState::focusRequested);

        if (page == u"settings"_s)
            startTask(state, state->tools().openSettings());
        else if (page == u"history"_s)
            startTask(state, state->tools().learningTool(LocalLearningTool::history));
        else if (page == u"review"_s)
            startTask(state, state->tools().learningTool(LocalLearningTool::review));
        else
            startTask(state, state->tools().learningTool(LocalLearningTool::exportSubtitles));
        if (asked.isEmpty()) {
            QVERIFY(f.host.asked.isEmpty());
            QVERIFY(!state->fields().dialogOpen);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.host.asked, QStringList{asked}, kWaitMs);
        QVERIFY(state->fields().dialogOpen);
        // The statistics page reads the item as the screen has it.
        if (page == u"history"_s)
            QCOMPARE(f.stored().positionMs(), cueStartMs(1) + 200);
        // 90 s pass behind the page and a tick sees them. Not even the 5 s that a long gap
        // normally counts may be added, which the comparison with studied checks after closing.
        f.clock = f.clock.addSecs(90);
        state->tick();
        focus.clear();

        f.host.close();
        QTRY_VERIFY_WITH_TIMEOUT(!state->fields().dialogOpen, kWaitMs);
        QCOMPARE(state->fields().item.studyMsByDay().value(u"2024-01-05"_s), studied);
        QTRY_COMPARE_WITH_TIMEOUT(focus.count(), 1, kWaitMs);
        QCOMPARE(focus.first().first().toBool(), true);
        f.clock = f.clock.addSecs(2);
        state->flushStudyTime();
        // Exactly 2 s are added, so counting began afresh on return. Had it gone on from before
        // the page opened, the gap of 92 s would have added 5 s.
        QCOMPARE(state->fields().item.studyMsByDay().value(u"2024-01-05"_s), studied + 2000);
    }

    void aScreenshotIsShownAsRead_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("stored") << true;
        QTest::newRow("its file is gone") << false;
    }
    void aScreenshotIsShownAsRead()
    {
        QFETCH(bool, stored);
        EngineFixture f;
        const QByteArray picture("a picture's bytes");
        LocalMediaItem::Fields it = f.seed({.cues = 2}).fields();
        const QString name = stored ? test_support::runTask(f.store().saveScreenshot(u"a1"_s, picture)) : u"a1-dead.jpg"_s;
        // The name goes into the item in both rows, and it alone enables the tool. Whether the
        // file exists comes out when it is read.
        it.screenshots.insert(0, name);
        LocalMediaLearningState* state = f.openItem(LocalMediaItem(it));
        QVERIFY(state->tools().toolEnabled(LocalLearningTool::viewScreenshot));
        startTask(state, state->tools().learningTool(LocalLearningTool::viewScreenshot));
        QTRY_VERIFY_WITH_TIMEOUT(!state->fields().dialogOpen, kWaitMs);
        QCOMPARE(f.host.asked, QStringList{u"screenshot 0"_s});
        // There are two layers of optional: the outer one tells that the host was asked to show a
        // picture, the inner one holds the bytes, or nothing if the file could not be read.
        QVERIFY(f.host.shownPicture.has_value());
        QCOMPARE(*f.host.shownPicture, stored ? std::optional<QByteArray>(picture) : std::nullopt);
    }
};

// The application object provides the event loop on which the engine's timers, queued tasks and
// deferred deletions run during the waits.
QTEST_GUILESS_MAIN(TestLocalMediaLearningState)
#include "tst_local_media_learning_state.moc"
