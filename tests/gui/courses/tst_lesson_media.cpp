// The media part of a lesson: which widget each kind of lesson gets, and the lesson picture
// fetched from the fake learning service.

#include "core/courses/course_lesson.h"
#include "gui/courses/lesson_media.h"
#include "gui/courses/lesson_picture.h"
#include "support/fake_learning_service.h"
#include "support/fake_playback.h"

#include <QBuffer>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

// Checks which widget createLessonMedia returns for a lesson and how a lesson picture ends up once
// its address has been tried. Qt Test calls init and cleanup around every test row, so each row
// talks to a newly started fake service. The rows reach the code under test through context(),
// which bundles that service's address, the network manager and the fake players. Picture tests
// script an answer first, create the widget, then let the event loop run until loading is over.
class TestLessonMedia : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeLearningService> service;
    QNetworkAccessManager network;
    FakePlaybackFactory fakes;

    // Reads the address from the running service at each call, so it may be used only between init
    // and cleanup.
    LessonMediaContext context()
    {
        return {service->baseUrl(), &network, CourseMediaEnvironment{fakes.factory(), {}}};
    }

    static QByteArray png(QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        // The buffer writes into bytes through the pointer, so bytes has to be declared first and
        // outlive it.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

private Q_SLOTS:
    void init()
    {
        // A new service per row also starts with no recorded requests, which the exact request
        // counts further down rely on.
        service = std::make_unique<FakeLearningService>();
        QVERIFY(service->start());
    }
    void cleanup() { service.reset(); }

    void eachKindGetsItsWidget_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("expected");   // class name, or empty for none
        QTest::newRow("audio") << u"audio"_s << false << false << u"CourseMedia"_s;
        QTest::newRow("video") << u"video"_s << false << false << u"CourseMedia"_s;
        QTest::newRow("image") << u"image"_s << false << false << u"LessonPicture"_s;
        QTest::newRow("text") << u"text"_s << false << false << QString();
        QTest::newRow("locked video") << u"video"_s << true << false << QString();
        QTest::newRow("offline video") << u"video"_s << false << true << QString();
        QTest::newRow("offline image") << u"image"_s << false << true << QString();
    }
    void eachKindGetsItsWidget()
    {
        QFETCH(QString, kind);
        QFETCH(bool, locked);
        QFETCH(bool, offline);
        QFETCH(QString, expected);
        CourseLesson lesson;
        lesson.id = 5;
        lesson.kind = kind;
        lesson.locked = locked;
        lesson.mediaUrl = u"/media/l5"_s;
        lesson.positionSeconds = 42;
        QWidget parent;
        QWidget* made = createLessonMedia(lesson, offline, context(), &parent);
        if (expected.isEmpty()) {
            QVERIFY(!made);
            return;
        }
        QVERIFY(made);
        // The meta object gives the exact class, where a cast would also accept a subclass.
        QCOMPARE(QString::fromLatin1(made->metaObject()->className()), expected);
        if (auto* media = qobject_cast<CourseMedia*>(made)) {
            QCOMPARE(media->objectName(), u"media-5"_s);
            QCOMPARE(media->state().source().url, QUrl(service->baseUrl() + u"/media/l5"_s));
            QCOMPARE(media->state().source().video, kind == u"video");
            QCOMPARE(media->position(), 42);
        }
    }

    void showsThePicture()
    {
        service->on("GET", u"/media/p.png"_s, ScriptedResponse{200, png({320, 180}), "image/png", 0, {}, std::nullopt});
        QWidget parent;
        CourseLesson lesson;
        lesson.kind = u"image"_s;
        // Without a leading slash, unlike the scripted path: the address has to be resolved
        // against the service's base address to be found.
        lesson.mediaUrl = u"media/p.png"_s;
        auto* picture = qobject_cast<LessonPicture*>(createLessonMedia(lesson, false, context(), &parent));
        QVERIFY(picture);
        // Attached before the event loop runs again, so that the end of the download cannot pass
        // unseen.
        QSignalSpy finished(picture, &LessonPicture::finished);
        QVERIFY(finished.wait());
        QVERIFY(!picture->failed());
        QCOMPARE(picture->image().size(), QSize(320, 180));
        // The picture is 320 wide, so a width of 160 halves it: 180 / 2 = 90.
        QCOMPARE(picture->heightForWidth(160), 90);    // fitted to a narrow column
        QCOMPARE(picture->heightForWidth(1000), 180);  // never enlarged
        // The parent is never shown, so isVisible() would be false in any case; isHidden() tells
        // whether the label itself was hidden.
        QVERIFY(picture->findChild<QLabel*>(u"lesson-picture-failed"_s)->isHidden());
    }

    void aPictureThatCannotLoadSaysSo_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("requests");
        QTest::newRow("missing") << u"/media/none.png"_s << 1;
        QTest::newRow("not an image") << u"/media/text.png"_s << 1;
        QTest::newRow("file address") << u"file:///etc/hostname"_s << 0;
    }
    void aPictureThatCannotLoadSaysSo()
    {
        QFETCH(QString, address);
        QFETCH(int, requests);
        // The content type claims a picture, so this row can fail only when the body is decoded,
        // not on the header.
        service->on("GET", u"/media/text.png"_s, ScriptedResponse{200, "hello", "image/png", 0, {}, std::nullopt});
        QWidget parent;
        CourseLesson lesson;
        lesson.kind = u"image"_s;
        lesson.mediaUrl = address;
        auto* picture = qobject_cast<LessonPicture*>(createLessonMedia(lesson, false, context(), &parent));
        QVERIFY(picture);
        // Polls the state instead of waiting for the signal, since an address that sends no
        // request may have failed already.
        QTRY_VERIFY(!picture->loading());
        QVERIFY(picture->failed());
        auto* text = picture->findChild<QLabel*>(u"lesson-picture-failed"_s);
        QCOMPARE(text->text(), u"图片暂时无法加载，请稍后重试"_s);
        QVERIFY(!text->isHidden());
        QCOMPARE(service->requests().size(), requests);
    }
};

QTEST_MAIN(TestLessonMedia)
#include "tst_lesson_media.moc"
