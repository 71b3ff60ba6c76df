// The course page against the fake learning service: a member, a guest and the downloaded copy;
// progress saved while the media plays and on leaving; favourite; downloads the store refuses;
// an account change while a request runs.

#include "core/base/task.h"
#include "core/courses/offline_learning_store.h"
#include "core/session/api_client.h"
#include "core/session/app_state.h"
#include "gui/courses/course_detail_page.h"
#include "gui/courses/course_practice.h"
#include "gui/courses/lesson_picture.h"
#include "gui/accessible_names.h"
#include "gui/dialog_driver.h"
#include "gui/named_child.h"
#include "gui/page_fixture.h"
#include "support/fake_playback.h"

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

// Builds the detail reply for a course with three lessons: 301 is open at 12 seconds with one
// unit, 302 is completed and 303 is locked. `extra` is spliced into the course object right after
// the description, so it must be empty or begin with a comma, as in `,"resume_lesson_id":302`.
// `kind` applies to lesson 301 alone.
QByteArray course(int id, const QByteArray& extra = {}, const QByteArray& kind = "text")
{
    return QByteArray(R"({"course":{"id":)") + QByteArray::number(id) + R"(,"title":"旅行英语","description":"出行常用句")" + extra
        + R"(},"chapters":[{"title":"第一章","lessons":[)"
          R"({"id":301,"title":"问路","kind":")" + kind + R"(","content":"Excuse me.","media_url":"/media/301.mp3","position_seconds":12,)"
          R"("units":[{"id":1,"revision":1,"sentence":"Excuse me.","translation":"打扰一下。"}]},)"
          R"({"id":302,"title":"坐车","kind":"text","content":"Take the bus.","media_url":"","completed":true,"units":[]},)"
          R"({"id":303,"title":"会员课","kind":"text","content":"","media_url":"","locked":true,"units":[]}]}]})";
}

// The course id 5 is fixed in the path, so this fits only pages opened on course 5.
QString progressPath(int lesson) { return u"/api/v1/courses/5/lessons/%1/progress"_s.arg(lesson); }

// A lesson whose text is long enough that the page scrolls to reach its practice.
QByteArray longLessonCourse()
{
    QByteArray content;
    // The doubled backslash puts the two characters `\n` into the JSON, which its parser turns
    // into a line break. A raw line break inside a JSON string would make the reply invalid.
    for (int i = 1; i <= 60; ++i)
        content += "Line " + QByteArray::number(i) + " of the lesson.\\n";
    // Lesson 301 has two units, so that after a correct answer to the first there is a next
    // sentence to go on to. Neither lesson is completed or locked and no resume lesson is named,
    // so the page opens on 301.
    return R"({"course":{"id":5,"title":"旅行英语","description":"出行常用句"},"chapters":[{"title":"第一章","lessons":[)"
           R"({"id":301,"title":"问路","kind":"text","content":")" + content + R"(","media_url":"",)"
           R"("units":[{"id":1,"revision":1,"sentence":"Excuse me.","translation":"打扰一下。"},)"
           R"({"id":2,"revision":1,"sentence":"Thank you.","translation":"谢谢。"}]},)"
           R"({"id":302,"title":"坐车","kind":"text","content":"Take the bus.","media_url":"","units":[]}]}]})";
}

// Scrolls so that `widget` sits at the top (or the bottom) of the view; false until the page is
// laid out far enough for that.
bool placeAt(QScrollArea* scroll, QWidget* widget, bool top)
{
    // The position is taken in the scrolled content, not in the viewport, so it stays the same
    // wherever the page is scrolled at the moment.
    const int y = widget->mapTo(scroll->widget(), QPoint(0, 0)).y();
    // For the bottom, the widget's lower edge meets the viewport's lower edge: with y 900, height
    // 40 and a viewport of 500 the target is 900 + 40 - 500 = 440.
    const int target = top ? y : y + widget->height() - scroll->viewport()->height();
    scroll->verticalScrollBar()->setValue(target);
    // The scroll bar clamps what it is given to its range, so reading the value back tells whether
    // the content is tall enough yet. A target of 0 or less means that no scrolling is needed,
    // which would prove nothing. Callers retry this in QTRY_VERIFY, and each try measures and
    // scrolls again.
    return target > 0 && scroll->verticalScrollBar()->value() == target;
}

// A real click, on the control brought into view first (a click lands where the pointer is).
void press(QScrollArea* scroll, QWidget* widget)
{
    scroll->ensureWidgetVisible(widget);
    QTest::mouseClick(widget, Qt::LeftButton);
}

bool inView(QScrollArea* scroll, QWidget* widget)
{
    // The whole widget must lie inside the viewport; one that is cut off by a single pixel counts
    // as out of view.
    const QRect at(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
    return widget->isVisible() && scroll->viewport()->rect().contains(at);
}

} // namespace

// Each test scripts the replies of `f->service`, opens a page on the fixture's navigator and then
// waits with the QTRY macros, because replies reach the page through the event loop. Replies must
// be scripted before the action that asks for them. What the page sent is read back from the
// requests the service recorded, and what it shows is read from widgets found by object name.
class TestCourseDetailPage : public QObject {
    Q_OBJECT

    std::unique_ptr<PageFixture> f;
    // Supplies the page's media player in place of a real one; a test drives it through `last()`,
    // for example to report that it plays or where it stands.
    FakePlaybackFactory m_players;

    // Signing in and scripting the course reply come before this call, since the page starts
    // loading once it is opened. The navigator takes the page over: tests never delete it, and
    // going back destroys it.
    CourseDetailPage* open(qint64 id = 5, int autosaveMs = 15000)
    {
        CourseDetailEnvironment env;
        env.media.playback = m_players.factory();
        // Returning no widget keeps the tests free of a real video surface.
        env.media.videoView = [](LocalMediaPlayback&, QWidget*) -> QWidget* { return nullptr; };
        env.listening = SentenceListeningEnvironment{};
        // One hour, 3600 * 1000 ms, is far longer than a test runs, so no learning clock period
        // ends and adds requests to those the tests count.
        env.clock.periodMs = 3600 * 1000;
        env.autosaveMs = autosaveMs;
        auto* page = new CourseDetailPage(id, env);
        f->navigator()->push(page);
        return page;
    }

    // `page` may be a part of the page, such as its media panel, to narrow the search. It is
    // dereferenced, so it must not be null.
    template <typename T = QWidget>
    T* find(QWidget* page, const QString& name) const { return namedChild<T>(*page, name); }

    // A member on the long lesson, in a window short enough to scroll, the window active.
    CourseDetailPage* openLongLesson(QSize window = {900, 560})
    {
        // The sign-in and the reply are in place before the page opens, and the window is resized
        // and activated only afterwards, because the callers check scrolling and keyboard focus.
        f->signIn();
        f->service.onJson("GET", u"/api/v1/courses/5"_s, 200, longLessonCourse());
        auto* page = open();
        f->resizeTo(window.width(), window.height());
        f->window.activateWindow();
        // QVERIFY leaves the function with a plain `return`, which does not compile where a
        // pointer must be returned. So a failed wait is only logged here, and the test goes on to
        // its own checks.
        if (!QTest::qWaitForWindowActive(&f->window))
            qWarning("the window did not become active");
        if (!QTest::qWaitFor([page] { return page->practice() && page->practice()->isVisible(); }))
            qWarning("the practice panel did not show");
        return page;
    }
    QScrollArea* body(CourseDetailPage* page) const { return find<QScrollArea>(page, u"course-body"_s); }
    // The scroll offset in pixels. Tests store it before an action and compare it afterwards to
    // tell whether the page jumped.
    int place(CourseDetailPage* page) const { return body(page)->verticalScrollBar()->value(); }

    // The raw bodies posted for one lesson of course 5. Comparing their number shows whether a
    // save was sent at all, and comparing the bytes shows what it carried.
    QList<QByteArray> progressBodies(int lesson) const
    {
        QList<QByteArray> out;
        for (const auto& r : f->service.requestsTo(progressPath(lesson)))
            out.append(r.body);
        return out;
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so replies,
    // recorded requests and players do not carry over from one row to the next.
    void init()
    {
        f = std::make_unique<PageFixture>();
        m_players = FakePlaybackFactory();
        // The media lasts 600000 ms, ten minutes, so the positions used here, 12 and 40 seconds,
        // lie well within it.
        m_players.setSetup([](FakeLocalMediaPlayback& p) { p.durationOnOpen = 600000; });
    }
    // Destroys the window and its pages while the player factory they were given still exists.
    void cleanup() { f.reset(); }

    void memberOpensOnTheResumeLesson()
    {
        f->signIn();
        f->service.onJson("GET", u"/api/v1/courses/5"_s, 200, course(5, R"(,"resume_lesson_id":302)"));
        auto* page = open();
        QTRY_VERIFY(page->detail().has_value());
        // Without the resume id the page would choose 301, the first lesson neither completed nor
        // locked. Here the server's choice wins, although 302 is already completed.
        QCOMPARE(page->lesson()->id, 302);
        QVERIFY(!page->guest());
        QCOMPARE(page->accountKey(), std::optional<QString>(u"7"_s));
        // Only 302 is completed, and the locked lesson 303 still counts in the total, hence 1 of
        // 3.
        QCOMPARE(find<QLabel>(page, u"course-progress"_s)->text(), u"已完成 1 / 3 课时"_s);
        QCOMPARE(find<QPushButton>(page, u"course-complete"_s)->text(), u"本课已完成"_s);
        QVERIFY(!find<QPushButton>(page, u"course-complete"_s)->isEnabled());
        QVERIFY(find<QPushButton>(page, u"course-download"_s)->isVisible());
        QVERIFY(!find<QWidget>(page, u"course-guest-card"_s)->isVisible());
        // The learning clock runs for a signed-in member, aimed at course 5, account 7 and lesson
        // 302.
        QCOMPARE(page->clock()->target(), std::optional(LearningClockTarget{5, 7, 302}));
        auto* menu = find<QComboBox>(page, u"course-lesson-menu"_s);
        QCOMPARE(menu->itemText(1), u"✓ 第一章 · 坐车"_s);
        QCOMPARE(menu->itemText(2), u"🔒 第一章 · 会员课"_s);
    }

    void guestKeepsProgressInMemory()
    {
        // Only the public path is scripted, and no one signs in, so the page can load only if it
        // asks as a guest.
        f->service.onJson("GET", u"/api/v1/public/courses/5"_s, 200, course(5));
        auto* page = open();
        QTRY_VERIFY(page->detail().has_value());
        QVERIFY(page->guest());
        QCOMPARE(page->lesson()->id, 301);   // the first lesson neither completed nor locked
        QVERIFY(!f->service.requestsTo(u"/api/v1/public/courses/5"_s).first().hasHeader("authorization"));
        QVERIFY(find<QWidget>(page, u"course-guest-card"_s)->isVisible());
        QVERIFY(!find<QPushButton>(page, u"course-download"_s)->isVisible());
        QCOMPARE(find<QPushButton>(page, u"course-complete"_s)->text(), u"完成本课体验"_s);
        // No account means nobody to credit the time to, so the learning clock has no target.
        QVERIFY(!page->clock()->target());

        // The first argument asks for the lesson to be completed. For a guest the save succeeds in
        // memory: the lesson is marked, the message says where it is kept, and nothing is posted.
        QVERIFY(runTask(page->save(true, false)));
        QVERIFY(page->lesson()->completed);
        QCOMPARE(*page->message(), course_page_text::guestKeptHere);
        QCOMPARE(f->service.requestsTo(progressPath(301)).size(), 0);
    }

    // A picture lesson gets room on the page: the picture at its aspect, or the failure text.
    void pictureLessonIsShown_data()
    {
        QTest::addColumn<bool>("served");
        QTest::newRow("picture") << true;
        QTest::newRow("cannot load") << false;
    }
    void pictureLessonIsShown()
    {
        QFETCH(bool, served);
        f->signIn();
        // `course` writes an mp3 address for every kind, so the address is swapped for a picture's
        // here. In the row that is not served, no reply is scripted for it and the load fails.
        f->service.onJson("GET", u"/api/v1/courses/5"_s, 200, course(5, {}, "image").replace("/media/301.mp3", "/media/301.png"));
        if (served) {
            QImage image(QSize(1600, 900), QImage::Format_RGB32);   // wider than the column: fitted
            // One flat colour lets a single pixel in the middle prove that the picture was
            // painted. PNG is lossless, so the colour can be compared exactly.
            image.fill(QColor(0, 128, 128));
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            f->service.on("GET", u"/media/301.png"_s, ScriptedResponse{200, png, "image/png", 0, {}, std::nullopt});
        }
        auto* page = open();
        // The picture widget exists only once the course reply has arrived and the lesson is
        // shown, so it is waited for before it is used.
        QTRY_VERIFY(page->findChild<LessonPicture*>());
        auto* picture = page->findChild<LessonPicture*>();
        QTRY_VERIFY(!picture->loading());
        QCOMPARE(picture->failed(), !served);
        QTRY_VERIFY(picture->isVisible() && picture->height() > 0);
        if (served) {
            QVERIFY(picture->width() > 300);
            // The height must follow the 16:9 picture: a width of 640 gives 640 * 900 / 1600 =
            // 360. One pixel of difference is allowed for rounding.
            QTRY_VERIFY(qAbs(picture->height() - picture->width() * 900 / 1600) <= 1);
            QCOMPARE(picture->grab().toImage().pixelColor(picture->width() / 2, picture->height() / 2), QColor(0, 128, 128));
        } else {
            auto* text = find<QLabel>(page, u"lesson-picture-failed"_s);
            QCOMPARE(text->text(), u"图片暂时无法加载，请稍后重试"_s);
            QVERIFY(text->isVisible());
            // The layout may settle after the text appears, so both heights are retried. Either
            // one below the size hint would cut the message off.
            QTRY_VERIFY(picture->height() >= text->sizeHint().height());
            QTRY_VERIFY(text->height() >= text->sizeHint().height());
        }
    }

    // Going busy disables the answer field: the page keeps its place, the focus never lands on
    // "返回", and it comes back to the field after a wrong answer, or goes on to the next
    // sentence after a correct one (the field stays locked). The answer was given at the bottom
    // of the view: the verdict below it is brought into view with the field, and the focus never
    // goes to a control out of view.
    void anAnswerKeepsFocusAndPlace_data()
    {
        QTest::addColumn<bool>("correct");
        QTest::newRow("wrong") << false;
        QTest::newRow("correct") << true;
    }
    void anAnswerKeepsFocusAndPlace()
    {
        QFETCH(bool, correct);
        auto* page = openLongLesson();
        // The scripted reply decides the verdict, not the text typed. Its 300 ms delay holds the
        // request open long enough for the checks made while the practice is busy.
        f->service.onJson("POST", u"/api/v1/courses/5/units/1/attempts"_s, 200,
                          correct ? R"({"correct":true,"used_hint":false,"reference":"Excuse me."})"
                                  : R"({"correct":false,"used_hint":false,"reference":"Excuse me."})",
                          300);
        press(body(page), find<QPushButton>(page, u"practice-mode-typing"_s));
        auto* answer = find<QLineEdit>(page, u"practice-answer"_s);
        QTRY_VERIFY(answer->isVisible());
        // With the field at the very bottom, the verdict below it starts out of view, so it can
        // only be seen if the page scrolls.
        QTRY_VERIFY(placeAt(body(page), answer, false));
        const int kept = place(page);
        QTest::mouseClick(answer, Qt::LeftButton);
        QCOMPARE(f->window.focusWidget(), answer);
        QTest::keyClicks(answer, u"Excuse me"_s);
        QTest::keyClick(answer, Qt::Key_Return);
        // The next two checks hold only while the request runs: the focus must not have jumped to
        // the back button, and the page must not have moved.
        QTRY_VERIFY(page->practice()->state().busy());
        QVERIFY(f->window.focusWidget() != find<QWidget>(page, u"page-back"_s));
        QCOMPARE(place(page), kept);
        QTRY_VERIFY(page->practice()->state().result().has_value());
        // After a correct answer the field stays locked and cannot take the focus, so it belongs
        // on the button for the next sentence. After a wrong one the learner types again in the
        // same field.
        QWidget* expected = correct ? find<QWidget>(page, u"practice-next"_s) : answer;
        QTRY_COMPARE(f->window.focusWidget(), expected);
        QVERIFY(inView(body(page), expected));
        QTRY_VERIFY(inView(body(page), find<QWidget>(page, u"practice-result"_s)));
        QVERIFY(inView(body(page), answer));
        // A strictly larger offset shows that the page scrolled down to the verdict rather than
        // having had room for it from the start.
        QVERIFY(place(page) > kept);
    }

    // The look-up dialog closes onto the word that opened it, where the page was.
    void lookupGivesTheFocusBackToItsWord()
    {
        auto* page = openLongLesson();
        f->service.onJson("GET", u"/dict/v1/words/en/Excuse"_s, 200,
                          R"({"word":"excuse","definitions":[{"pos":"v.","translation":"原谅"}]})", 200);
        // The driver is told which button to press before the word is clicked, so it is ready when
        // the dialog opens.
        DialogDriver dialogs;
        dialogs.click(u"practice-lookup-close"_s);
        // The first word of "Excuse me." is "Excuse", which is the word in the scripted dictionary
        // path.
        QPushButton* word = page->findChildren<QPushButton*>(u"practice-word"_s).first();
        QTRY_VERIFY(placeAt(body(page), word, true));
        const int kept = place(page);
        QTest::mouseClick(word, Qt::LeftButton);
        QTRY_VERIFY(dialogs.done());
        QTRY_VERIFY(!page->practice()->state().busy());
        // The pointer itself is looked up among the current buttons. Had the words been rebuilt,
        // the focus could not return to this button and `word` would no longer be valid to use.
        QVERIFY(page->findChildren<QPushButton*>(u"practice-word"_s).contains(word));   // not rebuilt
        QTRY_COMPARE(f->window.focusWidget(), word);
        QCOMPARE(place(page), kept);
    }

    // "保存笔记" keeps the page where it was (no jump to the first word) and the focus on the
    // button; its confirmation below comes into view.
    void savingANoteKeepsThePlace()
    {
        auto* page = openLongLesson();
        // Scripted before the toggle is pressed, since opening the assistant makes the page ask
        // whether AI is available.
        f->service.onJson("GET", u"/api/v1/learning/capabilities"_s, 200, R"({"ai_available":false})");
        f->service.onJson("POST", u"/api/v1/learning/notes"_s, 200, "{}", 300);
        auto* toggle = find<QToolButton>(page, u"unit-assistant-toggle"_s);
        QTRY_VERIFY(toggle->height() > 0);
        press(body(page), toggle);
        auto* note = find<QPlainTextEdit>(page, u"unit-assistant-note"_s);
        QTRY_VERIFY(note->isVisible());
        auto* save = find<QPushButton>(page, u"unit-assistant-save-note"_s);
        // The save button stands at the bottom edge, so the confirmation below it has to be
        // scrolled to.
        QTRY_VERIFY(placeAt(body(page), save, false));
        const int kept = place(page);
        QTest::keyClicks(note, u"the comma after me"_s);
        QTest::mouseClick(save, Qt::LeftButton);
        // While the 300 ms request runs the button is disabled, which is when the focus could move
        // away and drag the page with it. The place is checked in that state, and the focus once
        // the button is enabled again.
        QTRY_VERIFY(!save->isEnabled());
        QCOMPARE(place(page), kept);
        QTRY_COMPARE(f->service.countTo(u"/api/v1/learning/notes"_s), 1);
        QTRY_VERIFY(save->isEnabled());
        QTRY_COMPARE(f->window.focusWidget(), save);
        QTRY_VERIFY(inView(body(page), find<QLabel>(page, u"unit-assistant-notice"_s)));
        // Moving down to show the confirmation is allowed, moving up is not.
        QVERIFY(place(page) >= kept);
        QVERIFY(inView(body(page), save));
    }

    // The result of what the learner pressed is scrolled into view where the page shows it.
    void newNoticesComeIntoView_data()
    {
        // `action` picks the branch of the test, `line` is the object name of the label that
        // should appear, and `text` is what it must say.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("height");   // of the window: low enough that the line starts out of view
        QTest::newRow("download") << u"download"_s << u"course-message"_s << course_page_text::downloaded << 420;
        QTest::newRow("word collected") << u"word"_s << u"practice-notice"_s << course_practice_text::wordSaved << 260;
        QTest::newRow("dictation unheard") << u"dictation"_s << u"practice-error"_s << course_practice_text::listenFirst << 420;
    }
    void newNoticesComeIntoView()
    {
        QFETCH(QString, action);
        QFETCH(QString, line);
        QFETCH(QString, text);
        QFETCH(int, height);
        // Narrow and low, with the assistant open below, so that a control can stand at the top of
        // the view with its line far below.
        auto* page = openLongLesson({420, height});
        f->service.onJson("GET", u"/dict/v1/words/en/Excuse"_s, 200, R"({"word":"excuse","definitions":[{"pos":"v.","translation":"原谅"}]})");
        f->service.onJson("POST", u"/api/v1/vocabulary/notebooks/current/items"_s, 201, "{}");
        DialogDriver dialogs;
        // Prepared for all rows, but only the word row opens the dialog and waits for the driver
        // to finish.
        dialogs.click(u"practice-lookup-collect"_s);
        f->service.onJson("GET", u"/api/v1/learning/capabilities"_s, 200, R"({"ai_available":false})");
        QScrollArea* scroll = body(page);
        auto* toggle = find<QToolButton>(page, u"unit-assistant-toggle"_s);
        QTRY_VERIFY(toggle->height() > 0);
        press(scroll, toggle);
        QTRY_VERIFY(find<QPlainTextEdit>(page, u"unit-assistant-note"_s)->isVisible());
        // The assistant's text changes the height of the page when its check is answered. Waiting
        // for it keeps the layout still while a control is being placed.
        QTRY_VERIFY(find<QLabel>(page, u"unit-assistant-unavailable"_s)->isVisible());   // its check answered
        if (action == u"download") {
            auto* download = find<QPushButton>(page, u"course-download"_s);
            QTRY_VERIFY(placeAt(scroll, download, true));
            QTest::mouseClick(download, Qt::LeftButton);
        } else if (action == u"word") {
            QPushButton* word = page->findChildren<QPushButton*>(u"practice-word"_s).first();
            QTRY_VERIFY(placeAt(scroll, word, true));
            QVERIFY(!inView(scroll, find<QWidget>(page, u"practice-navigation"_s)));   // the notice's place, out of view
            QTest::mouseClick(word, Qt::LeftButton);
            QTRY_VERIFY(dialogs.done());
        } else {
            // Nothing has been listened to here, so Enter brings the request to listen first
            // instead of a verdict.
            press(scroll, find<QPushButton>(page, u"practice-mode-dictation"_s));
            auto* answer = find<QLineEdit>(page, u"practice-answer"_s);
            QTRY_VERIFY(answer->isVisible());
            QTRY_VERIFY(placeAt(scroll, answer, false));
            QTest::keyClicks(answer, u"Excuse me"_s);
            QTest::keyClick(answer, Qt::Key_Return);
        }
        auto* shown = find<QLabel>(page, line);
        // The text is awaited first, because the label may exist before it has anything to say;
        // only then does its place in the view mean something.
        QTRY_COMPARE(shown->text(), text);
        QTRY_VERIFY(inView(scroll, shown));
    }

    void memberWithoutTheServiceUsesTheDownloadedCopy()
    {
        f->signIn();
        f->service.onJson("GET", u"/api/v1/courses/5"_s, 200, course(5));
        auto* first = open();
        QTRY_VERIFY(first->detail().has_value());
        // `runTask` returns when the download is finished, so the copy is stored before the
        // service is made to fail.
        runTask(first->download());
        QCOMPARE(*first->message(), course_page_text::downloaded);

        // The service stops answering in time.
        f->api->setTimeout(std::chrono::milliseconds(200));
        // The reply comes after 3000 ms while the client gives up after 200 ms, so the request
        // times out and the page has to fall back on the stored copy.
        f->service.onJson("GET", u"/api/v1/courses/5"_s, 200, course(5), 3000);
        auto* page = open();
        // The page loads the copy only after its request has failed, so it gets ten seconds in
        // place of the usual five.
        QTRY_VERIFY_WITH_TIMEOUT(page->detail().has_value(), 10000);
        QVERIFY(page->offline());
        QVERIFY(find<QLabel>(page, u"course-offline-note"_s)->isVisible());
        QVERIFY(!find<QPushButton>(page, u"course-download"_s)->isVisible());
        QVERIFY(!page->clock()->target());
        // Saving succeeds without the service, and the message tells the learner that the progress
        // is kept offline only.
        QVERIFY(runTask(page->save(false, false)));
        QCOMPARE(*page->message(), course_page_text::offlineSaveOnly);
        QCOMPARE(page->practice()->state().offline(), true);
    }

    void savesEveryFifteenSecondsOnlyWhilePlaying()
    {
        f->signIn();
        f->service.onJson("GET", u"/api/v1/courses/5"_s, 200, course(5, {}, "audio"));
        f->service.onJson("POST", progressPath(301), 200, R"({"position_seconds":40,"completed":false})");
        // Autosave runs every 60 ms in place of 15 seconds, so several ticks pass within the test.
        auto* page = open(5, 60);
        QTRY_VERIFY(page->media() != nullptr);
        QTRY_VERIFY(m_players.last() != nullptr);
        // Paused: autosave ticks pass without a save.
        QTimer* autosave = nullptr;
        // The timer has no name to look for, so it is recognised by its interval. Only direct
        // children of the page are searched, which leaves out timers inside its panels.
        for (QTimer* t : page->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
            if (t->interval() == 60)
                autosave = t;
        QVERIFY(autosave);
        QSignalSpy ticks(autosave, &QTimer::timeout);
        // Two ticks are awaited, so an empty list of saves means that the ticks passed without
        // one, not that none had come yet.
        QVERIFY(ticks.wait());
        QVERIFY(ticks.wait());
        QVERIFY(progressBodies(301).isEmpty());

        auto* play = find<QPushButton>(page->media(), u"course-media-play"_s);
        QTRY_VERIFY(play->isEnabled());
        play->click();
        // The fake player first shows that it was told to play. The page counts as playing only
        // when the player reports it, which the next line does.
        QTRY_VERIFY(m_players.last()->playing());
        m_players.last()->emitPlaying(true);   // the player reports that it plays
        QTRY_VERIFY(page->media()->playing());
        // The player reports milliseconds and the service is sent whole seconds: 40000 becomes
        // `"position_seconds":40` at a following tick.
        m_players.last()->emitPosition(40000);
        QTRY_VERIFY(!progressBodies(301).isEmpty());
        QCOMPARE(progressBodies(301).first(), QByteArray(R"({"position_seconds":40,"completed":false})"));
        QVERIFY(!page->message());   // quiet
    }

    void leavingSavesAndAsksWhenTheSaveFails()
    {
        f->signIn();
        f->service.onJson("GET", u"/api/v1/courses/5"_s, 200, course(5));
        f->service.on("POST", progressPath(301), ScriptedResponse::error(503, "UNAVAILABLE"));
        auto* page = open();
        QTRY_VERIFY(page->detail().has_value());
        // Turns null when the page is destroyed, so the test can tell a page that stayed from one
        // that left without touching freed memory.
        QPointer<CourseDetailPage> alive(page);

        DialogDriver dialogs;
        dialogs.click(u"course-leave-stay"_s);
        // `back()` answers false because the page holds the navigation until its save is answered.
        // The save fails with 503, the dialog asks, and "stay" keeps the page on top.
        QVERIFY(!f->navigator()->back());
        QTRY_VERIFY(dialogs.done());
        QTRY_COMPARE(progressBodies(301).size(), 1);
        QVERIFY(alive);
        QCOMPARE(f->navigator()->top(), page);

        // The same path now succeeds, so the second attempt to leave saves and closes the page
        // without asking.
        f->service.onJson("POST", progressPath(301), 200, R"({"position_seconds":12,"completed":false})");
        f->navigator()->back();
        QTRY_VERIFY(!alive);
        QCOMPARE(progressBodies(301).size(), 2);
        // One title in the list means that the dialog opened for the failed save alone.
        QCOMPARE(dialogs.titles, QStringList{u"进度尚未保存"_s});
    }

    // The leave dialog opens on "留在课程": Enter, pressed at once, keeps the learner in the course.
    void leaveDialogKeepsTheCourseOnEnter()
    {
        f->signIn();
        f->service.onJson("GET", u"/api/v1/courses/5"_s, 200, course(5));
        f->service.on("POST", progressPath(301), ScriptedResponse::error(503, "UNAVAILABLE"));
        auto* page = open();
        QTRY_VERIFY(page->detail().has_value());
        QPointer<CourseDetailPage> alive(page);
        DialogDriver dialogs;
        QString focused;
        // The step presses Enter on whatever has the focus instead of naming a button, so the test
        // depends on the dialog's initial focus. The name is kept and compared after the dialog
        // has closed.
        dialogs.then([&focused](QDialog* d) {
            QWidget* target = d->focusWidget();
            focused = target ? target->objectName() : QString();
            QTest::keyClick(target ? target : d, Qt::Key_Return);
        });
        QVERIFY(!f->navigator()->back());
        QTRY_VERIFY(dialogs.done());
        QCOMPARE(focused, u"course-leave-stay"_s);
        // The dialog is a child of the page; waiting until it is gone makes the checks that follow
        // see the state after the choice.
        QTRY_VERIFY(!page->findChild<QDialog*>());
        QVERIFY(alive);
        QCOMPARE(f->navigator()->top(), page);
    }

    void favoriteFlips()
    {
        f->signIn();
        f->service.onJson("GET", u"/api/v1/courses/5"_s, 200, course(5, R"(,"is_favorite":false)"));
        f->service.onJson("POST", u"/api/v1/courses/5/favorite"_s, 200, R"({"favorite":true})");
        auto* page = open();
        QTRY_VERIFY(page->detail().has_value());
        auto* star = find<QToolButton>(page, u"course-favorite"_s);
        QCOMPARE(star->toolTip(), u"收藏课程"_s);
        QCOMPARE(accessibleName(star), u"收藏课程"_s);
        star->click();
        QTRY_VERIFY(page->detail()->isFavorite());
        // The request carries the wanted state, true, rather than asking the service to flip
        // whatever it has.
        QCOMPARE(f->service.requestsTo(u"/api/v1/courses/5/favorite"_s).first().body, QByteArray(R"({"favorite":true})"));
        QTRY_COMPARE(star->toolTip(), u"取消收藏课程"_s);
        QCOMPARE(accessibleName(star), u"取消收藏课程"_s);   // read out as what pressing it does
        QVERIFY(!page->saving());
    }

    void downloadsTheStoreRefuses_data()
    {
        QTest::addColumn<bool>("paid");
        QTest::addColumn<QString>("message");
        QTest::newRow("paid course") << true << u"付费课程暂不提供离线下载"_s;
        QTest::newRow("eleventh course") << false << u"最多下载10门课程，请先清理下载"_s;
    }

    void downloadsTheStoreRefuses()
    {
        QFETCH(bool, paid);
        QFETCH(QString, message);
        f->signIn();
        if (!paid) {
            // Ids 100 to 109 fill the store with ten downloads, each confirmed, so course 5 is the
            // eleventh.
            for (int id = 100; id < 110; ++id) {
                f->service.onJson("GET", u"/api/v1/courses/%1"_s.arg(id), 200, course(id));
                auto* other = open(id);
                QTRY_VERIFY(other->detail().has_value());
                runTask(other->download());
                QCOMPARE(*other->message(), course_page_text::downloaded);
            }
        }
        f->service.onJson("GET", u"/api/v1/courses/5"_s, 200, course(5, paid ? R"(,"price_cents":990)" : ""));
        auto* page = open();
        QTRY_VERIFY(page->detail().has_value());
        // Only a price disables the button. With a full store it stays enabled, and the refusal
        // comes when the download is tried.
        QCOMPARE(find<QPushButton>(page, u"course-download"_s)->isEnabled(), !paid);
        // A paid course's disabled button says why beside it.
        QCOMPARE(find<QLabel>(page, u"course-download-paid"_s)->isVisible(), paid);
        QCOMPARE(find<QLabel>(page, u"course-download-paid"_s)->text(), u"付费课程暂不提供离线下载"_s);
        // Called directly, since a click on the paid course's disabled button would do nothing.
        // This shows that the download itself refuses too.
        runTask(page->download());
        QCOMPARE(*page->error(), message);
        QVERIFY(!page->saving());
    }

    void accountChangeDuringARequest()
    {
        f->signIn();
        f->service.onJson("GET", u"/api/v1/courses/5"_s, 200, course(5, R"(,"is_favorite":false)"));
        f->service.onJson("POST", u"/api/v1/courses/5/favorite"_s, 200, R"({"favorite":true})", 800);
        auto* page = open();
        QTRY_VERIFY(page->detail().has_value());
        // Started without waiting, unlike `runTask`, so the account can change during the 800 ms
        // that the reply takes.
        startTask(page, page->favorite());
        QTRY_VERIFY(page->saving());

        // Another account signs in while the favourite change runs: the page reloads for it and
        // its controls are free.
        f->service.onJson("GET", u"/api/v1/courses/5"_s, 200, course(5, R"(,"is_favorite":false,"title":"x")"));
        f->signIn(R"({"id":8,"username":"bo"})");
        QTRY_COMPARE(page->accountKey(), std::optional<QString>(u"8"_s));
        // Checked at once, without a retry: the old account's request must not keep the new
        // account's controls busy.
        QVERIFY(!page->saving());
        QTRY_VERIFY(page->detail().has_value() && !page->loading());
        QVERIFY(find<QToolButton>(page, u"course-refresh"_s)->isEnabled());
        // One load for each account, so the change leads to a single reload.
        QTRY_COMPARE(f->service.requestsTo(u"/api/v1/courses/5"_s).size(), 2);
        QVERIFY(find<QComboBox>(page, u"course-lesson-menu"_s)->isEnabled());
    }

    void reviewEntriesPage()
    {
        f->signIn();
        // 120 units that need review in typing.
        QByteArray units;
        // The comma goes before each unit but the first, since JSON allows none after the last.
        // The ids run from 1000 to 1119.
        for (int i = 0; i < 120; ++i)
            units += (i ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(1000 + i)
                + R"(,"revision":1,"sentence":"s","translation":"t","typed_needs_review":true})";
        f->service.onJson("GET", u"/api/v1/courses/5"_s, 200,
                          QByteArray(R"({"course":{"id":5,"title":"T"},"chapters":[{"title":"C","lessons":[{"id":301,"title":"L","kind":"text","content":"","media_url":"","units":[)")
                              + units + "]}]}]}");
        auto* page = open();
        QTRY_VERIFY(page->detail().has_value());
        auto* toggle = find<QToolButton>(page, u"course-review-toggle"_s);
        QCOMPARE(toggle->text(), u"错题与提示复习 · 120 项"_s);
        toggle->click();
        // The list shows 50 entries at a time: 50 at first, 100 after one press of "more" and 120
        // after the second, when the button has nothing left to add and hides.
        QCOMPARE(page->findChildren<QPushButton*>(u"course-review-entry"_s).size(), 50);
        auto* more = find<QPushButton>(page, u"course-review-more"_s);
        more->click();
        more->click();
        QCOMPARE(page->findChildren<QPushButton*>(u"course-review-entry"_s).size(), 120);
        QVERIFY(!more->isVisible());

        // Short and long labels read from one left edge, every row as wide as the list.
        const QList<QPushButton*> entries = page->findChildren<QPushButton*>(u"course-review-entry"_s);
        // Gives the label's rectangle in page coordinates, so labels of different rows can be
        // compared, or nothing if the row has no such label.
        const auto labelAt = [page](QPushButton* entry) {
            auto* label = entry->findChild<QLabel*>(u"course-review-entry-label"_s);
            return label ? std::optional(QRect(label->mapTo(page, QPoint(0, 0)), label->size())) : std::nullopt;
        };
        QTRY_VERIFY(labelAt(entries.first()) && labelAt(entries.first())->width() > 0);
        for (QPushButton* entry : entries) {
            QVERIFY(labelAt(entry));
            QCOMPARE(labelAt(entry)->left(), labelAt(entries.first())->left());
            QCOMPARE(entry->width(), entries.first()->width());
        }

        // An entry opens the practice on its unit in review-only mode.
        page->findChildren<QPushButton*>(u"course-review-entry"_s).at(3)->click();
        // All the units need review and the list keeps their order, so entry 3, counted from 0, is
        // unit 3 of the lesson. The mode is typing because that is where the units are marked.
        QTRY_COMPARE(page->practice()->state().index(), 3);
        QCOMPARE(page->practice()->state().mode(), PracticeMode::typing);
        QVERIFY(page->practice()->state().reviewOnly());
    }
};

// Makes the application object and runs the private slots as tests. The moc file is included below
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestCourseDetailPage)
#include "tst_course_detail_page.moc"
