// The learner's actions on the current cue: judging typed words, revealing, completing and
// ignoring with the review schedule of the plan active at that moment, a completion whose save
// fails, studying again, the completion dialog and leaving after the last save. A fake player
// and the real store.

#include "gui/local_learning/learning_fixture.h"

#include "core/base/task.h"
#include "core/local_learning/local_review_settings.h"

using namespace learning_test;
using namespace Qt::StringLiterals;

namespace {

// Submits the words one at a time. The word that finishes a cue starts a completion that goes on
// after this returns, so callers wait for `completing` to fall before they look at the result.
void typeWords(LocalMediaLearningState& state, const QStringList& words)
{
    for (const QString& word : words) {
        state.setInput(word);
        state.submit();
    }
}

// The words of one cue as they are typed. The first word of the text carries the cue's number, as
// in "Cue1", and is accepted without it.
const QStringList kAllWords{u"cue"_s, u"says"_s, u"hello"_s};

} // namespace

// The tests compare two copies of the item: state.fields().item is the working copy and changes at
// once, f.stored() is what the store holds. Reading the stored one comes after f.drained(), so
// that pending saves have ended.
class TestLearningActions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aCompletionIsScheduledByThePlanActiveThen_data()
    {
        QTest::addColumn<bool>("customPlan");
        QTest::addColumn<qint64>("firstIntervalS");
        // The interval is the plan's first step in seconds: 300 for the built-in plan, 120 for the
        // custom plan saved below.
        QTest::newRow("built-in plan") << false << qint64(300);
        QTest::newRow("custom plan made active on the open screen") << true << qint64(120);
    }
    void aCompletionIsScheduledByThePlanActiveThen()
    {
        QFETCH(bool, customPlan);
        QFETCH(qint64, firstIntervalS);
        Fixture f;
        auto* page = f.open({.positionMs = cueStartMs(0)});
        LocalMediaLearningState& state = page->state();
        if (customPlan) {
            using std::chrono::seconds;
            // Saved and made active after the page was opened, so the row passes only if the
            // completion looks up the plan at that moment and not at opening.
            test_support::runTask(f.services().reviewSettings().savePlan(u"短计划"_s, {seconds(120), seconds(600)}, true));
        }

        // A wrong word only answers: the cue is neither wrong nor counted.
        typeWords(state, {u"goodbye"_s});
        QCOMPARE(state.fields().feedback, std::optional<QString>(u"goodbye ✗，再听一次"_s));
        QVERIFY(!state.fields().item.wrong().contains(0));
        QVERIFY(!state.fields().item.history().contains(0));

        // Showing the text of the due cue is the wrong attempt: the cue goes to wrong.
        state.showOriginal(true);
        // Hidden again before typing; the error counted when the text was shown stays.
        state.showOriginal(false);
        QVERIFY(state.fields().item.wrong().contains(0));
        QCOMPARE(state.fields().item.history().value(0).errors(), 1);

        typeWords(state, kAllWords);
        QTRY_VERIFY_WITH_TIMEOUT(!state.fields().completing, kWaitMs);
        QVERIFY(f.drained(state));
        const LocalMediaItem stored = f.stored();
        QVERIFY(stored.mastered().contains(0));
        QVERIFY(!stored.wrong().contains(0));
        // A wrong cue starts its review round at the plan's first step.
        QCOMPARE(stored.reviewAt().value(0), f.clock.toMSecsSinceEpoch() + firstIntervalS * 1000);
        const LocalSentenceHistory history = stored.history().value(0);
        QCOMPARE(history.correct(), 1);
        QCOMPARE(history.errors(), 1);
        // One reveal and one completion. The mistyped "goodbye" is in neither count.
        QCOMPARE(history.attempts(), 2);
        QCOMPARE(state.fields().index, 1);
    }

    void ignoringRecordsNoHistory()
    {
        Fixture f;
        auto* page = f.open({.positionMs = cueStartMs(0)});
        LocalMediaLearningState& state = page->state();
        // Makes the cue wrong first, so that ignoring it has a mark to remove and an error count
        // to leave alone.
        state.showOriginal(true);
        QVERIFY(state.fields().item.wrong().contains(0));
        // Read before the click and compared with the stored count afterwards, which proves that
        // ignoring added nothing.
        const int errors = state.fields().item.history().value(0).errors();

        page->findChild<QAbstractButton*>(u"local-ignore"_s)->click();
        QCOMPARE(state.fields().feedback, std::optional<QString>(u"已忽略本句"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!state.fields().completing, kWaitMs);
        QVERIFY(f.drained(state));
        const LocalMediaItem stored = f.stored();
        QVERIFY(stored.ignored().contains(0));
        QVERIFY(!stored.mastered().contains(0));
        QVERIFY(!stored.wrong().contains(0));
        // An ignored cue leaves the review schedule altogether: its due time, the start of its
        // round and its progress are gone.
        QVERIFY(!stored.reviewAt().contains(0));
        QVERIFY(!stored.reviewStartedAt().contains(0));
        QVERIFY(!stored.reviewProgress().contains(0));
        QCOMPARE(stored.history().value(0).errors(), errors);
        QCOMPARE(stored.history().value(0).correct(), 0);
        QCOMPARE(state.fields().index, 1);
    }

    void aCompletionWhoseSaveFailsStaysOnTheCueAndPaused()
    {
        Fixture f;
        auto* page = f.open({.positionMs = cueStartMs(0), .autoSkipGaps = false});
        LocalMediaLearningState& state = page->state();
        QVERIFY(startPlaying(page, f));
        QVERIFY(state.fields().playing);

        // Fails the rename that would put the new file in place, so the store keeps the old
        // contents while the fault is set.
        f.writeFaults().set([](atomic_file::Step step) { return step == atomic_file::Step::rename; });
        typeWords(state, kAllWords);
        QTRY_VERIFY_WITH_TIMEOUT(!state.fields().completing, kWaitMs);
        QVERIFY(f.drained(state));
        QCOMPARE(state.fields().saveError, LocalLearningSaver::saveFailedText());
        QCOMPARE(page->findChild<QLabel*>(u"local-error"_s)->text(), LocalLearningSaver::saveFailedText());
        // The screen stays on the cue, and knows the player is paused.
        QCOMPARE(state.fields().index, 0);
        // Done but not advanced: the cue counts as finished in the working copy, while the store
        // below does not know of it yet.
        QVERIFY(state.fields().cueDone);
        QVERIFY(!f.player().playing());
        QVERIFY(!state.fields().playing);
        QVERIFY(state.fields().item.mastered().contains(0));
        QVERIFY(!f.stored().mastered().contains(0));

        // Play plays again (it would pause a screen that believed it still played), and the
        // completion kept in the working copy is saved by the next save.
        f.writeFaults().clear();
        QVERIFY(startPlaying(page, f));
        QVERIFY(state.fields().playing);
        // No word is typed again here; the mastered mark comes from the working copy that outlived
        // the failed save.
        QVERIFY(f.drained(state));
        QVERIFY(f.stored().mastered().contains(0));
        QVERIFY(!state.fields().saveError);
    }

    void aSeekDuringTheSaveStopsTheAdvance()
    {
        Fixture f;
        auto* page = f.open({.positionMs = cueStartMs(0)});
        LocalMediaLearningState& state = page->state();
        {
            // Holds the completion's write, so the seek falls between the last word and the
            // advance. The gate is released before the waits below, which need the write to
            // finish.
            WriteGate gate(f.writeFaults());
            typeWords(state, kAllWords);
            QTRY_VERIFY_WITH_TIMEOUT(gate.writeWaiting(), kWaitMs);
            state.seekSentence(2);
            gate.release();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!state.fields().completing, kWaitMs);
        QVERIFY(f.drained(state));
        // The completion would have gone on to cue 1; the learner's own choice of cue 2 wins, and
        // no later seek follows it.
        QCOMPARE(state.fields().index, 2);
        QCOMPARE(f.player().named(u"seek"_s).last(), u"seek %1"_s.arg(cueStartMs(2)));
    }

    void retryMakesTheCueWrongAndPlaysItAgain()
    {
        Fixture f;
        // The page opens on a cue that is already mastered, the state from which studying again
        // makes sense.
        auto* page = f.open({.positionMs = cueStartMs(1), .done = {1}});
        LocalMediaLearningState& state = page->state();
        QCOMPARE(state.fields().index, 1);
        // One accepted word gives `revealed` something to lose, so its being empty after the retry
        // means something.
        state.setInput(u"says"_s);
        state.submit();
        state.retry();
        QVERIFY(state.fields().item.wrong().contains(1));
        QVERIFY(!state.fields().item.mastered().contains(1));
        // The old review time goes with the mastered mark, and the cue counts as wrong again.
        QVERIFY(!state.fields().item.reviewAt().contains(1));
        QVERIFY(state.fields().revealed.isEmpty());
        QVERIFY(f.drained(state));
        QCOMPARE(f.player().named(u"seek"_s).last(), u"seek %1"_s.arg(cueStartMs(1)));
        QVERIFY(f.stored().wrong().contains(1));
    }

    void theLastCueOpensTheCompletionDialog_data()
    {
        QTest::addColumn<bool>("again");
        QTest::newRow("继续复习") << true;
        QTest::newRow("完成学习") << false;
    }
    void theLastCueOpensTheCompletionDialog()
    {
        QFETCH(bool, again);
        Fixture f;
        // Cues 1 and 2 are done, which leaves cue 0 as the last one; completing it finishes the
        // item.
        auto* page = f.open({.cues = 3, .positionMs = cueStartMs(0), .done = {1, 2}});
        LocalMediaLearningState& state = page->state();
        // The cue is missed once and then completed. Completing takes the wrong mark away, so
        // finding it again after "继续复习" shows that the answer put it back.
        state.showOriginal(true);
        state.showOriginal(false);
        typeWords(state, kAllWords);

        QDialog* dialog = waitForDialog(u"local-completion-dialog"_s);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), u"🎉 恭喜完成！"_s);
        QCOMPARE(dialog->findChild<QLabel*>(u"local-completion-text"_s)->text(),
                 u"本次学习已完成\n共 3 句，已学习 3 句，已忽略 0 句。"_s);
        QVERIFY(state.fields().allDone);
        QVERIFY(state.fields().dialogOpen);
        QVERIFY(!state.fields().playing);

        // Both answers close the dialog, but one stays on the page with cue 0 to study again and
        // the other leaves for the navigator's root.
        QVERIFY(pressInDialog(dialog, again ? u"local-continue-review"_s : u"local-finish-learning"_s));
        if (again) {
            QTRY_VERIFY_WITH_TIMEOUT(state.fields().item.wrong().contains(0), kWaitMs);
            QVERIFY(!state.fields().dialogOpen);
            QVERIFY(!state.fields().allDone);
            QVERIFY(f.drained(state));
            QCOMPARE(f.player().named(u"seek"_s).last(), u"seek %1"_s.arg(cueStartMs(0)));
            QCOMPARE(f.navigator()->top(), page);
        } else {
            // Finishing goes through the same end as leaving: the page is gone, its state is
            // released and the completion is in the store.
            QTRY_COMPARE_WITH_TIMEOUT(f.navigator()->top(), f.navigator()->root(), kWaitMs);
            QVERIFY(f.statesGone());
            QVERIFY(f.stored().mastered().contains(0));
        }
    }

    void leavingWaitsForAPendingSave()
    {
        Fixture f;
        auto* page = f.open({.positionMs = cueStartMs(0)});
        LocalMediaLearningState& state = page->state();
        {
            // Keeps the completion's save unfinished, so that leaving starts while there is still
            // something to write.
            WriteGate gate(f.writeFaults());
            typeWords(state, kAllWords);
            QTRY_VERIFY_WITH_TIMEOUT(gate.writeWaiting(), kWaitMs);
            // Started as a task because it cannot end before the gate opens. `leaving` is already
            // set when startTask returns, yet the page stays on top.
            startTask(&state, state.leave());
            QVERIFY(state.fields().leaving);
            // The tools wait too.
            QVERIFY(!state.tools().toolsEnabled());
            QVERIFY(!page->findChild<QToolButton*>(u"local-learning-tools"_s)->isEnabled());
            QCOMPARE(f.navigator()->top(), page);
            gate.release();
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.navigator()->top(), f.navigator()->root(), kWaitMs);
        QVERIFY(f.statesGone());
        const LocalMediaItem stored = f.stored();
        QVERIFY(stored.mastered().contains(0));
        // The completion is counted once, although both the completion and the leaving had to do
        // with its save.
        QCOMPARE(stored.history().value(0).correct(), 1);
    }
};

QTEST_MAIN(TestLearningActions)
#include "tst_learning_actions.moc"
