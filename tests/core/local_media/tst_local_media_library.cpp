/*
 * Checks how a LocalMediaLibrary is read and written, and how media names are ordered. Library
 * texts go through LocalMediaLibrary::fromJson and are judged by equality, by the exact JSON or by
 * the exception. Unusable sort names and flags inside the preferences fall back to defaults, while
 * damage elsewhere raises TypeError for the whole read. The name comparison is tested on its own,
 * in both directions, by the sign of its result.
 */
#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/local_media/local_media_library.h"

#include <QtTest>

namespace {

// An empty object is already a valid library, so a test text needs to hold nothing but the part it
// is about.
LocalMediaLibrary read(const QByteArray& text)
{
    return LocalMediaLibrary::fromJson(json::parse(text, QStringLiteral("bad test json")));
}

// Reduces a comparison result to -1, 0 or 1, so the tests rely on its sign and not on its size: 7
// becomes 1.
int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

} // namespace

class TestLocalMediaLibrary : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyLibrary()
    {
        const LocalMediaLibrary lib = read("{}");
        QVERIFY(lib == LocalMediaLibrary());
        QCOMPARE(lib.preferences().mediaSort(), LocalMediaSort::imported);
        QCOMPARE(lib.preferences().albumSort(), LocalAlbumSort::name);
        QCOMPARE(lib.preferences().mediaAscending(), false);
        QCOMPARE(lib.preferences().albumAscending(), true);
        // Empty parts and default preferences are written out in full, not omitted.
        QCOMPARE(lib.toJson(),
                 QByteArray(R"({"albums":[],"sources":{},"legacyImports":{},"directories":[],)"
                            R"("preferences":{"mediaSort":"imported","albumSort":"name","mediaAscending":false,"albumAscending":true}})"));
    }

    void roundTrip()
    {
        // id-2 stands before id-1 so that a map sorted by key would be noticed. The preferences
        // are all the opposite of, or different from, the defaults in emptyLibrary, so one that
        // was not saved would show.
        const LocalMediaLibrary lib(
            {QStringLiteral("默认专辑"), QStringLiteral("B")},
            {{QStringLiteral("id-2"), LocalImportSource(QStringLiteral("/m/b.mp3"), QStringLiteral("b.mp3"), 10, 20, 30)},
             {QStringLiteral("id-1"), LocalImportSource(QStringLiteral("/m/a.mp4"), QStringLiteral("a.mp4"), 1, 2, 3)}},
            {{QStringLiteral("k"), QStringLiteral("id-1")}},
            {LocalScanDirectory(QStringLiteral("/m"), QStringLiteral("B"), true)},
            LocalLibraryPreferences(LocalMediaSort::progress, LocalAlbumSort::mediaCount, true, false));
        const QByteArray text = lib.toJson();
        const LocalMediaLibrary back = read(text);
        QVERIFY(back == lib);
        QCOMPARE(back.sources().keys(), QStringList({QStringLiteral("id-2"), QStringLiteral("id-1")}));
        QVERIFY(text.contains(R"("sources":{"id-2":{"path":"/m/b.mp3","name":"b.mp3","bytes":10,"modifiedMs":20,"importedMs":30})"));
        QVERIFY(text.contains(R"("mediaSort":"progress","albumSort":"mediaCount")"));
        // An empty list that is given replaces the albums, while the sources, which are not given,
        // are kept.
        const LocalMediaLibrary changed = lib.copyWith({.albums = QStringList()});
        QVERIFY(changed.albums().isEmpty());
        QVERIFY(changed.sources() == lib.sources());
    }

    void preferencesNeverFail_data()
    {
        // The sort enums travel as int and are cast on both sides. The column types must match
        // those in QFETCH.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("mediaSort");
        QTest::addColumn<int>("albumSort");
        QTest::addColumn<bool>("mediaAscending");
        QTest::addColumn<bool>("albumAscending");
        // "size" is no known media sort, so the result is the default, imported, and not an error.
        QTest::newRow("unknown names") << QByteArray(R"({"mediaSort":"size","albumSort":"LocalAlbumSort.name"})") << int(LocalMediaSort::imported) << int(LocalAlbumSort::name) << false << true;
        QTest::newRow("not texts") << QByteArray(R"({"mediaSort":1,"albumSort":["name"]})") << int(LocalMediaSort::imported) << int(LocalAlbumSort::name) << false << true;
        // Only real JSON booleans count. Reading 1 as true would turn mediaAscending on, but it
        // keeps its default of false.
        QTest::newRow("loose booleans") << QByteArray(R"({"mediaAscending":1,"albumAscending":"false"})") << int(LocalMediaSort::imported) << int(LocalAlbumSort::name) << false << true;
        QTest::newRow("strict booleans") << QByteArray(R"({"mediaAscending":true,"albumAscending":false})") << int(LocalMediaSort::imported) << int(LocalAlbumSort::name) << true << false;
        QTest::newRow("names") << QByteArray(R"({"mediaSort":"subtitles","albumSort":"progress"})") << int(LocalMediaSort::subtitles) << int(LocalAlbumSort::progress) << false << true;
    }
    void preferencesNeverFail()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, mediaSort);
        QFETCH(int, albumSort);
        QFETCH(bool, mediaAscending);
        QFETCH(bool, albumAscending);
        const auto p = LocalLibraryPreferences::fromJson(json::parse(text, {}));
        QCOMPARE(int(p.mediaSort()), mediaSort);
        QCOMPARE(int(p.albumSort()), albumSort);
        QCOMPARE(p.mediaAscending(), mediaAscending);
        QCOMPARE(p.albumAscending(), albumAscending);
    }

    void damagedParts_data()
    {
        // One bad entry fails the whole library: in ["a",3] the good album is not saved from the
        // loss. This is stricter than the cue indexes of a media item, where bad entries are
        // skipped.
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("directory without album") << QByteArray(R"({"directories":[{"path":"/m"}]})");
        QTest::newRow("directory not object") << QByteArray(R"({"directories":["/m"]})");
        QTest::newRow("source without bytes") << QByteArray(R"({"sources":{"a":{"path":"/p","name":"n","modifiedMs":1,"importedMs":2}}})");
        QTest::newRow("source bytes 5.0") << QByteArray(R"({"sources":{"a":{"path":"/p","name":"n","bytes":5.0,"modifiedMs":1,"importedMs":2}}})");
        QTest::newRow("album not text") << QByteArray(R"({"albums":["a",3]})");
        QTest::newRow("legacy import not text") << QByteArray(R"({"legacyImports":{"k":1}})");
        QTest::newRow("albums object") << QByteArray(R"({"albums":{}})");
        // Tolerance applies to the members of the preferences, not to the value itself, which must
        // be an object.
        QTest::newRow("preferences list") << QByteArray(R"({"preferences":[]})");
    }
    void damagedParts()
    {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(TypeError, read(text));
    }

    void naturalOrder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        // Digit runs compare by value, so 2 comes before 10. Compared character by character, "1"
        // would put Lesson 10 first.
        QTest::newRow("numbers") << "Lesson 2" << "Lesson 10" << -1;
        QTest::newRow("chinese numbers") << "第2集" << "第10集" << -1;
        QTest::newRow("case decides last") << "A" << "a" << -1;
        // Letters are compared without case first, so B follows a although its character code is
        // lower. Case matters just when the rest is equal, as in the row above.
        QTest::newRow("case before content") << "B" << "a" << 1;
        // 007 and 7 have the same value, so this is a tie that still needs a fixed order,
        // otherwise two different names would compare as equal.
        QTest::newRow("leading zeros tie") << "file007" << "file7" << -1;
        QTest::newRow("fewer runs") << "abc" << "abc1" << -1;
        QTest::newRow("digit run against text") << "1a" << "a1" << -1;
        // Thirty digits do not fit a 64-bit integer, so a conversion to one would overflow or lose
        // the last digit, which alone decides here.
        QTest::newRow("30 digits") << "x123456789012345678901234567890" << "x123456789012345678901234567891" << -1;
        // The number with more digits is the larger one, although its first digit is 1 against 9.
        QTest::newRow("30 against 31 digits") << "x999999999999999999999999999999" << "x1000000000000000000000000000000" << -1;
        // The padded number equals 12, so the decision passes to what follows, and b comes after
        // a. Settling the leading zeros at once would give -1.
        QTest::newRow("30 digits equal value") << "v000000000000000000000000000012 b" << "v12 a" << 1;
        QTest::newRow("identical") << "Same 1" << "Same 1" << 0;
        QTest::newRow("empty") << "" << "a" << -1;
    }
    void naturalOrder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        QCOMPARE(sign(compareLocalMediaNames(a, b)), expected);
        // Swapping the names must flip the sign, because sorting needs a consistent order. For
        // identical names both results are 0.
        QCOMPARE(sign(compareLocalMediaNames(b, a)), -expected);
    }
};

QTEST_GUILESS_MAIN(TestLocalMediaLibrary)
#include "tst_local_media_library.moc"
