// The learning screen in the cards layout: switching layouts mid-sentence, the practice card,
// the subtitles card, the media card and its timeline, and the arrangement by width.

#include "gui/local_learning/learning_fixture.h"

#include "gui/local_learning/cards_practice_card.h"
#include "gui/local_learning/cards_subtitles_card.h"
#include "gui/local_learning/cards_view.h"
#include "gui/local_learning/cue_list_model.h"
#include "gui/local_learning/classic_controls.h"
#include "gui/local_learning/learning_display.h"
#include "gui/ui/layout_menu.h"
#include "gui/ui/page_top_bar.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QMouseEvent>
#include <QSlider>
#include <QStyleOptionSlider>

#include <optional>

using namespace learning_test;
using namespace Qt::StringLiterals;

namespace {

// Opens the screen in the cards layout (the program's appearance says cards, as it does when
// the learner chose them).
LocalMediaLearningPage* openCards(Fixture& f, const ItemSpec& spec = {}, bool waitReady = true)
{
    // Both settings are needed: the first changes the program's appearance, the second is the
    // value Fixture hands to the page's constructor. They are made before the page exists, so it
    // opens in cards and does not switch to it.
    test_support::runTask(f.services().appearance().selectLayout(LocalMediaLayout::cards));
    f.layout = LocalMediaLayout::cards;
    return f.open(spec, waitReady);
}

// Finds a descendant by its object name, or null when there is none, which the tests use to show
// that a widget is gone. Where two widgets share a name it returns just one of them, so search
// from the right card or panel, or use shown().
template <typename T = QWidget>
T* named(QWidget* page, const QString& name)
{
    return page->findChild<T*>(name);
}

// The one shown widget of that name (two notices share one).
QWidget* shown(QWidget* page, const QString& name)
{
    // Returns the first visible match and null when all are hidden. It works only in a shown
    // window, which Fixture provides.
    for (QWidget* w : page->findChildren<QWidget*>(name))
        if (w->isVisible())
            return w;
    return nullptr;
}

// A drag of the slider's handle by the mouse to `fraction` of its track.
// Presses the slider's handle, or its track at `pressAt` (a fraction of the way) when given, and
// lets go at `fraction` of the way, moving there in steps.
void dragSlider(QSlider* slider, double fraction, std::optional<double> pressAt = std::nullopt)
{
    // What the style needs to place the handle and the groove (QSlider's own filling is protected).
    QStyleOptionSlider option;
    // Fills in the general part, such as the size and the enabled state. The slider's own range
    // and position have to be copied by hand below, or the style would place the handle for
    // another range.
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.singleStep = slider->singleStep();
    option.pageStep = slider->pageStep();
    option.upsideDown = slider->invertedAppearance();
    option.subControls = QStyle::SC_All;
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    const QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    // The handle's centre can travel the groove's width less one handle. With a groove of 200 from
    // 0 and a handle of 20 the span is 180, so a fraction of 0.75 puts the centre at 10 + 135 =
    // 145.
    const double span = groove.width() - handle.width();
    const auto along = [&](double part) { return QPointF(groove.left() + handle.width() / 2.0 + span * part, handle.center().y()); };
    // Without pressAt the press lands in the middle of the handle and only grabs it; with it, the
    // press lands on the track wherever the handle happens to be.
    const QPointF from = pressAt ? along(*pressAt) : QPointF(handle.center());
    const QPointF to = along(fraction);
    const auto send = [slider](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, slider->mapToGlobal(at), button, held, {});
        QApplication::sendEvent(slider, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // Equal points make a plain click: a press and a release with no move between them.
    if (from != to) {
        // Four equal steps, the last of which ends exactly on the target, because step / 4.0 is
        // then 1. A single jump would not show how the page copes with values on the way.
        for (int step = 1; step <= 4; ++step)
            send(QEvent::MouseMove, from + (to - from) * step / 4.0, Qt::NoButton, Qt::LeftButton);
    }
    // The held buttons are those left after the event, so a release of the only button reports
    // none.
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

QString textOf(QWidget* page, const QString& name)
{
    auto* label = named<QLabel>(page, name);
    return label ? label->text() : QStringLiteral("<none>");
}

} // namespace

// Each test makes its own Fixture, with its own store, fake player, clock and window, so nothing
// carries over between tests. A test opens the page, acts through the widgets or directly on the
// page's state, and then compares the state's fields with what the widgets show. The fake player's
// log of commands, with entries such as "seek 42500" or "rate 1.5", tells what reached the player.
// Saving, seeking, swapping layouts and focus take effect later, so they are waited for with
// kWaitMs; plain checks are for effects due at once.
class TestCardsView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Goes from classic to cards through the menu and back through the state, with as much as
    // possible switched on beforehand: playback, a solved word, the translation and the whole
    // sentence. The state object outlives both bodies; only the widgets are exchanged, so these
    // values must be the same afterwards.
    void switchingLayoutsKeepsTheSentence()
    {
        Fixture f;
        auto* page = f.open({.positionMs = cueStartMs(1), .selected = 1});
        LocalMediaLearningState& state = page->state();
        LocalLearningPresentation& presentation = page->presentation();
        QVERIFY(startPlaying(page, f));
        state.setInput(QStringLiteral("says"));
        state.submit();
        presentation.setTranslationVisible(true);
        state.showOriginal(true);
        // A copy of the log before the switch. Comparing it afterwards shows that changing the
        // layout sent the player no command at all, not even a seek to the same place.
        const QStringList before = f.player().commands;

        // The bar's layout menu.
        auto* menu = named<LocalMediaLayoutMenu>(page, QStringLiteral("local-layout-menu"));
        QVERIFY(menu);
        menu->layoutMenu()->findChild<QAction*>(QStringLiteral("local-layout-cards"))->trigger();
        // Each layout has its own bar: one layout menu, the panel switch only in classic.
        QTRY_COMPARE_WITH_TIMEOUT(page->findChildren<LocalMediaLayoutMenu*>().size(), 1, kWaitMs);
        // The old bar may go a little after the new one comes, so its absence is waited for.
        // Checking at once could still find the classic switch.
        QTRY_VERIFY_WITH_TIMEOUT(!named(page, QStringLiteral("local-sidebar-toggle")), kWaitMs);
        // The classic bar's dark look went with it.
        QCOMPARE(page->findChildren<PageTopBar*>().size(), 1);
        QVERIFY(page->findChild<PageTopBar*>()->styleSheet().isEmpty());
        QCOMPARE(state.fields().layout, LocalMediaLayout::cards);
        QTRY_VERIFY_WITH_TIMEOUT(named(page, QStringLiteral("local-learning-cards-view")), kWaitMs);
        QVERIFY(!named(page, QStringLiteral("local-classic-view")));

        // Same cue, same typed words, same switches; the player was not touched.
        const LocalLearningFields& after = state.fields();
        QCOMPARE(after.index, 1);
        QCOMPARE(after.revealed, QSet<QString>{QStringLiteral("says")});
        QVERIFY(after.playing && presentation.fields().translationVisible && after.originalVisible);
        QCOMPARE(f.player().commands, before);
        QVERIFY(f.player().playing());
        // Letters not yet found are shown as underscores while digits stay readable: "Cue1 says
        // hello" with "says" solved becomes "___1 says _____".
        QCOMPARE(textOf(page, QStringLiteral("local-word-reveal")), QStringLiteral("___1 says _____"));
        QCOMPARE(textOf(page, QStringLiteral("local-answer-result")), QStringLiteral("says ✓"));
        QVERIFY(named(page, QStringLiteral("local-translation"))->isVisible());
        QVERIFY(named<QPushButton>(page, QStringLiteral("local-translation-toggle"))->isChecked());
        QVERIFY(named<QPushButton>(page, QStringLiteral("local-original-toggle"))->isChecked());
        QCOMPARE(named<QPushButton>(page, QStringLiteral("local-media-play"))->text(), QStringLiteral("暂停"));
        QTRY_VERIFY_WITH_TIMEOUT(page->input()->hasFocus(), kWaitMs);
        QCOMPARE(page->input()->objectName(), QStringLiteral("local-word-input"));
        // One entry only: the callback reported the choice once, and opening the page in classic
        // reported nothing.
        QCOMPARE(f.layoutsReported, QList<LocalMediaLayout>{LocalMediaLayout::cards});

        // The timing panel opened in cards stays open in classic, and the way back keeps it all.
        named<QPushButton>(page, QStringLiteral("local-timing-toggle"))->click();
        QVERIFY(state.fields().timingVisible);
        QVERIFY(named(page, QStringLiteral("local-timing-panel"))->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(page->input()->hasFocus(), kWaitMs);
        // The way back skips the menu, so the page has to follow a change made in the state too.
        state.changeLayout(LocalMediaLayout::classic);
        // The new body is made while the old one stays: wait for the swap.
        QTRY_VERIFY_WITH_TIMEOUT(!named(page, QStringLiteral("local-learning-cards-view")), kWaitMs);
        QVERIFY(named(page, QStringLiteral("local-classic-view"))->isVisible());
        QCOMPARE(state.fields().index, 1);
        QCOMPARE(state.fields().revealed, QSet<QString>{QStringLiteral("says")});
        QVERIFY(state.fields().timingVisible && presentation.fields().translationVisible);
        QVERIFY(named(page, QStringLiteral("local-timing-panel"))->isVisible());
        QCOMPARE(page->findChildren<LocalMediaLayoutMenu*>().size(), 1);
        QVERIFY(named(page, QStringLiteral("local-sidebar-toggle")));
        QVERIFY(page->findChild<LocalMediaLayoutMenu*>()->layoutMenu()->findChild<QAction*>(
            QStringLiteral("local-layout-classic"))->isChecked());
    }

    // Before the media is open the chip can be pressed but must change nothing; once it is open,
    // the same click shows the sentence.
    void theOriginalChipWaitsForTheMedia()
    {
        Fixture f;
        // Has to be set before the page is opened, since the player is prepared then. holdOpen
        // keeps the opening unfinished until releaseOpen(), which is why openCards is told not to
        // wait: the page could not become ready.
        f.players.setSetup([](FakeLocalMediaPlayback& player) {
            player.durationOnOpen = kDurationMs;
            player.holdOpen = true;
        });
        auto* page = openCards(f, {}, false);
        LocalMediaLearningState& state = page->state();
        auto* chip = named<QPushButton>(page, QStringLiteral("local-original-toggle"));
        QVERIFY(chip->isEnabled());
        chip->click();
        QVERIFY(!state.fields().originalVisible);
        // A checkable button flips by itself when clicked, so the page has to set it back when the
        // state refuses the change. Otherwise the chip would claim a sentence that is not shown.
        QVERIFY(!chip->isChecked());
        QVERIFY(!named(page, QStringLiteral("local-original"))->isVisible());
        QVERIFY(named(page, QStringLiteral("local-opening"))->isVisible());
        QVERIFY(!named<QLineEdit>(page, QStringLiteral("local-word-input"))->isEnabled());

        f.player().releaseOpen();
        QTRY_VERIFY_WITH_TIMEOUT(state.fields().ready, kWaitMs);
        chip->click();
        QVERIFY(state.fields().originalVisible);
        QVERIFY(chip->isChecked());
        QCOMPARE(textOf(page, QStringLiteral("local-original")), QStringLiteral("Cue0 says hello"));
        // Showing the text of a pending cue counts one error, as in the classic layout.
        QVERIFY(state.fields().item.wrong().contains(0));
    }

    // Takes one cue of three words from nothing typed to mastered, by button and by Return alike,
    // with a wrong answer on the way.
    void practiceCardSubmitsRevealsAndJudges()
    {
        Fixture f;
        auto* page = openCards(f, {.positionMs = cueStartMs(0)});
        LocalMediaLearningState& state = page->state();
        QLineEdit* input = page->input();
        auto* submit = named<QPushButton>(page, QStringLiteral("local-word-submit"));
        QTRY_VERIFY_WITH_TIMEOUT(input->hasFocus(), kWaitMs);
        QCOMPARE(textOf(page, QStringLiteral("local-current-sentence")), QStringLiteral("第 1 / 3 句"));
        QCOMPARE(named(page, QStringLiteral("local-current-sentence"))->accessibleName(), QStringLiteral("第 1 / 3 句"));
        QCOMPARE(textOf(page, QStringLiteral("local-word-reveal")), QStringLiteral("___0 ____ _____"));

        // Nothing typed, or only a space (Space itself submits): the button stays off.
        QVERIFY(!submit->isEnabled());
        input->insert(QStringLiteral(" "));
        // Inserting text from code does not emit textEdited, so the signal is sent by hand to let
        // the page see the blank as typed.
        Q_EMIT input->textEdited(input->text());
        QVERIFY(!submit->isEnabled());
        input->clear();
        // Real key events this time, which make the field emit textEdited by itself.
        QTest::keyClicks(input, QStringLiteral("nope"));
        QVERIFY(submit->isEnabled());
        submit->click();
        QCOMPARE(textOf(page, QStringLiteral("local-answer-result")), QStringLiteral("nope ✗，再听一次"));
        QVERIFY(named(page, QStringLiteral("local-answer-result"))->styleSheet().contains(QStringLiteral("#b64b3c")));
        // The field is emptied after a wrong answer too, which turns the button off again until
        // something new is typed.
        QCOMPARE(input->text(), QString());
        QVERIFY(!submit->isEnabled());

        QTest::keyClicks(input, QStringLiteral("hello"));
        QTest::keyClick(input, Qt::Key_Return);
        // "hello" is the last word of the cue and is accepted first: the words may be given in any
        // order.
        QCOMPARE(textOf(page, QStringLiteral("local-answer-result")), QStringLiteral("hello ✓"));
        QVERIFY(named(page, QStringLiteral("local-answer-result"))->styleSheet().contains(QStringLiteral("#287d56")));
        QCOMPARE(textOf(page, QStringLiteral("local-word-reveal")), QStringLiteral("___0 ____ hello"));
        QTRY_VERIFY_WITH_TIMEOUT(input->hasFocus(), kWaitMs);

        // The last word completes the cue: saved mastered, and on to the next one.
        QTest::keyClicks(input, QStringLiteral("says"));
        submit->click();
        // The lower-case word without the digit is enough for "Cue0". As the third of the three
        // words it also completes the cue, so no further button is needed to move on.
        QTest::keyClicks(input, QStringLiteral("cue"));
        submit->click();
        QTRY_COMPARE_WITH_TIMEOUT(state.fields().index, 1, kWaitMs);
        // The store is written after the move to the next cue, so the mark has to be waited for.
        QTRY_VERIFY_WITH_TIMEOUT(f.stored().mastered().contains(0), kWaitMs);
        QCOMPARE(textOf(page, QStringLiteral("local-current-sentence")), QStringLiteral("第 2 / 3 句"));
    }

    void theVerdictMovesNoButton()
    {
        Fixture f;
        auto* page = openCards(f, {.positionMs = cueStartMs(0)});
        auto* complete = named(page, QStringLiteral("local-complete"));
        // Delivers the pending layout requests before measuring. Without that the position would
        // be from before the change and the comparison would pass for nothing.
        const auto top = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            return complete->mapTo(page, QPoint()).y();
        };
        // Taken while no verdict is shown; the verdict has to appear in space kept for it, or this
        // button would move down.
        const int before = top();
        page->state().setInput(QStringLiteral("nope"));
        page->state().submit();
        QVERIFY(named(page, QStringLiteral("local-answer-result"))->isVisible());
        QCOMPARE(top(), before);

        // The timing switch keeps its place when its label grows (on a page that scrolls already:
        // its scroll bar coming would move everything).
        f.window().resize(1000, 480);
        QTRY_VERIFY_WITH_TIMEOUT(named<QScrollArea>(page, QStringLiteral("local-cards-layout"))->verticalScrollBar()->isVisible(),
                                 kWaitMs);
        auto* timing = named<QPushButton>(page, QStringLiteral("local-timing-toggle"));
        // Measures both coordinates, as a longer label could push the switch sideways as well as
        // down.
        const auto place = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            return timing->mapTo(page, QPoint());
        };
        const QPoint at = place();
        QTest::mouseClick(timing, Qt::LeftButton);
        QCOMPARE(timing->text(), u"收起字幕微调"_s);
        QCOMPARE(place(), at);
    }

    // Each row starts on cue 1 of 0 to 2 with "hello" already solved, and presses one button. So
    // "previous" must end on 0, "next" on 2, and a repeat stays on 1.
    void practiceCardButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("index");          // the cue after the click
        QTest::addColumn<QString>("lastSeek");   // the player's last seek; empty: none
        QTest::addColumn<bool>("revealedKept");
        QTest::newRow("previous") << u"local-previous"_s << 0 << u"seek %1"_s.arg(cueStartMs(0)) << false;
        QTest::newRow("next") << u"local-next-sentence"_s << 2 << u"seek %1"_s.arg(cueStartMs(2)) << false;
        // Replay and retry both go back to the start of cue 1. They differ in what is kept: replay
        // leaves the solved word standing, retry clears it and counts the cue as wrong.
        QTest::newRow("replay") << u"local-replay"_s << 1 << u"seek %1"_s.arg(cueStartMs(1)) << true;
        QTest::newRow("retry") << u"local-retry"_s << 1 << u"seek %1"_s.arg(cueStartMs(1)) << false;
        QTest::newRow("ignore") << u"local-ignore"_s << 2 << u"seek %1"_s.arg(cueStartMs(2)) << false;
        QTest::newRow("complete") << u"local-complete"_s << 2 << u"seek %1"_s.arg(cueStartMs(2)) << false;
    }
    void practiceCardButtons()
    {
        QFETCH(QString, button);
        QFETCH(int, index);
        QFETCH(QString, lastSeek);
        QFETCH(bool, revealedKept);
        Fixture f;
        auto* page = openCards(f, {.positionMs = cueStartMs(1), .selected = 1});
        LocalMediaLearningState& state = page->state();
        // Solves one word first, so that the click has something to keep or to lose.
        state.setInput(QStringLiteral("hello"));
        state.submit();
        auto* b = named<QPushButton>(page, button);
        QVERIFY(b && b->isEnabled());
        b->click();
        // Waits for completing to be over as well as for the index: where the cue stays the same,
        // the index alone would be right before the click had done its work.
        QTRY_VERIFY_WITH_TIMEOUT(!state.fields().completing && state.fields().index == index, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(f.player().named(QStringLiteral("seek")).last(), lastSeek, kWaitMs);
        QCOMPARE(state.fields().revealed.contains(QStringLiteral("hello")), revealedKept);
        QVERIFY(Fixture::drained(state));
        const LocalMediaItem stored = f.stored();
        // Each mark is tied to one button, so the three lines also show that the other buttons
        // leave it alone. After "next", for example, cue 1 must be in none of the three sets.
        QCOMPARE(stored.ignored().contains(1), button == QStringLiteral("local-ignore"));
        QCOMPARE(stored.mastered().contains(1), button == QStringLiteral("local-complete"));
        QCOMPARE(stored.wrong().contains(1), button == QStringLiteral("local-retry"));
        QTRY_VERIFY_WITH_TIMEOUT(page->input()->hasFocus(), kWaitMs);
    }

    void switchesAndDelay()
    {
        Fixture f;
        // Opens with values that differ from what the test sets later, 4 seconds and skipping on,
        // so both the first display and each change can be seen.
        auto* page = openCards(f, {.positionMs = cueStartMs(0), .autoSkipGaps = true, .repeatDelaySeconds = 4});
        LocalMediaLearningState& state = page->state();
        LocalLearningPresentation& presentation = page->presentation();
        auto* delay = named<QComboBox>(page, QStringLiteral("local-repeat-delay"));
        QStringList delays;
        for (int i = 0; i < delay->count(); ++i)
            delays << delay->itemText(i);
        QCOMPARE(delays, (QStringList{u"停顿 0 秒"_s, u"停顿 1 秒"_s, u"停顿 2 秒"_s, u"停顿 3 秒"_s, u"停顿 4 秒"_s,
                                      u"停顿 5 秒"_s, u"停顿 10 秒"_s}));
        QCOMPARE(delay->currentText(), u"停顿 4 秒"_s);
        // Emits the signal alone, which does not move the box's own selection. That the box shows
        // 10 seconds afterwards therefore proves that it follows the state. Entry 6 is the last of
        // the seven.
        delay->activated(6);
        QCOMPARE(state.fields().item.repeatDelaySeconds(), 10);
        QCOMPARE(delay->currentText(), u"停顿 10 秒"_s);

        auto* translation = named<QPushButton>(page, QStringLiteral("local-translation-toggle"));
        translation->click();
        QVERIFY(presentation.fields().translationVisible);
        QCOMPARE(textOf(page, QStringLiteral("local-translation")), u"第0句"_s);
        QVERIFY(named(page, QStringLiteral("local-translation"))->isVisible());

        auto* repeat = named<QPushButton>(page, QStringLiteral("local-repeat"));
        auto* autoSkip = named<QPushButton>(page, QStringLiteral("local-auto-skip"));
        // Skipping gaps belongs to repeating a sentence: its button can be used while repeating is
        // on, and is disabled below as soon as repeating is switched off.
        QVERIFY(repeat->isChecked() && autoSkip->isChecked() && autoSkip->isEnabled());
        autoSkip->click();
        QVERIFY(!state.fields().item.autoSkipGaps());
        repeat->click();
        QVERIFY(!state.fields().loop);
        QVERIFY(!autoSkip->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(f.stored().repeatDelaySeconds(), 10, kWaitMs);
    }

    void subtitlesCardShowsStatesAndSelects()
    {
        Fixture f;
        // Takes a ready item apart to give each cue a condition of its own: 0 is done, 1 is
        // ignored, 2 is wrong and also the current one.
        LocalMediaItem::Fields spec = f.item({.cues = 3, .positionMs = cueStartMs(2), .selected = 2, .done = {0}}).fields();
        spec.ignored.insert(1);
        spec.wrong.insert(2);
        // Repeats the two settings of openCards, which accepts only a specification, whereas this
        // test brings an item of its own.
        test_support::runTask(f.services().appearance().selectLayout(LocalMediaLayout::cards));
        f.layout = LocalMediaLayout::cards;
        auto* page = f.openItem(LocalMediaItem(spec));
        LocalMediaLearningState& state = page->state();
        // Ignored cues count in N; only the first is done.
        QCOMPARE(textOf(page, QStringLiteral("local-subtitle-progress")), u"1 / 3 已完成"_s);
        auto* list = named<QListView>(page, QStringLiteral("local-subtitle-list"));
        QAbstractItemModel* model = list->model();
        QCOMPARE(model->rowCount(), 3);
        // Reads the values that the model offers for a row, so the checks do not depend on how the
        // row is painted.
        const auto row = [model](int i, int role) { return model->index(i, 0).data(role); };
        QCOMPARE(row(1, LocalCueListModel::KeyRole).toString(), u"local-subtitle-1"_s);
        QCOMPARE(row(0, Qt::DisplayRole).toString(), u"第 1 句"_s);
        QCOMPARE(row(0, LocalCueListModel::TimesRole).toString(), u"0:01 – 0:03"_s);
        // The colour depends on the time as well as on the cue, so the expected value is worked
        // out with the fixture's clock, which stands still unless the test moves it.
        QCOMPARE(row(0, LocalCueListModel::ColorRole).value<QColor>(),
                 localSentenceColor(state.fields().item, 0, f.clock.toMSecsSinceEpoch()));
        QCOMPARE(row(1, LocalCueListModel::ColorRole).value<QColor>(), QColor(0xBD, 0xBD, 0xBD));
        QVERIFY(row(0, LocalCueListModel::ColorRole) != row(2, LocalCueListModel::ColorRole));
        QVERIFY(row(2, LocalCueListModel::CurrentRole).toBool());
        QVERIFY(!row(0, LocalCueListModel::CurrentRole).toBool());

        // The current row shows its text while the text is shown.
        state.showOriginal(true);
        QCOMPARE(row(2, Qt::DisplayRole).toString(), u"Cue2 says hello"_s);

        // Choosing a row moves there.
        list->scrollTo(model->index(0, 0));
        // The click needs the row's place in the viewport, and a row scrolled out of sight would
        // be missed; that is why the list was scrolled to it first.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(model->index(0, 0)).center());
        QTRY_COMPARE_WITH_TIMEOUT(state.fields().index, 0, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(f.player().named(QStringLiteral("seek")).last(), u"seek %1"_s.arg(cueStartMs(0)), kWaitMs);
        QVERIFY(row(0, LocalCueListModel::CurrentRole).toBool());
        // The row that was current has fallen back to its number, although the text is still
        // switched on: only the current row shows its sentence.
        QCOMPARE(row(2, Qt::DisplayRole).toString(), u"第 3 句"_s);

        // The global offset moves the times shown.
        state.update(state.fields().item.copyWith({.subtitleOffsetMs = 60000}));
        // 60000 ms are one minute, so 0:01 – 0:03 becomes 1:01 – 1:03. The cue's own times are not
        // changed, only what is shown.
        QCOMPARE(row(0, LocalCueListModel::TimesRole).toString(), u"1:01 – 1:03"_s);
    }

    void subtitleRowsWaitForTheMedia()
    {
        Fixture f;
        f.players.setSetup([](FakeLocalMediaPlayback& player) {
            player.durationOnOpen = kDurationMs;
            player.holdOpen = true;
        });
        auto* page = openCards(f, {}, false);
        auto* list = named<QListView>(page, QStringLiteral("local-subtitle-list"));
        // Row 2 is chosen because cue 0 is current: had the click been obeyed, both the index and
        // the log of seeks would show it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(2, 0)).center());
        QCOMPARE(page->state().fields().index, 0);
        QVERIFY(f.player().named(QStringLiteral("seek")).isEmpty());
        // Lets the held opening go before the fixture is taken down.
        f.player().releaseOpen();
    }

    // Media without subtitles can still be played. The practice and subtitles cards show a notice
    // in place of the field and the list, and the progress reads 0 / 0 instead of failing on an
    // empty list.
    void noCues()
    {
        Fixture f;
        auto* page = openCards(f, {.cues = 0});
        QCOMPARE(textOf(page, QStringLiteral("local-current-sentence")), u"本地媒体学习"_s);
        QVERIFY(named(page, QStringLiteral("local-no-cues"))->isVisible());
        QVERIFY(!named(page, QStringLiteral("local-word-input"))->isVisible());
        QVERIFY(named(page, QStringLiteral("local-subtitles-empty"))->isVisible());
        QVERIFY(!named(page, QStringLiteral("local-subtitle-list"))->isVisible());
        QCOMPARE(textOf(page, QStringLiteral("local-subtitle-progress")), u"0 / 0 已完成"_s);
        QVERIFY(named<QPushButton>(page, QStringLiteral("local-media-play"))->isEnabled());
    }

    void timelineDrag()
    {
        Fixture f;
        auto* page = openCards(f, {.positionMs = cueStartMs(1), .selected = 1});
        LocalMediaLearningState& state = page->state();
        auto* slider = named<QSlider>(page, QStringLiteral("local-media-position"));
        // The slider counts in milliseconds of the media, so its values can be compared with cue
        // times directly.
        QCOMPARE(slider->maximum(), int(kDurationMs));
        QCOMPARE(slider->value(), int(cueStartMs(1)));
        QCOMPARE(textOf(page, QStringLiteral("local-media-duration")), u"1:00"_s);
        QVERIFY(startPlaying(page, f));
        // Called directly so that the sentence need not play to its end; it leaves the state
        // waiting to repeat, which the press below has to cancel.
        state.player().atSentenceEnd();
        QVERIFY(state.fields().repeating);
        const int seeks = f.player().count(QStringLiteral("seek"));

        // Pressing cancels the waiting repeat; moving shows the value; positions are ignored.
        slider->setSliderDown(true);
        QVERIFY(!state.fields().repeating);
        slider->setSliderPosition(42500);
        // The dragged place is kept apart from the playback position until the handle is let go.
        // The label cuts to whole seconds: 42500 ms is shown as 0:42.
        QCOMPARE(state.fields().dragMs, std::optional<double>(42500));
        QCOMPARE(textOf(page, QStringLiteral("local-media-time")), u"0:42"_s);
        // The player goes on reporting where it is during the drag. If the slider followed, the
        // handle would jump back under the learner's hand.
        f.player().emitPosition(cueStartMs(1) + 200);
        QCoreApplication::processEvents();
        QCOMPARE(slider->value(), 42500);
        // Moving alone must not seek; the count is the one taken before the press.
        QCOMPARE(f.player().count(QStringLiteral("seek")), seeks);

        // Letting go seeks there.
        slider->setSliderDown(false);
        QVERIFY(!state.fields().dragMs);
        QTRY_COMPARE_WITH_TIMEOUT(f.player().named(QStringLiteral("seek")).last(), u"seek 42500"_s, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(state.fields().positionMs, 42500, kWaitMs);
        // The current cue is looked up from the place where the handle was dropped, not carried
        // over from before the drag.
        QCOMPARE(state.fields().index, state.indexAt(42500));
        QTRY_VERIFY_WITH_TIMEOUT(page->input()->hasFocus(), kWaitMs);
    }

    void theTimingPanelScrubs()
    {
        Fixture f;
        auto* page = openCards(f, {.cues = 12, .positionMs = cueStartMs(1), .selected = 1});
        LocalMediaLearningState& state = page->state();
        named<QPushButton>(page, QStringLiteral("local-timing-toggle"))->click();
        QWidget* panel = named(page, QStringLiteral("local-timing-panel"));
        QVERIFY(panel->isVisible());
        // The panel's own timeline stands in for the media card's.
        auto* slider = named<QSlider>(panel, QStringLiteral("local-media-position"));
        QVERIFY(slider && slider->isVisible());
        // Both timelines have the same object name, so each is searched for inside its own holder;
        // a search from the page could return either.
        QVERIFY(!named(named(page, QStringLiteral("local-media-card")), QStringLiteral("local-media-position"))->isVisible());
        QCOMPARE(slider->maximum(), int(kDurationMs));
        QCOMPARE(slider->value(), int(cueStartMs(1)));

        // Without a press position the drag starts on the handle, wherever the current cue has put
        // it.
        dragSlider(slider, 0.75);
        const QString seek = f.player().named(QStringLiteral("seek")).constLast();
        QTRY_VERIFY_WITH_TIMEOUT(f.player().named(QStringLiteral("seek")).constLast() != seek, kWaitMs);
        // Drops the five characters "seek " and keeps the number: "seek 45000" gives 45000.
        const qint64 target = f.player().named(QStringLiteral("seek")).constLast().mid(5).toLongLong();
        // A slider can be no finer than its pixels, so the target may be off by a twentieth of the
        // duration: for one minute, 45000 give or take 3000. The later checks use the place really
        // sought.
        QVERIFY2(std::abs(target - kDurationMs * 3 / 4) < kDurationMs / 20, qPrintable(QString::number(target)));
        QTRY_COMPARE_WITH_TIMEOUT(state.fields().positionMs, target, kWaitMs);
        QCOMPARE(state.fields().index, state.indexAt(target));
        QVERIFY(state.fields().timingVisible);
        QCOMPARE(textOf(panel, QStringLiteral("local-timeline-position")), localLearningTime(target));
    }

    // A click on the track seeks there, and a press there can go on dragging: in the media card
    // and in the timing panel's timeline.
    void aPressOnTheTrackJumps_data()
    {
        QTest::addColumn<bool>("timing");
        // Where the button is let go, as a part of the track. The press is at 0.25 in all rows, so
        // 0.25 here makes a click and 0.6 a drag that starts on the track.
        QTest::addColumn<double>("release");
        QTest::newRow("media card, click") << false << 0.25;
        QTest::newRow("media card, press and drag") << false << 0.6;
        QTest::newRow("timing panel, click") << true << 0.25;
        QTest::newRow("timing panel, press and drag") << true << 0.6;
    }

    void aPressOnTheTrackJumps()
    {
        QFETCH(bool, timing);
        QFETCH(double, release);
        Fixture f;
        auto* page = openCards(f, {.cues = 12, .positionMs = cueStartMs(8), .selected = 8});
        LocalMediaLearningState& state = page->state();
        // The timeline to use is in the media card, unless the timing panel is open and has taken
        // its place.
        QWidget* holder = named(page, QStringLiteral("local-media-card"));
        if (timing) {
            named<QPushButton>(page, QStringLiteral("local-timing-toggle"))->click();
            holder = named(page, QStringLiteral("local-timing-panel"));
        }
        auto* slider = named<QSlider>(holder, QStringLiteral("local-media-position"));
        QVERIFY(slider->isVisible());
        // Remembered before the mouse is used, because opening the page has logged a seek too; the
        // wait below is for a different one.
        const QString seek = f.player().named(QStringLiteral("seek")).constLast();
        dragSlider(slider, release, 0.25);
        QTRY_VERIFY_WITH_TIMEOUT(f.player().named(QStringLiteral("seek")).constLast() != seek, kWaitMs);
        const qint64 target = f.player().named(QStringLiteral("seek")).constLast().mid(5).toLongLong();
        // For a release at 0.6 of one minute the seek has to be near 36000, within 3000 either
        // way.
        QVERIFY2(std::abs(target - qint64(kDurationMs * release)) < kDurationMs / 20, qPrintable(QString::number(target)));
        QTRY_COMPARE_WITH_TIMEOUT(state.fields().positionMs, target, kWaitMs);
        QVERIFY(!state.fields().dragMs);
    }

    void theCurrentRowFollowsADrag()
    {
        Fixture f;
        // Many short cues: the list scrolls inside its card.
        QList<std::pair<qint64, qint64>> times;
        // Cue i lasts from i * 200 to i * 200 + 150 ms. The last one, 299, ends at 59950, so the
        // 300 cues fill one minute with gaps of 50 ms.
        for (int i = 0; i < 300; ++i)
            times << std::pair<qint64, qint64>(i * 200, i * 200 + 150);
        auto* page = openCards(f, {.cues = 300, .positionMs = 0, .times = times});
        LocalMediaLearningState& state = page->state();
        // A window whose lower edge cuts through the list.
        f.window().resize(1000, 640);
        QTRY_VERIFY_WITH_TIMEOUT(page->height() <= 640, kWaitMs);
        auto* list = named<QListView>(page, QStringLiteral("local-subtitle-list"));
        auto* slider = named<QSlider>(named(page, QStringLiteral("local-media-card")), QStringLiteral("local-media-position"));
        // 0.8 of one minute is 48000 ms, and 48000 / 200 is cue 240. Asking only for more than 200
        // leaves room for the slider's coarse steps.
        dragSlider(slider, 0.8);
        QTRY_VERIFY_WITH_TIMEOUT(state.fields().index > 200, kWaitMs);
        // Its row stands in the list and on the page, whose card reached below the window.
        auto* pageArea = named<QScrollArea>(page, QStringLiteral("local-cards-layout"));
        // There are two areas that scroll, one inside the other. The row must lie within the
        // list's viewport and, moved into the page's coordinates, within the page's viewport too;
        // a row visible in the list could still be below the window's edge.
        const auto shown = [&] {
            const QRect row = list->visualRect(list->model()->index(state.fields().index, 0));
            const QRect onPage(list->viewport()->mapTo(pageArea->viewport(), row.topLeft()), row.size());
            return list->viewport()->rect().contains(row) && pageArea->viewport()->rect().contains(onPage);
        };
        // The list and the page scroll after the index has changed, so the check is repeated until
        // both have arrived.
        QTRY_VERIFY_WITH_TIMEOUT(shown(), kWaitMs);
    }

    void bigNumbersFitTheirCircle_data()
    {
        QTest::addColumn<QString>("number");
        QTest::newRow("3") << u"3"_s;
        QTest::newRow("3000") << u"3000"_s;
        QTest::newRow("30000") << u"30000"_s;
    }

    void bigNumbersFitTheirCircle()
    {
        QFETCH(QString, number);
        // Asks for 12 pixels and a room of 28; a number too wide for it has to come back with a
        // smaller font.
        const QFont font = localCueNumberFont(QApplication::font(), 12, number, 28);
        // The limit is four less than the 28 passed in, so the digits do not touch the edge.
        QVERIFY(QFontMetricsF(font).horizontalAdvance(number) <= 24);
        // Small numbers keep the size the row asks for.
        if (number.size() == 1)
            QCOMPARE(font.pixelSize(), 12);
    }

    void timelineWaitsForTheMedia()
    {
        Fixture f;
        f.players.setSetup([](FakeLocalMediaPlayback& player) {
            player.durationOnOpen = kDurationMs;
            player.holdOpen = true;
        });
        auto* page = openCards(f, {}, false);
        auto* slider = named<QSlider>(page, QStringLiteral("local-media-position"));
        QVERIFY(!slider->isEnabled());
        // The slider is disabled and would take no mouse, so the three steps of a drag are called
        // directly: the state must refuse them by itself, without relying on the widget.
        page->state().player().beginPositionDrag();
        page->state().player().dragPosition(3000);
        page->state().player().endPositionDrag();
        QVERIFY(!page->state().fields().dragMs);
        QVERIFY(f.player().named(QStringLiteral("seek")).isEmpty());
        f.player().releaseOpen();
    }

    // The rows combine sound or video with the picture area shown or hidden. The waiting notice
    // stands outside the card's own layout in one case only, a video whose picture is visible.
    void mediaCard_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("pictureShown");
        QTest::addColumn<bool>("noticeInCard");
        QTest::newRow("audio with its placeholder") << false << true << true;
        QTest::newRow("audio without it") << false << false << true;
        QTest::newRow("video with the picture") << true << true << false;
        QTest::newRow("video without it") << true << false << true;
    }
    void mediaCard()
    {
        QFETCH(bool, video);
        QFETCH(bool, pictureShown);
        QFETCH(bool, noticeInCard);
        Fixture f;
        auto* page = openCards(f, {.positionMs = cueStartMs(0), .repeatDelaySeconds = 2, .speed = 0.8,
                                   .extension = video ? u"mp4"_s : u"mp3"_s, .video = video});
        LocalMediaLearningState& state = page->state();
        LocalLearningPresentation& presentation = page->presentation();
        auto* card = named(page, QStringLiteral("local-media-card"));
        QWidget* area = card->findChild<QWidget*>(QStringLiteral("local-video-area"));
        // The area is there at first in each row, for sound too. Its height is checked against its
        // width, within four pixels for rounding: a placeholder 350 wide should be 100 high.
        QVERIFY(area && area->isVisible());
        // 16:9 for a picture, 3.5:1 for the sound placeholder.
        QTRY_VERIFY2_WITH_TIMEOUT(std::abs(area->height() * (video ? 16.0 / 9 : 3.5) - area->width()) < 4,
                                  qPrintable(u"%1 x %2"_s.arg(area->width()).arg(area->height())), 5000);
        // The picture starts out shown, so only the rows that want it hidden press F4.
        if (!pictureShown)
            QVERIFY(page->pageKey(QKeyEvent(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier), false));
        QTRY_COMPARE_WITH_TIMEOUT(presentation.fields().videoVisible, pictureShown, kWaitMs);
        QCOMPARE(area->isVisible(), pictureShown);
        QCOMPARE(textOf(page, QStringLiteral("local-media-title")), u"Lesson one"_s);

        auto* speed = named<QComboBox>(card, QStringLiteral("local-media-speed"));
        QStringList speeds;
        for (int i = 0; i < speed->count(); ++i)
            speeds << speed->itemText(i);
        QCOMPARE(speeds, (QStringList{u"0.5x"_s, u"0.75x"_s, u"0.8x"_s, u"1.0x"_s, u"1.25x"_s, u"1.5x"_s, u"2.0x"_s}));
        QCOMPARE(speed->currentText(), u"0.8x"_s);
        // Sends the signal for entry 5, which is 1.5x; the state changes at once, the command to
        // the player follows later.
        speed->activated(5);
        QCOMPARE(state.fields().item.speed(), 1.5);
        QTRY_COMPARE_WITH_TIMEOUT(f.player().named(QStringLiteral("rate")).last(), u"rate 1.5"_s, kWaitMs);

        auto* play = named<QPushButton>(card, QStringLiteral("local-media-play"));
        QCOMPARE(play->text(), u"播放"_s);
        play->click();
        // Playing is not enough: the seek made at the start must be confirmed too, so that the end
        // of the sentence below is not reported in the middle of it.
        QTRY_VERIFY_WITH_TIMEOUT(f.player().playing() && !state.fields().seekTarget && !state.fields().seeking, kWaitMs);
        QCOMPARE(play->text(), u"暂停"_s);
        state.player().atSentenceEnd();
        QVERIFY(state.fields().repeating);
        // Two labels carry this name, one for each place, so the visible one has to be picked out.
        QWidget* notice = shown(page, QStringLiteral("local-repeat-waiting"));
        QVERIFY(notice);
        QCOMPARE(static_cast<QLabel*>(notice)->text(), u"停顿 2 秒后重听本句"_s);
        QCOMPARE(notice->parentWidget() == card, noticeInCard);
        const QList<QWidget*> notices = page->findChildren<QWidget*>(QStringLiteral("local-repeat-waiting"));
        // Exactly one of them may be visible. A second one would show the same notice twice on the
        // page.
        QCOMPARE(std::count_if(notices.cbegin(), notices.cend(), [](QWidget* w) { return w->isVisible(); }), 1);

        // The timing panel takes the place of the timeline and the speed.
        named<QPushButton>(page, QStringLiteral("local-timing-toggle"))->click();
        QVERIFY(!named(card, QStringLiteral("local-media-position"))->isVisible());
        QVERIFY(!speed->isVisible());
        QVERIFY(named(page, QStringLiteral("local-timing-panel"))->isVisible());
        QCOMPARE(named(page, QStringLiteral("local-cards-timing"))->height(), 300);
        QCOMPARE(named<QPushButton>(page, QStringLiteral("local-timing-toggle"))->text(), u"收起字幕微调"_s);
        QVERIFY(!state.fields().playing);
        QTRY_VERIFY_WITH_TIMEOUT(page->input()->hasFocus(), kWaitMs);
    }

    // 750 and 752 lie on either side of the change to two columns. With a viewport as wide as the
    // window, they leave the cards 718 and 720 after the margins of 16 on each side. At 1700 the
    // 1668 left over are cut to 1120.
    void columnsFollowTheWidth_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::newRow("narrow") << 500;
        QTest::newRow("just below two columns") << 750;
        QTest::newRow("just two columns") << 752;
        QTest::newRow("medium") << 800;
        QTest::newRow("wide") << 1000;
        QTest::newRow("very wide") << 1700;
    }
    void columnsFollowTheWidth()
    {
        QFETCH(int, windowWidth);
        Fixture f;
        // Sized before the page is opened, so the arrangement is tested for a page that starts at
        // this width.
        f.window().resize(windowWidth, 800);
        auto* page = openCards(f, {.positionMs = cueStartMs(0)});
        auto* view = named<LocalLearningCardsView>(page, QStringLiteral("local-learning-cards-view"));
        auto* scroll = named<QScrollArea>(page, QStringLiteral("local-cards-layout"));
        // The page is laid out after it has been pushed; until the view fills it, the widths below
        // would be meaningless.
        QTRY_COMPARE_WITH_TIMEOUT(view->width(), page->width(), kWaitMs);
        // The cards get the page's width less 16 each side, at most 1120.
        const auto available = [scroll] { return std::min(1120, scroll->viewport()->width() - 32); };
        QWidget* content = named(page, QStringLiteral("local-cards-content"));
        // The expected width is worked out anew at each try, because a vertical scroll bar that
        // appears late narrows the viewport and may even change the number of columns.
        QTRY_VERIFY2_WITH_TIMEOUT(content->width() == available()
                                      && view->twoColumns() == (available() >= LocalLearningCardsView::twoColumnWidth),
                                  qPrintable(u"content %1 in %2"_s.arg(content->width()).arg(scroll->viewport()->width())),
                                  kWaitMs);
        // Centred: equal space either side.
        QTRY_VERIFY2_WITH_TIMEOUT(std::abs(content->x() - (scroll->viewport()->width() - content->x() - content->width())) <= 1,
                                  qPrintable(u"%1 + %2 in %3"_s.arg(content->x()).arg(content->width()).arg(scroll->viewport()->width())),
                                  5000);
        QWidget* media = named(page, QStringLiteral("local-media-card"));
        QWidget* practice = named(page, QStringLiteral("local-practice-card"));
        QWidget* subtitles = named(page, QStringLiteral("local-subtitles-card"));
        if (view->twoColumns()) {
            // Media over subtitles on the left (4 parts), practice on the right (6 parts).
            QCOMPARE(media->x(), subtitles->x());
            QVERIFY(subtitles->y() > media->y());
            QCOMPARE(practice->y(), media->y());
            QCOMPARE(practice->x() - (media->x() + media->width()), 16);
            // Widths of 4 to 6 make media * 6 equal to practice * 4. For cards 968 wide, 952
            // remain after the gap, split into 381 and 571: 2286 against 2284. The limit of 12
            // allows for such rounding.
            QVERIFY(std::abs(media->width() * 6 - practice->width() * 4) <= 6 * 2);
        } else {
            // In one column the practice card comes between the two others, so the order is not
            // simply the left column followed by the right one.
            QCOMPARE(media->x(), practice->x());
            QVERIFY(practice->y() > media->y() && subtitles->y() > practice->y());
            QCOMPARE(practice->y() - (media->y() + media->height()), 16);
        }
    }
};

QTEST_MAIN(TestCardsView)
#include "tst_cards_view.moc"
