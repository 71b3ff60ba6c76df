// The course page as it looks in both layouts, wide and narrow.

#include "gui/accessible_names.h"
#include "gui/courses/course_detail_page.h"
#include "gui/page_fixture.h"
#include "gui/wait_painted.h"
#include "support/fake_playback.h"
#include "support/screenshots.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

const QByteArray kCourse =
    R"({"course":{"id":5,"title":"旅行英语 · 出行三十句","description":"从问路到坐车，出行时最常用的句子。","price_cents":0},)"
    R"("chapters":[{"title":"第一章 出门","lessons":[)"
    R"({"id":301,"title":"问路","kind":"audio","content":"A: Excuse me, where is the station?\nB: Go straight and turn left.","media_url":"/media/301.mp3","media_generated":true,)"
    R"("units":[{"id":1,"revision":1,"sentence":"Excuse me, where is the station?","translation":"打扰一下，车站在哪里？","typed_needs_review":true},)"
    R"({"id":2,"revision":1,"sentence":"Go straight and turn left.","translation":"直走然后左转。","order_completed":true}]},)"
    R"({"id":302,"title":"坐车","kind":"text","content":"","media_url":"","completed":true,"units":[]}]}]})";

} // namespace

class TestCourseDetailPageDisplay : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void screenshots_data()
    {
        QTest::addColumn<LocalMediaLayout>("layout");
        QTest::addColumn<int>("width");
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
        f.resizeTo(width, 1400);
        QTRY_VERIFY(page->detail().has_value() && page->media());
        QTRY_VERIFY(page->media()->state().ready());
        QVERIFY(waitPainted(&f.window));
        const QString dir = screenshotDirectory(m_dir.path());
        QVERIFY(f.window.grab().save(dir + u"/course-page-%1.png"_s.arg(QString::fromLatin1(QTest::currentDataTag()))));
        QVERIFY2(misreadControls(&f.window).isEmpty(), qPrintable(misreadControls(&f.window).join(u", ")));
    }
};

QTEST_MAIN(TestCourseDetailPageDisplay)
#include "tst_course_detail_page_display.moc"
