// The learning screen's plain view on a real display, written to $VELDMARK_SCREENSHOT_DIR (or a
// temporary folder) for a look by eye.

#include "support/screenshots.h"
#include "gui/local_learning/learning_fixture.h"
#include "gui/wait_painted.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace learning_test;

namespace {

QString screenshotDir()
{
    static QTemporaryDir fallback;
    return test_support::screenshotDirectory(fallback.path());
}

} // namespace

class TestLearningPageDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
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
        QVERIFY(page->findChild<QWidget*>(QStringLiteral("local-video"))->isVisible());
        QVERIFY(page->findChild<QPushButton*>(QStringLiteral("local-media-play"))->isEnabled());
        QVERIFY(!page->findChild<QLabel*>(QStringLiteral("local-error"))->isVisible());
        QVERIFY(test_support::waitPainted(page));
        QVERIFY(page->grab().save(screenshotDir() + QStringLiteral("/learning_page_ready.png")));

        // A failing save shows its line above the video.
        f.writeFaults().set([](atomic_file::Step step) { return step == atomic_file::Step::rename; });
        state.pause();
        QTRY_VERIFY_WITH_TIMEOUT(page->findChild<QLabel*>(QStringLiteral("local-error"))->isVisible(), kWaitMs);
        QVERIFY(test_support::waitPainted(page));
        QVERIFY(page->grab().save(screenshotDir() + QStringLiteral("/learning_page_save_error.png")));
        f.writeFaults().clear();
    }
};

QTEST_MAIN(TestLearningPageDisplay)
#include "tst_learning_page_display.moc"
