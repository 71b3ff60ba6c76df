/*
 * Checks how a LocalMediaItem is read from JSON, written back, copied and refused when its data is
 * bad. Most tests lay a small JSON patch over a valid six-cue record, run the result through
 * LocalMediaItem::fromJson, and then look at the accessors, the exact bytes of toJson or the error
 * thrown. A second route fills LocalMediaItem::Fields directly, so that values can be tested
 * without the reader having seen them first. The tests share constants and builders but no
 * changing state, so they can run in any order.
 */
#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/local_media/local_media_item.h"

#include <QtTest>

namespace {

// Six cues; every other field absent.
const QByteArray kBase = R"({"id":"abc-01","title":"Lesson 1","path":"/data/local_media/files/abc-01.mp4","subtitles":[)"
                         R"({"startMs":0,"endMs":1000,"text":"one"},{"startMs":1000,"endMs":2000,"text":"two"},)"
                         R"({"startMs":2000,"endMs":3000,"text":"three"},{"startMs":3000,"endMs":4000,"text":"four"},)"
                         R"({"startMs":4000,"endMs":5000,"text":"five"},{"startMs":5000,"endMs":6000,"text":"six"}]})";

// kBase with the members of `patch` put in (replacing those of the same name).
json::Document patched(const QByteArray& patch)
{
    // The base is parsed anew on each call, so a patch cannot carry over into the next test row.
    json::Document base = json::parse(kBase, QStringLiteral("base"));
    // The patch must be a JSON object, since its members are walked with GetObject.
    json::Document extra = json::parse(patch, QStringLiteral("patch"));
    for (auto& m : extra.GetObject()) {
        // An existing member is overwritten in place and a new one goes to the end. A null in the
        // patch does not remove the member: {"path":null} leaves a path whose value is null.
        // Values and new names are copied with base's allocator because extra, which owns the
        // originals, is destroyed on return.
        if (json::Value* old = json::member(base, std::string_view(m.name.GetString(), m.name.GetStringLength())))
            old->CopyFrom(m.value, base.GetAllocator());
        else
            base.AddMember(json::Value(m.name, base.GetAllocator()), json::Value(m.value, base.GetAllocator()), base.GetAllocator());
    }
    return base;
}

// Lets the reader's exceptions pass through, which readFailures depends on. The patch {} reads
// kBase as it stands.
LocalMediaItem read(const QByteArray& patch)
{
    return LocalMediaItem::fromJson(patched(patch));
}

// An item with values that a careless reader or writer would change: spaces around texts, map keys
// out of order, an empty note and a history without a time. The cue indexes are all 0 or 1, which
// fit its two cues, so a round trip has no reason to drop any of them.
LocalMediaItem fullItem()
{
    LocalMediaItem::Fields f;
    f.id = QStringLiteral("18f3a-00ff");
    f.title = QStringLiteral("  第2集 ");
    f.path = QStringLiteral("/d/local_media/files/18f3a-00ff.mkv");
    // A null QString and an empty one compare equal, so the round trip may return either. The
    // default album name must not appear in its place.
    f.album = QString();
    f.video = true;
    f.subtitles = {LocalSubtitle(0, 900, QStringLiteral("Hello."), QStringLiteral("你好。")),
                   LocalSubtitle(900, 1800, QStringLiteral(" Bye "))};
    f.positionMs = 1234;
    // Put in descending on purpose, so that the ascending order in the written text can be told
    // from the order of insertion.
    f.mastered = {1, 0};
    f.ignored = {1};
    f.wrong = {0};
    // Key 1 comes before key 0 to show that the map keeps insertion order. The first time is too
    // large for 32 bits.
    f.reviewAt = {{1, 1700000000000}, {0, 5}};
    f.reviewStartedAt = {{0, 1}};
    f.reviewProgress = {{1, 2}};
    f.notes = {{0, QString()}, {1, QStringLiteral("笔记")}};
    f.history = {{1, LocalSentenceHistory(3, 2, 1, 99)}, {0, LocalSentenceHistory(1, 1, 0, std::nullopt)}};
    f.studyMsByDay = {{QStringLiteral("2024-05-01"), 60000}, {QStringLiteral("2023-12-31"), 5}};
    f.screenshots = {{1, QStringLiteral("18f3a-00ff-1-2.jpg")}};
    f.legacySourceKey = QStringLiteral("legacy:7");
    // These settings all differ from what an absent field reads as (speed 1.0, offset 0, delay 3,
    // gaps skipped, no cue selected). If one were left out of the JSON, it would come back as its
    // default and the comparison would fail.
    f.speed = 0.75;
    f.subtitleOffsetMs = -250;
    f.repeatDelaySeconds = 0;
    f.autoSkipGaps = false;
    f.selectedSubtitle = 1;
    return LocalMediaItem(f);
}

} // namespace

// Qt Test runs the private slots as test cases. A slot whose name ends in _data fills the table
// for the slot of the same name without that ending, which then runs once per row, so the two must
// be renamed together.
class TestLocalMediaItem : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripKeepsEveryField()
    {
        const LocalMediaItem item = fullItem();
        const LocalMediaItem back = item.roundTrip();
        QCOMPARE(back.fields(), item.fields());
        // Maps keep their own order; sets are written ascending.
        QCOMPARE(back.reviewAt().keys(), QList<int>({1, 0}));
        // Comparing sets ignores order, so the ascending order can be checked only in the text:
        // {1, 0} in memory is written as [0,1], while reviewAt still has 1 ahead of 0.
        const QByteArray text = item.toJson();
        QVERIFY(text.contains(R"("mastered":[0,1])"));
        QVERIFY(text.contains(R"("reviewAt":{"1":1700000000000,"0":5})"));
    }

    void writesKeysInOrder()
    {
        // Compared byte for byte, so a moved key or an added space fails. Fields absent from the
        // patch and from kBase are still written, with their defaults, and an unset
        // legacySourceKey or selectedSubtitle becomes null. The whole number 1 comes out as 1.0.
        const QByteArray text = read("{\"speed\":1}").toJson();
        QCOMPARE(text,
                 QByteArray(R"({"id":"abc-01","title":"Lesson 1","path":"/data/local_media/files/abc-01.mp4","album":"默认专辑",)"
                            R"("video":false,"subtitles":[{"startMs":0,"endMs":1000,"text":"one","translation":""},)"
                            R"({"startMs":1000,"endMs":2000,"text":"two","translation":""},)"
                            R"({"startMs":2000,"endMs":3000,"text":"three","translation":""},)"
                            R"({"startMs":3000,"endMs":4000,"text":"four","translation":""},)"
                            R"({"startMs":4000,"endMs":5000,"text":"five","translation":""},)"
                            R"({"startMs":5000,"endMs":6000,"text":"six","translation":""}],"positionMs":0,)"
                            R"("mastered":[],"ignored":[],"wrong":[],"reviewAt":{},"reviewStartedAt":{},"reviewProgress":{},)"
                            R"("notes":{},"history":{},"studyMsByDay":{},"screenshots":{},"legacySourceKey":null,"speed":1.0,)"
                            R"("subtitleOffsetMs":0,"repeatDelaySeconds":3,"autoSkipGaps":true,"selectedSubtitle":null})"));
    }

    void defaultsForAbsentAndNull_data()
    {
        // Both rows must give the same defaults. The cue list is not compared because the rows
        // differ there: the first keeps the six cues of kBase, the second puts null in their
        // place.
        QTest::addColumn<QByteArray>("patch");
        QTest::newRow("absent") << QByteArray("{}");
        QTest::newRow("null") << QByteArray(R"({"album":null,"video":null,"subtitles":null,"positionMs":null,"mastered":null,)"
                                            R"("reviewAt":null,"notes":null,"history":null,"studyMsByDay":null,"screenshots":null,)"
                                            R"("legacySourceKey":null,"speed":null,"subtitleOffsetMs":null,)"
                                            R"("repeatDelaySeconds":null,"autoSkipGaps":null,"selectedSubtitle":null})");
    }
    void defaultsForAbsentAndNull()
    {
        QFETCH(QByteArray, patch);
        const LocalMediaItem item = read(patch);
        QCOMPARE(item.album(), QStringLiteral("默认专辑"));
        QCOMPARE(item.video(), false);
        QCOMPARE(item.positionMs(), 0);
        QCOMPARE(item.speed(), 1.0);
        QCOMPARE(item.subtitleOffsetMs(), 0);
        QCOMPARE(item.repeatDelaySeconds(), 3);
        QCOMPARE(item.autoSkipGaps(), true);
        QVERIFY(!item.selectedSubtitle());
        QVERIFY(!item.legacySourceKey());
        QVERIFY(item.mastered().isEmpty() && item.reviewAt().isEmpty() && item.notes().isEmpty());
    }

    void acceptedValues_data()
    {
        QTest::addColumn<QByteArray>("patch");
        // Several rows sit on the edge of a range whose other side is in readFailures: speed 4
        // passes and 4.01 does not, delays 0 and 60 pass, -1 and 61 do not.
        QTest::newRow("speed 4") << QByteArray(R"({"speed":4})");
        QTest::newRow("speed 0.25") << QByteArray(R"({"speed":0.25})");
        QTest::newRow("empty album") << QByteArray(R"({"album":""})");
        QTest::newRow("spaced title") << QByteArray(R"({"title":"  a  "})");
        QTest::newRow("negative offset") << QByteArray(R"({"subtitleOffsetMs":-5000})");
        QTest::newRow("delay 0") << QByteArray(R"({"repeatDelaySeconds":0})");
        QTest::newRow("delay 60") << QByteArray(R"({"repeatDelaySeconds":60})");
        // The counts are not checked against each other: 5 correct and 7 errors out of 1 attempt
        // is still accepted.
        QTest::newRow("odd history sums") << QByteArray(R"({"history":{"0":{"attempts":1,"correct":5,"errors":7}}})");
    }
    void acceptedValues()
    {
        QFETCH(QByteArray, patch);
        const LocalMediaItem item = read(patch);
        // What was read survives being written and read again.
        const LocalMediaItem again = LocalMediaItem::fromJson(json::parse(item.toJson(), {}));
        QCOMPARE(again.fields(), item.fields());
        // Equality of the two readings would not reveal trimming, since a title trimmed twice
        // equals one trimmed once. The title is therefore also compared with the literal text.
        if (patch.contains("\"title\""))
            QCOMPARE(item.title(), QStringLiteral("  a  "));
    }

    // Which failure wins matters: the store and the pages show its text.
    void readFailures_data()
    {
        // The message column matters for "format" rows alone. For "type" rows it stays empty,
        // because the TypeError handler does not look at the text.
        QTest::addColumn<QByteArray>("patch");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        const QString item = QStringLiteral("本地媒体记录无效");
        const QString cue = QStringLiteral("本地字幕记录无效");
        const QString legacy = QStringLiteral("旧版来源记录无效");
        const QString count = QStringLiteral("学习次数无效");
        const QString time = QStringLiteral("学习时间无效");
        QTest::newRow("speed 4.01") << QByteArray(R"({"speed":4.01})") << "format" << item;
        QTest::newRow("speed 0") << QByteArray(R"({"speed":0})") << "format" << item;
        QTest::newRow("speed negative") << QByteArray(R"({"speed":-1})") << "format" << item;
        QTest::newRow("speed text") << QByteArray(R"({"speed":"1"})") << "format" << item;
        QTest::newRow("delay 61") << QByteArray(R"({"repeatDelaySeconds":61})") << "format" << item;
        QTest::newRow("delay -1") << QByteArray(R"({"repeatDelaySeconds":-1})") << "format" << item;
        // Whole-number fields go by how the number is written: 5.0 is refused although its value
        // is whole.
        QTest::newRow("position 5.0") << QByteArray(R"({"positionMs":5.0})") << "format" << item;
        QTest::newRow("position negative") << QByteArray(R"({"positionMs":-1})") << "format" << item;
        // A title of spaces alone is refused, while "  a  " in acceptedValues passes with its
        // spaces kept.
        QTest::newRow("blank title") << QByteArray(R"({"title":"   "})") << "format" << item;
        QTest::newRow("empty id") << QByteArray(R"({"id":""})") << "format" << item;
        QTest::newRow("missing path") << QByteArray(R"({"path":null})") << "format" << item;
        QTest::newRow("video text") << QByteArray(R"({"video":"true"})") << "format" << item;
        QTest::newRow("selected text") << QByteArray(R"({"selectedSubtitle":"2"})") << "format" << item;
        // A selected index of the wrong kind is an error, unlike an integer that is out of range,
        // which dropsInvalidIndexes shows being read as no selection.
        QTest::newRow("selected 2.0") << QByteArray(R"({"selectedSubtitle":2.0})") << "format" << item;
        // The end must lie after the start, so a cue of zero length is refused as well.
        QTest::newRow("cue end = start") << QByteArray(R"({"subtitles":[{"startMs":5,"endMs":5,"text":"a"}]})") << "format" << cue;
        // In the raw string \t reaches the JSON parser as an escape for a tab, so the text is
        // whitespace only.
        QTest::newRow("cue blank text") << QByteArray(R"({"subtitles":[{"startMs":0,"endMs":5,"text":" \t"}]})") << "format" << cue;
        QTest::newRow("cue start -1") << QByteArray(R"({"subtitles":[{"startMs":-1,"endMs":5,"text":"a"}]})") << "format" << cue;
        QTest::newRow("cue translation number") << QByteArray(R"({"subtitles":[{"startMs":0,"endMs":5,"text":"a","translation":1}]})") << "format" << cue;
        QTest::newRow("legacy key number") << QByteArray(R"({"legacySourceKey":5})") << "format" << legacy;
        QTest::newRow("history bad count") << QByteArray(R"({"history":{"2":{"attempts":-1}}})") << "format" << count;
        QTest::newRow("history bad time") << QByteArray(R"({"history":{"2":{"lastReviewAt":1.5}}})") << "format" << time;
        // Both members are bad and the time error is the one reported, so lastReviewAt is checked
        // ahead of attempts.
        QTest::newRow("history time before count") << QByteArray(R"({"history":{"2":{"attempts":"x","lastReviewAt":-1}}})") << "format" << time;
        // Order of the steps: scalars, cues, map kinds, legacy key, sets, maps, histories.
        QTest::newRow("scalar before cue") << QByteArray(R"({"speed":9,"subtitles":[{"startMs":5,"endMs":1,"text":"a"}]})") << "format" << item;
        QTest::newRow("scalar before kind") << QByteArray(R"({"speed":9,"mastered":{}})") << "format" << item;
        QTest::newRow("cue before legacy") << QByteArray(R"({"legacySourceKey":5,"subtitles":[{"startMs":5,"endMs":1,"text":"a"}]})") << "format" << cue;
        // The wrong kind of notes is found before the bad legacy key, so a TypeError wins. The
        // mastered row two lines below goes the other way, because the kinds of the sets are
        // checked after the key.
        QTest::newRow("map kind before legacy") << QByteArray(R"({"legacySourceKey":5,"notes":[]})") << "type" << QString();
        QTest::newRow("legacy before history") << QByteArray(R"({"legacySourceKey":5,"history":{"0":{"attempts":-1}}})") << "format" << legacy;
        QTest::newRow("legacy before set kind") << QByteArray(R"({"legacySourceKey":5,"mastered":{}})") << "format" << legacy;
        QTest::newRow("set kind") << QByteArray(R"({"mastered":{}})") << "type" << QString();
        // An element that is not an integer fails the whole read, whereas an integer outside the
        // cue range is just left out.
        QTest::newRow("set element 5.0") << QByteArray(R"({"ignored":[5.0]})") << "type" << QString();
        QTest::newRow("set element text") << QByteArray(R"({"wrong":["1"]})") << "type" << QString();
        QTest::newRow("subtitles object") << QByteArray(R"({"subtitles":{}})") << "type" << QString();
        QTest::newRow("cue not object") << QByteArray(R"({"subtitles":[1]})") << "type" << QString();
        QTest::newRow("review map list") << QByteArray(R"({"reviewAt":[]})") << "type" << QString();
        QTest::newRow("study list") << QByteArray(R"({"studyMsByDay":[]})") << "type" << QString();
        QTest::newRow("history value not object") << QByteArray(R"({"history":{"1":[]}})") << "type" << QString();
    }
    void readFailures()
    {
        QFETCH(QByteArray, patch);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        // Both handlers compare the kind, so a row that expects "type" but raises FormatError
        // fails instead of passing as some failure or other. An item that is accepted reaches
        // QFAIL.
        try {
            read(patch);
            QFAIL("the item was accepted");
        } catch (const FormatError& e) {
            QCOMPARE(QStringLiteral("format"), kind);
            QCOMPARE(e.message(), message);
        } catch (const TypeError&) {
            QCOMPARE(QStringLiteral("type"), kind);
        }
    }

    // Bad entries of sets and maps are skipped without failing the read. With six cues the valid
    // indexes are 0 to 5. In reviewAt, 6 is out of range, 1 has a negative time, x is no index and
    // 2 has a fractional time, which leaves 0 and 3.
    void dropsInvalidIndexes()
    {
        const LocalMediaItem item = read(
            R"({"mastered":[5,1,1,9],"ignored":[-1,0],"reviewAt":{"0":10,"6":10,"1":-1,"x":3,"2":2.5,"3":7},)"
            R"("notes":{"0":"a","1":5,"x":"b","7":"c"},"screenshots":{"5":""},)"
            R"("history":{"9":{"attempts":"broken"},"1":{"attempts":2}},)"
            R"("studyMsByDay":{"2024-13-45":10,"2024-1-5":10,"2024-01-05":-1,"2024-01-06":1.0,"2024-01-07x":1},)"
            R"("selectedSubtitle":6})");
        // From [5,1,1,9] the 9 is out of range and the second 1 is a repeat, leaving 5 and 1.
        // Equality ignores order, so the next line copies the set into a vector to show that
        // iteration follows insertion.
        QCOMPARE(item.mastered(), LocalCueSet({1, 5}));
        QCOMPARE(std::vector<int>(item.mastered().begin(), item.mastered().end()), std::vector<int>({5, 1}));
        QCOMPARE(item.ignored(), LocalCueSet({0}));
        QCOMPARE(item.reviewAt().keys(), QList<int>({0, 3}));
        QCOMPARE(item.notes().keys(), QList<int>({0}));
        QCOMPARE(item.screenshots().value(5), QString());
        // The entry for cue 9 has an attempts value that would otherwise fail the read. It does no
        // harm because the index is out of range and the record is skipped.
        QCOMPARE(item.history().keys(), QList<int>({1}));
        // Days are tested by shape, not by calendar: 2024-13-45 has the right digits and dashes
        // and stays. 2024-1-5 and 2024-01-07x have the wrong shape, and the other two have a
        // negative and a non-integer time.
        QCOMPARE(item.studyMsByDay().keys(), QStringList({QStringLiteral("2024-13-45")}));
        // The two sides of the limit: 6 is one past the last cue and reads as no selection, while
        // 5, the last cue, is kept further down.
        QVERIFY(!item.selectedSubtitle());
        QVERIFY(item.toJson().contains(R"("mastered":[1,5])"));
        QCOMPARE(read(R"({"selectedSubtitle":5})").selectedSubtitle(), 5);
    }

    void speedIsWrittenAsReal()
    {
        const LocalMediaItem item = read(R"({"speed":1})");
        QCOMPARE(item.speed(), 1.0);
        // The comma belongs to the searched text, so that the number has to end right after 1.0.
        QVERIFY(item.toJson().contains(R"("speed":1.0,)"));
        QVERIFY(read(R"({"speed":2})").toJson().contains(R"("speed":2.0,)"));
    }

    void copyWithKeepsIdentity()
    {
        const LocalMediaItem item = fullItem();
        const LocalMediaItem copy = item.copyWith({.title = QStringLiteral("新"), .mastered = LocalCueSet{7}, .selectedSubtitle = std::nullopt});
        QCOMPARE(copy.title(), QStringLiteral("新"));
        QCOMPARE(copy.mastered(), LocalCueSet{7}); // not checked until it passes through JSON
        // In copyWith an empty optional means "not given", so passing nullopt keeps the old
        // selection and does not clear it.
        QCOMPARE(copy.selectedSubtitle(), item.selectedSubtitle());
        QCOMPARE(copy.id(), item.id());
        QCOMPARE(copy.path(), item.path());
        QCOMPARE(copy.video(), item.video());
        QCOMPARE(copy.notes(), item.notes());
        QCOMPARE(item.title(), QStringLiteral("  第2集 "));
        // The full item has two cues, so index 7 fits none and is dropped when the copy is read
        // back.
        QCOMPARE(copy.roundTrip().mastered(), LocalCueSet{});
    }

    void roundTripRefusesNonFiniteSpeed()
    {
        // copyWith takes the infinite speed without complaint. The refusal comes in roundTrip, as
        // JSON has no number for infinity.
        const LocalMediaItem item = fullItem().copyWith({.speed = std::numeric_limits<double>::infinity()});
        QVERIFY_THROWS_EXCEPTION(FormatError, item.roundTrip());
    }

    void historyRecord()
    {
        const LocalSentenceHistory h(2, 2, 0, std::nullopt);
        // One attempt is added either way. A miss turns 2, 2, 0 into 3, 2, 1 and a hit turns it
        // into 3, 3, 0. The time may be given as a QDateTime or as milliseconds, and record
        // returns a new value, so h itself must stay unchanged.
        const LocalSentenceHistory wrong = h.record(false, QDateTime::fromMSecsSinceEpoch(1700000000123));
        QCOMPARE(wrong, LocalSentenceHistory(3, 2, 1, 1700000000123));
        QCOMPARE(h.record(true, 5), LocalSentenceHistory(3, 3, 0, 5));
        QCOMPARE(h, LocalSentenceHistory(2, 2, 0, std::nullopt));
    }

    // The cue list keeps its texts as UTF-8 and its times in 32 bits until one does not fit.
    void cueListKeepsEveryCue()
    {
        // 2 to the power 40 does not fit in 32 bits. The cast comes before the shift because
        // shifting a plain int that far is undefined.
        const qint64 late = qint64(1) << 40;
        // The texts are ones that suffer in a conversion between UTF-16 and UTF-8: a leading
        // U+FEFF, a curly apostrophe and a clef that takes two QChars but four UTF-8 bytes.
        const QList<LocalSubtitle> cues{LocalSubtitle(0, 900, QStringLiteral("\uFEFFHello."), QStringLiteral("你好。")),
                                        LocalSubtitle(900, 1800, QStringLiteral("It’s 𝄞"), QString()),
                                        LocalSubtitle(late, late + 5, QStringLiteral(" late "), QStringLiteral("晚"))};
        LocalSubtitleList list;
        for (const LocalSubtitle& cue : cues.mid(0, 2))
            list << cue;
        // Copied before the late cue is added, so it shows that the change to wider times in list
        // does not reach an earlier copy.
        const LocalSubtitleList narrow = list;
        list << cues[2];
        QCOMPARE(list.toList(), cues);
        QCOMPARE(narrow.toList(), cues.mid(0, 2)); // the copy kept its own cues
        QCOMPARE(LocalSubtitleList{cues[2]}.toList(), cues.mid(2)); // a late first cue
        // A decoder may take a leading U+FEFF for a byte order mark and swallow it. Here it is
        // part of the cue's text and must remain.
        QCOMPARE(list.at(0).text().front(), QChar(0xFEFF));

        LocalMediaItem::Fields f = fullItem().fields();
        f.subtitles = cues;
        // Index 2 is valid only because this item now has three cues, so its survival shows that
        // the limit follows the actual cue list.
        f.mastered = {2};
        const LocalMediaItem back = LocalMediaItem(f).roundTrip();
        QCOMPARE(back.subtitles(), list);
        QCOMPARE(back.subtitles().at(2).startMs(), late);
        QVERIFY(back.mastered().contains(2));

        // Replaces a middle cue with a text of another length while a late cue follows. The
        // neighbours must keep their texts and times, and the list it was copied from must not
        // change.
        LocalSubtitleList replaced = list;
        replaced.replace(1, LocalSubtitle(1000, 1100, QStringLiteral("new")));
        QCOMPARE(replaced.toList(), (QList<LocalSubtitle>{cues[0], LocalSubtitle(1000, 1100, QStringLiteral("new")), cues[2]}));
        QCOMPARE(list.toList(), cues);
    }

    void subtitleCopyAndDefaults()
    {
        const LocalSubtitle cue = LocalSubtitle::fromJson(json::parse(R"({"startMs":0,"endMs":1,"text":" a ","translation":null})", {}));
        QCOMPARE(cue.text(), QStringLiteral(" a "));
        QCOMPARE(cue.translation(), QString());
        // The result starts at 10 and ends at 1. copyWith does not check the order of the times,
        // whereas fromJson refuses such a cue.
        const LocalSubtitle moved = cue.copyWith({.startMs = 10, .translation = QStringLiteral("甲")});
        QCOMPARE(moved, LocalSubtitle(10, 1, QStringLiteral(" a "), QStringLiteral("甲")));
    }
};

QTEST_GUILESS_MAIN(TestLocalMediaItem)
#include "tst_local_media_item.moc"
