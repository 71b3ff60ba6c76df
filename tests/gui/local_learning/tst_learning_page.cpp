// The learning screen as a page: its keys, its view, leaving and closing with the last save,
// and the library's "播放".

#include "gui/local_learning/learning_fixture.h"

#include "core/base/task.h"
#include "gui/local_learning/dictation_input.h"
#include "gui/local_media/library_page.h"
#include "gui/ui/layout_menu.h"
#include "gui/ui/page_factories.h"

#include <QKeyEvent>
#include <QLineEdit>

using namespace learning_test;

namespace {

// Sends a key press straight to `target`, as the window would to the focused widget.
bool press(QWidget* target, int key, bool autoRepeat = false)
{
    // A line edit inserts the text of a key event, not its key code. The printable keys therefore
    // carry their character; without it, the check that bound keys stay out of the input would
    // pass for nothing.
    QString text;
    if (key == Qt::Key_Space)
        text = QStringLiteral(" ");
    else if (key == Qt::Key_1)
        text = QStringLiteral("1");
    else if (key == Qt::Key_QuoteLeft)
        text = QStringLiteral("`");
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text, autoRepeat);
    // sendEvent delivers before it returns, so callers can compare the state on the next line.
    QApplication::sendEvent(target, &event);
    return event.isAccepted();
}

} // namespace

// The tests drive a whole page over a fake player and a real store. Two tools shape the saves:
// f.writeFaults() makes a write fail, and a WriteGate holds it until released, which gives the
// tests a sure moment in the middle of a save. Closing and leaving run on after the call that
// starts them, so their results are waited for with the QTRY macros.
class TestLearningPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keys_data()
    {
        QTest::addColumn<bool>("onInput");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("autoRepeat");
        // Names the one change the key may cause, or "none" for a held key. Space is the key that
        // depends on where it lands: it submits in the input and plays on the page.
        QTest::addColumn<QString>("effect");
        QTest::newRow("input F2: auto-skip") << true << int(Qt::Key_F2) << false << QStringLiteral("auto-skip");
        QTest::newRow("input F4: video") << true << int(Qt::Key_F4) << false << QStringLiteral("video");
        QTest::newRow("input Space: submit") << true << int(Qt::Key_Space) << false << QStringLiteral("submit");
        QTest::newRow("input Tab: text and look-up") << true << int(Qt::Key_Tab) << false << QStringLiteral("reveal");
        QTest::newRow("input backquote: translation") << true << int(Qt::Key_QuoteLeft) << false
                                                      << QStringLiteral("translation");
        QTest::newRow("input 1: statistics") << true << int(Qt::Key_1) << false << QStringLiteral("statistics");
        QTest::newRow("input Space held") << true << int(Qt::Key_Space) << true << QStringLiteral("none");
        QTest::newRow("input Tab held") << true << int(Qt::Key_Tab) << true << QStringLiteral("none");
        QTest::newRow("page Space: play") << false << int(Qt::Key_Space) << false << QStringLiteral("play");
        QTest::newRow("page 1: statistics") << false << int(Qt::Key_1) << false << QStringLiteral("statistics");
        QTest::newRow("page F4: video") << false << int(Qt::Key_F4) << false << QStringLiteral("video");
        QTest::newRow("page F2: auto-skip") << false << int(Qt::Key_F2) << false << QStringLiteral("auto-skip");
        QTest::newRow("page F2 held") << false << int(Qt::Key_F2) << true << QStringLiteral("none");
    }
    // Looks at the same properties in every row, whatever the expected effect, so a key that also
    // changes something else fails its row.
    void keys()
    {
        QFETCH(bool, onInput);
        QFETCH(int, key);
        QFETCH(bool, autoRepeat);
        QFETCH(QString, effect);
        Fixture f;
        auto* page = f.open({.positionMs = cueStartMs(0)});
        LocalMediaLearningState& state = page->state();
        LocalLearningPresentation& presentation = page->presentation();
        QLineEdit* input = page->input();
        // The focus arrives through the event loop. It is needed here because the input rows check
        // at the end that it was kept.
        QTRY_VERIFY_WITH_TIMEOUT(input->hasFocus(), kWaitMs);
        QTest::keyClicks(input, QStringLiteral("says"));
        QCOMPARE(state.fields().input, QStringLiteral("says"));
        // Gives the look-up a known word and brings the dictionary tab forward, so that a change
        // of either can be told from the start.
        presentation.lookup(QStringLiteral("earlier"));
        // `before` is a copy, while `after` below is a reference into the live state. Making this
        // one a reference too would compare the state with itself.
        const LocalLearningFields before = state.fields();
        const LocalPresentationFields shownBefore = presentation.fields();

        // The cast gives both branches the type QWidget*; a line edit and the page have no common
        // pointer type of their own for the conditional.
        press(onInput ? static_cast<QWidget*>(input) : page, key, autoRepeat);
        const LocalLearningFields& after = state.fields();
        const LocalPresentationFields& shownAfter = presentation.fields();

        QCOMPARE(after.item.autoSkipGaps(), effect == QStringLiteral("auto-skip") ? !before.item.autoSkipGaps()
                                                                                  : before.item.autoSkipGaps());
        QCOMPARE(shownAfter.videoVisible, effect == QStringLiteral("video") ? !shownBefore.videoVisible : shownBefore.videoVisible);
        // The translation, the original text and playing are off at the start, so these are
        // compared with the effect directly, without a snapshot.
        QCOMPARE(shownAfter.translationVisible, effect == QStringLiteral("translation"));
        QCOMPARE(after.originalVisible, effect == QStringLiteral("reveal"));
        QCOMPARE(shownAfter.sidebarTab, effect == QStringLiteral("statistics") ? LocalSidebarTab::statistics : LocalSidebarTab::dictionary);
        QCOMPARE(after.playing, effect == QStringLiteral("play"));
        if (effect == QStringLiteral("submit")) {
            // Submitting judges the word, reveals it in the cue and empties the input for the next
            // one.
            QCOMPARE(after.feedback, std::optional<QString>(QStringLiteral("says ✓")));
            QCOMPARE(after.revealed, QSet<QString>{QStringLiteral("says")});
            QCOMPARE(input->text(), QString());
        } else {
            // Bound keys never reach the text.
            QCOMPARE(input->text(), QStringLiteral("says"));
            QVERIFY(!after.feedback);
        }
        // Tab shows the text, looks up the first word not typed yet, and keeps the focus.
        QCOMPARE(shownAfter.lookupWord, std::optional<QString>(effect == QStringLiteral("reveal") ? QStringLiteral("cue")
                                                                                             : QStringLiteral("earlier")));
        if (onInput)
            QVERIFY(input->hasFocus());
    }

    void inputKeysWaitForTheMedia()
    {
        Fixture f;
        // The player stays in its opening, so the screen is up but not ready. The second argument
        // of open() is false because waiting for readiness would not end.
        f.players.setSetup([](FakeLocalMediaPlayback& player) { player.holdOpen = true; });
        auto* page = f.open({}, false);
        LocalLearningPresentation& presentation = page->presentation();
        QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        // False means the key was not taken: an unready screen has nothing to submit, and Space
        // cannot start playing either.
        QVERIFY(!page->inputKey(f4));
        QVERIFY(!page->inputKey(space));
        QVERIFY(!page->pageKey(space, false));
        // The screen's own F4 needs no media.
        QVERIFY(page->pageKey(f4, false));
        // The video was visible at first and two F4 presses were made. It is hidden now, so only
        // the page's press toggled it; had the input's press counted too, it would be visible
        // again.
        QVERIFY(!presentation.fields().videoVisible);
        QVERIFY(page->findChild<QProgressBar*>(QStringLiteral("local-opening"))->isVisible());
        QVERIFY(!page->findChild<QAbstractButton*>(QStringLiteral("local-media-play"))->isEnabled());
    }

    void theViewShowsTheCueAndThePosition()
    {
        Fixture f;
        // The saved position, 65 s, lies past the media's length, which the timeline gives as 1:00
        // below. The cue shown is the selected one, Cue1.
        auto* page = f.open({.positionMs = 65 * 1000, .selected = 1});
        LocalMediaLearningState& state = page->state();
        auto* cue = page->findChild<LocalFittedText*>(QStringLiteral("local-word-reveal"));
        // Letters become underscores and digits stay: "Cue1 says hello" has 3, 4 and 5 letters to
        // find.
        QCOMPARE(cue->text(), QStringLiteral("___1 ____ _____"));
        state.setInput(QStringLiteral("hello"));
        state.submit();
        // A word is revealed in its own place, so the words need not be typed from left to right.
        QCOMPARE(cue->text(), QStringLiteral("___1 ____ hello"));
        auto* result = page->findChild<LocalFittedText*>(QStringLiteral("local-answer-result"));
        QCOMPARE(result->text(), QStringLiteral("hello ✓"));
        state.setInput(QStringLiteral("nope"));
        state.submit();
        QCOMPARE(result->text(), QStringLiteral("nope ✗，再听一次"));
        state.showOriginal(true);
        // With the original shown, the words are buttons numbered from 0, and carry the text as
        // written, capital and digit included.
        QCOMPARE(page->findChild<QAbstractButton*>(QStringLiteral("local-cue-word-0"))->text(), QStringLiteral("Cue1"));
        QCOMPARE(page->findChild<QAbstractButton*>(QStringLiteral("local-cue-word-2"))->text(), QStringLiteral("hello"));
        QVERIFY(page->findChild<QWidget*>(QStringLiteral("local-video-area"))->isVisible());
        QVERIFY(!page->findChild<QLabel*>(QStringLiteral("local-no-cues"))->isVisible());
        // Showing the text of a pending cue counts as a wrong attempt.
        QVERIFY(state.fields().item.wrong().contains(1));
        QCOMPARE(state.fields().item.history().value(1).errors(), 1);

        page->findChild<QAbstractButton*>(QStringLiteral("local-media-play"))->click();
        // The buttons start work that ends later, so the player's state is waited for after each
        // click.
        QTRY_VERIFY_WITH_TIMEOUT(f.player().playing(), kWaitMs);
        page->findChild<QAbstractButton*>(QStringLiteral("local-media-pause"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!f.player().playing(), kWaitMs);
        QVERIFY(!state.fields().playing);
        // The timeline of the timing panel shows the position and the length.
        state.setTimingVisible(true);
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("local-timeline-position"))->text(), QStringLiteral("0:05"));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("local-timeline-duration"))->text(), QStringLiteral("1:00"));
    }

    void typingEveryWordCompletesTheCue()
    {
        Fixture f;
        auto* page = f.open({.positionMs = cueStartMs(0)});
        LocalMediaLearningState& state = page->state();
        // Backwards, with a capital and without the digit of "Cue0": order and case do not matter
        // for completing a cue.
        for (const QString& word : {QStringLiteral("hello"), QStringLiteral("Says"), QStringLiteral("cue")}) {
            state.setInput(word);
            state.submit();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!state.fields().completing, kWaitMs);
        // Saved as mastered with one correct attempt, and on to the next pending cue.
        const LocalMediaItem stored = f.stored();
        QVERIFY(stored.mastered().contains(0));
        QCOMPARE(stored.history().value(0).correct(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(state.fields().index, 1, kWaitMs);
        // The advance also moves the player, to the start of cue 1.
        QCOMPARE(f.player().named(QStringLiteral("seek")).last(), QStringLiteral("seek %1").arg(cueStartMs(1)));
    }

    void closingDuringASaveStoresTheLastPosition()
    {
        Fixture f;
        auto* page = f.open({.positionMs = cueStartMs(0)});
        LocalMediaLearningState& state = page->state();
        // Guarded, because the state is deleted once the page has left, and the test checks just
        // that.
        QPointer<LocalMediaLearningState> alive(&state);
        {
            // The seek's save waits in the gate, so going back meets a store that is still busy.
            WriteGate gate(f.writeFaults());
            state.seekTo(cueStartMs(2) + 300);
            QTRY_VERIFY_WITH_TIMEOUT(gate.writeWaiting(), kWaitMs);
            // Leaving waits for the save; the store is still busy with the first.
            QVERIFY(!f.navigator()->back());
            QVERIFY(state.fields().leaving);
            QCOMPARE(f.navigator()->top(), page);
            gate.release();
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.navigator()->top(), f.navigator()->root(), kWaitMs);
        QVERIFY(f.statesGone());
        QVERIFY(!alive);
        const LocalMediaItem stored = f.stored();
        QCOMPARE(stored.positionMs(), cueStartMs(2) + 300);
        // The selection follows the position: 300 ms after the start of cue 2 is still cue 2.
        QCOMPARE(stored.selectedSubtitle(), std::optional<int>(2));
        // The last player made is gone too, so leaving left neither a state nor a player behind.
        QVERIFY(!f.players.last());
    }

    void aPageTornDownMidSaveStillWritesIt()
    {
        Fixture f;
        auto* page = f.open({.positionMs = cueStartMs(0)});
        QPointer<LocalMediaLearningState> state(&page->state());
        QPointer<FakeLocalMediaPlayback> player(&f.player());
        {
            WriteGate gate(f.writeFaults());
            state->seekTo(cueStartMs(1) + 100);
            QTRY_VERIFY_WITH_TIMEOUT(gate.writeWaiting(), kWaitMs);
            // Takes the page away directly, without the leaving that would wait for the save.
            f.navigator()->popPage(page);
            // The page is deleted by a posted event. Sending it now makes the deletion happen
            // while the gate still holds the write.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // The state outlives its page because a save is pending. It is already marked as
            // disposed and goes after the write, as the checks below the gate show.
            QVERIFY(state);
            QVERIFY(state->fields().disposed);
            gate.release();
        }
        QVERIFY(f.statesGone());
        QVERIFY(!player);
        QCOMPARE(f.stored().positionMs(), cueStartMs(1) + 100);
    }

    void aFailedLeaveKeepsTheScreen()
    {
        Fixture f;
        auto* page = f.open({.positionMs = cueStartMs(0)});
        f.writeFaults().set([](atomic_file::Step step) { return step == atomic_file::Step::rename; });
        // The attempt to leave saves first; the rename fails, so `leaving` falls back and the page
        // stays with its error.
        QVERIFY(!f.navigator()->back());
        QTRY_VERIFY_WITH_TIMEOUT(!page->state().fields().leaving, kWaitMs);
        QCOMPARE(page->state().fields().saveError, LocalLearningSaver::saveFailedText());
        QCOMPARE(f.navigator()->top(), page);
        // The page still refuses a plain pop, so a later attempt to leave goes through the save
        // again.
        QVERIFY(!page->state().fields().canPop);

        f.writeFaults().clear();
        // Nothing is left over from the failed attempt: with the fault gone, the page's own back
        // button saves and leaves.
        page->findChild<QToolButton*>(QStringLiteral("page-back"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.navigator()->top(), f.navigator()->root(), kWaitMs);
    }

    void closingTheWindowLeavesFirst()
    {
        Fixture f;
        auto* page = f.open({.positionMs = cueStartMs(0)});
        QVERIFY(startPlaying(page, f));
        {
            WriteGate gate(f.writeFaults());
            page->state().seekTo(cueStartMs(2));
            QTRY_VERIFY_WITH_TIMEOUT(gate.writeWaiting(), kWaitMs);
            // close() returns false since the page refuses the event for now. The window stays
            // visible until the save has ended and then closes without another request.
            QVERIFY(!f.window().close());
            QVERIFY(f.window().isVisible());
            gate.release();
        }
        // The screen saves, closes, and then the window closes.
        QTRY_VERIFY_WITH_TIMEOUT(!f.window().isVisible(), kWaitMs);
        QVERIFY(f.statesGone());
        QCOMPARE(f.stored().positionMs(), cueStartMs(2));
        QCOMPARE(f.navigator()->top(), f.navigator()->root());
    }

    void aSecondCloseAfterAFailedSaveQuits()
    {
        Fixture f;
        auto* page = f.open({.positionMs = cueStartMs(0)});
        QPointer<LocalMediaLearningState> state(&page->state());
        // Counts the releases, to show below that closing in spite of the failure lets go of the
        // state exactly once.
        QSignalSpy released(state, &LocalMediaLearningState::released);
        f.writeFaults().set([](atomic_file::Step step) { return step == atomic_file::Step::rename; });
        QVERIFY(!f.window().close());
        QTRY_VERIFY_WITH_TIMEOUT(page->state().fields().saveError.has_value(), kWaitMs);
        // The first attempt has to be over before the second close, or that one would meet a page
        // still leaving.
        QTRY_VERIFY_WITH_TIMEOUT(!page->state().fields().leaving, kWaitMs);
        QVERIFY(f.window().isVisible());

        // A full disk must not trap the learner: the second close goes.
        QVERIFY(!f.window().close());
        QTRY_VERIFY_WITH_TIMEOUT(!f.window().isVisible(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(released.count(), 1, kWaitMs);
        // The state has nothing left to do, but the page still reads it: it stays until the page
        // goes, and goes with it.
        QTRY_VERIFY_WITH_TIMEOUT(!state || (state->pendingActions() == 0 && state->pendingSaves() == 0), kWaitMs);
        // Sends deletions that are already posted, so the check after it would notice a state
        // deleted too early.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(state);
        // With the state released, the page no longer holds up a close; popping it then deletes
        // the state as well.
        QVERIFY(page->allowWindowClose());
        f.navigator()->popToRoot();
        QVERIFY(f.statesGone());
    }

    // A window close whose save fails tells the learner what is unsaved: closing anyway goes
    // without it, a retry that works saves and closes, dismissing the question stays.
    void aFailedSaveOnClosingAsksTheLearner_data()
    {
        // The button to press, or empty for dismissing the dialog. The stored position tells
        // whether the change was saved: cue 2 after a retry that works, the old cue 0 otherwise.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("windowCloses");
        QTest::addColumn<qint64>("storedPosition");
        QTest::newRow("close anyway") << QStringLiteral("local-close-anyway") << true << cueStartMs(0);
        QTest::newRow("retry once there is room") << QStringLiteral("local-close-retry") << true << cueStartMs(2);
        QTest::newRow("stay") << QString() << false << cueStartMs(0);
    }
    void aFailedSaveOnClosingAsksTheLearner()
    {
        QFETCH(QString, answer);
        QFETCH(bool, windowCloses);
        QFETCH(qint64, storedPosition);
        Fixture f;
        auto* page = f.open({.positionMs = cueStartMs(0)});
        f.writeFaults().set([](atomic_file::Step step) { return step == atomic_file::Step::rename; });
        // The change that cannot be saved. The fault is set before it, so its own save fails as
        // the one for closing does.
        page->state().seekSentence(2);
        QVERIFY(!f.window().close());
        QDialog* dialog = waitForDialog(QStringLiteral("local-close-unsaved-dialog"));
        QVERIFY(dialog);
        QCOMPARE(page->state().fields().saveError, LocalLearningSaver::saveFailedText());
        QVERIFY(f.window().isVisible());
        // The safe answer has the focus and is the one Enter presses.
        auto* retry = dialog->findChild<QPushButton*>(QStringLiteral("local-close-retry"));
        QVERIFY(retry && retry->isDefault());
        QCOMPARE(dialog->focusWidget(), retry);

        // The fault has to go before the button is pressed, since the retry writes straight away.
        if (answer == QStringLiteral("local-close-retry"))
            f.writeFaults().clear();
        // Rejecting the dialog is how it ends when no button is chosen, and it counts as staying.
        if (answer.isEmpty())
            dialog->reject();
        else
            QVERIFY(pressInDialog(dialog, answer));
        if (windowCloses) {
            QTRY_VERIFY_WITH_TIMEOUT(!f.window().isVisible(), kWaitMs);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!dialogShown(QStringLiteral("local-close-unsaved-dialog")), kWaitMs);
            QVERIFY(f.window().isVisible());
            QCOMPARE(f.navigator()->top(), page);
            // Staying leaves a working screen: the state was not disposed of by the attempt to
            // close.
            QVERIFY(!page->state().fields().disposed);
        }
        f.writeFaults().clear();
        QCOMPARE(f.stored().positionMs(), storedPosition);
    }

    void closingWhileOpeningReleasesThePlayerAtOnce()
    {
        Fixture f;
        f.players.setSetup([](FakeLocalMediaPlayback& player) { player.holdOpen = true; });
        auto* page = f.open({}, false);
        // Opening starts later than the page, so the player to watch has to exist first.
        QTRY_VERIFY_WITH_TIMEOUT(f.players.last(), kWaitMs);
        QPointer<FakeLocalMediaPlayback> player(f.players.last());
        f.navigator()->popPage(page);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The player object is still there but already disposed: it is released without waiting
        // for the opening, which would not end here.
        QVERIFY(player && player->disposed());
        QVERIFY(f.statesGone());
        // Closing before the media was ready leaves the stored position as it was.
        QCOMPARE(f.stored().positionMs(), 0);
    }

    void theErrorLineShowsWhatWentWrong_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("text");
        QTest::newRow("no length") << QStringLiteral("length") << LocalSentencePlayer::playFailedText();
        QTest::newRow("a seek nobody confirms") << QStringLiteral("seek") << LocalSentencePlayer::seekStalledText();
        QTest::newRow("a failed save") << QStringLiteral("save") << LocalLearningSaver::saveFailedText();
    }
    void theErrorLineShowsWhatWentWrong()
    {
        QFETCH(QString, fault);
        QFETCH(QString, text);
        // Short times make the failures come quickly: the wait for a length ends after 150 ms and
        // that for a seek's confirmation after 200 ms.
        Fixture f({.autosaveMs = 100, .seekWatchdogMs = 200, .durationWaitMs = 150});
        if (fault == QStringLiteral("length"))
            f.players.setSetup([](FakeLocalMediaPlayback&) {});
        // Without a length the page does not become ready, so only the other two rows wait for
        // that.
        auto* page = f.open({.positionMs = cueStartMs(0)}, fault != QStringLiteral("length"));
        auto* error = page->findChild<QLabel*>(QStringLiteral("local-error"));
        auto* opening = page->findChild<QProgressBar*>(QStringLiteral("local-opening"));
        // The bar moves only while the page is still opening; the two other rows start from a page
        // that is ready.
        QCOMPARE(opening->isVisible(), fault == QStringLiteral("length"));
        QVERIFY(!error->isVisible());
        if (fault == QStringLiteral("seek")) {
            // The player takes the seek but does not confirm it, so the watchdog has to end the
            // wait.
            f.player().confirmSeeks = false;
            page->state().seekTo(cueStartMs(2), {.play = true});
        } else if (fault == QStringLiteral("save")) {
            f.writeFaults().set([](atomic_file::Step step) { return step == atomic_file::Step::rename; });
            page->state().seekTo(cueStartMs(2));
        }
        QTRY_COMPARE_WITH_TIMEOUT(error->text(), text, kWaitMs);
        QVERIFY(error->isVisible());
        if (fault == QStringLiteral("length")) {
            // A failed opening is over: nothing goes on moving beside its text, in either layout.
            QVERIFY(!opening->isVisible());
            // The other layout's body is built after the failure, so it has to take the error and
            // the ended opening from the state.
            page->state().changeLayout(LocalMediaLayout::cards);
            QTRY_VERIFY_WITH_TIMEOUT(!page->findChild<QWidget*>(QStringLiteral("local-classic-view")), kWaitMs);
            QVERIFY(page->findChild<QLabel*>(QStringLiteral("local-error"))->isVisible());
            QVERIFY(!page->findChild<QProgressBar*>(QStringLiteral("local-opening"))->isVisible());
        }
        // Only the save can recover here. After the fault is cleared the test asks for nothing
        // more, so a save the screen makes by itself has to remove the line.
        if (fault != QStringLiteral("save"))
            return;
        // A save that works again clears it.
        f.writeFaults().clear();
        QTRY_VERIFY_WITH_TIMEOUT(!error->isVisible(), kWaitMs);
    }

    // The other layout's body is made over several turns of the event loop: until it is ready the
    // current body stays shown and takes typing, and what was typed meanwhile is in the new one.
    void aLayoutSwitchKeepsTheOldBodyWorkingUntilTheNewOneIsMade_data()
    {
        QTest::addColumn<LocalMediaLayout>("from");
        QTest::addColumn<LocalMediaLayout>("to");
        QTest::newRow("to cards") << LocalMediaLayout::classic << LocalMediaLayout::cards;
        QTest::newRow("to classic") << LocalMediaLayout::cards << LocalMediaLayout::classic;
    }
    void aLayoutSwitchKeepsTheOldBodyWorkingUntilTheNewOneIsMade()
    {
        QFETCH(LocalMediaLayout, from);
        QFETCH(LocalMediaLayout, to);
        const auto bodyName = [](LocalMediaLayout layout) {
            return layout == LocalMediaLayout::classic ? QStringLiteral("local-classic-view")
                                                       : QStringLiteral("local-learning-cards-view");
        };
        Fixture f;
        // The screen follows the program's layout: it is the one the learner chose last.
        test_support::runTask(f.services().appearance().selectLayout(from));
        f.layout = from;
        auto* page = f.open({.positionMs = cueStartMs(1), .selected = 1});
        // Guarded, because the old body is expected to be deleted once the new one takes over.
        QPointer<QWidget> old = page->findChild<QWidget*>(bodyName(from));
        QLineEdit* typing = page->input();
        QTRY_VERIFY_WITH_TIMEOUT(typing->hasFocus(), kWaitMs);

        page->state().changeLayout(to);
        const auto shown = [&] {
            auto* body = page->findChild<QWidget*>(bodyName(to));
            return body && body->isVisible();
        };
        // Runs the event loop one turn at a time, to look at the page between the steps of the
        // switch. In each turn the old body must be visible and its input still the page's input.
        int turns = 0;
        while (!shown()) {
            QVERIFY(old && old->isVisible());
            QCOMPARE(page->input(), typing);
            // One turn after the start the switch is under way. The letters go into the old body
            // and are looked for in the new one below.
            if (turns == 1)
                QTest::keyClicks(typing, QStringLiteral("sa"));
            QCoreApplication::processEvents();
            // The limit makes a switch that does not end a failure instead of an endless loop.
            QVERIFY(++turns < 100);
        }
        // With 2 turns or more, the pass with turns == 1 took place, so "sa" was really typed
        // during the switch. A body made in one turn would leave that untested.
        QVERIFY(turns > 1);
        // The old body is gone as soon as the new one is visible, so the page has a single view
        // and a single input.
        QVERIFY(!old);
        QCOMPARE(page->findChildren<LocalLearningView*>().size(), 1);
        QCOMPARE(page->state().fields().input, QStringLiteral("sa"));
        QCOMPARE(page->input()->text(), QStringLiteral("sa"));
        // The focus moves to the new input by itself; the learner does not have to click before
        // typing on.
        QVERIFY(page->input()->hasFocus());
        // Going on typing lands in the new body.
        QTest::keyClicks(page->input(), QStringLiteral("ys"));
        QCOMPARE(page->state().fields().input, QStringLiteral("says"));
    }

    // Choosing the shown layout again before the other one's body is made keeps the shown body.
    void choosingBackBeforeTheSwitchEndsKeepsTheBody()
    {
        Fixture f;
        auto* page = f.open({});
        QPointer<QWidget> classic = page->findChild<QWidget*>(QStringLiteral("local-classic-view"));
        page->state().changeLayout(LocalMediaLayout::cards);
        // One turn lets the switch begin, so that choosing classic again interrupts it rather than
        // coming before it.
        QCoreApplication::processEvents();
        page->state().changeLayout(LocalMediaLayout::classic);
        // Ten more turns give an abandoned switch the chance to show itself; one that was not
        // stopped would replace the body or add a second view.
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
        QVERIFY(classic && classic->isVisible());
        QCOMPARE(page->findChildren<LocalLearningView*>().size(), 1);
        // The half-made body leaves no second layout menu behind either.
        QCOMPARE(page->findChildren<LocalMediaLayoutMenu*>().size(), 1);
    }

    void theScreenFollowsTheProgramsLayout()
    {
        Fixture f;
        auto* page = f.open({});
        AppearanceSettings& appearance = f.services().appearance();
        // The state refers to the program's own settings object, so a choice made elsewhere in the
        // program reaches this screen.
        QCOMPARE(page->state().fields().appearance.data(), &appearance);
        // Changed through the settings and not through the state, unlike in the tests of the
        // switch.
        test_support::runTask(appearance.selectLayout(LocalMediaLayout::cards));
        QCOMPARE(page->state().fields().layout, LocalMediaLayout::cards);
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QWidget*>(QStringLiteral("local-learning-cards-view")), kWaitMs);
        // The screen does not report a layout it was told to take; a report would send the
        // program's own choice back to it.
        QVERIFY(f.layoutsReported.isEmpty());
    }

    void theLibraryPlaysTheItemHereAndReloads()
    {
        Fixture f;
        // Only puts the item in the store; the library has to open the screen itself.
        f.seed({.positionMs = cueStartMs(0)});
        // Registered before the library plays anything, because the library reaches the learning
        // screen through the registered pages.
        LocalMediaLearningPage::registerPage(f.root()->pages(), f.environment());
        auto* library = new LocalMediaLibraryPage(false, f.store());
        f.navigator()->push(library);
        QTRY_VERIFY_WITH_TIMEOUT(!library->state().loading, kWaitMs);
        QPointer<LocalMediaLearningPage> screen;
        // Run as a task, so the test can work on the screen that playing opens and close it again.
        startTask(library, library->actions().play(QStringLiteral("a1")));
        // The assignment is part of the condition: the cast gives null while another page is on
        // top, and the wait goes on until the learning page is there.
        QTRY_VERIFY_WITH_TIMEOUT((screen = qobject_cast<LocalMediaLearningPage*>(f.navigator()->top())), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(screen->state().fields().ready, kWaitMs);
        screen->state().seekTo(cueStartMs(2));

        screen->findChild<QToolButton*>(QStringLiteral("page-back"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.navigator()->top(), library, kWaitMs);
        // The test does not ask for a reload, so the new position shows that the library reads its
        // items again after the screen has closed.
        QTRY_COMPARE_WITH_TIMEOUT(library->state().data->items().value(0).positionMs(), cueStartMs(2), kWaitMs);
    }
};

QTEST_MAIN(TestLearningPage)
#include "tst_learning_page.moc"
