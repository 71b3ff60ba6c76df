// The course page as it looks in both layouts, wide and narrow; where a dictation's verdict lands
// and what the wheel does over the lesson menu, at the learner's widths.

#include "gui/accessible_names.h"
#include "gui/courses/course_detail_page.h"
#include "gui/courses/course_practice.h"
#include "gui/named_child.h"
#include "gui/page_fixture.h"
#include "gui/ui/wheel_guard.h"
#include "gui/wait_painted.h"
#include "support/fake_playback.h"
#include "support/screenshots.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

// In the raw string `\n` stays as two characters, which the JSON parser turns into a line break.
// Lesson 301 has one unit to review and one already completed in ordering, and 302 is a completed
// lesson, so the pictures show these states too.
const QByteArray kCourse =
    R"({"course":{"id":5,"title":"旅行英语 · 出行三十句","description":"从问路到坐车，出行时最常用的句子。","price_cents":0},)"
    R"("chapters":[{"title":"第一章 出门","lessons":[)"
    R"({"id":301,"title":"问路","kind":"audio","content":"A: Excuse me, where is the station?\nB: Go straight and turn left.","media_url":"/media/301.mp3","media_generated":true,)"
    R"("units":[{"id":1,"revision":1,"sentence":"Excuse me, where is the station?","translation":"打扰一下，车站在哪里？","typed_needs_review":true},)"
    R"({"id":2,"revision":1,"sentence":"Go straight and turn left.","translation":"直走然后左转。","order_completed":true}]},)"
    R"({"id":302,"title":"坐车","kind":"text","content":"","media_url":"","completed":true,"units":[]}]}]})";

// False as soon as any edge of the widget is cut off, not only when it is wholly out of view.
bool inView(QScrollArea* scroll, QWidget* widget)
{
    const QRect at(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
    return widget->isVisible() && scroll->viewport()->rect().contains(at);
}

} // namespace

// Each test makes its own `PageFixture`, so a row starts with a new window at its own width. The
// two behaviour tests open the page through `open` and keep a picture through `save`; the
// screenshot test builds its page itself because it also chooses the layout.
class TestCourseDetailPageDisplay : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    FakePlaybackFactory m_players;

    // The caller owns the fixture and can script further replies before the page opens. The window
    // must be active because the tests check focus. Failed waits are only logged, since QVERIFY
    // cannot be used in a function that returns a value.
    CourseDetailPage* open(PageFixture& f, int width)
    {
        f.signIn();
        f.service.onJson("GET", u"/api/v1/courses/5"_s, 200, kCourse);
        m_players.setSetup([](FakeLocalMediaPlayback& p) { p.durationOnOpen = 95000; });
        CourseDetailEnvironment env;
        env.media.playback = m_players.factory();
        env.media.videoView = [](LocalMediaPlayback&, QWidget*) -> QWidget* { return nullptr; };
        env.listening = SentenceListeningEnvironment{};
        auto* page = new CourseDetailPage(5, env);
        f.navigator()->push(page);
        f.resizeTo(width, 900);
        f.window.activateWindow();
        if (!QTest::qWaitForWindowActive(&f.window))
            qWarning("the window did not become active");
        if (!QTest::qWaitFor([page] { return page->practice() && page->practice()->isVisible(); }))
            qWarning("the practice panel did not show");
        return page;
    }

    void save(PageFixture& f, const QString& name)
    {
        // Grabbing before the window has painted could store an unfinished picture. A failed
        // QVERIFY here records the failure but leaves only this helper, and the calling test goes
        // on.
        QVERIFY(waitPainted(&f.window));
        QVERIFY(f.window.grab().save(screenshotDirectory(m_dir.path()) + u"/"_s + name + u".png"_s));
    }

    static QList<int> widths() { return {1400, 700, 420}; }

private Q_SLOTS:
    void screenshots_data()
    {
        QTest::addColumn<LocalMediaLayout>("layout");
        QTest::addColumn<int>("width");
        // Two layouts by three widths give six rows, named like "classic-1400". The row's name
        // also becomes part of the picture's file name, so each name must be unique.
        for (const auto& [name, layout] : {std::pair{"classic", LocalMediaLayout::classic}, std::pair{"cards", LocalMediaLayout::cards}}) {
            for (const int width : {1400, 700, 420})
                QTest::addRow("%s-%d", name, width) << layout << width;
        }
    }

    void screenshots()
    {
        QFETCH(LocalMediaLayout, layout);
        QFETCH(int, width);
        PageFixture f(layout);
        f.signIn();
        f.service.onJson("GET", u"/api/v1/courses/5"_s, 200, kCourse);
        FakePlaybackFactory players;
        players.setSetup([](FakeLocalMediaPlayback& p) { p.durationOnOpen = 95000; });
        CourseDetailEnvironment env;
        env.media.playback = players.factory();
        env.media.videoView = [](LocalMediaPlayback&, QWidget*) -> QWidget* { return nullptr; };
        env.listening = SentenceListeningEnvironment{};
        auto* page = new CourseDetailPage(5, env);
        f.navigator()->push(page);
        // At 1400 high, more of the page fits into one picture than at the 900 that `open` uses.
        f.resizeTo(width, 1400);
        QTRY_VERIFY(page->detail().has_value() && page->media());
        // The media panel changes its look once the player is ready, so the picture waits for
        // that.
        QTRY_VERIFY(page->media()->state().ready());
        QVERIFY(waitPainted(&f.window));
        const QString dir = screenshotDirectory(m_dir.path());
        QVERIFY(f.window.grab().save(dir + u"/course-page-%1.png"_s.arg(QString::fromLatin1(QTest::currentDataTag()))));
        // The failure message lists the controls concerned, so the log alone shows which ones to
        // look at.
        QVERIFY2(misreadControls(&f.window).isEmpty(), qPrintable(misreadControls(&f.window).join(u", ")));
    }

    void dictationVerdictInView_data()
    {
        QTest::addColumn<int>("width");
        for (const int width : widths())
            QTest::addRow("%d", width) << width;
    }
    // Dictation answered with the field at the bottom of the view, Enter: the verdict and the
    // way on show where the learner answered, and the focus is on a control in view.
    void dictationVerdictInView()
    {
        QFETCH(int, width);
        PageFixture f;
        f.service.onJson("POST", u"/api/v1/courses/5/units/1/attempts"_s, 200,
                         R"({"correct":true,"used_hint":false,"reference":"Excuse me, where is the station?"})");
        CourseDetailPage* page = open(f, width);
        auto* scroll = namedChild<QScrollArea>(*page, u"course-body"_s);
        namedChild<QPushButton>(*page, u"practice-mode-dictation"_s)->click();
        // Dictation answers are judged only after the sentence has been heard. Marking it here
        // stands in for playing the audio; otherwise Enter would ask the learner to listen first.
        page->practice()->state().markListened();
        auto* answer = namedChild<QLineEdit>(*page, u"practice-answer"_s);
        QTRY_VERIFY(answer->isVisible());
        // Scrolls until the field's lower edge meets the viewport's. The scroll bar clamps the
        // value, so the two agree only once the layout is tall enough, and each retry measures
        // again.
        QVERIFY(QTest::qWaitFor([&] {
            const int y = answer->mapTo(scroll->widget(), QPoint(0, 0)).y() + answer->height() - scroll->viewport()->height();
            scroll->verticalScrollBar()->setValue(y);
            return y > 0 && scroll->verticalScrollBar()->value() == y;
        }));
        answer->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(answer, u"Excuse me, where is the station?"_s);
        QTest::keyClick(answer, Qt::Key_Return);
        QTRY_VERIFY(page->practice()->state().result().has_value());
        // The answer was correct, so the focus goes on to the next sentence's button.
        QTRY_VERIFY(f.window.focusWidget() == namedChild(*page, u"practice-next"_s));
        QTRY_VERIFY(inView(scroll, namedChild(*page, u"practice-result"_s)));
        // The picture is taken before the last two checks, so it is there to look at if they fail.
        save(f, u"item1-dictation-verdict-%1"_s.arg(width));
        QVERIFY(inView(scroll, f.window.focusWidget()));
        QVERIFY(inView(scroll, answer));
    }

    void wheelOverTheLessonMenuScrolls_data()
    {
        QTest::addColumn<int>("width");
        for (const int width : widths())
            QTest::addRow("%d", width) << width;
    }
    // The page scrolled with the pointer passing over "课时目录": the lesson stays, the page moves.
    void wheelOverTheLessonMenuScrolls()
    {
        QFETCH(int, width);
        // `open` does not install the guard, so the test does, on the whole application, before
        // the page exists.
        installWheelGuard(qApp);
        PageFixture f;
        CourseDetailPage* page = open(f, width);
        f.resizeTo(width, 520);   // short enough that the page scrolls
        auto* scroll = namedChild<QScrollArea>(*page, u"course-body"_s);
        auto* menu = namedChild<QComboBox>(*page, u"course-lesson-menu"_s);
        QTRY_VERIFY(menu->isVisible() && menu->isEnabled());
        // Leaves a margin of 200 pixels above and below the menu where the page allows, so the
        // menu is in view with the page free to move.
        scroll->ensureWidgetVisible(menu, 0, 200);
        const int lesson = menu->currentIndex();
        const int place = scroll->verticalScrollBar()->value();
        // An angle of -120 is one notch of an ordinary wheel turned towards the user. An unguarded
        // combo box would step to another lesson with it.
        for (int notch = 0; notch < 3; ++notch) {
            const QPointF local(menu->width() / 2.0, menu->height() / 2.0);
            QWheelEvent wheel(local, menu->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QSpontaneKeyEvent::setSpontaneous(&wheel);
            QApplication::sendEvent(menu, &wheel);
        }
        save(f, u"item2-wheel-over-lesson-menu-%1"_s.arg(width));
        QCOMPARE(menu->currentIndex(), lesson);
        QVERIFY(!menu->hasFocus());
        // Measured against the place after the menu was brought into view, so the movement comes
        // from the wheel alone.
        QVERIFY(scroll->verticalScrollBar()->value() > place);
        QCOMPARE(f.service.countTo(u"/api/v1/courses/5/lessons/301/progress"_s), 0);
    }
};

// Makes the application object that `qApp` refers to and runs the slots above as tests.
QTEST_MAIN(TestCourseDetailPageDisplay)
#include "tst_course_detail_page_display.moc"
