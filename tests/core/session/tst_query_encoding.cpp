// Query strings and path segments as the service's pages write them.

#include "core/session/query_encoding.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Two encodings are held apart here: the form encoding for query strings, where a blank is +, and
// the one for a path segment, where it is %20.
class TestQueryEncoding : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void catalogueQueries_data()
    {
        QTest::addColumn<QString>("q");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("favorites");
        QTest::addColumn<QString>("query");
        // A null value leaves the bare name without "=", and the parameters keep the order of the
        // list.
        QTest::newRow("no filters") << QString() << QString() << u"false"_s
                                    << u"q&category&level&favorites=false&limit=20&offset=0"_s;
        QTest::newRow("blanks and Chinese") << u"daily 英语"_s << u"travel"_s << u"true"_s
                                            << u"q=daily+%E8%8B%B1%E8%AF%AD&category=travel&level&favorites=true&limit=20&offset=0"_s;
        // A literal + has to become %2B, since a bare one would be read back as a blank.
        QTest::newRow("reserved characters") << u"a&b=c+d/e?"_s << QString() << u"false"_s
                                             << u"q=a%26b%3Dc%2Bd%2Fe%3F&category&level&favorites=false&limit=20&offset=0"_s;
    }

    void catalogueQueries()
    {
        QFETCH(QString, q);
        QFETCH(QString, category);
        QFETCH(QString, favorites);
        QFETCH(QString, query);
        QCOMPARE(formQuery({{u"q"_s, q}, {u"category"_s, category}, {u"level"_s, QString()}, {u"favorites"_s, favorites},
                            {u"limit"_s, u"20"_s}, {u"offset"_s, u"0"_s}}),
                 query);
    }

    void notesQueries()
    {
        QCOMPARE(formQuery({{u"q"_s, QString()}}), u"q"_s);
        QCOMPARE(formQuery({{u"q"_s, u"two words"_s}, {u"before"_s, u"41"_s}}), u"q=two+words&before=41"_s);
        QCOMPARE(formEncode(u"-._~"_s), u"-._~"_s);
        // The form encoding escapes *, while a path segment keeps it, as the last row of
        // pathSegments_data() shows.
        QCOMPARE(formEncode(u"é*"_s), u"%C3%A9%2A"_s);
    }

    void pathSegments_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("segment");
        QTest::newRow("plain") << u"water"_s << u"water"_s;
        QTest::newRow("blank") << u"ice cream"_s << u"ice%20cream"_s;
        QTest::newRow("slash") << u"and/or"_s << u"and%2For"_s;
        QTest::newRow("query mark") << u"why?"_s << u"why%3F"_s;
        QTest::newRow("Chinese") << u"水"_s << u"%E6%B0%B4"_s;
        // A segment that is exactly one or two dots would be resolved as a step within the path,
        // so its dots are escaped. Three dots have no such meaning and stay.
        QTest::newRow("dot") << u"."_s << u"%2E"_s;
        QTest::newRow("two dots") << u".."_s << u"%2E%2E"_s;
        QTest::newRow("three dots") << u"..."_s << u"..."_s;
        QTest::newRow("apostrophe") << u"don't"_s << u"don't"_s;
        QTest::newRow("marks of a component") << u"a!*()~_-"_s << u"a!*()~_-"_s;
    }

    void pathSegments()
    {
        QFETCH(QString, word);
        QFETCH(QString, segment);
        QCOMPARE(uriPathSegment(word), segment);
    }
};

QTEST_GUILESS_MAIN(TestQueryEncoding)
#include "tst_query_encoding.moc"
