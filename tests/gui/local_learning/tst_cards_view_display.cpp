// The learning screen's cards layout on a real display, wide and narrow, written to
// $VELDMARK_SCREENSHOT_DIR (or a temporary folder) for a look by eye.

#include "support/screenshots.h"
#include "gui/local_learning/learning_fixture.h"
#include "gui/wait_painted.h"

#include "gui/local_learning/cards_view.h"
#include "gui/ui/theme.h"

#include <QLineEdit>
#include <QTemporaryDir>

using namespace learning_test;

namespace {

QString screenshotDir()
{
    // Static, so every shot of one run shares the folder; QTemporaryDir deletes it at exit, and
    // shots that fell back to it go too.
    static QTemporaryDir fallback;
    return test_support::screenshotDirectory(fallback.path());
}

LocalMediaLearningPage* openCards(Fixture& f, const ItemSpec& spec)
{
    // The layout goes to the appearance service, the theme and the fixture before open() builds
    // the page, so all three agree on cards.
    test_support::runTask(f.services().appearance().selectLayout(LocalMediaLayout::cards));
    KorrinTheme::apply(LocalMediaLayout::cards);
    f.layout = LocalMediaLayout::cards;
    return f.open(spec);
}

// Returns a bool instead of using QVERIFY, which would only leave this helper and let the test
// slot carry on.
bool shoot(Fixture& f, QWidget* page, int width, int height, const QString& name)
{
    f.window().resize(width, height);
    // A resize takes effect through later events, so grabbing without this wait could catch the
    // old layout.
    if (!test_support::waitPainted(page))
        return false;
    return f.window().grab().save(screenshotDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

class TestCardsViewDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void practising()
    {
        Fixture f;
        auto* page = openCards(f, {.cues = 8, .positionMs = cueStartMs(1), .selected = 1, .speed = 0.8, .done = {0, 4}});
        LocalLearningPresentation& presentation = page->presentation();
        QTRY_VERIFY_WITH_TIMEOUT(page->input()->hasFocus(), kWaitMs);
        QTest::keyClicks(page->input(), QStringLiteral("says"));
        QTest::keyClick(page->input(), Qt::Key_Return);
        presentation.setTranslationVisible(true);
        // Typed without Return, unlike "says" above, so the shots show an answer still in
        // progress.
        QTest::keyClicks(page->input(), QStringLiteral("hel"));
        auto* view = page->findChild<LocalLearningCardsView*>(QStringLiteral("local-learning-cards-view"));
        QVERIFY(shoot(f, page, 1400, 860, QStringLiteral("cards_learning_wide")));
        QVERIFY(view->twoColumns());
        // The column count is checked only at 1400 (two) and 420 (not two); 700 is left to the
        // eye.
        QVERIFY(shoot(f, page, 700, 900, QStringLiteral("cards_learning_middle")));
        QVERIFY(shoot(f, page, 420, 900, QStringLiteral("cards_learning_narrow")));
        QVERIFY(!view->twoColumns());
    }

    void timingAndRepeat()
    {
        Fixture f;
        auto* page = openCards(f, {.cues = 4, .positionMs = cueStartMs(2), .selected = 2,
                                   .extension = QStringLiteral("mp3"), .video = false});
        LocalMediaLearningState& state = page->state();
        QVERIFY(startPlaying(page, f));
        // Calls the sentence-end handler directly, so the test needn't wait for playback to reach
        // the end of the cue.
        state.player().atSentenceEnd();
        QVERIFY(state.fields().repeating);
        QVERIFY(shoot(f, page, 1400, 860, QStringLiteral("cards_audio_repeat_wide")));
        state.setTimingVisible(true);
        state.setInput(QString());
        QVERIFY(shoot(f, page, 1400, 860, QStringLiteral("cards_timing_wide")));
        QVERIFY(shoot(f, page, 420, 1000, QStringLiteral("cards_timing_narrow")));
    }
};

QTEST_MAIN(TestCardsViewDisplay)
#include "tst_cards_view_display.moc"
