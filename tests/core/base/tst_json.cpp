#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/base/text_util.h"

#include <QtTest>

class TestJson : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writerKeepsKeyOrder()
    {
        json::Writer w;
        w.beginObject().field("version", 1).field("zeta", QStringLiteral("z")).field("alpha", true);
        w.key("speed").value(1.0).key("list").beginArray().value(qint64(3)).null().endArray().endObject();
        QCOMPARE(w.bytes(), QByteArray(R"({"version":1,"zeta":"z","alpha":true,"speed":1.0,"list":[3,null]})"));
    }

    void parsedOrderSurvivesRoundTrip()
    {
        const QByteArray text = R"({"b":1,"a":{"y":2.5,"x":"中文"},"c":[true,false]})";
        auto doc = json::tryParse(text);
        QVERIFY(doc);
        QCOMPARE(json::serialize(*doc), text);
    }

    void integersAndNumbers_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("integer");
        QTest::addColumn<bool>("number");
        QTest::newRow("300") << QByteArray("300") << true << true;
        QTest::newRow("300.0") << QByteArray("300.0") << false << true;
        QTest::newRow("3e2") << QByteArray("3e2") << false << true;
        QTest::newRow("-7") << QByteArray("-7") << true << true;
        QTest::newRow("1.5") << QByteArray("1.5") << false << true;
        QTest::newRow("string") << QByteArray("\"300\"") << false << false;
        QTest::newRow("true") << QByteArray("true") << false << false;
    }
    void integersAndNumbers()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, integer);
        QFETCH(bool, number);
        auto doc = json::tryParse(text);
        QVERIFY(doc);
        QCOMPARE(json::integer(&*doc).has_value(), integer);
        QCOMPARE(json::number(&*doc).has_value(), number);
    }

    void strictTrue()
    {
        auto doc = json::tryParse(R"({"a":true,"b":1,"c":"true","d":false})");
        QVERIFY(json::isTrue(json::member(*doc, "a")));
        QVERIFY(!json::isTrue(json::member(*doc, "b")));
        QVERIFY(!json::isTrue(json::member(*doc, "c")));
        QVERIFY(!json::isTrue(json::member(*doc, "d")));
        QVERIFY(!json::isTrue(json::member(*doc, "missing")));
    }

    void refusesBadText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("invalid utf-8") << QByteArray("\"a\xff\xfe\"");
        QTest::newRow("overlong utf-8") << QByteArray("\"\xc0\xaf\"");
        QTest::newRow("trailing content") << QByteArray("{} {}");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("nan") << QByteArray("NaN");
        QTest::newRow("truncated") << QByteArray("{\"a\":");
        QTest::newRow("a million [") << QByteArray(1000000, '[');
        QTest::newRow("deep objects") << QByteArray("{\"a\":").repeated(100000);
        QTest::newRow("one level too deep") << QByteArray(513, '[') + QByteArray(513, ']');
        QTest::newRow("nul then text") << QByteArray("{\"a\":1}\0garbage", 15);
        QTest::newRow("nul alone after value") << QByteArray("[]\0", 3);
        QTest::newRow("nul in string") << QByteArray("\"a\0b\"", 5);
        QTest::newRow("stray BF") << QByteArray("\xBF{}");
        QTest::newRow("EF alone") << QByteArray("\xEF{}");
        QTest::newRow("EF BB") << QByteArray("\xEF\xBB{}");
        QTest::newRow("two marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF{}");
        QTest::newRow("mark only") << QByteArray("\xEF\xBB\xBF");
    }
    void refusesBadText()
    {
        QFETCH(QByteArray, text);
        QVERIFY(!json::tryParse(text));
        try {
            json::parse(text, QStringLiteral("格式错误"));
            QFAIL("parse accepted bad text");
        } catch (const FormatError& e) {
            QCOMPARE(e.message(), QStringLiteral("格式错误"));
        }
    }

    void topLevelScalars()
    {
        QVERIFY(json::tryParse("42"));
        QVERIFY(json::tryParse("\"x\""));
        QVERIFY(json::tryParse("null"));
    }

    void wholeByteOrderMark()
    {
        const auto doc = json::tryParse("\xEF\xBB\xBF{\"a\":1}");
        QVERIFY(doc);
        QCOMPARE(json::serialize(*doc), QByteArray(R"({"a":1})"));
    }

    void deepNestingWithinTheLimit()
    {
        const QByteArray text = QByteArray(512, '[') + QByteArray(512, ']');
        const auto doc = json::tryParse(text);
        QVERIFY(doc);
        QCOMPARE(json::serialize(*doc), text);
        json::Document copy;
        copy.CopyFrom(*doc, copy.GetAllocator());
        QVERIFY(copy == *doc);
    }

    void trimRemovesBomAndUnicodeSpace()
    {
        QCOMPARE(text::trim(QStringLiteral("\uFEFF\u3000 hi\u00A0\u2003\n")), QStringLiteral("hi"));
        QCOMPARE(text::collapseWhitespace(QStringLiteral("  a \t\n b\u3000c ")), QStringLiteral("a b c"));
    }
};

QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
