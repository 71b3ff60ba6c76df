// Cue editing and timing on the learning screen, notes, screenshots and the tools menu: what the
// screen applies and what the real store keeps. A fake player stands in for the media.

#include "gui/local_learning/learning_fixture.h"

#include "core/base/task.h"
#include "core/local_media/local_media_edit.h"
#include "gui/local_learning/learning_tools.h"
#include "gui/ui/notice.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QPlainTextEdit>

using namespace learning_test;
using namespace Qt::StringLiterals;

namespace {

// Four cues with learning state, a note, a screenshot and a history on every one of them.
LocalMediaItem studied(const Fixture& f)
{
    // A copy of the fixture's fields, changed here and wrapped into a new item at the end.
    LocalMediaItem::Fields it = f.item({.cues = 4}).fields();
    // Every value depends on the index, so state that lands on the wrong cue shows up in a
    // comparison. Cues 1 and 3 are mastered, 0 and 2 wrong; cue 3, for example, has review time
    // 1003, start 2003, progress 4 and "note 3".
    for (int i = 0; i < 4; ++i) {
        (i % 2 ? it.mastered : it.wrong).insert(i);
        it.reviewAt.insert(i, 1000 + i);
        it.reviewStartedAt.insert(i, 2000 + i);
        it.reviewProgress.insert(i, i + 1);
        it.notes.insert(i, u"note %1"_s.arg(i));
        it.screenshots.insert(i, u"a1-%1.jpg"_s.arg(i));
        it.history.insert(i, LocalSentenceHistory().record(i % 2, 3000 + i));
    }
    return LocalMediaItem(it);
}

QByteArray jpeg(QColor color)
{
    // One flat colour, so a single pixel from the middle is enough to tell two captures apart.
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage::save() needs a device that can be written to, and the buffer appends straight into
    // the byte array returned below.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

QString notice(Fixture& f)
{
    return f.root()->notices()->currentText();
}

QAction* entry(LocalMediaLearningPage* page, const QString& value)
{
    // render() runs before the lookup so that the entry's enabled state matches the screen as it
    // is now. An unknown value gives null, which the callers use without a check.
    auto* tools = page->findChild<LocalLearningToolsButton*>(u"local-learning-tools"_s);
    tools->render();
    return tools->entries()->findChild<QAction*>(u"local-learning-tool-"_s + value);
}

} // namespace

// Each test opens an item in a Fixture, drives the page or its state, waits with drained() for the
// saves and then reads the item back through stored(). The calls that reached the fake player are
// kept as text such as "seek 4900", which is how the tests see where playback was sent. Tools run
// as tasks, so their ends are awaited through dialogOpen or a notice.
class TestLearningTools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cueEditsRenumberTheStoredItem_data()
    {
        // The action completes the button's object name, the edit is the same operation for the
        // direct call, and cues is the count left from four: one fewer after merge or delete, one
        // more after split.
        QTest::addColumn<QString>("action");
        QTest::addColumn<LocalSubtitleEdit>("edit");
        QTest::addColumn<int>("cues");
        QTest::newRow("merge") << u"merge"_s << LocalSubtitleEdit::merge << 3;
        QTest::newRow("split") << u"split"_s << LocalSubtitleEdit::split << 5;
        QTest::newRow("delete") << u"delete"_s << LocalSubtitleEdit::remove << 3;
    }
    void cueEditsRenumberTheStoredItem()
    {
        QFETCH(QString, action);
        QFETCH(LocalSubtitleEdit, edit);
        QFETCH(int, cues);
        Fixture f;
        // Cue 1 has neighbours on both sides, so state before the edit and state after it are both
        // covered.
        const LocalMediaItem before = studied(f).copyWith({.selectedSubtitle = 1});
        auto* page = f.openItem(before);
        LocalMediaLearningState& state = page->state();
        QCOMPARE(state.fields().index, 1);
        state.setTimingVisible(true);
        QVERIFY(page->findChild<QWidget*>(u"local-timing-panel"_s)->isVisible());
        // Worked out from the same starting item without the screen. The comparisons below then
        // show that the screen applied the whole edit and that the store kept each part of it.
        const auto expected = editLocalSubtitle(before, 1, edit);
        QVERIFY(expected);

        page->findChild<QToolButton*>(u"local-subtitle-"_s + action)->click();
        // The click does not wait for the save, so the store may be read only after this.
        QVERIFY(f.drained(state));
        const LocalMediaItem stored = f.stored();
        QCOMPARE(stored.subtitles().size(), cues);
        QCOMPARE(stored.subtitles(), expected->subtitles());
        QCOMPARE(stored.mastered(), expected->mastered());
        QCOMPARE(stored.ignored(), expected->ignored());
        QCOMPARE(stored.wrong(), expected->wrong());
        QCOMPARE(stored.reviewAt(), expected->reviewAt());
        QCOMPARE(stored.reviewStartedAt(), expected->reviewStartedAt());
        QCOMPARE(stored.reviewProgress(), expected->reviewProgress());
        QCOMPARE(stored.history(), expected->history());
        QCOMPARE(stored.screenshots(), expected->screenshots());
        QCOMPARE(stored.notes(), expected->notes());
        // The cue after the edited ones moved down or up with all of its state.
        const int last = cues - 1;
        // Old cue 3 is now the last one: index 2 after merge or delete, 4 after split. These
        // values are written out rather than taken from expected, so a mistake inside
        // editLocalSubtitle() cannot hide by being on both sides.
        QCOMPARE(stored.notes().value(last), u"note 3"_s);
        QCOMPARE(stored.screenshots().value(last), u"a1-3.jpg"_s);
        QCOMPARE(stored.history().value(last), before.history().value(3));
        // The screen stays paused on the cue that took the edited one's place.
        QCOMPARE(state.fields().index, 1);
        QCOMPARE(stored.selectedSubtitle(), std::optional<int>(1));
        QVERIFY(!state.fields().playing);
        // The target comes from the edited list: after a delete, index 1 is the former cue 2, so
        // its start is the one sought.
        QCOMPARE(f.player().named(u"seek"_s).last(), u"seek %1"_s.arg(expected->subtitles().at(1).startMs()));
    }

    void anEditThatDoesNotApplySaysSo()
    {
        Fixture f;
        // Index 2 is the last of three cues, so there is no following cue to merge with.
        auto* page = f.open({.cues = 3, .selected = 2});
        LocalMediaLearningState& state = page->state();
        state.setTimingVisible(true);
        QVERIFY(!page->findChild<QToolButton*>(u"local-subtitle-merge"_s)->isEnabled());
        // Called on the state directly because the disabled button would swallow a click. The
        // state has to refuse by itself, with a notice and the cues unchanged.
        state.editCue(LocalSubtitleEdit::merge);
        QCOMPARE(notice(f), LocalMediaLearningState::editRefusedText());
        QVERIFY(f.drained(state));
        QCOMPARE(f.stored().subtitles().size(), 3);
    }

    void movingACueBoundary_data()
    {
        // Delta moves the start when the start column is true and the end otherwise. A refused row
        // sets newStart to -1, and its newEnd is never read.
        QTest::addColumn<int>("index");
        QTest::addColumn<qint64>("delta");
        QTest::addColumn<bool>("start");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("newStart");  // -1: refused
        QTest::addColumn<qint64>("newEnd");
        // Cues 100-3000, 5000-7000 and 9000-59950 of a 60-second media.
        QTest::newRow("start earlier") << 1 << qint64(-100) << true << qint64(0) << qint64(4900) << qint64(7000);
        // 7000 + 100 gives 7100; the start stays at 5000.
        QTest::newRow("end later") << 1 << qint64(100) << false << qint64(0) << qint64(5000) << qint64(7100);
        QTest::newRow("end past the next start") << 0 << qint64(100) << false << qint64(0) << qint64(100) << qint64(3100);
        // 100 - 200 would be -100, so the move is refused.
        QTest::newRow("first start below 0") << 0 << qint64(-200) << true << qint64(0) << qint64(-1) << qint64(0);
        // The end is measured against the media with the offset added: 59950 + 100 + 100 is 60150,
        // beyond 60000.
        QTest::newRow("end beyond the media with the offset") << 2 << qint64(100) << false << qint64(100)
                                                              << qint64(-1) << qint64(0);
        // The stored end may pass 60000 as long as the shifted one does not: 60050 - 200 is 59850.
        // The offset itself is not written into the cue times.
        QTest::newRow("end inside the media with the offset") << 2 << qint64(100) << false << qint64(-200)
                                                              << qint64(9000) << qint64(60050);
        // 5000 - 5000 is 0, which lies before the first cue's start at 100.
        QTest::newRow("start before the previous start") << 1 << qint64(-5000) << true << qint64(0) << qint64(-1)
                                                         << qint64(0);
        // 5000 + 4100 is 9100, past the next start at 9000 and also past the cue's own end at
        // 7000.
        QTest::newRow("start after the next start") << 1 << qint64(4100) << true << qint64(0) << qint64(-1) << qint64(0);
    }
    void movingACueBoundary()
    {
        QFETCH(int, index);
        QFETCH(qint64, delta);
        QFETCH(bool, start);
        QFETCH(qint64, offset);
        QFETCH(qint64, newStart);
        QFETCH(qint64, newEnd);
        Fixture f;
        const LocalMediaItem item = f.item({.cues = 3, .selected = index,
                                            .times = {{100, 3000}, {5000, 7000}, {9000, 59950}}})
                                        .copyWith({.subtitleOffsetMs = offset});
        auto* page = f.openItem(item);
        LocalMediaLearningState& state = page->state();
        // Reveals a word before the boundary moves, so the last check can tell whether the move
        // kept the learner's progress on the cue.
        state.setInput(u"says"_s);
        state.submit();
        QVERIFY(f.drained(state));
        // Counted only now, since opening the item may seek too. A refused move must add nothing
        // to this number.
        const int seeks = f.player().count(u"seek"_s);

        state.adjustCue(delta, start);
        QVERIFY(f.drained(state));
        const LocalSubtitle cue = f.stored().subtitles().at(index);
        // Refused: the stored cue is the same as before and playback is not restarted.
        if (newStart < 0) {
            QCOMPARE(cue, item.subtitles().at(index));
            QCOMPARE(f.player().count(u"seek"_s), seeks);
            return;
        }
        QCOMPARE(cue.startMs(), newStart);
        QCOMPARE(cue.endMs(), newEnd);
        // Heard again from its new start, the typed words kept.
        QCOMPARE(f.player().named(u"seek"_s).last(), u"seek %1"_s.arg(std::max<qint64>(0, newStart + offset)));
        QCOMPARE(state.fields().revealed, QSet<QString>{u"says"_s});
    }

    void theOffsetDialogShiftsEveryCue()
    {
        Fixture f;
        auto* page = f.open({.cues = 3, .selected = 1});
        LocalMediaLearningState& state = page->state();
        state.setTimingVisible(true);
        // The dialog runs as a task of the state: dialogOpen is true from here until the dialog
        // has closed and the task is through.
        page->findChild<QPushButton*>(u"local-subtitle-offset"_s)->click();
        QDialog* dialog = waitForDialog(u"local-offset-dialog"_s);
        QVERIFY(dialog);
        QVERIFY(state.fields().dialogOpen);
        // Three steps later and one earlier leave two steps. The label reads +0.2 seconds and the
        // store gets 200, so one step is 100 ms.
        QVERIFY(pressInDialog(dialog, u"local-offset-later"_s));
        QVERIFY(pressInDialog(dialog, u"local-offset-later"_s));
        QVERIFY(pressInDialog(dialog, u"local-offset-earlier"_s));
        QVERIFY(pressInDialog(dialog, u"local-offset-later"_s));
        QCOMPARE(dialog->findChild<QLabel*>(u"local-offset-value"_s)->text(), u"+0.2 秒"_s);
        QVERIFY(pressInDialog(dialog, u"local-offset-apply"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!state.fields().dialogOpen, kWaitMs);
        QVERIFY(f.drained(state));
        // The shift is kept as one value on the item and added when seeking, as the next check
        // shows with cue 1's start plus 200.
        QCOMPARE(f.stored().subtitleOffsetMs(), 200);
        QCOMPARE(f.player().named(u"seek"_s).last(), u"seek %1"_s.arg(cueStartMs(1) + 200));
    }

    void theSpeedListHoldsTheItemsOwnSpeed()
    {
        Fixture f;
        // 1.1 is not among the usual speeds, so it has to be added for this item.
        auto* page = f.open({.speed = 1.1});
        page->state().setTimingVisible(true);
        auto* speeds = page->findChild<QComboBox*>(u"local-media-speed"_s);
        QStringList labels;
        for (int i = 0; i < speeds->count(); ++i)
            labels << speeds->itemText(i);
        // The extra speed stands in numeric order, between 1.0 and 1.25, and is the one selected
        // below.
        QCOMPARE(labels, (QStringList{u"播放速度 0.5x"_s, u"播放速度 0.75x"_s, u"播放速度 1.0x"_s, u"播放速度 1.1x"_s,
                                      u"播放速度 1.25x"_s, u"播放速度 1.5x"_s, u"播放速度 2.0x"_s}));
        QCOMPARE(speeds->currentText(), u"播放速度 1.1x"_s);
        QCOMPARE(page->findChild<QLabel*>(u"local-timing-times"_s)->text(), u"0:01.000 → 0:03.000"_s);
    }

    void aNoteIsSavedAndShown_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("after");   // empty: no note
        // Spaces and the line break at the ends are dropped, while those inside the note stay.
        QTest::newRow("saved trimmed") << QString() << u"  记住 says 的读音\n"_s << u"local-note-save"_s
                                       << u"记住 says 的读音"_s;
        // Text that trims to nothing deletes the existing note instead of storing an empty one.
        QTest::newRow("blank removes") << u"old"_s << u"   \n "_s << u"local-note-save"_s << QString();
        QTest::newRow("cancel keeps") << u"old"_s << u"new"_s << u"local-note-cancel"_s << u"old"_s;
    }
    void aNoteIsSavedAndShown()
    {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QString, after);
        Fixture f;
        LocalMediaItem::Fields it = f.item({.cues = 3, .selected = 1}).fields();
        // Without a starting note the map gets no entry at all, and the dialog must then open with
        // an empty field.
        if (!before.isEmpty())
            it.notes.insert(1, before);
        auto* page = f.openItem(LocalMediaItem(it));
        LocalMediaLearningState& state = page->state();

        entry(page, u"note"_s)->trigger();
        QDialog* dialog = waitForDialog(u"local-note-dialog"_s);
        QVERIFY(dialog);
        // Cue indexes start at 0 but titles count from 1, so index 1 is shown as sentence 2.
        QCOMPARE(dialog->windowTitle(), u"第 2 句笔记"_s);
        auto* field = dialog->findChild<QPlainTextEdit*>(u"local-note-field"_s);
        QCOMPARE(field->toPlainText(), before);
        field->setPlainText(typed);
        QVERIFY(pressInDialog(dialog, button));
        // Pressing the button does not finish the task at once; the note is applied by the time
        // dialogOpen has dropped.
        QTRY_VERIFY_WITH_TIMEOUT(!state.fields().dialogOpen, kWaitMs);
        QVERIFY(f.drained(state));
        // value(1) is empty both for a missing note and for a stored empty one, so contains() is
        // needed to prove the removal.
        QCOMPARE(f.stored().notes().contains(1), !after.isEmpty());
        QCOMPARE(f.stored().notes().value(1), after);

        // Opened again, the dialog shows the note as kept.
        startTask(&state, state.tools().learningTool(LocalLearningTool::note));
        dialog = waitForDialog(u"local-note-dialog"_s);
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QPlainTextEdit*>(u"local-note-field"_s)->toPlainText(), after);
        // The dialog must be closed again, so that its task ends before the fixture goes away.
        QVERIFY(pressInDialog(dialog, u"local-note-cancel"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!state.fields().dialogOpen, kWaitMs);
    }

    void aNoteTakesAtMost4000Characters()
    {
        Fixture f;
        auto* page = f.open({.cues = 2});
        LocalMediaLearningState& state = page->state();
        startTask(&state, state.tools().learningTool(LocalLearningTool::note));
        QDialog* dialog = waitForDialog(u"local-note-dialog"_s);
        QVERIFY(dialog);
        auto* field = dialog->findChild<QPlainTextEdit*>(u"local-note-field"_s);
        // The limit cuts text set from code too, as soon as it is set: of 4100 characters 4000
        // remain in the field, on the counter and later in the store.
        field->setPlainText(QString(4100, QLatin1Char('a')));
        QCOMPARE(field->toPlainText().size(), 4000);
        QCOMPARE(dialog->findChild<QLabel*>(u"local-note-counter"_s)->text(), u"4000/4000"_s);
        QVERIFY(pressInDialog(dialog, u"local-note-save"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!state.fields().dialogOpen, kWaitMs);
        QVERIFY(f.drained(state));
        // No cue was selected when opening, so the note belongs to index 0.
        QCOMPARE(f.stored().notes().value(0).size(), 4000);
    }

    void aScreenshotIsSavedThenReplaced()
    {
        Fixture f;
        auto* page = f.open({.cues = 3, .selected = 1});
        LocalMediaLearningState& state = page->state();
        QVERIFY(!entry(page, u"view-screenshot"_s)->isEnabled());
        // The fake player hands this out as the captured picture, so it must be set before the
        // entry is triggered.
        f.player().frame = jpeg(Qt::red);
        entry(page, u"screenshot"_s)->trigger();
        // The store is read right after this notice, without drained(). The notice may therefore
        // appear only once both the file and the item's reference to it have been saved.
        QTRY_COMPARE_WITH_TIMEOUT(notice(f), LocalLearningTools::screenshotSavedText(), kWaitMs);
        QVERIFY(!state.fields().dialogOpen);
        const QString first = f.stored().screenshots().value(1);
        QVERIFY(!first.isEmpty());
        // The item keeps just a file name; the picture lies under this directory of the store.
        const QString shots = f.storeRoot() + u"/screenshots/"_s;
        QVERIFY(QFile::exists(shots + first));

        // A second capture of the cue replaces the reference; the first file stays.
        f.player().frame = jpeg(Qt::blue);
        startTask(&state, state.tools().learningTool(LocalLearningTool::screenshot));
        // The notice from the first capture may still be showing the same text, so the wait is for
        // a changed reference instead.
        QTRY_VERIFY_WITH_TIMEOUT(f.stored().screenshots().value(1) != first, kWaitMs);
        const QString second = f.stored().screenshots().value(1);
        QVERIFY(QFile::exists(shots + second));
        QVERIFY(QFile::exists(shots + first));
        // References are keyed by cue, so two captures of one cue still make a single entry.
        QCOMPARE(f.stored().screenshots().size(), 1);

        // The reference can reach the store a little before the capture task ends, and the screen
        // is used again only after that.
        QTRY_VERIFY_WITH_TIMEOUT(!state.fields().dialogOpen, kWaitMs);
        QVERIFY(entry(page, u"view-screenshot"_s)->isEnabled());
        entry(page, u"view-screenshot"_s)->trigger();
        QDialog* viewer = waitForDialog(u"local-screenshot-dialog"_s);
        QVERIFY(viewer);
        QCOMPARE(viewer->windowTitle(), u"第 2 句截图"_s);
        auto* picture = viewer->findChild<QLabel*>(u"local-screenshot-picture"_s);
        // The viewer opens before its picture has been read, so the label starts without one.
        QTRY_VERIFY_WITH_TIMEOUT(!picture->pixmap().isNull(), kWaitMs);
        // JPEG is lossy, so the pixel is tested against a threshold and not for an exact colour.
        // The red first capture would have almost no blue, which makes this proof that the second
        // one is shown.
        QCOMPARE(picture->pixmap().toImage().pixelColor(32, 18).blue() > 200, true);
        QVERIFY(pressInDialog(viewer, u"local-screenshot-close"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!state.fields().dialogOpen, kWaitMs);
    }

    void aScreenshotWhoseItemIsNotSavedStaysInTheWorkingCopy()
    {
        Fixture f;
        auto* page = f.open({.cues = 2});
        LocalMediaLearningState& state = page->state();
        // Saves left over from opening must be done first, or their renames would be counted below
        // and the wrong write would fail.
        QVERIFY(f.drained(state));
        f.player().frame = jpeg(Qt::red);
        // The picture's file is written; the index after it is not.
        auto renames = std::make_shared<std::atomic<int>>(0);
        // Only rename steps are counted, as the && stops earlier for others. The first sees 0 > 0
        // and passes, the second sees 1 > 0 and fails, as does each one after it. The counter is
        // shared so that it outlives this scope with the lambda, and atomic so that writes on
        // another thread can use it.
        f.writeFaults().set([renames](atomic_file::Step step) { return step == atomic_file::Step::rename && (*renames)++ > 0; });
        startTask(&state, state.tools().learningTool(LocalLearningTool::screenshot));
        QTRY_COMPARE_WITH_TIMEOUT(notice(f), LocalLearningTools::screenshotUnlinkedText(), kWaitMs);
        // The screen's item already holds the reference while the stored one does not. This
        // difference is what the later save has to make up for.
        QVERIFY(state.fields().item.screenshots().contains(0));
        QVERIFY(f.stored().screenshots().isEmpty());
        QCOMPARE(state.fields().saveError, LocalLearningSaver::saveFailedText());

        // The next save keeps it.
        f.writeFaults().clear();
        // With the fault gone a tick is enough to try the save again; no new capture is made, so
        // the stored name must equal the one in the working copy.
        state.tick();
        QVERIFY(f.drained(state));
        QCOMPARE(f.stored().screenshots().value(0), state.fields().item.screenshots().value(0));
    }

    void aMissingScreenshotFileSaysSo()
    {
        Fixture f;
        LocalMediaItem::Fields it = f.item({.cues = 2}).fields();
        // A reference with no file behind it.
        it.screenshots.insert(0, u"a1-gone.jpg"_s);
        auto* page = f.openItem(LocalMediaItem(it));
        startTask(&page->state(), page->state().tools().viewScreenshot());
        QDialog* viewer = waitForDialog(u"local-screenshot-dialog"_s);
        QVERIFY(viewer);
        auto* picture = viewer->findChild<QLabel*>(u"local-screenshot-picture"_s);
        // The viewer still opens, and the failed read is reported in the label where the picture
        // would have been.
        QTRY_COMPARE_WITH_TIMEOUT(picture->text(), u"截图无法读取"_s, kWaitMs);
        QVERIFY(pressInDialog(viewer, u"local-screenshot-close"_s));
    }

    void screenshotsThatAreNotTaken_data()
    {
        // Names the obstacle that the test sets up; every row must end with no stored screenshot.
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("text");   // empty: no notice
        QTest::newRow("audio item") << u"audio"_s << LocalLearningTools::screenshotUnsupportedText();
        QTest::newRow("no picture") << u"no frame"_s << LocalLearningTools::screenshotFailedText();
        QTest::newRow("the store refuses") << u"store"_s << LocalLearningTools::screenshotFailedText();
        // The learner has gone on to another cue by the time the picture arrives, so it is dropped
        // without a word.
        QTest::newRow("the cue changed meanwhile") << u"moved"_s << QString();
    }
    void screenshotsThatAreNotTaken()
    {
        QFETCH(QString, why);
        QFETCH(QString, text);
        Fixture f;
        const bool audio = why == u"audio"_s;
        auto* page = f.open({.cues = 3, .extension = audio ? u"mp3"_s : u"mp4"_s, .video = !audio});
        LocalMediaLearningState& state = page->state();
        // Only an audio item disables the entry beforehand. The other obstacles come to light
        // during the capture.
        QCOMPARE(entry(page, u"screenshot"_s)->isEnabled(), !audio);
        if (why != u"no frame"_s)
            f.player().frame = jpeg(Qt::green);
        // Failing each open keeps the picture file from being written at all, unlike the test
        // above, where only the index fails.
        if (why == u"store"_s)
            f.writeFaults().set([](atomic_file::Step step) { return step == atomic_file::Step::open; });
        // Makes the player hold back its answer, leaving time to change the cue during the
        // capture.
        if (why == u"moved"_s)
            f.player().holdScreenshot = true;

        // Started on the tool itself because the menu entry is disabled for audio, and the tool
        // must refuse there as well.
        startTask(&state, state.tools().learningTool(LocalLearningTool::screenshot));
        if (why == u"moved"_s) {
            // The cue may change only after the player has been asked; a change before that would
            // simply be a capture of the new cue.
            QTRY_COMPARE_WITH_TIMEOUT(f.player().count(u"screenshot"_s), 1, kWaitMs);
            state.seekSentence(2);
            f.player().releaseScreenshot();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!state.fields().dialogOpen, kWaitMs);
        // Cleared before drained(), so that the saves still to come can succeed.
        f.writeFaults().clear();
        QVERIFY(f.drained(state));
        QCOMPARE(notice(f), text);
        QVERIFY(f.stored().screenshots().isEmpty());
        // An audio item is turned away before the player is asked; in the other rows it is asked
        // exactly once.
        QCOMPARE(f.player().count(u"screenshot"_s), audio ? 0 : 1);
    }

    void theMenuOffersWhatCanBeUsed()
    {
        Fixture f;
        auto* page = f.open({.cues = 2});
        auto* tools = page->findChild<LocalLearningToolsButton*>(u"local-learning-tools"_s);
        QVERIFY(tools->isEnabled());
        QStringList texts;
        // The texts are compared as a list, so both the order and the full set of entries are
        // fixed here.
        for (QAction* a : tools->entries()->actions())
            texts << a->text();
        QCOMPARE(texts, (QStringList{u"导出字幕"_s, u"本地复习计划"_s, u"本地学习统计"_s, u"收藏到词句本"_s,
                                     u"AI 学词 / 学句"_s, u"编辑本句笔记"_s, u"截图到本句笔记"_s, u"查看本句截图"_s}));
        for (const QString& on : {u"export"_s, u"review"_s, u"history"_s, u"notebook"_s, u"ai"_s, u"note"_s, u"screenshot"_s})
            QVERIFY2(entry(page, on)->isEnabled(), qPrintable(on));
        // No screenshot of the cue yet.
        QVERIFY(!entry(page, u"view-screenshot"_s)->isEnabled());
    }

    void aToolPageOpensOverTheScreen_data()
    {
        // The value is the end of the menu entry's name, except for "settings", which stands for a
        // button on the bar.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("pageClass");
        QTest::newRow("export") << u"export"_s << u"LocalSubtitleExportPage"_s;
        QTest::newRow("history") << u"history"_s << u"LocalMediaHistoryPage"_s;
        QTest::newRow("ai") << u"ai"_s << u"LocalMediaAiPage"_s;
        QTest::newRow("review plans") << u"review"_s << u"LocalReviewSettingsPage"_s;
        QTest::newRow("notebook") << u"notebook"_s << u"LocalMediaNotebookPage"_s;
        QTest::newRow("the bar's settings") << u"settings"_s << u"SettingsPage"_s;
    }
    void aToolPageOpensOverTheScreen()
    {
        QFETCH(QString, value);
        QFETCH(QString, pageClass);
        Fixture f;
        auto* page = f.open({.cues = 2});
        LocalMediaLearningState& state = page->state();
        QVERIFY(f.drained(state));
        // Moves the position 200 ms into cue 1. The statistics row later expects exactly this in
        // the store, so opening that page has to save the item first.
        state.seekTo(cueStartMs(1) + 200);
        // Study time is kept by day under the date of the fixture's clock. This is the starting
        // amount for both checks at the end.
        const qint64 studied = state.fields().item.studyMsByDay().value(u"2024-01-05"_s);

        if (value == u"settings"_s)
            page->findChild<QToolButton*>(u"open-settings"_s)->click();
        else
            entry(page, value)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(f.navigator()->top() != page, kWaitMs);
        // Compared by class name, so one table serves pages of unrelated types.
        QCOMPARE(QString::fromLatin1(f.navigator()->top()->metaObject()->className()), pageClass);
        QVERIFY(state.fields().dialogOpen);
        // The statistics page reads the item as the screen has it.
        if (value == u"history"_s)
            QCOMPARE(f.stored().positionMs(), cueStartMs(1) + 200);
        // Keys of the screen wait, and the study clock stops.
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_s);
        // False means the key was not taken, although Space would otherwise act on the screen.
        QVERIFY(!page->pageKey(space, false));
        // 90 seconds pass under the open page, and the tick gives the state a chance to count
        // them, which it must not do.
        f.clock = f.clock.addSecs(90);
        state.tick();

        f.navigator()->pop();
        QTRY_VERIFY_WITH_TIMEOUT(!state.fields().dialogOpen, kWaitMs);
        QCOMPARE(f.navigator()->top(), page);
        // None of the 90 seconds were added.
        QCOMPARE(state.fields().item.studyMsByDay().value(u"2024-01-05"_s), studied);
        // Two more seconds after the return must add exactly 2000 ms. A clock still running from
        // before the page was opened would add 92 seconds.
        f.clock = f.clock.addSecs(2);
        state.flushStudyTime();
        QCOMPARE(state.fields().item.studyMsByDay().value(u"2024-01-05"_s), studied + 2000);
    }

    void closingAPageWhileAllIsDoneShowsTheCompletionAgain()
    {
        Fixture f;
        // Both cues are done from the start, so advance() has nothing left to go to and brings up
        // the completion dialog.
        auto* page = f.open({.cues = 2, .done = {0, 1}});
        LocalMediaLearningState& state = page->state();
        state.advance();
        QDialog* dialog = waitForDialog(u"local-completion-dialog"_s);
        QVERIFY(dialog);
        // Dismissing the dialog leaves allDone set, and that is the condition for it to come back.
        dialog->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!state.fields().dialogOpen, kWaitMs);
        QVERIFY(state.fields().allDone);

        entry(page, u"export"_s)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(f.navigator()->top() != page, kWaitMs);
        // Returning from the page is all that happens here; the dialog has to reappear without
        // another advance().
        f.navigator()->pop();
        QVERIFY(waitForDialog(u"local-completion-dialog"_s));
    }
};

QTEST_MAIN(TestLearningTools)
#include "tst_learning_tools.moc"
