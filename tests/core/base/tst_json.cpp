/*
 * Pins down which JSON text is accepted and what survives a round trip. Text goes through
 * json::tryParse, is inspected with the typed accessors, and is often written back with
 * json::serialize to compare bytes. Parsing is strict about UTF-8, surrogates, number syntax,
 * nesting depth and trailing content, yet takes one leading byte order mark. The last tests cover
 * the whitespace helpers in text.
 */
#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/base/text_util.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestJson : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writerKeepsKeyOrder()
    {
        json::Writer w;
        w.beginObject().field("version", 1).field("zeta", QStringLiteral("z")).field("alpha", true);
        // The double 1.0 keeps its fraction when written, so it does not turn into an integer on
        // the next read.
        w.key("speed").value(1.0).key("list").beginArray().value(qint64(3)).null().endArray().endObject();
        QCOMPARE(w.bytes(), QByteArray(R"({"version":1,"zeta":"z","alpha":true,"speed":1.0,"list":[3,null]})"));
    }

    void parsedOrderSurvivesRoundTrip()
    {
        // The keys are out of alphabetical order and the text has no spaces, so comparing bytes
        // shows both that order is kept and that the Chinese text is not escaped.
        const QByteArray text = R"({"b":1,"a":{"y":2.5,"x":"中文"},"c":[true,false]})";
        auto doc = json::tryParse(text);
        QVERIFY(doc);
        QCOMPARE(json::serialize(*doc), text);
    }

    // Whether a value counts as an integer depends on its spelling, not its size: 300, 300.0 and
    // 3e2 are equal, but only the first qualifies. The last two rows lie one below the 32-bit and
    // 64-bit minimums; past 64 bits the value is still a number, but no longer an integer.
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
        QTest::newRow("-0") << QByteArray("-0") << true << true;
        QTest::newRow("below 32 bits") << QByteArray("-2147483649") << true << true;
        QTest::newRow("past 64 bits") << QByteArray("-9223372036854775809") << false << true;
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
        // The lookup of an absent key can go straight into isTrue, so callers need no check of
        // their own.
        QVERIFY(!json::isTrue(json::member(*doc, "missing")));
    }

    void refusesBadText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("invalid utf-8") << QByteArray("\"a\xff\xfe\"");
        // C0 AF is a two-byte spelling of "/", which UTF-8 allows only as the single byte 2F.
        QTest::newRow("overlong utf-8") << QByteArray("\"\xc0\xaf\"");
        QTest::newRow("trailing content") << QByteArray("{} {}");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("nan") << QByteArray("NaN");
        QTest::newRow("truncated") << QByteArray("{\"a\":");
        // In the raw strings the backslash reaches the parser, so these test JSON escapes rather
        // than C++ ones.
        QTest::newRow("lone low surrogate") << QByteArray(R"("st\udd66")");
        QTest::newRow("lone low surrogate key") << QByteArray(R"({"\udc00":1})");
        QTest::newRow("lone high surrogate") << QByteArray(R"("\ud800x")");
        QTest::newRow("too large a number") << QByteArray("1e400");
        QTest::newRow("plus sign") << QByteArray("+1");
        QTest::newRow("leading zero") << QByteArray("01");
        // Nesting this deep would exhaust the stack of a parser that recursed without a limit; it
        // must be refused, not crash.
        QTest::newRow("a million [") << QByteArray(1000000, '[');
        QTest::newRow("deep objects") << QByteArray("{\"a\":").repeated(100000);
        // The brackets balance, so depth alone is the reason for refusal; 512 levels are accepted
        // in deepNestingWithinTheLimit.
        QTest::newRow("one level too deep") << QByteArray(513, '[') + QByteArray(513, ']');
        // The explicit length keeps the bytes after the NUL: 7 for the object, 1 for the NUL and 7
        // for the word make 15. Without it QByteArray would stop at the NUL and hold valid JSON.
        QTest::newRow("nul then text") << QByteArray("{\"a\":1}\0garbage", 15);
        QTest::newRow("nul alone after value") << QByteArray("[]\0", 3);
        QTest::newRow("nul in string") << QByteArray("\"a\0b\"", 5);
        // A mark is skipped only when all three bytes EF BB BF are there, only once, and a value
        // must follow it.
        QTest::newRow("stray BF") << QByteArray("\xBF{}");
        QTest::newRow("EF alone") << QByteArray("\xEF{}");
        QTest::newRow("EF BB") << QByteArray("\xEF\xBB{}");
        QTest::newRow("two marks") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF{}");
        QTest::newRow("mark only") << QByteArray("\xEF\xBB\xBF");
    }
    void refusesBadText()
    {
        QFETCH(QByteArray, text);
        // The two entry points must agree: tryParse gives nothing, while parse throws FormatError
        // carrying the message its caller passed in.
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
        // The mark is skipped on reading and does not come back on writing.
        QCOMPARE(json::serialize(*doc), QByteArray(R"({"a":1})"));
    }

    void numbersReadExactly_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("long fraction") << QByteArray("0.2056065555555555555555555555555555555555555555555555555555555555555555");
        QTest::newRow("17 digits") << QByteArray("0.30000000000000004");
        QTest::newRow("largest") << QByteArray("1.7976931348623157e308");
        QTest::newRow("smallest") << QByteArray("5e-324");
        QTest::newRow("many integer digits") << QByteArray("123456789012345678901234567890.5");
        QTest::newRow("zero with exponent") << QByteArray("0e-166");
        QTest::newRow("long zero") << QByteArray("0.000000000000000000000000000000000000000000");
        // Too small a number rounds to zero and is accepted, whereas 1e400, too large for a
        // double, is refused.
        QTest::newRow("below the smallest") << QByteArray("1e-400");
        // This is 2^64, one more than an unsigned 64-bit integer holds, so it has to be read as a
        // double.
        QTest::newRow("integer past 64 bits") << QByteArray("18446744073709551616");
    }
    void numbersReadExactly()
    {
        // Read correctly rounded, a number written back reads as the same double, so a stored
        // value does not drift from one save to the next.
        QFETCH(QByteArray, text);
        const auto first = json::tryParse(text);
        QVERIFY(first);
        // Plain == is used because QCOMPARE treats nearly equal doubles as equal and would hide an
        // error in the last digit.
        QVERIFY(first->GetDouble() == text.toDouble());
        const QByteArray written = json::serialize(*first);
        const auto second = json::tryParse(written);
        QVERIFY(second);
        QVERIFY(second->GetDouble() == first->GetDouble());
        QCOMPARE(json::serialize(*second), written);
    }

    void leadingByteOrderMarkInTextStays()
    {
        // QString::fromUtf8 drops a leading byte order mark, so a string value decoded that way
        // would lose its first character.
        const QString text = QStringLiteral("\uFEFF\uFEFF a");
        json::Writer w;
        w.beginArray().value(text).endArray();
        const auto doc = json::tryParse(w.bytes());
        QVERIFY(doc);
        QCOMPARE(json::string(&(*doc)[0]), std::optional<QString>(text));
    }

    void surrogatePairEscape()
    {
        const auto doc = json::tryParse(R"("\ud83d\ude00")");
        QVERIFY(doc);
        // The pair combines as 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600.
        QCOMPARE(json::toQString(*doc), QStringLiteral("\U0001F600"));
    }

    void deepNestingWithinTheLimit()
    {
        const QByteArray text = QByteArray(512, '[') + QByteArray(512, ']');
        const auto doc = json::tryParse(text);
        QVERIFY(doc);
        QCOMPARE(json::serialize(*doc), text);
        json::Document copy;
        // Copying and comparing walk the whole nest as well, so they too must cope with the
        // deepest document that parsing lets in.
        copy.CopyFrom(*doc, copy.GetAllocator());
        QVERIFY(copy == *doc);
    }

    void trimRemovesBomAndUnicodeSpace()
    {
        QCOMPARE(text::trim(QStringLiteral("\uFEFF\u3000 hi\u00A0\u2003\n")), QStringLiteral("hi"));
        QCOMPARE(text::collapseWhitespace(QStringLiteral("  a \t\n b\u3000c ")), QStringLiteral("a b c"));
    }

    void collapseWhitespace_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("collapsed already") << u"Hello world, 你好"_s << u"Hello world, 你好"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("tab") << u"a\tb"_s << u"a b"_s;
        QTest::newRow("two spaces") << u"a  b"_s << u"a b"_s;
        // The space and the no-break space form one run and become a single plain space.
        QTest::newRow("space then no-break space") << u"a \u00A0b"_s << u"a b"_s;
        QTest::newRow("ideographic space") << u"a\u3000b"_s << u"a b"_s;
        QTest::newRow("leading") << u" a"_s << u"a"_s;
        QTest::newRow("trailing line break") << u"a\n"_s << u"a"_s;
        QTest::newRow("byte order mark at the start") << u"\uFEFFa b"_s << u"a b"_s;
        // Inside the text the mark is not whitespace: it stays, and the single space on each side
        // of it stays too. At the start, as in the row above, it is removed.
        QTest::newRow("byte order mark inside") << u"a \uFEFF b"_s << u"a \uFEFF b"_s;
        QTest::newRow("blanks only") << u" \t "_s << QString();
    }

    void collapseWhitespace()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const QString out = text::collapseWhitespace(input);
        QCOMPARE(out, expected);
        QVERIFY(out.isEmpty() == expected.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
