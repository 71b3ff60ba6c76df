// The learning screen's plain view on a real display, written to $VELDMARK_SCREENSHOT_DIR (or a
// temporary folder) for a look by eye.

#include "support/screenshots.h"
#include "gui/local_learning/learning_fixture.h"
#include "gui/wait_painted.h"

#include "core/base/task.h"
#include "gui/local_learning/subtitle_export_page.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace learning_test;

namespace {

QString screenshotDir()
{
    // The folder is static because a QTemporaryDir deletes its directory when it is destroyed: the
    // returned path must still exist when a test saves a picture there later. It goes at program
    // end, so pictures that land in it do not outlast the run.
    static QTemporaryDir fallback;
    return test_support::screenshotDirectory(fallback.path());
}

} // namespace

// Each test opens a page from a Fixture of its own, so the tests share nothing but the screenshot
// folder. A picture is taken only after waitPainted, and its content is not compared: the test
// fails if the file cannot be written, while the look itself is left to the eye.
class TestLearningPageDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Escape on an open drop-down closes its list and nothing else: the learning screen keeps the
    // words typed so far, and a page pushed over it stays. A second Escape goes back as before.
    void escapeClosesOnlyTheDropDown_data()
    {
        // The object name does two jobs: it finds the drop-down, and it tells the test body
        // whether to push the export page first. A row for another page needs its own branch
        // there.
        QTest::addColumn<QString>("where");
        QTest::newRow("the screen's repeat delay") << QStringLiteral("local-repeat-delay");
        QTest::newRow("the export page's content") << QStringLiteral("subtitle-export-kind");
    }
    void escapeClosesOnlyTheDropDown()
    {
        QFETCH(QString, where);
        Fixture f;
        auto* page = f.open({.positionMs = cueStartMs(0)});
        LocalMediaLearningState& state = page->state();
        QTRY_VERIFY_WITH_TIMEOUT(page->input()->hasFocus(), kWaitMs);
        QTest::keyClicks(page->input(), QStringLiteral("says"));
        // The space submits the word, which puts "says" into revealed. That gives the first Escape
        // something it could wrongly clear.
        QTest::keyClick(page->input(), Qt::Key_Space);
        QWidget* top = page;
        if (where == QStringLiteral("subtitle-export-kind")) {
            top = new LocalSubtitleExportPage(state.fields().item);
            f.navigator()->push(top);
        }
        auto* list = top->findChild<QComboBox*>(where);
        QVERIFY(list);
        QVERIFY(test_support::waitPainted(top));
        list->showPopup();
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget(), kWaitMs);
        QWidget* popup = QApplication::activePopupWidget();
        // An open list is a window of its own, so the key goes to its focused widget, as a real
        // key press would. Sent to the page instead, Escape would not test the open list.
        QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), kWaitMs);
        // Runs whatever the closing list has queued. Without this, a page change that was only
        // posted would come after the checks and go unnoticed.
        QCoreApplication::processEvents();
        QCOMPARE(f.navigator()->top(), top);
        QVERIFY(!state.fields().leaving);
        QCOMPARE(state.fields().revealed, QSet<QString>{QStringLiteral("says")});

        QTest::keyClick(top, Qt::Key_Escape);
        // The old page may already be gone here, so top is compared as an address and not used.
        QTRY_VERIFY_WITH_TIMEOUT(f.navigator()->top() != top, kWaitMs);
    }

    void readyScreenTakesTyping()
    {
        Fixture f;
        auto* page = f.open({.positionMs = cueStartMs(1)});
        LocalMediaLearningState& state = page->state();
        QLineEdit* input = page->input();
        QTRY_VERIFY_WITH_TIMEOUT(input->hasFocus(), kWaitMs);
        QTest::keyClicks(input, QStringLiteral("says"));
        QTest::keyClick(input, Qt::Key_Space);
        QTest::keyClick(input, Qt::Key_QuoteLeft);
        QCOMPARE(state.fields().feedback, std::optional<QString>(QStringLiteral("says ✓")));
        QVERIFY(page->findChild<QLabel*>(QStringLiteral("local-translation"))->isVisible());
        QVERIFY(page->findChild<QWidget*>(QStringLiteral("local-video-area"))->isVisible());
        QVERIFY(page->findChild<QAbstractButton*>(QStringLiteral("local-media-play"))->isEnabled());
        // The error label is there from the start and merely hidden; the same label is looked up
        // again once a save has failed.
        QVERIFY(!page->findChild<QLabel*>(QStringLiteral("local-error"))->isVisible());
        QVERIFY(test_support::waitPainted(page));
        QVERIFY(page->grab().save(screenshotDir() + QStringLiteral("/learning_page_ready.png")));

        // A failing save shows its line above the video.
        f.writeFaults().set([](atomic_file::Step step) { return step == atomic_file::Step::rename; });
        // Pausing asks for the save that meets the fault, so the fault has to be in place first.
        state.pause();
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QLabel*>(QStringLiteral("local-error"))->isVisible(), kWaitMs);
        QVERIFY(test_support::waitPainted(page));
        QVERIFY(page->grab().save(screenshotDir() + QStringLiteral("/learning_page_save_error.png")));
        f.writeFaults().clear();
    }

    void timingPanelAndDialogs()
    {
        Fixture f;
        auto* page = f.open({.positionMs = cueStartMs(1), .speed = 1.1});
        LocalMediaLearningState& state = page->state();
        state.setTimingVisible(true);
        // No wait is needed: the page follows the state within the call, swapping the word input
        // for the timing panel.
        QVERIFY(page->findChild<QWidget*>(QStringLiteral("local-timing-panel"))->isVisible());
        QVERIFY(!page->input()->isVisible());
        QVERIFY(test_support::waitPainted(page));
        QVERIFY(page->grab().save(screenshotDir() + QStringLiteral("/learning_timing_wide.png")));
        f.window().resize(420, 760);
        QVERIFY(test_support::waitPainted(page));
        QVERIFY(page->grab().save(screenshotDir() + QStringLiteral("/learning_timing_narrow.png")));
        f.window().resize(1000, 760);

        // The tool is started without waiting for its end, because it stays open until the dialog
        // is answered, and the answer comes from this same test further down.
        startTask(&state, state.tools().learningTool(LocalLearningTool::note));
        QDialog* note = waitForDialog(QStringLiteral("local-note-dialog"));
        QVERIFY(note);
        QVERIFY(test_support::waitPainted(note));
        QVERIFY(note->grab().save(screenshotDir() + QStringLiteral("/learning_note_dialog.png")));
        QVERIFY(pressInDialog(note, QStringLiteral("local-note-cancel")));
        QTRY_VERIFY_WITH_TIMEOUT(!state.fields().dialogOpen, kWaitMs);

    }

    void completionDialog()
    {
        Fixture f;
        // All three cues (0, 1 and 2) are done, so advance() finds no pending cue to move to and
        // brings up the completion dialog.
        auto* page = f.open({.cues = 3, .done = {0, 1, 2}});
        page->state().advance();
        QDialog* dialog = waitForDialog(QStringLiteral("local-completion-dialog"));
        QVERIFY(dialog);
        QVERIFY(test_support::waitPainted(dialog));
        QVERIFY(dialog->grab().save(screenshotDir() + QStringLiteral("/learning_completion_dialog.png")));
        dialog->reject();
    }
};

QTEST_MAIN(TestLearningPageDisplay)
#include "tst_learning_page_display.moc"
