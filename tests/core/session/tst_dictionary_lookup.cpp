// The dictionary's paths and its answers as every screen reads them, against the fake learning
// service: the look-up and the language list go out unauthenticated at exactly these targets.

#include "core/base/errors.h"
#include "core/session/dictionary_lookup.h"
#include "support/run_task.h"
#include "support/service_client.h"

#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

json::Document parse(const QByteArray& text) { return json::parse(text, u"bad test JSON"_s); }

} // namespace

// Path building and JSON reading are checked directly on values; the last test sends real requests
// through a client to the fake service.
class TestDictionaryLookup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The two halves of the address are encoded differently: a blank becomes %20 in the path but +
    // in the query. In the row "odd codes" the source "f r" gives f%20r, while the target "z h&x"
    // gives z+h%26x, its & escaped so that it cannot start another parameter.
    void wordPaths_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("path");
        QTest::newRow("water") << u"water"_s << u"en"_s << u"zh"_s << u"/dict/v1/words/en/water?target_lang=zh"_s;
        QTest::newRow("blank inside") << u"ice cream"_s << u"en"_s << u"zh"_s
                                      << u"/dict/v1/words/en/ice%20cream?target_lang=zh"_s;
        // Escaping the slashes keeps the whole word one segment, so its leading dots cannot climb
        // out of the path.
        QTest::newRow("slash and dots") << u"../a/b"_s << u"en"_s << u"zh"_s
                                        << u"/dict/v1/words/en/..%2Fa%2Fb?target_lang=zh"_s;
        QTest::newRow("odd codes") << u"été"_s << u"f r"_s << u"z h&x"_s
                                   << u"/dict/v1/words/f%20r/%C3%A9t%C3%A9?target_lang=z+h%26x"_s;
    }
    void wordPaths()
    {
        QFETCH(QString, word);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, path);
        QCOMPARE(dictionaryWordPath(word, source, target), path);
        // Also holds the default arguments to en and zh, by leaving them out for the rows that use
        // this pair.
        if (source == u"en" && target == u"zh")
            QCOMPARE(dictionaryWordPath(word), path);
    }

    // Expected values are flattened to text, with "-" for an absent optional, so that absent and
    // empty remain distinguishable.
    void entries_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("word");            // "-" for none
        QTest::addColumn<QStringList>("definitions"); // pos|sense
        QTest::addColumn<QStringList>("examples");    // sentence|translation, "-" for none
        QTest::newRow("full") << QByteArray(R"({"word":"water","phonetic":"w","definitions":[{"pos":"n.","translation":"水"},)"
                                            R"({"meaning":"liquid"}],"examples":[{"sentence":"Drink.","translation":"喝。"},{"sentence":"s"}]})")
                              << u"water"_s << QStringList{u"n.|水"_s, u"-|liquid"_s} << QStringList{u"Drink.|喝。"_s, u"s|-"_s};
        QTest::newRow("items that are no objects are skipped")
            << QByteArray(R"({"definitions":[3,{"translation":"a"},"b",null],"examples":["x",{"sentence":"y"}]})") << u"-"_s
            << QStringList{u"-|a"_s} << QStringList{u"y|-"_s};
        // A null word, pos or translation reads as absent, but the sentence is a plain text and
        // becomes empty: the expected example is "|-". With the translation null, the sense comes
        // from "meaning".
        QTest::newRow("null counts as absent")
            << QByteArray(R"({"word":null,"definitions":[{"pos":null,"translation":null,"meaning":"m"}],"examples":[{"sentence":null,"translation":null}]})")
            << u"-"_s << QStringList{u"-|m"_s} << QStringList{u"|-"_s};
        // Presence decides, not content: the empty translation is used as the sense and "meaning"
        // is not consulted.
        QTest::newRow("an empty translation stays") << QByteArray(R"({"definitions":[{"translation":"","meaning":"m"}]})")
                                                    << u"-"_s << QStringList{u"-|"_s} << QStringList{};
        // Values that are no strings are not dropped but written as compact JSON: 42 becomes "42",
        // and the list [1] becomes "[1]".
        QTest::newRow("other values in their JSON form")
            << QByteArray(R"({"word":42,"definitions":[{"pos":1,"translation":{"a":true}}],"examples":[{"sentence":[1]}]})")
            << u"42"_s << QStringList{u"1|{\"a\":true}"_s} << QStringList{u"[1]|-"_s};
        // A member that should be a list but is not counts as an empty list; the rest of the entry
        // is still read.
        QTest::newRow("lists of the wrong kind") << QByteArray(R"({"definitions":{"pos":"n."},"examples":"x"})") << u"-"_s
                                                 << QStringList{} << QStringList{};
    }
    void entries()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, word);
        QFETCH(QStringList, definitions);
        QFETCH(QStringList, examples);
        const DictionaryEntry entry = DictionaryEntry::fromJson(parse(answer));
        QCOMPARE(entry.word.value_or(u"-"_s), word);
        QStringList readDefinitions;
        for (const DictionaryDefinition& d : entry.definitions)
            readDefinitions << d.pos.value_or(u"-"_s) + u'|' + d.sense();
        QCOMPARE(readDefinitions, definitions);
        QStringList readExamples;
        for (const DictionaryExample& e : entry.examples)
            readExamples << e.sentence + u'|' + e.translation.value_or(u"-"_s);
        QCOMPARE(readExamples, examples);
    }

    // Leniency ends at the top level: an answer that is a list, a text or null has no entry to
    // read and throws.
    void entryThatIsNoObjectIsAFormatError()
    {
        for (const QByteArray& answer : {QByteArray("[]"), QByteArray("\"water\""), QByteArray("null")})
            QVERIFY_THROWS_EXCEPTION(FormatError, DictionaryEntry::fromJson(parse(answer)));
    }

    // The empty third definition still takes its line, so three senses are joined by two line
    // breaks and the text ends in one.
    void sensesOneALine()
    {
        const DictionaryEntry entry =
            DictionaryEntry::fromJson(parse(R"({"definitions":[{"translation":"看"},{"meaning":"to look"},{}]})"));
        QCOMPARE(entry.senses(), u"看\nto look\n"_s);
    }

    void languages()
    {
        // Covers the fallback for names: chinese_name, then name, then code. The item 7 is no
        // object, yet it is kept as a source with an empty code, unlike the definitions above,
        // where such items are skipped.
        const QList<DictionaryLanguage> sources = readDictionaryLanguages(parse(
            R"({"sources":[{"code":"en","name":"English","chinese_name":"英语","targets":[{"code":"zh","name":"Chinese"},{"code":"ja"}]},)"
            R"({"code":"fr","name":"","targets":"none"},7]})"));
        QCOMPARE(sources.size(), 3);
        QCOMPARE(sources[0].displayName(), u"英语"_s);
        QCOMPARE(sources[0].targets.size(), 2);
        QCOMPARE(sources[0].targets[0].displayName(), u"Chinese"_s);
        QCOMPARE(sources[0].targets[1].displayName(), u"ja"_s);
        // An empty name counts as missing here, so the code is shown.
        QCOMPARE(sources[1].displayName(), u"fr"_s);
        QVERIFY(sources[1].targets.isEmpty());
        QCOMPARE(sources[2].code, QString());
        // Without a real "sources" list there is nothing to offer, so a wrong kind is an error and
        // not an empty result.
        QVERIFY_THROWS_EXCEPTION(FormatError, readDictionaryLanguages(parse(R"({"sources":{}})")));
        QVERIFY_THROWS_EXCEPTION(FormatError, readDictionaryLanguages(parse("[]")));
    }

    void requestsGoOutUnauthenticated()
    {
        ServiceClient fixture;
        // The answer is registered under the decoded path, with a blank; the encoded form that
        // went over the wire is compared through `target` below.
        fixture.service.onJson("GET", u"/dict/v1/words/en/ice cream"_s, 200, R"({"word":"ice cream"})");
        fixture.service.onJson("GET", u"/dict/v1/languages"_s, 200, R"({"sources":[{"code":"en"}]})");
        const DictionaryEntry entry = runTask(lookUpWord(*fixture.client, u"ice cream"_s));
        QCOMPARE(*entry.word, u"ice cream"_s);
        const QList<DictionaryLanguage> sources = runTask(fetchDictionaryLanguages(*fixture.client));
        QCOMPARE(sources.size(), 1);
        const QList<RecordedRequest> requests = fixture.service.requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].target, u"/dict/v1/words/en/ice%20cream?target_lang=zh"_s);
        QCOMPARE(requests[1].target, u"/dict/v1/languages"_s);
        for (const RecordedRequest& r : requests) {
            QCOMPARE(r.method, QByteArray("GET"));
            // Neither request may carry a token, so both work for a user who is not signed in.
            QVERIFY(!r.hasHeader("authorization"));
        }
    }
};

QTEST_GUILESS_MAIN(TestDictionaryLookup)
#include "tst_dictionary_lookup.moc"
