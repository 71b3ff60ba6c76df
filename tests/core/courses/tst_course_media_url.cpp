// Lesson media addresses: resolved against the service's base URL, http(s) only.

#include "core/courses/course_media_url.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestCourseMediaUrl : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void resolves_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("media");
        QTest::addColumn<QString>("expected");   // empty: refused
        const QString base = u"http://127.0.0.1:8080"_s;
        QTest::newRow("absolute path") << base << u"/media/l1.mp4"_s << u"http://127.0.0.1:8080/media/l1.mp4"_s;
        QTest::newRow("relative path") << base << u"media/l1.mp3"_s << u"http://127.0.0.1:8080/media/l1.mp3"_s;
        // The escape %2F must survive; decoding it to a slash would change the query, and a
        // signature in it might no longer match.
        QTest::newRow("query kept") << base << u"/m/a.mp4?sig=x%2Fy&t=1"_s << u"http://127.0.0.1:8080/m/a.mp4?sig=x%2Fy&t=1"_s;
        // The base path ends in a slash, so the relative address lands below /api/.
        QTest::newRow("base with a path") << u"https://learn.example/api/"_s << u"media/a.mp4"_s
                                          << u"https://learn.example/api/media/a.mp4"_s;
        QTest::newRow("https elsewhere") << base << u"https://cdn.example/a.mp4"_s << u"https://cdn.example/a.mp4"_s;
        // The scheme is compared without regard to case and comes out in lower case.
        QTest::newRow("upper-case scheme") << base << u"HTTP://cdn.example/a.mp4"_s << u"http://cdn.example/a.mp4"_s;
        QTest::newRow("blanks around") << base << u"  /media/a.mp4 "_s << u"http://127.0.0.1:8080/media/a.mp4"_s;
        QTest::newRow("file url") << base << u"file:///etc/passwd"_s << QString();
        QTest::newRow("file url, upper case") << base << u"FILE:///home/a.mp4"_s << QString();
        // There is no "//" here, yet it is a full address with a scheme of its own. Looking for
        // "://" would take it for a relative path.
        QTest::newRow("file without slashes") << base << u"file:a.mp4"_s << QString();
        QTest::newRow("data") << base << u"data:video/mp4;base64,AAAA"_s << QString();
        QTest::newRow("player protocol") << base << u"av://lavfi:testsrc"_s << QString();
        QTest::newRow("ftp") << base << u"ftp://127.0.0.1/a.mp4"_s << QString();
        QTest::newRow("rtmp") << base << u"rtmp://127.0.0.1/live"_s << QString();
        // An allowed scheme is not enough; the host must be there too.
        QTest::newRow("http without host") << base << u"http:///a.mp4"_s << QString();
        QTest::newRow("empty") << base << QString() << QString();
        // The media text has no scheme and takes it from the base, so the check has to look at the
        // resolved address.
        QTest::newRow("file base") << u"file:///srv"_s << u"/a.mp4"_s << QString();
    }
    void resolves()
    {
        QFETCH(QString, base);
        QFETCH(QString, media);
        QFETCH(QString, expected);
        const std::optional<QUrl> url = resolveCourseMediaUrl(base, media);
        if (expected.isEmpty()) {
            // The message is built only if there is an address, since an empty optional must not
            // be dereferenced when the test passes.
            QVERIFY2(!url, url ? qPrintable(url->toString()) : "");
            return;
        }
        QVERIFY(url);
        QCOMPARE(url->toString(QUrl::FullyEncoded), expected);
        // Whatever the resolver accepts must pass the separate check as well, or the two would
        // disagree about the same address.
        QVERIFY(isCourseMediaUrl(*url));
    }
};

QTEST_GUILESS_MAIN(TestCourseMediaUrl)
#include "tst_course_media_url.moc"
