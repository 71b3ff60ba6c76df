// The practice panel's screen: which controls show and rest in each mode and state, and how each
// mode looks wide and narrow.

#include "gui/accessible_names.h"
#include "core/session/api_client.h"
#include "gui/courses/course_practice.h"
#include "gui/courses/sentence_listening_card.h"
#include "gui/courses/unit_assistant.h"
#include "gui/ui/theme.h"
#include "gui/named_child.h"
#include "gui/wait_painted.h"
#include "support/fake_platform.h"
#include "support/run_task.h"
#include "support/screenshots.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

// panel() builds a shown practice panel from up to three sample sentences, and the tests drive it
// through its buttons or its state object, then look at which controls are visible and enabled.
// The fakes and the client are shared by all tests, but each test makes its own panel and destroys
// it on return, before the members it borrows.
class TestCoursePractice : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    PlatformRegistry m_registry;
    // Built on the registry, so it must stay declared after it: members are initialised in order
    // of declaration.
    FakePlatform m_platform{m_registry};
    std::unique_ptr<ApiClient> m_client;
    FakeSpeechSynthesizer m_speech;
    FakeAudioRecorder m_recorder;

    // Takes one to three units, since there are three sample texts to index. With three, the first
    // is already completed in typing and the second is due for review. An offline user id makes
    // the panel work for that user without a connection.
    std::unique_ptr<CoursePractice> panel(int units, bool guest, std::optional<qint64> offlineUser = std::nullopt)
    {
        const QList<std::pair<QString, QString>> texts = {
            {u"Could you tell me the way to the station?"_s, u"你能告诉我去车站的路吗？"_s},
            {u"Turn left at the second corner."_s, u"在第二个路口左转。"_s},
            {u"It takes about ten minutes."_s, u"大约需要十分钟。"_s}};
        CoursePracticeConfig config;
        // A borrowed pointer: m_client is made in initTestCase() and outlives every panel.
        config.client = m_client.get();
        config.courseId = 5;
        for (int i = 0; i < units; ++i) {
            auto unit = std::make_shared<CourseUnit>();
            unit->id = 10 + i;
            unit->revision = 1;
            unit->sentence = texts[i].first;
            unit->translation = texts[i].second;
            // The sentences lie 0.2 s apart; the second, for example, runs from 2.0 to 3.8
            // seconds.
            unit->startSeconds = 2.0 * i;
            unit->endSeconds = 2.0 * i + 1.8;
            // The remainder is taken before the comparison. With three units 1 % 3 is 1, so the
            // second is marked; with one unit 1 % 1 is 0, so the only unit is.
            unit->typedNeedsReview = i == 1 % units;
            // A single unit stays uncompleted, so a one-sentence panel still has something left to
            // practise.
            unit->typedCompleted = i == 0 && units > 1;
            config.units.append(unit);
        }
        config.guest = guest;
        config.mediaUrl = u"https://media.example/lesson-3.mp3"_s;
        config.offlineUserId = offlineUser;
        SentenceListeningEnvironment env;
        // The panel receives plain pointers to members of this class, which therefore keep
        // ownership of the speech and the recorder.
        env.speech = [this] { return &m_speech; };
        env.recorder = [this] { return &m_recorder; };
        env.temporaryDirectory = m_dir.path();
        auto p = std::make_unique<CoursePractice>(std::move(config), std::move(env));
        p->resize(720, 900);
        p->show();
        return p;
    }

    template <typename T>
    static T* find(QWidget* root, const QString& name)
    {
        return namedChild<T>(*root, name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        KorrinTheme::apply(LocalMediaLayout::classic);
        m_client = std::make_unique<ApiClient>(u"http://127.0.0.1:9"_s, m_registry);
    }

    void readingShowsWordsAndNoGrading()
    {
        auto p = panel(3, false);
        QCOMPARE(find<QLabel>(p.get(), u"practice-position"_s)->text(), u"第 1 / 3 句"_s);
        QVERIFY(!find<QPushButton>(p.get(), u"practice-review"_s)->isVisible());
        QVERIFY(!find<QWidget>(p.get(), u"practice-submit-row"_s)->isVisible());
        // "Could you tell me the way to the station?" has nine words, with one button for each;
        // the repeated "the" gets two.
        QCOMPARE(p->findChildren<QPushButton*>(u"practice-word"_s).size(), 9);
        QVERIFY(p->listeningCard() && p->listeningCard()->isVisible());
        QVERIFY(p->assistant() && p->assistant()->isVisible());
        QVERIFY(!find<QPushButton>(p.get(), u"practice-previous"_s)->isEnabled());
        QVERIFY(find<QPushButton>(p.get(), u"practice-next"_s)->isEnabled());
    }

    void typingCountsAndReview()
    {
        auto p = panel(3, false);
        find<QPushButton>(p.get(), u"practice-mode-typing"_s)->click();
        // The first unit is marked as typed, so entering the mode moves on from index 0 to 1.
        QCOMPARE(p->state().index(), 1);   // the first unit not yet completed in the mode
        // The total counts all units of the lesson, while the 1 is the single completed one set up
        // in panel().
        QCOMPARE(find<QLabel>(p.get(), u"practice-position"_s)->text(), u"第 2 / 3 句 · 本模式已独立答对 1 / 3 句"_s);
        QCOMPARE(find<QPushButton>(p.get(), u"practice-review"_s)->text(), u"只练待巩固（1）"_s);
        QVERIFY(!p->listeningCard());
        QVERIFY(!p->assistant());   // only once the reference is shown or a result exists
        auto* answer = find<QLineEdit>(p.get(), u"practice-answer"_s);
        QCOMPARE(answer->maxLength(), 1000);
        find<QPushButton>(p.get(), u"practice-show-reference"_s)->click();
        QVERIFY(p->assistant());
        QCOMPARE(find<QLabel>(p.get(), u"practice-reference"_s)->text(), u"参考表达：Turn left at the second corner."_s);
    }

    void correctResultLocksTheAnswer()
    {
        auto p = panel(3, true);   // a guest is graded on the device
        p->state().switchMode(PracticeMode::order);
        // Settles on the first sentence whichever unit the change of mode has picked.
        p->state().choose(0);
        // The indices refer to words(), which keeps the sentence's order, so choosing them from 0
        // upwards builds the right answer.
        for (int i = 0; i < p->state().words().size(); ++i)
            p->state().chooseWord(i);
        find<QPushButton>(p.get(), u"practice-submit"_s)->click();
        // Grading finishes through the event loop even on the device, so the result has to be
        // waited for.
        QTRY_VERIFY(p->state().result().has_value());
        QCOMPARE(find<QLabel>(p.get(), u"practice-verdict"_s)->text(), u"独立答对了"_s);
        QVERIFY(!find<QPushButton>(p.get(), u"practice-submit"_s)->isEnabled());
        for (QPushButton* b : p->findChildren<QPushButton*>(u"practice-bank-word"_s))
            QVERIFY(!b->isEnabled());
        for (QPushButton* b : p->findChildren<QPushButton*>(u"practice-chosen-word"_s))
            QVERIFY(!b->isEnabled());
        // The lock covers the answer only; help stays open after a correct result.
        QVERIFY(find<QPushButton>(p.get(), u"practice-hint"_s)->isEnabled());
        QVERIFY(find<QPushButton>(p.get(), u"practice-show-reference"_s)->isEnabled());
        auto* again = find<QPushButton>(p.get(), u"practice-again"_s);
        QVERIFY(again->isVisible() && again->isEnabled());
        // A guest has no collection to save to, so the button offers to log in instead.
        QCOMPARE(find<QPushButton>(p.get(), u"practice-collect"_s)->text(), u"登录收藏本句"_s);
        again->click();
        QVERIFY(!p->state().result());
        QVERIFY(find<QPushButton>(p.get(), u"practice-submit"_s)->isEnabled());
    }

    void dictationHidesTheTranslation()
    {
        auto p = panel(3, false);
        p->state().switchMode(PracticeMode::dictation);
        QVERIFY(!find<QLabel>(p.get(), u"practice-translation"_s)->isVisible());
        QVERIFY(find<QLabel>(p.get(), u"practice-listen-first"_s)->isVisible());
        // Dictation needs the sentence read aloud and so keeps the listening card, which typing
        // leaves out.
        QVERIFY(p->listeningCard());
        p->state().showReference();
        QVERIFY(find<QLabel>(p.get(), u"practice-translation"_s)->isVisible());
    }

    void oneUnitAndOfflineWithoutAssistant()
    {
        // The 7 is the offline user's id; the panel is not a guest's.
        auto p = panel(1, false, 7);
        QVERIFY(!find<QPushButton>(p.get(), u"practice-previous"_s)->isEnabled());
        QVERIFY(!find<QPushButton>(p.get(), u"practice-next"_s)->isEnabled());
        for (const auto& [mode, label] : CoursePracticeState::modeLabels()) {
            p->state().switchMode(mode);
            // Showing the reference would normally bring up the assistant, as in the typing test,
            // so its absence here comes from being offline.
            p->state().showReference();
            QVERIFY2(!p->assistant(), qPrintable(practiceModeWire(mode)));
        }
    }

    // Takes the modes from the state class, so a new mode gets its two pictures without a change
    // here. The row name, such as order-wide, later becomes part of the file name.
    void screenshots_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("width");
        for (const auto& [mode, label] : CoursePracticeState::modeLabels()) {
            QTest::addRow("%s-wide", qPrintable(practiceModeWire(mode))) << practiceModeWire(mode) << 760;
            QTest::addRow("%s-narrow", qPrintable(practiceModeWire(mode))) << practiceModeWire(mode) << 360;
        }
    }

    void screenshots()
    {
        QFETCH(QString, mode);
        QFETCH(int, width);
        auto p = panel(3, false);
        // Dereferencing is fine because the text was produced by practiceModeWire() for the same
        // set of modes.
        p->state().switchMode(*practiceModeFromWire(mode));
        if (mode == u"order") {
            // The bank gives indices into the words in the order shown, so the picture has two
            // words moved to the answer, in no particular sentence order.
            p->state().chooseWord(p->state().wordBank().at(0));
            p->state().chooseWord(p->state().wordBank().at(1));
        } else if (mode == u"typing") {
            // Typing lands on the second sentence, so this is its beginning without the last word,
            // which gives the hint something to work on.
            p->state().setInput(u"Turn left at the second"_s);
            p->state().hint();
        } else if (mode == u"dictation") {
            p->state().showReference();
        }
        // Widgets added to a shown panel appear from the event loop: let them, then measure.
        QCoreApplication::processEvents();
        // The width is set first and its layout allowed to settle, because wrapped text needs a
        // different height at 360 than at 760.
        p->resize(width, p->height());
        QCoreApplication::processEvents();
        // heightForWidth() gives -1 when a widget has no such rule; taking the larger of the two
        // values then falls back on the size hint.
        p->resize(width, std::max(p->heightForWidth(width), p->sizeHint().height()));
        QVERIFY(waitPainted(p.get()));
        const QString dir = screenshotDirectory(m_dir.path());
        QVERIFY(p->grab().save(dir + u"/course-practice-%1.png"_s.arg(QString::fromLatin1(QTest::currentDataTag()))));
        // Runs last, at the final size, and lists the offending controls in the failure message.
        // The picture is already saved by then and can be looked at.
        QVERIFY2(misreadControls(p.get()).isEmpty(), qPrintable(misreadControls(p.get()).join(u", ")));
    }
};

QTEST_MAIN(TestCoursePractice)
#include "tst_course_practice_display.moc"
