// The lesson media panel (real libmpv drawing through the render API, media served over HTTP)
// and the unit assistant on a real display, wide and narrow, written to
// $VELDMARK_SCREENSHOT_DIR (or a temporary folder) for a look by eye.

#include "core/courses/course_media_url.h"
#include "gui/courses/course_media.h"
#include "gui/courses/unit_assistant.h"
#include "gui/playback/mpv_video_output.h"
#include "gui/playback/video_view.h"
#include "gui/ui/theme.h"
#include "gui/wait_painted.h"
#include "support/screenshots.h"
#include "support/service_client.h"
#include "support/test_media.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

// One test run at two widths builds a small lesson page from a scroll area, a card, the media
// panel and the unit assistant. It waits for the media and for a canned assistant answer, checks
// the shape of the picture and saves a grab of the window. The clip is kept in m_dir between the
// rows, while the service, the output and the widgets are made anew for each.
class TestCourseMediaDisplay : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // The fallback folder belongs to m_dir and is deleted with the test object, so set the
    // variable to keep the pictures.
    QString screenshotDir() { return screenshotDirectory(m_dir.path()); }

private Q_SLOTS:
    void lessonMediaAndAssistant_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("name");
        QTest::newRow("wide") << QSize(1100, 1150) << u"wide"_s;
        QTest::newRow("narrow") << QSize(400, 1150) << u"narrow"_s;
    }
    void lessonMediaAndAssistant()
    {
        QFETCH(QSize, size);
        QFETCH(QString, name);
        // Applied before any widget is built, so the page is laid out with the theme's own sizes.
        KorrinTheme::apply(LocalMediaLayout::classic);
        const QString clip = m_dir.filePath(u"clip.mkv"_s);
        // The first row writes the clip and the second one reuses it.
        if (!QFile::exists(clip))
            writeTestMedia(clip, {5, true, true});
        QFile file(clip);
        QVERIFY(file.open(QIODevice::ReadOnly));

        // Declared before the window, as is the video output below. Locals are destroyed in
        // reverse order, so the widgets go first, while the client and the output they refer to
        // still exist.
        ServiceClient fixture;
        FakeLearningService& service = fixture.service;
        service.onFile(u"/media/lesson.mkv"_s, file.readAll(), "video/x-matroska");
        // This reply makes aiAvailable() true, which the test waits for before it presses the ask
        // button.
        service.onJson("GET", u"/api/v1/learning/capabilities"_s, 200, R"({"ai_available":true})");
        service.onJson("POST", u"/api/v1/learning/unit-assistance"_s, 200,
                       R"({"text":"“Would you mind …” 是礼貌地请求别人做某事，后面接动名词。例如：Would you mind opening the window?","id":"r1"})");

        MpvVideoOutput output(nullptr);
        QWidget window;
        window.setProperty("surface", u"page"_s);
        // A plain QWidget paints its style sheet background only with this attribute set.
        window.setAttribute(Qt::WA_StyledBackground);
        auto* outer = new QVBoxLayout(&window);
        outer->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea(&window);
        // Makes the content follow the viewport's width, so the narrow row really lays out narrow
        // instead of scrolling sideways.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* content = new QWidget(scroll);
        auto* contentLayout = new QVBoxLayout(content);
        auto* card = new QFrame(content);
        card->setProperty("surface", u"card"_s);
        auto* column = new QVBoxLayout(card);
        column->setContentsMargins(20, 20, 20, 20);
        // Starts at second 2, inside the 5 s clip, so the position is kept as it is and the wait
        // below can look for exactly 2. The view maker captures the output by reference.
        auto* media = new CourseMedia(
            CourseMediaSource{*resolveCourseMediaUrl(service.baseUrl(), u"/media/lesson.mkv"_s), true, 2},
            CourseMediaEnvironment{courseMediaPlayback(u"null"_s),
                                   [&output](LocalMediaPlayback& p, QWidget* parent) { return output.createView(p, parent); }},
            card);
        column->addWidget(media);
        auto unit = std::make_shared<CourseUnit>();
        unit->id = 1;
        unit->revision = 1;
        auto* assistant = new UnitAssistant(*fixture.client, unit, false, {}, card);
        column->addWidget(assistant);
        column->addStretch(1);
        contentLayout->addWidget(card);
        scroll->setWidget(content);
        outer->addWidget(scroll);
        window.resize(size);
        window.show();

        QTRY_VERIFY_WITH_TIMEOUT(media->state().ready() && media->position() == 2, 15000);
        auto* view = media->findChild<MpvVideoView*>();
        QVERIFY(view);
        // Being ready concerns the media, not the drawing, so the render context needs its own
        // wait before the picture is grabbed.
        QTRY_VERIFY_WITH_TIMEOUT(view->hasRenderContext(), 15000);
        assistant->setExpanded(true);
        // The capabilities reply arrives through the event loop, so the button is pressed only
        // after it.
        QTRY_VERIFY(assistant->state().aiAvailable() == true);
        assistant->findChild<QPushButton*>(u"unit-assistant-ask"_s)->click();
        QTRY_VERIFY(assistant->state().answer().has_value());
        assistant->findChild<QPlainTextEdit*>(u"unit-assistant-note"_s)->setPlainText(u"mind + doing"_s);

        QVERIFY(waitPainted(&window));
        // The picture keeps 16:9 at the column's width (give or take a scroll bar that came
        // after the heights were laid out).
        const QWidget* box = media->findChild<QWidget*>(u"course-media-video"_s);
        QVERIFY(box->isVisible());
        // The sum is done in whole pixels: a width of 360 gives 360 * 9 / 16 = 202, and heights
        // from 182 to 222 pass. A scroll bar 16 pixels wide would shift the expected height by
        // about 9.
        QVERIFY2(std::abs(box->height() - box->width() * 9 / 16) <= 20, qPrintable(u"%1x%2"_s.arg(box->width()).arg(box->height())));
        const QImage shot = window.grab().toImage();
        // The row's name is part of the file name, so the two widths don't overwrite each other.
        QVERIFY(shot.save(screenshotDir() + u"/course_media_"_s + name + u".png"_s));
        KorrinTheme::apply(LocalMediaLayout::classic);
    }
};

QTEST_MAIN(TestCourseMediaDisplay)
#include "tst_course_media_display.moc"
