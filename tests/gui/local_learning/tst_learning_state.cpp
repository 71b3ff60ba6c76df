// The learning screen's engine: opening, the playback loop, the position filter, the action
// queue's failures, the save chain and the study clock, driven through a fake player and a
// real store.

#include "gui/local_learning/learning_fixture.h"

#include "core/appearance/appearance_settings.h"

#include <QElapsedTimer>

using namespace learning_test;

namespace {

// Moves the clock and reports a position, as the player does while playing.
void playTo(Fixture& f, qint64 positionMs, qint64 elapsedMs)
{
    // The clock moves first because a report is judged by the time since the last accepted one. In
    // the other order, a step of 1000 ms would seem to take no time and be dropped as too far
    // ahead.
    f.clock = f.clock.addMSecs(elapsedMs);
    f.player().emitPosition(positionMs);
}

} // namespace

// Each test opens a page on its own Fixture, acts on the state, feeds positions through the fake
// player, and then checks the fields, the recorded commands and what the store holds. Fields
// mostly change within the call, while player commands and saves run later from queues, so those
// are polled or drained first. Study time and the position filter follow the hand-moved f.clock;
// timers such as autosave and the repeat delay run in real time.
class TestLearningState : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensPausedAtTheSavedPlace_data()
    {
        // The saved and selected columns are what the store holds; seek and index are what opening
        // should make of them. 5500 lies inside cue 1 and is kept to the millisecond, while 4000
        // falls after cue 0 and goes back to that cue's start.
        QTest::addColumn<int>("cues");
        QTest::addColumn<qint64>("saved");
        QTest::addColumn<int>("selected");   // -1: none stored
        QTest::addColumn<qint64>("seek");
        QTest::addColumn<int>("index");
        QTest::newRow("inside a cue") << 3 << qint64(5500) << -1 << qint64(5500) << 1;
        QTest::newRow("in a gap: the cue's start") << 3 << qint64(4000) << -1 << cueStartMs(0) << 0;
        QTest::newRow("the stored cue wins") << 3 << qint64(500) << 2 << cueStartMs(2) << 2;
        // 90000 is cut to the media's length, and without cues the index rests at 0.
        QTest::newRow("no cues, beyond the end") << 0 << qint64(90000) << -1 << kDurationMs << 0;
    }
    void opensPausedAtTheSavedPlace()
    {
        QFETCH(int, cues);
        QFETCH(qint64, saved);
        QFETCH(int, selected);
        QFETCH(qint64, seek);
        QFETCH(int, index);
        Fixture f;
        auto* page = f.open({.cues = cues, .positionMs = saved,
                             .selected = selected < 0 ? std::nullopt : std::optional<int>(selected)});
        const LocalLearningFields& s = page->state().fields();
        QVERIFY(s.ready);
        QVERIFY(!s.playing);
        QCOMPARE(s.positionMs, seek);
        QCOMPARE(s.index, index);
        // Repeat mode starts switched on only when there is a cue to repeat.
        QCOMPARE(s.loop, cues > 0);
        QCOMPARE(s.durationMs, kDurationMs);
        // The whole list is compared, so an extra command or a changed order fails too. Opening
        // sets the rate before it seeks, and sends no play.
        QCOMPARE(f.player().commands,
                 QStringList({QStringLiteral("open %1 video").arg(f.item({}).path()), QStringLiteral("rate 1"),
                              QStringLiteral("seek %1").arg(seek)}));
        QVERIFY(!f.player().playing());
        QVERIFY(!page->findChild<QProgressBar*>(QStringLiteral("local-opening"))->isVisible());
    }

    void openingWithoutALengthFails()
    {
        // The length is awaited for only 150 ms, so the failure comes quickly; autosave is set to
        // ten minutes to keep its tick out of the test.
        Fixture f({.autosaveMs = 600000, .seekWatchdogMs = 3000, .durationWaitMs = 150});
        // The empty setup leaves the fake player without a length to report. It must be set before
        // open(), which creates the player.
        f.players.setSetup([](FakeLocalMediaPlayback&) {});
        auto* page = f.open({}, false);
        QTRY_COMPARE_WITH_TIMEOUT(page->state().fields().playbackError, LocalMediaLearningState::playFailedText(), kWaitMs);
        QVERIFY(!page->state().fields().ready);
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("local-error"))->text(),
                 LocalMediaLearningState::playFailedText());
        // A length arriving later does not revive the opening.
        f.player().emitDuration(kDurationMs);
        QVERIFY(!page->state().fields().ready);
        // No seek was sent, neither before the failure nor after the late length.
        QCOMPARE(f.player().count(QStringLiteral("seek")), 0);
    }

    void aPendingCueRepeatsAfterItsDelay()
    {
        Fixture f;
        auto* page = f.open({.positionMs = cueStartMs(0), .repeatDelaySeconds = 1});
        LocalMediaLearningState& state = page->state();
        QVERIFY(startPlaying(page, f));
        // Starting playback seeks as well. With the opening's seek that makes two, so the repeat
        // below is the third.
        QCOMPARE(f.player().named(QStringLiteral("seek")).last(), QStringLiteral("seek %1").arg(cueStartMs(0)));

        // A typed word stays through the repeat.
        state.setInput(QStringLiteral("says"));
        state.submit();
        playTo(f, 2000, 1000);
        QCOMPARE(state.fields().positionMs, 2000);
        QVERIFY(!state.fields().repeating);
        QElapsedTimer waited;
        // Timing starts before the cue's end is reported, so the measured time covers the whole
        // delay. The check asks for 900 ms, not 1000, to allow for timer inaccuracy.
        waited.start();
        playTo(f, cueEndMs(0), 1000);
        QVERIFY(state.fields().repeating);
        // During the delay playing stays true although the player itself is paused: the field says
        // that playback is wanted, and repeating says that it is waiting.
        QVERIFY(state.fields().playing);
        QTRY_VERIFY_WITH_TIMEOUT(!f.player().playing(), kWaitMs);
        QCOMPARE(f.player().count(QStringLiteral("seek")), 2);

        // After the delay the cue plays again from its start.
        QTRY_COMPARE_WITH_TIMEOUT(f.player().count(QStringLiteral("seek")), 3, kWaitMs);
        QVERIFY2(waited.elapsed() >= 900, qPrintable(QString::number(waited.elapsed())));
        QCOMPARE(f.player().named(QStringLiteral("seek")).last(), QStringLiteral("seek %1").arg(cueStartMs(0)));
        QTRY_VERIFY_WITH_TIMEOUT(f.player().playing(), kWaitMs);
        QVERIFY(!state.fields().repeating);
        QCOMPARE(state.fields().index, 0);
        QCOMPARE(state.fields().revealed, QSet<QString>{QStringLiteral("says")});
    }

    void aSpeedChangeCancelsAWaitingRepeat()
    {
        Fixture f;
        // Thirty seconds keeps the repeat from firing by itself while the test looks at the
        // waiting state.
        auto* page = f.open({.positionMs = cueStartMs(0), .repeatDelaySeconds = 30});
        LocalMediaLearningState& state = page->state();
        QVERIFY(startPlaying(page, f));
        playTo(f, cueEndMs(0), 2000);
        QVERIFY(state.fields().repeating);
        QTRY_VERIFY_WITH_TIMEOUT(!f.player().playing(), kWaitMs);

        state.changeSpeed(1.5);
        QVERIFY(!state.fields().repeating);
        // Cancelling the wait also ends playback, so the user has to press play again.
        QVERIFY(!state.fields().playing);
        // The rate being the last command shows that no seek or play from the cancelled repeat
        // came after it.
        QTRY_COMPARE_WITH_TIMEOUT(f.player().commands.last(), QStringLiteral("rate 1.5"), kWaitMs);
        QVERIFY(f.drained(state));
        QCOMPARE(f.stored().speed(), 1.5);
    }

    void repeatModeOffEndsSkipping()
    {
        Fixture f;
        auto* page = f.open({.positionMs = cueStartMs(0)});
        LocalMediaLearningState& state = page->state();
        state.toggleAutoSkip();
        QVERIFY(!state.fields().item.autoSkipGaps());
        // Skipping is switched on again so that leaving repeat mode has something to clear.
        state.toggleAutoSkip();
        state.changeRepeat(false);
        QVERIFY(!state.fields().loop);
        QVERIFY(!state.fields().item.autoSkipGaps());
        // Outside repeat mode F2 changes nothing.
        state.toggleAutoSkip();
        QVERIFY(!state.fields().item.autoSkipGaps());
        // The store is read only after the queued saves are through; before that it could still
        // hold an older value.
        QVERIFY(f.drained(state));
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
        Fixture f;
        // Cues 0 and 1 are done, 2 and 3 pending, so the end of cue 0 leads onward instead of into
        // a repeat.
        auto* page = f.open({.cues = 4, .positionMs = cueStartMs(0), .autoSkipGaps = autoSkip, .done = LocalCueSet{0, 1}});
        LocalMediaLearningState& state = page->state();
        QVERIFY(startPlaying(page, f));
        const int plays = f.player().count(QStringLiteral("play"));
        playTo(f, cueEndMs(0), 2000);
        QVERIFY(!state.fields().repeating);
        if (autoSkip) {
            QTRY_COMPARE_WITH_TIMEOUT(f.player().named(QStringLiteral("seek")).last(), QStringLiteral("seek %1").arg(cueStartMs(2)), kWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(f.player().count(QStringLiteral("play")), plays + 1, kWaitMs);
        } else {
            // Even without a jump, the end of a done cue sends one more play. Waiting for it makes
            // sure the queue has handled the cue's end before the next position arrives.
            QTRY_COMPARE_WITH_TIMEOUT(f.player().count(QStringLiteral("play")), plays + 1, kWaitMs);
            playTo(f, cueStartMs(1) + 200, 2200);
            // Still the opening's seek and the one from starting playback: running through the gap
            // adds none.
            QCOMPARE(f.player().count(QStringLiteral("seek")), 2);
        }
        QCOMPARE(state.fields().index, indexAfterGap);
        QVERIFY(state.fields().playing);
    }

    void anUnconfirmedSeekTripsTheWatchdog()
    {
        // The watchdog is cut to 200 ms so that the unanswered seek is given up quickly.
        Fixture f({.autosaveMs = 600000, .seekWatchdogMs = 200, .durationWaitMs = 15000});
        auto* page = f.open({.positionMs = cueStartMs(1)});
        // Switched off only after opening, so that just the seek under test goes unconfirmed.
        f.player().confirmSeeks = false;
        page->state().seekTo(cueStartMs(2), {.play = true});
        QTRY_COMPARE_WITH_TIMEOUT(page->state().fields().playbackError, LocalMediaLearningState::seekStalledText(), kWaitMs);
        QVERIFY(!page->state().fields().playing);
        QTRY_VERIFY_WITH_TIMEOUT(!f.player().playing(), kWaitMs);
        // Giving up also pauses the player; otherwise it would keep running while the screen shows
        // playback as stopped.
        QCOMPARE(f.player().commands.last(), QStringLiteral("pause"));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("local-error"))->text(),
                 LocalMediaLearningState::seekStalledText());

        // A new seek clears the text.
        f.player().confirmSeeks = true;
        // Pressing play seeks again, and the old text goes at once, before the player has
        // answered.
        page->state().togglePlaying();
        QVERIFY(!page->state().fields().playbackError);
    }

    void positionsOutsideTheWindowAreDropped_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<qint64>("reported");
        QTest::addColumn<bool>("accepted");
        // 1000 ms after an accepted 10000 ms at speed 1.
        QTest::newRow("at the upper bound") << true << qint64(11350) << true;
        // A report may be ahead of the elapsed time by 350 ms: 10000 + 1000 + 350 = 11350 is still
        // taken, 11351 is not.
        QTest::newRow("one past the upper bound") << true << qint64(11351) << false;
        QTest::newRow("at the lower bound") << true << qint64(9820) << true;
        // Going back, the limit comes to 180 ms below the last accepted position: 10000 - 180 =
        // 9820.
        QTest::newRow("one below the lower bound") << true << qint64(9819) << false;
        // 10100 would fit the window during playback, so only the pause can be the reason for
        // dropping it.
        QTest::newRow("while paused") << false << qint64(10100) << false;
    }
    void positionsOutsideTheWindowAreDropped()
    {
        QFETCH(bool, playing);
        QFETCH(qint64, reported);
        QFETCH(bool, accepted);
        Fixture f;
        // Without cues no cue end can repeat, skip or seek, which leaves the filter alone to
        // decide.
        auto* page = f.open({.cues = 0, .positionMs = 10000});
        const LocalLearningFields& s = page->state().fields();
        if (playing) {
            // The test confirms the seek by hand, so that the window starts from exactly 10000 at
            // the current clock time.
            f.player().confirmSeeks = false;
            page->state().togglePlaying();
            QTRY_VERIFY_WITH_TIMEOUT(f.player().playing(), kWaitMs);
            f.player().emitPosition(10000);
            QVERIFY(!s.seekTarget);
        }
        playTo(f, reported, 1000);
        QCOMPARE(s.positionMs, accepted ? reported : 10000);
    }

    void aPositionNearTheTargetConfirmsASeek()
    {
        Fixture f;
        auto* page = f.open({.cues = 0});
        const LocalLearningFields& s = page->state().fields();
        f.player().confirmSeeks = false;
        page->state().seekTo(5000);
        // A seek without play ends in a pause, so seeing that command means the queue has finished
        // and the reports below meet a seek that was sent.
        QTRY_COMPARE_WITH_TIMEOUT(f.player().commands.last(), QStringLiteral("pause"), kWaitMs);
        // 4700 is 300 ms from the target, too far to confirm it, so the seek stays open. 4900 is
        // 100 ms away and closes it, and the position becomes the reported 4900, not the 5000
        // asked for.
        f.player().emitPosition(4700);
        QCOMPARE(s.seekTarget, std::optional<qint64>(5000));
        f.player().emitPosition(4900);
        QVERIFY(!s.seekTarget);
        QCOMPARE(s.positionMs, 4900);
    }

    void aPlayerFailureShowsItsTextAndTheQueueGoesOn_data()
    {
        QTest::addColumn<bool>("errorEvent");
        QTest::addColumn<QString>("text");
        QTest::newRow("refused command") << false << LocalMediaLearningState::playFailedText();
        QTest::newRow("error event") << true << LocalMediaLearningState::decodeFailedText();
    }
    void aPlayerFailureShowsItsTextAndTheQueueGoesOn()
    {
        QFETCH(bool, errorEvent);
        QFETCH(QString, text);
        Fixture f;
        auto* page = f.open({.positionMs = cueStartMs(0)});
        LocalMediaLearningState& state = page->state();
        if (errorEvent) {
            QVERIFY(startPlaying(page, f));
            // The player's own wording is not shown; the screen puts its decoding text in its
            // place.
            f.player().emitError(QStringLiteral("demuxer failed"));
        } else {
            // Only one play is refused, so the attempt at the end of the test can succeed.
            f.player().failures.insert(QStringLiteral("play"), 1);
            state.togglePlaying();
        }
        QTRY_COMPARE_WITH_TIMEOUT(state.fields().playbackError, std::optional<QString>(text), kWaitMs);
        QVERIFY(!state.fields().playing);
        QTRY_COMPARE_WITH_TIMEOUT(f.player().commands.last(), QStringLiteral("pause"), kWaitMs);

        // The next command runs as usual.
        const int plays = f.player().count(QStringLiteral("play"));
        state.togglePlaying();
        QTRY_COMPARE_WITH_TIMEOUT(f.player().count(QStringLiteral("play")), plays + 1, kWaitMs);
        QVERIFY(f.player().playing());
        QVERIFY(state.fields().playing);
        QVERIFY(!state.fields().playbackError);
    }

    void autosaveWritesOnlyWhenDirtyAndInOrder()
    {
        Fixture f({.autosaveMs = 50, .seekWatchdogMs = 3000, .durationWaitMs = 15000});
        // The handler outlives this statement inside the fault hook, so the counter is shared with
        // it, and atomic in case writes run on another thread. It counts rename steps as writes
        // and returns false, so no step is made to fail.
        auto writes = std::make_shared<std::atomic<int>>(0);
        f.writeFaults().set([writes](atomic_file::Step step) {
            if (step == atomic_file::Step::rename)
                ++*writes;
            return false;
        });
        auto* page = f.open({.cues = 0, .positionMs = 1000});
        LocalMediaLearningState& state = page->state();
        // Opening may cause saves of its own. They have to settle first, or they would be counted
        // as writes by idle ticks.
        QTRY_VERIFY_WITH_TIMEOUT(!state.fields().dirty && state.pendingSaves() == 0, kWaitMs);
        const int settled = *writes;

        // Ticks with nothing new write nothing.
        QSignalSpy ticks(&state, &LocalMediaLearningState::changed);
        // The changed signal stands in for the housekeeping tick, which sends it even when there
        // is nothing to save. Five signals give an unwanted write several chances to show.
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 5, kWaitMs);
        QCOMPARE(state.pendingSaves(), 0);
        QCOMPARE(int(*writes), settled);

        // Study time makes the state dirty: the next tick writes it, once.
        f.clock = f.clock.addSecs(2);
        QTRY_COMPARE_WITH_TIMEOUT(int(*writes), settled + 1, kWaitMs);
        // The counter already rises at the rename step, so the stored value is polled, not read
        // once.
        QTRY_COMPARE_WITH_TIMEOUT(f.stored().studyMsByDay().value(QStringLiteral("2024-01-05")), 2000, kWaitMs);
        ticks.clear();
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 5, kWaitMs);
        QCOMPARE(int(*writes), settled + 1);

        // Saves asked for in a row reach the store in that order: the last one stays.
        for (qint64 p : {4000, 8000, 12000, 16000})
            state.seekTo(p);
        QVERIFY(f.drained(state));
        QCOMPARE(f.stored().positionMs(), 16000);
    }

    void aFailedSaveShowsItsTextUntilASaveWorks()
    {
        Fixture f({.autosaveMs = 100, .seekWatchdogMs = 3000, .durationWaitMs = 15000});
        auto* page = f.open({.positionMs = cueStartMs(0)});
        LocalMediaLearningState& state = page->state();
        // Set after opening, so the store already holds a good state for the failed save to leave
        // in place.
        f.writeFaults().set([](atomic_file::Step step) { return step == atomic_file::Step::rename; });
        state.seekTo(cueStartMs(2));
        QTRY_COMPARE_WITH_TIMEOUT(state.fields().saveError, LocalMediaLearningState::saveFailedText(), kWaitMs);
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("local-error"))->text(),
                 LocalMediaLearningState::saveFailedText());
        // A save that fails at the rename leaves the earlier contents readable: the store still
        // has the start of cue 0.
        QCOMPARE(f.stored().positionMs(), cueStartMs(0));

        // The housekeeping tick retries; success clears the text.
        f.writeFaults().clear();
        QTRY_VERIFY_WITH_TIMEOUT(!state.fields().saveError, kWaitMs);
        // No new seek was made, so the retry must have written the position and cue that the
        // failed save could not.
        QCOMPARE(f.stored().positionMs(), cueStartMs(2));
        QCOMPARE(f.stored().selectedSubtitle(), std::optional<int>(2));
        QVERIFY(!page->findChild<QLabel*>(QStringLiteral("local-error"))->isVisible());
    }

    void studyTimeIsCountedPerDayWithoutGaps()
    {
        Fixture f({.autosaveMs = 60, .seekWatchdogMs = 3000, .durationWaitMs = 15000});
        // Set before opening, because study time is counted from then on. Two seconds before
        // midnight, a step of 5 seconds splits into 2000 ms for the 5th and 3000 ms for the 6th.
        f.clock = QDateTime(QDate(2024, 1, 5), QTime(23, 59, 58), Qt::LocalTime);
        auto* page = f.open({.cues = 0});
        LocalMediaLearningState& state = page->state();
        auto day = [&](const QString& key) { return f.stored().studyMsByDay().value(key); };

        // Across midnight: each day gets its share.
        f.clock = f.clock.addSecs(5);
        QTRY_COMPARE_WITH_TIMEOUT(day(QStringLiteral("2024-01-06")), 3000, kWaitMs);
        QCOMPARE(day(QStringLiteral("2024-01-05")), 2000);

        // A gap over 10 seconds counts its last 5.
        f.clock = f.clock.addSecs(12);
        // The 12-second step adds only 5000 ms to the 3000 already there, giving 8000.
        QTRY_COMPARE_WITH_TIMEOUT(day(QStringLiteral("2024-01-06")), 8000, kWaitMs);

        // In the background nothing counts, and coming back starts afresh.
        state.applicationStateChanged(Qt::ApplicationInactive);
        f.clock = f.clock.addSecs(4);
        QSignalSpy ticks(&state, &LocalMediaLearningState::changed);
        // Lets several ticks see the moved clock while inactive, so that a tick which wrongly
        // counted background time would have its chance.
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 3, kWaitMs);
        state.applicationStateChanged(Qt::ApplicationActive);
        f.clock = f.clock.addSecs(3);
        // 8000 + 3000 = 11000; had the 4 background seconds counted, it would be 15000.
        QTRY_COMPARE_WITH_TIMEOUT(day(QStringLiteral("2024-01-06")), 11000, kWaitMs);
        QCOMPARE(f.stored().studyMsByDay().size(), 2);
    }

    void theLayoutFollowsTheAppearance()
    {
        Fixture f;
        auto* page = f.open({});
        LocalMediaLearningState& state = page->state();
        AppearanceSettings& appearance = f.services().appearance();
        // The state holds the application's own settings object, not a copy, which is how a choice
        // made elsewhere reaches it.
        QCOMPARE(state.fields().appearance.data(), &appearance);

        state.changeLayout(LocalMediaLayout::cards);
        QCOMPARE(state.fields().layout, LocalMediaLayout::cards);
        QCOMPARE(f.layoutsReported, QList<LocalMediaLayout>{LocalMediaLayout::cards});
        // The state changes at once, while the settings save in the background, so the stored
        // choice is checked after that save.
        QTRY_COMPARE_WITH_TIMEOUT(appearance.pendingSaves(), 0, kWaitMs);
        QCOMPARE(appearance.layout(), LocalMediaLayout::cards);

        // Choosing it again changes nothing; a choice made elsewhere is followed.
        state.changeLayout(LocalMediaLayout::cards);
        QCOMPARE(f.layoutsReported.size(), 1);
        test_support::runTask(appearance.selectLayout(LocalMediaLayout::classic));
        QCOMPARE(state.fields().layout, LocalMediaLayout::classic);
        // The screen takes over the outside choice without reporting it: only a change made
        // through changeLayout is reported.
        QCOMPARE(f.layoutsReported.size(), 1);
    }
};

QTEST_MAIN(TestLearningState)
#include "tst_learning_state.moc"
