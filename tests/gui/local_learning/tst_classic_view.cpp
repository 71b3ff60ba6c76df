// The classic learning screen: its controls, the offset dialog, the side panel (with its
// dictionary against the fake learning service), the dictation input and its sizes.

#include "gui/local_learning/learning_fixture.h"

#include "core/base/task.h"
#include "core/base/text_util.h"
#include "core/local_learning/local_learning_rules.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"
#include "core/session/dictionary_lookup.h"
#include "gui/local_learning/classic_controls.h"
#include "gui/local_learning/classic_sidebar.h"
#include "gui/local_learning/classic_view.h"
#include "gui/local_learning/cue_list_model.h"
#include "gui/local_learning/dictation_input.h"
#include "gui/local_learning/learning_dialogs.h"
#include "gui/local_learning/learning_display.h"
#include "support/fake_learning_service.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QWindow>

#include <limits>

using namespace learning_test;
using namespace Qt::StringLiterals;

namespace {

// Finds a descendant at any depth by object name and type. A miss ends the whole run through
// qFatal, so callers use the result without a null check. A widget of that name but of another
// type counts as a miss, and a hidden widget is found like a shown one, so finding it says nothing
// about whether a learner sees it.
template <typename T = QWidget>
T* named(const QObject* root, const QString& name)
{
    T* found = root->findChild<T*>(name);
    if (!found)
        qFatal("no %s", qPrintable(name));
    return found;
}

// Goes through QAbstractButton::click(), not through a mouse event: position and visibility play
// no part, and a disabled button does nothing. Some tests count on that, clicking a disabled
// button to show that nothing happens.
void click(const QObject* root, const QString& name)
{
    named<QAbstractButton>(root, name)->click();
}

// isEnabled() also reads false when a parent is disabled, so this tells whether the control can be
// used, not whether it was switched off itself.
bool enabled(const QObject* root, const QString& name)
{
    return named<QWidget>(root, name)->isEnabled();
}

// The view itself, mostly wanted for its sidebar() pointer, which is null while the panel is
// closed.
LocalLearningClassicView* classicView(LocalMediaLearningPage* page)
{
    return named<LocalLearningClassicView>(page, u"local-classic-view"_s);
}

// A dictionary answer with entries to be passed over. Of the three definitions the bare 3 is no
// object, and the last has only a "meaning". Of the seven examples "x" is no object, which leaves
// six sentences, one more than the panel shows.
QByteArray waterEntry()
{
    return R"({"word":"water","phonetic":"ˈwɔːtə","definitions":[{"pos":"n.","translation":"水"},3,
               {"meaning":"liquid"}],"examples":[{"sentence":"Drink water.","translation":"喝水。"},"x",
               {"sentence":"s2"},{"sentence":"s3"},{"sentence":"s4"},{"sentence":"s5"},{"sentence":"s6"}]})";
}

// The texts of the shown labels of that name.
QStringList texts(const QWidget* root, const QString& name)
{
    QStringList out;
    for (const QLabel* label : root->findChildren<QLabel*>(name)) {
        // isVisibleTo(root) asks whether the label would show if root did, so labels on a hidden
        // page are left out even though findChildren returns them, and the answer doesn't depend
        // on the window being on screen.
        if (label->isVisibleTo(root))
            out << label->text();
    }
    return out;
}

// Returns once every answer the service sent before has reached the client: a look-up that the
// service holds longer than any other comes back after them.
void settle(test_support::FakeLearningService& service, Fixture& f)
{
    // The hold of 1500 must stay above the longest one scripted by a test that calls this, the 600
    // of "slow". With a shorter one the probe could return first, and a late answer would go
    // unnoticed.
    service.onJson("GET", u"/dict/v1/words/en/probe"_s, 200, "{}", 1500);
    test_support::runTask(f.services().state().api().dictGet(dictionaryWordPath(u"probe"_s)));
}

// A drag by `dy` on a grip: press, move, release.
void drag(QWidget* grip, int dy)
{
    // Points are in the grip's own coordinates. The events are sent straight to the grip, so a
    // distance of 5000 px, far outside it, still arrives there.
    const QPointF from(10, 5);
    const QPointF to(10, 5 + dy);
    QMouseEvent press(QEvent::MouseButtonPress, from, grip->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(grip, &press);
    // A move reports no button as its cause but the left one as held, which is how Qt describes a
    // drag. The global position is worked out before the event is sent, from where the grip stands
    // after the press.
    QMouseEvent move(QEvent::MouseMove, to, grip->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(grip, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, grip->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(grip, &release);
}

} // namespace

// Tests of the classic screen, found by object name. Those that need a page build their own
// Fixture, so no state passes from one slot to the next. They act through a button, through key
// events or directly on the page's state and presentation, then read back the widgets, the fake
// player's log and the stored item. What changes within the call is compared at once; what goes
// through the event loop, the store or the service is waited for with QTRY or drained().
class TestClassicView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The quotient of two integers as text with one decimal. 625/100 and 100/16 are both exactly
    // 6.25 and must read 6.3, while 200/3 = 66.66… reads 66.7.
    void figuresWithOneDecimal_data()
    {
        QTest::addColumn<qint64>("numerator");
        QTest::addColumn<qint64>("denominator");
        QTest::addColumn<QString>("text");
        QTest::newRow("exact half up") << qint64(625) << qint64(100) << u"6.3"_s;
        QTest::newRow("a sixteenth in per cent") << qint64(100) << qint64(16) << u"6.3"_s;
        QTest::newRow("zero") << qint64(0) << qint64(3) << u"0.0"_s;
        QTest::newRow("whole") << qint64(600000) << qint64(1000) << u"600.0"_s;
        QTest::newRow("negative") << qint64(-300) << qint64(1000) << u"-0.3"_s;
        // Halves go up towards the greater number, not away from zero: -1.25 lies midway between
        // -1.3 and -1.2 and reads -1.2, where 6.25 reads 6.3.
        QTest::newRow("negative half up") << qint64(-1250) << qint64(1000) << u"-1.2"_s;
        QTest::newRow("two thirds") << qint64(200) << qint64(3) << u"66.7"_s;
    }
    void figuresWithOneDecimal()
    {
        QFETCH(qint64, numerator);
        QFETCH(qint64, denominator);
        QFETCH(QString, text);
        // The local QString hides the namespace of the same name, but a name in front of :: is
        // looked up among namespaces and types only, so text::oneDecimal still resolves.
        QCOMPARE(text::oneDecimal(numerator, denominator), text);
    }

    void dictionaryPathIsOneSegment()
    {
        QCOMPARE(dictionaryWordPath(u"water"_s), u"/dict/v1/words/en/water?target_lang=zh"_s);
        QCOMPARE(dictionaryWordPath(u"ice cream"_s), u"/dict/v1/words/en/ice%20cream?target_lang=zh"_s);
        QCOMPARE(dictionaryWordPath(u"don't"_s), u"/dict/v1/words/en/don't?target_lang=zh"_s);
        // The slash and the question mark would end the segment or begin the query, so they become
        // %2F and %3F. The é goes as its two UTF-8 bytes, %C3%A9. The marks -_.!~*() stay as they
        // are, like the apostrophe above.
        QCOMPARE(dictionaryWordPath(u"a/b?c-_.!~*()é"_s), u"/dict/v1/words/en/a%2Fb%3Fc-_.!~*()%C3%A9?target_lang=zh"_s);
        // A dot segment would climb out of the word's place.
        QCOMPARE(dictionaryWordPath(u".."_s), u"/dict/v1/words/en/%2E%2E?target_lang=zh"_s);
    }

    void sizesFollowTheWindow()
    {
        // 358 is 28 per cent of 1280, cut to a whole pixel, and 280 is that share of 1000. At 700
        // the share would be 196, and the panel keeps 260. At 500 it is wider again, 360, because
        // there it floats over the player instead of standing beside it.
        QCOMPARE(localClassicPanelWidth(1280), 358);
        QCOMPARE(localClassicPanelWidth(1000), 280);
        QCOMPARE(localClassicPanelWidth(500), 360);
        QCOMPARE(localClassicPanelWidth(700), 260);
        QCOMPARE(localClassicPanelWidth(240), 200);
        QCOMPARE(localClassicVideoHeight(700, 900, true, false, false, 0.5), 350);
        // 0.95 of 700 would be 665, but 212 px stay reserved for the rest of the column, so the
        // video stops at 488. With cue text and translation shown, the reserve in the next check
        // grows by 64 + 48 to 324, which leaves 376.
        QCOMPARE(localClassicVideoHeight(700, 900, true, false, false, 0.95), 488);
        // Cue text and translation take their room first; nothing is left below zero.
        QCOMPARE(localClassicVideoHeight(700, 900, true, true, true, 0.95), 700 - (30 + 38 + 64 + 48 + 48 + 96));
        // Half of 200 would be 100, but the reserved rows are taller than the whole column. The
        // height is held at 0, since a negative one would be no use to a layout.
        QCOMPARE(localClassicVideoHeight(200, 400, false, true, true, 0.5), 0);
    }

    // Six cues, one for each mix of marks, checked against the two colour rules side by side, then
    // the count of done cues, the word list and the delay choices.
    void cueColoursAndWords()
    {
        Fixture f;
        LocalMediaItem::Fields fields = f.item({.cues = 6}).fields();
        // One reading of the fixture's clock serves both the review times and the calls below, so
        // a cue due at now - 1 stays due and one at now + 60000 stays ahead however long the test
        // runs.
        const qint64 now = f.clock.toMSecsSinceEpoch();
        fields.ignored.insert(0);
        fields.wrong.insert(1);
        fields.mastered.insert(2);
        fields.reviewAt.insert(2, now - 1);     // due
        fields.mastered.insert(3);
        fields.reviewAt.insert(3, now + 60000); // not yet
        // Written by other means: both mastered and wrong.
        fields.mastered.insert(4);
        fields.wrong.insert(4);
        fields.reviewAt.insert(4, now + 60000);
        fields.subtitles.replace(5, LocalSubtitle(21000, 23000, u"Don't stop, don't! I saw a rock-n-roll band"_s));
        const LocalMediaItem item(fields);
        // By index: 0 ignored, 1 wrong, 2 mastered and due, 3 mastered and not yet due, 4 mastered
        // and wrong, 5 untouched. The two lists differ only at 4: the panel lets the mastered mark
        // win and shows it green, the strip lets the wrong mark win and shows it red.
        const QList<QColor> panel{QColor(0xBD, 0xBD, 0xBD), QColor(0xF4, 0x43, 0x36), QColor(0xFF, 0x98, 0x00),
                                  QColor(0x4C, 0xAF, 0x50), QColor(0x4C, 0xAF, 0x50), QColor(0x61, 0x61, 0x61)};
        const QList<QColor> strip{QColor(0xBD, 0xBD, 0xBD), QColor(0xF4, 0x43, 0x36), QColor(0xFF, 0x98, 0x00),
                                  QColor(0x4C, 0xAF, 0x50), QColor(0xF4, 0x43, 0x36), QColor(0x61, 0x61, 0x61)};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(localClassicSubtitleColor(item, i, now), panel[i]);
            QCOMPARE(localSentenceColor(item, i, now), strip[i]);
        }
        // Three cues are in the mastered set (2, 3 and 4) and the count is still 2, so it can't be
        // read off the size of that set.
        QCOMPARE(localCueCounts(item, now).done, 2);
        const QStringList words = localClassicVocabulary(item);
        // "Don't" and "don't!" fold into one entry: case and punctuation go, while the inner
        // apostrophe and the hyphens of "rock-n-roll" stay. The single letters "I" and "a" are
        // left out.
        QCOMPARE(words.count(u"don't"_s), 1);
        QVERIFY(words.contains(u"rock-n-roll"_s));
        QVERIFY(!words.contains(u"i"_s));
        QVERIFY(!words.contains(u"a"_s));
        QVERIFY(std::is_sorted(words.cbegin(), words.cend()));
        // An unusual value such as 4 is put in its place by size. A usual one such as 3 isn't
        // listed twice.
        QCOMPARE(localRepeatDelayChoices(4), (QList<int>{0, 1, 2, 3, 4, 5, 10}));
        QCOMPARE(localRepeatDelayChoices(3), (QList<int>{0, 1, 2, 3, 5, 10}));
    }

    // One walk through the control bar. The steps build on each other: the cue reached by the
    // buttons at the start, index 1, is the one whose translation, text and ignore mark are
    // checked further down.
    void eachControlActs()
    {
        Fixture f;
        auto* page = f.open({.cues = 3, .positionMs = cueStartMs(0), .autoSkipGaps = false, .repeatDelaySeconds = 4});
        LocalMediaLearningState& state = page->state();
        LocalLearningPresentation& presentation = page->presentation();
        QVERIFY(state.fields().loop);

        // Previous on the first cue and next on the last do nothing.
        QVERIFY(!enabled(page, u"local-previous"_s));
        click(page, u"local-next-sentence"_s);
        QCOMPARE(state.fields().index, 1);
        // The index changes within the click, but the seek reaches the player later, so the log is
        // polled. Its last seek has to be the start of the cue just chosen.
        QTRY_COMPARE_WITH_TIMEOUT(f.player().named(u"seek"_s).constLast(), u"seek %1"_s.arg(cueStartMs(1)), kWaitMs);
        click(page, u"local-next-sentence"_s);
        QCOMPARE(state.fields().index, 2);
        QVERIFY(!enabled(page, u"local-next-sentence"_s));
        // Three cues have the indices 0 to 2, so 3 is past the end: the call is ignored, neither
        // wrapped round nor moved to another cue.
        state.seekSentence(3);
        QCOMPARE(state.fields().index, 2);
        click(page, u"local-previous"_s);
        QCOMPARE(state.fields().index, 1);

        click(page, u"local-media-play"_s);
        QTRY_VERIFY_WITH_TIMEOUT(f.player().playing(), kWaitMs);
        const int plays = f.player().count(u"play"_s);
        click(page, u"local-media-play"_s); // nothing while playing
        // Waits for pending work first. A second play sent late would otherwise be missed by the
        // count on the next line.
        QVERIFY(f.drained(state));
        QCOMPARE(f.player().count(u"play"_s), plays);
        click(page, u"local-media-pause"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!f.player().playing(), kWaitMs);

        // Auto-skip only in repeat mode; switching repeat off turns it off as well.
        QCOMPARE(named<QAbstractButton>(page, u"local-auto-skip"_s)->toolTip(), u"自动跳转：关 (F2)"_s);
        click(page, u"local-auto-skip"_s);
        QVERIFY(state.fields().item.autoSkipGaps());
        QCOMPARE(named<QAbstractButton>(page, u"local-auto-skip"_s)->toolTip(), u"自动跳转：开 (F2)"_s);
        QCOMPARE(named<QAbstractButton>(page, u"local-repeat"_s)->toolTip(), u"复读模式：开"_s);
        click(page, u"local-repeat"_s);
        QVERIFY(!state.fields().loop);
        QVERIFY(!state.fields().item.autoSkipGaps());
        QVERIFY(!enabled(page, u"local-auto-skip"_s));
        QCOMPARE(named<QAbstractButton>(page, u"local-repeat"_s)->toolTip(), u"复读模式：关"_s);
        click(page, u"local-repeat"_s);
        QVERIFY(state.fields().loop);

        // The delay lists the item's own value among the usual ones; a choice is stored.
        auto* delay = named<QComboBox>(page, u"local-repeat-delay"_s);
        QStringList choices;
        for (int i = 0; i < delay->count(); ++i)
            choices << delay->itemText(i);
        QCOMPARE(choices, (QStringList{u"0秒"_s, u"1秒"_s, u"2秒"_s, u"3秒"_s, u"4秒"_s, u"5秒"_s, u"10秒"_s}));
        QCOMPARE(delay->currentText(), u"4秒"_s);
        // QComboBox sends activated for a choice by the user, not for a change made in code, so
        // the signal is sent by hand. Index 6 is "10秒" only because the item's own 4 makes seven
        // entries; with the six usual ones it would be 5.
        Q_EMIT delay->activated(6);
        QCOMPARE(state.fields().item.repeatDelaySeconds(), 10);
        QVERIFY(f.drained(state));
        QCOMPARE(f.stored().repeatDelaySeconds(), 10);

        // Clicks a toggle and tells whether its flag changed. The flag comes as a callable because
        // it has to be read anew after the click; a value passed in would be the old one both
        // times. The change must happen within the click, as nothing is waited for.
        const auto flips = [&](const QString& name, auto field) {
            const bool before = field();
            click(page, name);
            return field() != before;
        };
        // The first flip hides the video, and its divider must go with it. The second puts the
        // video back for the checks that follow.
        QVERIFY(flips(u"local-video-toggle"_s, [&] { return presentation.fields().videoVisible; }));
        QVERIFY(!named<QWidget>(page, u"local-video-area"_s)->isVisibleTo(page));
        QVERIFY(!named<QWidget>(page, u"local-video-divider"_s)->isVisibleTo(page));
        QVERIFY(flips(u"local-video-toggle"_s, [&] { return presentation.fields().videoVisible; }));
        QVERIFY(flips(u"local-translation-toggle"_s, [&] { return presentation.fields().translationVisible; }));
        QVERIFY(named<QLabel>(page, u"local-translation"_s)->isVisibleTo(page));
        // The fixture numbers its texts from zero, so "第1句" and "Cue1" belong to index 1, the
        // second cue.
        QCOMPARE(named<QLabel>(page, u"local-translation"_s)->text(), u"第1句"_s);
        QVERIFY(flips(u"local-mask-toggle"_s, [&] { return presentation.fields().maskVisible; }));
        QVERIFY(named<QWidget>(page, u"local-video-mask"_s)->isVisibleTo(page));
        QVERIFY(flips(u"local-original-toggle"_s, [&] { return state.fields().originalVisible; }));
        QCOMPARE(named<QAbstractButton>(page, u"local-cue-word-0"_s)->text(), u"Cue1"_s);
        QVERIFY(flips(u"local-timing-toggle"_s, [&] { return state.fields().timingVisible; }));
        QVERIFY(named<QWidget>(page, u"local-timing-panel"_s)->isVisibleTo(page));
        QVERIFY(!page->input()->isVisibleTo(page));
        // The timing panel takes the place of the dictation input. This second flip brings the
        // input back and leaves the screen as it was.
        QVERIFY(flips(u"local-timing-toggle"_s, [&] { return state.fields().timingVisible; }));

        click(page, u"local-ignore"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!state.fields().completing, kWaitMs);
        QVERIFY(f.drained(state));
        QVERIFY(f.stored().ignored().contains(1));

        // A tapped word of the cue text goes to the panel's dictionary.
        state.seekSentence(0);
        // Cue 0 reads "Cue0 says hello" and its word buttons count from zero, so number 1 is
        // "says". The text is switched on outright here, so the step doesn't lean on the toggle
        // above having left it on.
        state.showOriginal(true);
        click(page, u"local-cue-word-1"_s);
        QCOMPARE(presentation.fields().lookupWord, std::optional<QString>(u"says"_s));
        QCOMPARE(presentation.fields().sidebarTab, LocalSidebarTab::dictionary);
    }

    // With no cues, whatever works on a cue is disabled, while playback and the picture stay
    // usable. The media is still there to be played.
    void withoutCuesTheControlsRest()
    {
        Fixture f;
        auto* page = f.open({.cues = 0});
        QVERIFY(named<QLabel>(page, u"local-no-cues"_s)->isVisibleTo(page));
        for (const QString& name : {u"local-previous"_s, u"local-next-sentence"_s, u"local-repeat"_s, u"local-auto-skip"_s,
                                    u"local-repeat-delay"_s, u"local-original-toggle"_s, u"local-translation-toggle"_s,
                                    u"local-ignore"_s, u"local-timing-toggle"_s})
            QVERIFY2(!enabled(page, name), qPrintable(name));
        QVERIFY(enabled(page, u"local-media-play"_s));
        QVERIFY(enabled(page, u"local-video-toggle"_s));
        QVERIFY(enabled(page, u"local-mask-toggle"_s));
        // No cues means a total of zero. The share must read 0.0% without a division by that
        // total.
        QCOMPARE(named<QLabel>(page, u"local-progress-percent"_s)->text(), u"学习0.0%"_s);
        QCOMPARE(named<QLabel>(page, u"local-progress-count"_s)->text(), u"0/0"_s);
        // The panel's tabs show their placeholders.
        LocalLearningPresentation& presentation = page->presentation();
        QVERIFY(named<QLabel>(page, u"local-stats-empty"_s)->isVisibleTo(page));
        presentation.setSidebar(true, true, LocalSidebarTab::subtitles);
        QVERIFY(named<QLabel>(page, u"local-subtitle-empty"_s)->isVisibleTo(page));
        presentation.setSidebar(true, true, LocalSidebarTab::words);
        QVERIFY(named<QLabel>(page, u"local-vocabulary-empty"_s)->isVisibleTo(page));
        presentation.setSidebar(true, true, LocalSidebarTab::assistant);
        // The assistant's tab can be selected from code even though its entry in the rail is
        // disabled.
        QVERIFY(!enabled(page, u"local-sidebar-ai"_s));
    }

    // Follows one item through the bar, the statistics, the cue list and the word list. The marks
    // made on cue 5 by the panel's buttons must show up in the figures, in the store and in that
    // cue's list colour.
    void progressAndStatistics()
    {
        Fixture f;
        // Sixteen cues, one mastered and not due: 6.25 % reads 6.3.
        auto* page = f.open({.cues = 16, .done = LocalCueSet{3}});
        QCOMPARE(named<QLabel>(page, u"local-progress-percent"_s)->text(), u"学习6.3%"_s);
        QCOMPARE(named<QLabel>(page, u"local-progress-count"_s)->text(), u"1/16"_s);
        QCOMPARE(named<QLabel>(page, u"local-stat-percent"_s)->text(), u"6.3%"_s);
        QCOMPARE(named<QLabel>(page, u"local-stat-total"_s)->text(), u"16"_s);
        QCOMPARE(named<QLabel>(page, u"local-stat-done"_s)->text(), u"1"_s);
        QCOMPARE(named<QLabel>(page, u"local-stat-review"_s)->text(), u"0"_s);
        QCOMPARE(named<QLabel>(page, u"local-stat-position"_s)->text(), u"1/16"_s);
        // A cue never practised has no attempts row.
        QVERIFY(!named<QLabel>(page, u"local-stat-attempts"_s)->isVisibleTo(page));

        // Pressing the bar seeks to the cue under the pointer.
        LocalMediaLearningState& state = page->state();
        LocalLearningPresentation& presentation = page->presentation();
        auto* bar = named<QWidget>(page, u"local-learning-progress"_s);
        // With 16 cues each takes a sixteenth of the bar, so cue 5 begins at 5/16 of the width.
        // The 2 px step over the edge: the integer division rounds down and could otherwise land
        // in cue 4.
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() * 5 / 16 + 2, bar->height() / 2));
        QCOMPARE(state.fields().index, 5);

        // The panel's buttons act on the current cue.
        click(page, u"local-retry"_s);
        QVERIFY(state.fields().item.wrong().contains(5));
        QCOMPARE(named<QLabel>(page, u"local-stat-review"_s)->text(), u"1"_s);
        click(page, u"local-complete"_s);
        QTRY_VERIFY_WITH_TIMEOUT(state.fields().item.mastered().contains(5), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!state.fields().completing, kWaitMs);
        QVERIFY(f.drained(state));
        QCOMPARE(f.stored().history().value(5).correct(), 1);

        // The cue list: one entry per cue, tapping one seeks there.
        presentation.setSidebar(true, true, LocalSidebarTab::subtitles);
        auto* cues = named<QListView>(page, u"local-subtitle-list"_s);
        QAbstractItemModel* rows = cues->model();
        // The rows count cues from zero and their text from one: row 9 is cue 9, shown as "10.
        // Cue9 says hello".
        QCOMPARE(rows->rowCount(), 16);
        QCOMPARE(rows->index(9, 0).data(LocalCueListModel::KeyRole).toString(), u"local-subtitle-9"_s);
        QCOMPARE(rows->index(9, 0).data().toString(), u"10. Cue9 says hello"_s);
        QCOMPARE(rows->index(9, 0).data(LocalCueListModel::TimesRole).toString(), u"0:37 — 0:39"_s);
        QCOMPARE(rows->index(5, 0).data(LocalCueListModel::ColorRole).value<QColor>(),
                 localClassicSubtitleColor(state.fields().item, 5, f.clock.toMSecsSinceEpoch()));
        // An entry below the visible part has a rectangle outside the viewport, and a click there
        // would hit nothing. Scroll first, then ask for the rectangle.
        cues->scrollTo(rows->index(9, 0));
        QTest::mouseClick(cues->viewport(), Qt::LeftButton, {}, cues->visualRect(rows->index(9, 0)).center());
        QCOMPARE(state.fields().index, 9);
        QVERIFY(rows->index(9, 0).data(LocalCueListModel::CurrentRole).toBool());

        // The words tab: a tapped word is looked up.
        presentation.setSidebar(true, true, LocalSidebarTab::words);
        auto* list = named<QListWidget>(page, u"local-vocabulary-list"_s);
        // All sixteen cues contain "says", and the list holds it once. The click signal is sent by
        // hand below, so the entry needn't be scrolled into view.
        const QList<QListWidgetItem*> says = list->findItems(u"says"_s, Qt::MatchExactly);
        QCOMPARE(says.size(), 1);
        Q_EMIT list->itemClicked(says.first());
        QCOMPARE(presentation.fields().lookupWord, std::optional<QString>(u"says"_s));
        QCOMPARE(presentation.fields().sidebarTab, LocalSidebarTab::dictionary);
    }

    void maximalCountsShowTheMaximum()
    {
        // An index holding the largest counts (a damaged or hostile file) shows the largest
        // figures, never a sum gone negative.
        Fixture f;
        // Two days of this length would add up to twice the largest qint64, and signed overflow is
        // undefined in C++. The total has to stop at the maximum, so the minutes shown are that
        // maximum divided by 60000.
        const qint64 most = std::numeric_limits<qint64>::max();
        LocalMediaItem::Fields spec = f.item({.cues = 3}).fields();
        spec.studyMsByDay = LocalStudyTime{{u"2024-01-04"_s, most}, {u"2024-01-05"_s, most}};
        spec.history.insert(0, LocalSentenceHistory(most, most, most, 1));
        auto* page = f.openItem(LocalMediaItem(spec));
        QCOMPARE(named<QLabel>(page, u"local-stat-minutes"_s)->text(), QString::number(most / 60000) + u" 分钟"_s);
        QCOMPARE(named<QLabel>(page, u"local-stat-attempts"_s)->text(), QString::number(most));
    }

    // The attempts row appears only for cues with a history, and it stands above the buttons. They
    // must not jump when the learner moves from cue 0, which has none, to cue 1, which has one
    // failed attempt.
    void theCueButtonsStayPut()
    {
        Fixture f;
        LocalMediaItem::Fields spec = f.item({.cues = 3}).fields();
        spec.history.insert(1, LocalSentenceHistory().record(false, 1));
        auto* page = f.openItem(LocalMediaItem(spec));
        LocalLearningPresentation& presentation = page->presentation();
        QCOMPARE(presentation.fields().sidebarTab, LocalSidebarTab::statistics);
        auto* complete = named<QWidget>(page, u"local-complete"_s);
        const auto top = [&] {
            // A layout change is only posted, so the old position would still be read. This
            // delivers pending layout requests and no other posted events before measuring.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            return complete->mapTo(page, QPoint()).y();
        };
        const int before = top();
        // A cue with a history shows its attempts above the buttons.
        click(page, u"local-next-sentence"_s);
        // Without this check the comparison below would prove nothing: the buttons also stay put
        // when the row never appears.
        QVERIFY(named<QWidget>(page, u"local-stat-attempts"_s)->isVisibleTo(page));
        QCOMPARE(top(), before);
    }

    // Three separate switches: the rail's entries open, change or close the panel, the arrow only
    // opens and closes it, and the bar's toggle hides rail and panel together. The last part
    // repeats the closing in a narrow window, where the panel overlays the player.
    void railAndPanelSwitches()
    {
        Fixture f;
        auto* page = f.open();
        LocalLearningPresentation& presentation = page->presentation();
        LocalLearningClassicView* view = classicView(page);
        QVERIFY(view->sidebar());
        // The open tab's entry closes the panel; another entry opens it on its tab.
        click(page, u"local-sidebar-3"_s);
        QVERIFY(!presentation.fields().sidebarOpen);
        // The view returns null while the panel is closed, so a pointer taken earlier must not be
        // used after closing; ask sidebar() again.
        QVERIFY(!view->sidebar());
        QVERIFY(named<QWidget>(page, u"local-sidebar-rail"_s)->isVisibleTo(page));
        click(page, u"local-sidebar-0"_s);
        QVERIFY(presentation.fields().sidebarOpen);
        QCOMPARE(presentation.fields().sidebarTab, LocalSidebarTab::subtitles);
        QCOMPARE(named<QAbstractButton>(page, u"local-sidebar-switch"_s)->toolTip(), u"收起面板"_s);
        click(page, u"local-sidebar-switch"_s);
        QVERIFY(!presentation.fields().sidebarOpen);
        QCOMPARE(named<QAbstractButton>(page, u"local-sidebar-switch"_s)->toolTip(), u"展开面板"_s);
        // The bar's switch hides the rail and the panel; a look-up brings both back.
        auto* toggle = named<QAbstractButton>(page, u"local-sidebar-toggle"_s);
        QCOMPARE(toggle->toolTip(), u"隐藏侧栏"_s);
        toggle->click();
        QVERIFY(!presentation.fields().sidebarVisible);
        QCOMPARE(toggle->toolTip(), u"显示侧栏"_s);
        QVERIFY(!named<QWidget>(page, u"local-sidebar-rail"_s)->isVisibleTo(page));
        presentation.lookup(u"water"_s);
        QVERIFY(presentation.fields().sidebarVisible && presentation.fields().sidebarOpen);
        QCOMPARE(presentation.fields().sidebarTab, LocalSidebarTab::dictionary);

        // A narrow window: the panel floats over the player; the scrim closes it, the rail stays.
        f.window().resize(500, 800);
        // A resize takes effect through the event loop, so the switch to the floating layout is
        // waited for. Once the scrim is there the geometry below can be compared directly.
        QTRY_VERIFY(named<QWidget>(page, u"local-sidebar-scrim"_s)->isVisibleTo(page));
        QCOMPARE(view->sidebar()->width(), 360);
        // QRect::right() is left + width - 1, hence the + 1. The 54 px on the right are the
        // rail's. The player column ends at the same edge, so the panel covers part of it and
        // doesn't narrow it.
        QCOMPARE(view->sidebar()->geometry().right() + 1, view->width() - 54);
        QCOMPARE(named<QWidget>(page, u"local-player-column"_s)->width(), view->width() - 54);
        auto* scrim = named<QWidget>(page, u"local-sidebar-scrim"_s);
        // The point (10, 10) is on the bare scrim: in a view 500 px wide the panel starts at 500 -
        // 54 - 360 = 86.
        QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(!presentation.fields().sidebarOpen);
        QVERIFY(presentation.fields().sidebarVisible);
        QVERIFY(!scrim->isVisibleTo(page));
        QVERIFY(named<QWidget>(page, u"local-sidebar-rail"_s)->isVisibleTo(page));
    }

    // The ratio is checked once inside its range and then with drags far longer than any column,
    // so that only the bounds can decide the result.
    void dividerAndMaskDragStopAtTheirBounds()
    {
        Fixture f;
        auto* page = f.open();
        LocalLearningPresentation& presentation = page->presentation();
        auto* divider = named<QWidget>(page, u"local-video-divider"_s);
        const int column = named<QWidget>(page, u"local-player-column"_s)->height();
        // Down by a tenth of the column: a tenth more of it for the video.
        drag(divider, column / 10);
        // The drag uses a whole number of pixels, so the expected ratio repeats that integer
        // division: for a column of 805 px the drag is 80 px and the ratio 0.5 + 80/805, not 0.6.
        // The tolerance covers floating-point error only.
        QVERIFY(std::abs(presentation.fields().videoRatio - (0.5 + double(column / 10) / column)) < 1e-9);
        drag(divider, -5000);
        QCOMPARE(presentation.fields().videoRatio, 0.05);
        drag(divider, 5000);
        QCOMPARE(presentation.fields().videoRatio, 0.95);

        presentation.setMaskVisible(true);
        auto* grip = named<QWidget>(page, u"local-video-mask"_s);
        // The mask works the other way round from the divider: pulling its grip up makes it
        // taller, up to 0.8, and pulling it down leaves 0.05, so it can't be dragged away
        // altogether.
        drag(grip, -5000);
        QCOMPARE(presentation.fields().maskHeight, 0.8);
        drag(grip, 5000);
        QCOMPARE(presentation.fields().maskHeight, 0.05);
    }

    // First the text of an offset, where zero carries a plus sign and 1250 ms rounds up to +1.3.
    // Then two rounds of the dialog: one cancelled, which changes nothing, and one applied, which
    // is stored and moves the cue.
    void offsetDialogClampsAndShows()
    {
        QCOMPARE(localOffsetText(0), u"+0.0 秒"_s);
        QCOMPARE(localOffsetText(1500), u"+1.5 秒"_s);
        QCOMPARE(localOffsetText(-300), u"-0.3 秒"_s);
        QCOMPARE(localOffsetText(1250), u"+1.3 秒"_s);

        Fixture f;
        auto* page = f.open({.positionMs = cueStartMs(1)});
        LocalMediaLearningState& state = page->state();
        // From the panel's statistics: later 6001 times stops at +600.0; cancel keeps the offset.
        click(page, u"local-adjust-offset"_s);
        QDialog* dialog = waitForDialog(u"local-offset-dialog"_s);
        QVERIFY(dialog);
        QVERIFY(state.fields().dialogOpen);
        // One click moves the offset by 0.1 s, so 6000 clicks reach 600.0 and the 6001st shows
        // that it goes no further.
        auto* later = named<QAbstractButton>(dialog, u"local-offset-later"_s);
        for (int i = 0; i < 6001; ++i)
            later->click();
        QCOMPARE(named<QLabel>(dialog, u"local-offset-value"_s)->text(), u"+600.0 秒"_s);
        QVERIFY(pressInDialog(dialog, u"local-offset-cancel"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!state.fields().dialogOpen, kWaitMs);
        QCOMPARE(state.fields().item.subtitleOffsetMs(), 0);

        // Earlier stops at -600.0; applied, it is stored and the cue starts at its new time.
        startTask(&state, state.adjustOffset());
        // This time the dialog is opened through the state, not through the panel's button. Its
        // task stays pending until the dialog is answered.
        dialog = waitForDialog(u"local-offset-dialog"_s);
        QVERIFY(dialog);
        auto* earlier = named<QAbstractButton>(dialog, u"local-offset-earlier"_s);
        for (int i = 0; i < 6001; ++i)
            earlier->click();
        QCOMPARE(named<QLabel>(dialog, u"local-offset-value"_s)->text(), u"-600.0 秒"_s);
        // Reset goes from the lower bound straight to zero, so two steps later give +0.2 and not
        // -599.8.
        click(dialog, u"local-offset-reset"_s);
        click(dialog, u"local-offset-later"_s);
        click(dialog, u"local-offset-later"_s);
        QCOMPARE(named<QLabel>(dialog, u"local-offset-value"_s)->text(), u"+0.2 秒"_s);
        QVERIFY(pressInDialog(dialog, u"local-offset-apply"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!state.fields().dialogOpen, kWaitMs);
        QCOMPARE(state.fields().item.subtitleOffsetMs(), 200);
        QVERIFY(!state.fields().playing);
        QVERIFY(f.drained(state));
        QCOMPARE(f.stored().subtitleOffsetMs(), 200);
        // Applying seeks to the cue's own start plus the new 200 ms, without starting playback.
        QCOMPARE(f.player().named(u"seek"_s).constLast(), u"seek %1"_s.arg(cueStartMs(1) + 200));
    }

    // One panel taken through its outcomes in turn: an entry, a refusal by the service, an answer
    // of the wrong shape, a blank word, a dropped look-up, an overtaken one and a reopened panel.
    // The request counts add up over the test, so a new step has to allow for the earlier ones.
    void dictionaryLooksUpThroughTheService()
    {
        test_support::FakeLearningService service;
        QVERIFY(service.start());
        service.onJson("GET", u"/dict/v1/words/en/water"_s, 200, waterEntry());
        service.on("GET", u"/dict/v1/words/en/zzz"_s, test_support::ScriptedResponse::error(404, "DICTIONARY_ENTRY_NOT_FOUND"));
        service.onJson("GET", u"/dict/v1/words/en/slow"_s, 200, R"({"word":"slow"})", 600);
        // The fake service is scripted with the decoded path, so the space stands here as a space.
        // The recorded target keeps what was really sent, which is where %20 is checked.
        service.onJson("GET", u"/dict/v1/words/en/ice cream"_s, 200, R"({"word":"ice cream","definitions":[]})");
        service.onJson("GET", u"/dict/v1/words/en/list"_s, 200, R"([1,2])");
        Fixture f({.autosaveMs = 600000, .seekWatchdogMs = 3000, .durationWaitMs = 15000}, service.baseUrl());
        // Look-ups need this state. Without it the panel only shows its unavailable text, as the
        // next test checks, and settle() uses the same API client.
        f.provideAppState();
        auto* page = f.open();
        LocalLearningPresentation& presentation = page->presentation();

        // A word handed over opens the dictionary and is looked up once.
        presentation.lookup(u"water"_s);
        // Taken only after the look-up, which is what makes sure the panel is open.
        LocalClassicSidebar* panel = classicView(page)->sidebar();
        QVERIFY(panel);
        auto* field = named<QLineEdit>(panel, u"local-dictionary-input"_s);
        QCOMPARE(field->text(), u"water"_s);
        QTRY_COMPARE_WITH_TIMEOUT(texts(panel, u"local-dictionary-word"_s), QStringList{u"water"_s}, kWaitMs);
        QCOMPARE(texts(panel, u"local-dictionary-phonetic"_s), QStringList{u"/ˈwɔːtə/"_s});
        // Part of speech and translation are joined by two spaces. An entry without them falls
        // back to its "meaning", and the bare 3 is skipped without losing the entries after it.
        QCOMPARE(texts(panel, u"local-dictionary-definition"_s), (QStringList{u"n.  水"_s, u"liquid"_s}));
        // Five examples at most, counted after the unusable ones are dropped: if "x" took a place,
        // the list would end at "s4". "s6" is the one left out.
        QCOMPARE(texts(panel, u"local-dictionary-example"_s),
                 (QStringList{u"Drink water."_s, u"s2"_s, u"s3"_s, u"s4"_s, u"s5"_s}));
        // Only the first example has a translation, and the others get no empty label in its
        // place.
        QCOMPARE(texts(panel, u"local-dictionary-example-translation"_s), QStringList{u"喝水。"_s});
        const QList<test_support::RecordedRequest> sent = service.requestsTo(u"/dict/v1/words/en/water"_s);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().query.queryItemValue(u"target_lang"_s), u"zh"_s);
        QVERIFY(!sent.first().hasHeader("authorization"));
        // The same word again: nothing is sent.
        presentation.lookup(u"water"_s);
        // That nothing was sent can't be waited for directly. Once the probe's answer is back, a
        // request sent before it would have been counted.
        settle(service, f);
        QCOMPARE(service.countTo(u"/dict/v1/words/en/water"_s), 1);

        // A word the dictionary has not: the service's text.
        field->setText(u"zzz"_s);
        click(panel, u"local-dictionary-search"_s);
        QTRY_VERIFY_WITH_TIMEOUT(named<QLabel>(panel, u"local-dictionary-error"_s)->isVisibleTo(panel), kWaitMs);
        QCOMPARE(named<QLabel>(panel, u"local-dictionary-error"_s)->text(), ApiException::userMessageFor(u"DICTIONARY_ENTRY_NOT_FOUND"_s));
        // An answer that is no object reads as a failed connection.
        field->setText(u"list"_s);
        Q_EMIT field->returnPressed();
        QTRY_COMPARE_WITH_TIMEOUT(named<QLabel>(panel, u"local-dictionary-error"_s)->text(),
                                  u"无法连接服务，请检查网络和服务器地址"_s, kWaitMs);
        // A blank field sends nothing and keeps what is shown.
        const int before = int(service.requests().size());
        field->setText(u"   "_s);
        click(panel, u"local-dictionary-search"_s);
        QCOMPARE(int(service.requests().size()), before);
        QVERIFY(named<QLabel>(panel, u"local-dictionary-error"_s)->isVisibleTo(panel));

        // A space goes as %20 in one segment.
        field->setText(u"ice cream"_s);
        click(panel, u"local-dictionary-search"_s);
        QTRY_COMPARE_WITH_TIMEOUT(texts(panel, u"local-dictionary-word"_s), QStringList{u"ice cream"_s}, kWaitMs);
        QVERIFY(service.requestsTo(u"/dict/v1/words/en/ice cream"_s).first().target.startsWith(u"/dict/v1/words/en/ice%20cream?"_s));
        QCOMPARE(texts(panel, u"local-dictionary-definition"_s), QStringList{u"暂无释义"_s});

        // Typing while a look-up runs drops its answer at once.
        field->setText(u"slow"_s);
        click(panel, u"local-dictionary-search"_s);
        QVERIFY(panel->lookingUp());
        QVERIFY(!enabled(panel, u"local-dictionary-search"_s));
        // Real key events, because QLineEdit tells edits by the user from setText(). Further down
        // setText() replaces the word while a look-up runs and the look-up goes on.
        QTest::keyClicks(field, u"x"_s);
        QVERIFY(!panel->lookingUp());
        QVERIFY(enabled(panel, u"local-dictionary-search"_s));
        QVERIFY(named<QLabel>(panel, u"local-dictionary-idle"_s)->isVisibleTo(panel));
        // Dropping an answer doesn't take back the request: the service still sees it. The wait
        // makes sure it has arrived before settle(), so that its late answer is really put to the
        // test.
        QTRY_COMPARE_WITH_TIMEOUT(service.countTo(u"/dict/v1/words/en/slow"_s), 1, kWaitMs);
        settle(service, f);
        QVERIFY(texts(panel, u"local-dictionary-word"_s).isEmpty());
        QVERIFY(named<QLabel>(panel, u"local-dictionary-idle"_s)->isVisibleTo(panel));

        // A newer look-up (the field's submit: the button waits while one runs) wins over a
        // slower older one.
        field->setText(u"slow"_s);
        click(panel, u"local-dictionary-search"_s);
        field->setText(u"water"_s);
        // The button is disabled while "slow" is being looked up, so this click does nothing. The
        // newer look-up starts only with returnPressed below.
        click(panel, u"local-dictionary-search"_s);
        QVERIFY(panel->lookingUp());
        Q_EMIT field->returnPressed();
        QTRY_COMPARE_WITH_TIMEOUT(texts(panel, u"local-dictionary-word"_s), QStringList{u"water"_s}, kWaitMs);
        // The second request for "slow" in this test; the first was the one dropped by typing.
        // After settle() its answer has come in too, and it must not replace "water".
        QTRY_COMPARE_WITH_TIMEOUT(service.countTo(u"/dict/v1/words/en/slow"_s), 2, kWaitMs);
        settle(service, f);
        QCOMPARE(texts(panel, u"local-dictionary-word"_s), QStringList{u"water"_s});

        // Closing the panel drops it; opened again it starts idle and looks the word up anew.
        presentation.setSidebar(true, false, LocalSidebarTab::dictionary);
        QVERIFY(!classicView(page)->sidebar());
        presentation.setSidebar(true, true, LocalSidebarTab::dictionary);
        // The old panel is gone and its pointer with it, so the new one is fetched. Its word can't
        // come from the old field; it is kept outside the panel.
        panel = classicView(page)->sidebar();
        QCOMPARE(named<QLineEdit>(panel, u"local-dictionary-input"_s)->text(), u"water"_s);
        QTRY_COMPARE_WITH_TIMEOUT(texts(panel, u"local-dictionary-word"_s), QStringList{u"water"_s}, kWaitMs);
    }

    // Here provideAppState() is left out, so there is nothing to look words up with. The panel
    // must say so in its error label instead of waiting for an answer.
    void dictionaryWithoutSignInState()
    {
        Fixture f;
        auto* page = f.open();
        page->presentation().lookup(u"water"_s);
        LocalClassicSidebar* panel = classicView(page)->sidebar();
        QTRY_COMPARE_WITH_TIMEOUT(named<QLabel>(panel, u"local-dictionary-error"_s)->text(),
                                  LocalClassicSidebar::unavailableText(), kWaitMs);
    }

    // Tab in the dictation field does two things at once: it shows the cue's text and hands the
    // first word not yet found to the dictionary. "cue" has been typed already, so that word is
    // "says".
    void tabRevealsAndLooksUpTheFirstUnrevealedWord()
    {
        test_support::FakeLearningService service;
        QVERIFY(service.start());
        service.onJson("GET", u"/dict/v1/words/en/says"_s, 200, R"({"word":"says"})");
        Fixture f({.autosaveMs = 600000, .seekWatchdogMs = 3000, .durationWaitMs = 15000}, service.baseUrl());
        f.provideAppState();
        auto* page = f.open({.positionMs = cueStartMs(0)});
        LocalMediaLearningState& state = page->state();
        LocalLearningPresentation& presentation = page->presentation();
        QLineEdit* input = page->input();
        QTRY_VERIFY_WITH_TIMEOUT(input->hasFocus(), kWaitMs);
        // The cue's first word is "Cue0", but only its letters are asked for: "cue" is accepted,
        // and Space submits it.
        QTest::keyClicks(input, u"cue"_s);
        QTest::keyClick(input, Qt::Key_Space);
        QCOMPARE(state.fields().feedback, std::optional<QString>(u"cue ✓"_s));
        QTest::keyClick(input, Qt::Key_Tab);
        QVERIFY(state.fields().originalVisible);
        QCOMPARE(presentation.fields().lookupWord, std::optional<QString>(u"says"_s));
        QCOMPARE(presentation.fields().sidebarTab, LocalSidebarTab::dictionary);
        LocalClassicSidebar* panel = classicView(page)->sidebar();
        QTRY_COMPARE_WITH_TIMEOUT(texts(panel, u"local-dictionary-word"_s), QStringList{u"says"_s}, kWaitMs);
        QCOMPARE(service.countTo(u"/dict/v1/words/en/says"_s), 1);
        // Tab would normally pass the keyboard to the next widget, and the dictionary that opens
        // has a field of its own. The learner must be able to type on regardless.
        QVERIFY(input->hasFocus());
    }

    void typingThroughCuesKeepsTheKeyboard_data()
    {
        QTest::addColumn<int>("tab");
        QTest::newRow("statistics") << int(LocalSidebarTab::statistics);
        // The dictionary's field is the next one that could take the keyboard.
        QTest::newRow("dictionary") << int(LocalSidebarTab::dictionary);
    }

    // Moving to the next cue makes the input read-only for a while, and that is when the keyboard
    // could slip to another widget. The test types whole cues and records each focus change on the
    // way, not just the focus at the end.
    void typingThroughCuesKeepsTheKeyboard()
    {
        QFETCH(int, tab);
        Fixture f;
        auto* page = f.open({.cues = 4, .positionMs = cueStartMs(0)});
        LocalMediaLearningState& state = page->state();
        LocalLearningPresentation& presentation = page->presentation();
        presentation.setSidebar(true, true, LocalSidebarTab(tab));
        QLineEdit* input = page->input();
        QTRY_VERIFY_WITH_TIMEOUT(input->hasFocus(), kWaitMs);
        // Every key goes through the window, to whatever holds the keyboard.
        QWindow* window = f.window().windowHandle();
        QVERIFY(window);
        QStringList focused;
        QObject watch;
        // The connection lives as long as its context object. That object is declared after the
        // list and so destroyed before it, and both go before the fixture: focus changes while the
        // window closes can't write into a dead list.
        connect(qApp, &QApplication::focusChanged, &watch, [&focused](QWidget*, QWidget* now) {
            focused << (now ? now->objectName() + u':' + QString::fromLatin1(now->metaObject()->className()) : u"none"_s);
        });
        // Qt::Key values for letters and digits equal their upper-case ASCII codes, so this works
        // for such text and spaces only. An apostrophe or an accented letter would need more care.
        const auto type = [&](const QString& text) {
            for (const QChar c : text)
                QTest::keyClick(window, c == u' ' ? Qt::Key_Space : Qt::Key(c.toUpper().unicode()), Qt::NoModifier);
        };
        // The words come from the cue by the program's own splitting, so "Cue0" is typed as it has
        // to be answered. The space after each word submits it, and the last one completes the
        // cue.
        const auto typeCue = [&](int cue) {
            for (const QString& word : localLearningWords(state.fields().item.subtitles().at(cue).text()))
                type(word + u' ');
        };

        // Two cues typed through: each completes and the next one comes, the keyboard staying.
        for (int cue = 0; cue < 2; ++cue) {
            QCOMPARE(state.fields().index, cue);
            typeCue(cue);
            QTRY_COMPARE_WITH_TIMEOUT(state.fields().index, cue + 1, kWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(!state.fields().completing && input->hasFocus(), kWaitMs);
            // The store is written after the state has moved on, so it is polled separately.
            QTRY_VERIFY_WITH_TIMEOUT(f.stored().mastered().contains(cue), kWaitMs);
        }
        // The keyboard never left the input on the way.
        QVERIFY2(focused.isEmpty(), qPrintable(focused.join(u", "_s)));
        // After a control that completes (ignoring the cue) it comes back.
        QTest::mouseClick(named<QWidget>(page, u"local-ignore"_s), Qt::LeftButton);
        // Ignoring cue 2 leads to cue 3, the last of the four. Only one of its words is typed
        // below, so it isn't completed and the revealed set can be checked.
        QTRY_COMPARE_WITH_TIMEOUT(state.fields().index, 3, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!state.fields().completing && input->hasFocus(), kWaitMs);
        QVERIFY(f.stored().ignored().contains(2));
        type(u"says "_s);
        QCOMPARE(state.fields().revealed, QSet<QString>{u"says"_s});
        // No Space went to the page, where it would have started playback.
        QVERIFY(!state.fields().playing);
    }

    // Goes through the three input modes in their order 1, 2, 3 and back to 1. Soft keys and the
    // real field have to edit the same text, so the checks read the state's input, not only the
    // field.
    void dictationInputModes()
    {
        Fixture f;
        auto* page = f.open({.positionMs = cueStartMs(0)});
        LocalMediaLearningState& state = page->state();
        auto* input = named<LocalClassicLearningInput>(page, u"local-dictation-input"_s);
        QLineEdit* field = page->input();
        QCOMPARE(input->field(), field);
        // Letters are masked one by one and the digit stays: "Cue0 says hello" becomes "___0 ____
        // _____".
        QCOMPARE(named<LocalFittedText>(page, u"local-word-reveal"_s)->text(), u"___0 ____ _____"_s);

        // Mode 1: the field alone, three bands.
        QCOMPARE(input->inputMode(), 1);
        QCOMPARE(input->bandCount(), 3);
        QCOMPARE(named<QAbstractButton>(page, u"local-input-mode"_s)->toolTip(), u"输入模式：隐藏"_s);
        QVERIFY(!named<QWidget>(page, u"local-soft-keyboard"_s)->isVisibleTo(page));

        // Mode 2: the on-screen keyboard types lower case, replaces a selection, submits.
        click(page, u"local-input-mode"_s);
        QCOMPARE(input->inputMode(), 2);
        QCOMPARE(named<QAbstractButton>(page, u"local-input-mode"_s)->toolTip(), u"输入模式：软键盘"_s);
        QVERIFY(named<QWidget>(page, u"local-soft-keyboard"_s)->isVisibleTo(page));
        QCOMPARE(input->bandCount(), 3);
        click(page, u"local-soft-key-s"_s);
        click(page, u"local-soft-key-a"_s);
        click(page, u"local-soft-key-x"_s);
        QCOMPARE(state.fields().input, u"sax"_s);
        // Selects the "x" of "sax". The next soft key replaces it, giving "say", and the one after
        // adds the "s" at the caret, which ends at 4.
        field->setSelection(2, 1);
        click(page, u"local-soft-key-y"_s);
        click(page, u"local-soft-key-s"_s);
        QCOMPARE(state.fields().input, u"says"_s);
        QCOMPARE(field->cursorPosition(), 4);
        click(page, u"local-word-submit"_s);
        QCOMPARE(state.fields().feedback, std::optional<QString>(u"says ✓"_s));
        QCOMPARE(state.fields().input, QString());
        QCOMPARE(named<LocalFittedText>(page, u"local-word-reveal"_s)->text(), u"___0 says _____"_s);
        QCOMPARE(input->resultColor(), QColor(0x4C, 0xAF, 0x50));

        // Backspace: a whole flag at once, nothing at the start.
        click(page, u"local-soft-key-o"_s);
        // The flag is one character to the learner but two code points, that is four UTF-16 units.
        // Deleting one unit, or one code point, would leave a broken piece behind the "o".
        field->setText(field->text() + u"🇨🇳"_s);
        // setText() doesn't count as typing, so the state is given the same text by hand before
        // the caret is put at the end.
        state.setInput(field->text());
        field->setCursorPosition(int(field->text().size()));
        click(page, u"local-input-backspace"_s);
        QCOMPARE(state.fields().input, u"o"_s);
        field->setCursorPosition(0);
        click(page, u"local-input-backspace"_s);
        QCOMPARE(state.fields().input, u"o"_s);
        field->setCursorPosition(1);
        click(page, u"local-input-backspace"_s);
        QCOMPARE(state.fields().input, QString());
        click(page, u"local-soft-key-n"_s);
        // "n" is no word of the cue, so this submit fails and the result colour turns from green
        // to red.
        click(page, u"local-word-submit"_s);
        QCOMPARE(input->resultColor(), QColor(0xF4, 0x43, 0x36));

        // Mode 3: four bands, the field in its own band with the system input method.
        click(page, u"local-input-mode"_s);
        QCOMPARE(input->inputMode(), 3);
        QCOMPARE(input->bandCount(), 4);
        QVERIFY(!named<QWidget>(page, u"local-soft-keyboard"_s)->isVisibleTo(page));
        QVERIFY(named<QWidget>(page, u"local-current-input"_s)->isVisibleTo(page));
        QVERIFY(field->testAttribute(Qt::WA_InputMethodEnabled));
        QCOMPARE(field->placeholderText(), u"使用系统输入法输入"_s);
        QCOMPARE(named<QAbstractButton>(page, u"local-input-mode"_s)->toolTip(), u"输入模式：系统输入法"_s);
        click(page, u"local-input-mode"_s);
        QCOMPARE(input->inputMode(), 1);
        QVERIFY(!field->testAttribute(Qt::WA_InputMethodEnabled));

        // While completing nothing types, deletes or submits.
        click(page, u"local-input-mode"_s);
        state.setInput(u"ab"_s);
        // The task runs up to its first wait within this call, so completing is already set on the
        // next line and the clicks below fall into that stretch.
        startTask(&state, state.complete(true));
        QVERIFY(state.fields().completing);
        // Read-only, not disabled: the field keeps the keyboard.
        QVERIFY(field->isReadOnly());
        QVERIFY(field->isEnabled());
        // Read after the completion has begun, so a text set by the completion itself isn't
        // mistaken for the effect of a click.
        const std::optional<QString> feedback = state.fields().feedback;
        click(page, u"local-soft-key-q"_s);
        click(page, u"local-input-backspace"_s);
        click(page, u"local-word-submit"_s);
        QCOMPARE(state.fields().input, u"ab"_s);
        QCOMPARE(state.fields().feedback, feedback);
        // Lets the completion end before the fixture is taken down.
        QTRY_VERIFY_WITH_TIMEOUT(!state.fields().completing, kWaitMs);
    }

    // The keyboard takes its share of the height first and the bands divide the rest. At 200 it
    // takes 130 and leaves 70 for three bands; at 300 it takes 180, so 40 each; at 1000 it stops
    // at 260. Without it, 300 gives 100 to each of three bands or 75 to each of four.
    void dictationBandsFollowTheHeight_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("keyboard");
        QTest::addColumn<double>("band");
        QTest::newRow("keyboard, 200") << 200 << 2 << 130.0 << 70.0 / 3;
        QTest::newRow("keyboard, 1000") << 1000 << 2 << 260.0 << 740.0 / 3;
        QTest::newRow("keyboard, 300") << 300 << 2 << 180.0 << 40.0;
        QTest::newRow("hidden, 300") << 300 << 1 << 0.0 << 100.0;
        QTest::newRow("system, 300") << 300 << 3 << 0.0 << 75.0;
    }
    void dictationBandsFollowTheHeight()
    {
        QFETCH(int, height);
        QFETCH(int, mode);
        QFETCH(double, keyboard);
        QFETCH(double, band);
        // Built with null for both arguments and no page around it: the sizes come from the mode
        // and the height alone. The loop below ends because the modes come round in a circle.
        LocalClassicLearningInput input(nullptr, nullptr);
        while (input.inputMode() != mode)
            input.cycleMode();
        input.resize(400, height);
        input.show();
        // The sizes are read only once the window is really up, so they belong to the height asked
        // for above.
        QVERIFY(QTest::qWaitForWindowExposed(&input));
        QCOMPARE(input.keyboardHeight(), keyboard);
        // Bands are fractions of a pixel, not rounded: 70/3 is 23.33…. Its type size is 0.6 of
        // that, 14, doubled to 28, while a band of 75 would give 45, is held at 36 and ends at 72.
        QCOMPARE(input.bandHeight(), band);
        // 0.6 of a band within 12..36, doubled for large text.
        QCOMPARE(input.bandFontSize(), std::clamp(0.6 * band, 12.0, 36.0) * 2);
    }
};

// Supplies main() with the application object that widgets need. The class is declared in a .cpp,
// so its moc output has to be included below it.
QTEST_MAIN(TestClassicView)
#include "tst_classic_view.moc"
