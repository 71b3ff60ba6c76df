/*
 * Checks how a library of media items becomes a view: albums, visible items and review counts.
 * Small helpers build items and libraries in memory. Most tests pass them with a query to
 * computeLocalLibraryView and compare the result with hand-worked values, while a few call the
 * counting functions directly. The cache test has no expected values of its own: it runs one
 * LocalLibraryViewCache through a series of queries and compares each answer with a fresh full
 * computation. Time is given in the query or as an argument rather than read from a clock, so due
 * items are the same on each run.
 */
#include "core/local_learning/local_media_library_view.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The counters table holds whole items in a column, which needs the type known to Qt's meta-type
// system. The macro specialises a Qt template, so it has to stay outside the unnamed namespace
// below.
Q_DECLARE_METATYPE(LocalMediaItem)

namespace {

// Cues are numbered from zero, and the mastered, ignored and reviewAt arguments refer to those
// numbers. With cues = 2 the valid numbers are 0 and 1.
LocalMediaItem item(QString id, QString title, QString album, int cues, LocalCueSet mastered = {},
                    LocalCueSet ignored = {}, LocalCueTimes reviewAt = {}, QString text = QStringLiteral("x"))
{
    LocalMediaItem::Fields f;
    f.id = id;
    f.title = title;
    f.path = id + QStringLiteral(".mp3");
    f.album = album;
    // Each cue starts on a full second and lasts 900 ms, so cues never overlap: cue 1 runs from
    // 1000 to 1900. All cues of an item share the same text.
    for (int i = 0; i < cues; ++i)
        f.subtitles << LocalSubtitle(i * 1000, i * 1000 + 900, text, QString());
    f.mastered = mastered;
    f.ignored = ignored;
    f.reviewAt = reviewAt;
    return LocalMediaItem(f);
}

LocalMediaLibrary libraryWith(QStringList albums, LocalLibraryPreferences prefs = {})
{
    // The second argument is the import sources, left empty here, so imported times fall back to
    // the item id.
    return LocalMediaLibrary(albums, {}, {}, {}, prefs);
}

// Turns view indexes into titles so that a failed comparison is readable. The indexes are
// positions in data.items(), so they must come from a view computed on the same data.
QStringList titles(const LocalLibraryData& data, const QList<int>& indexes)
{
    QStringList out;
    for (int i : indexes)
        out << data.items()[i].title();
    return out;
}

// A library for runs of queries: titles that share beginnings, two albums, items due now, one
// due only later, one done.
std::shared_ptr<const LocalLibraryData> searchLibrary(bool reloaded)
{
    // At the cache test's starting time of 5000, items 01, 04 and 07 have due cues and 03 becomes
    // due at 7000. Bravo is missing from the library's album list and comes in only through item
    // 04.
    QList<LocalMediaItem> items{
        item(u"01"_s, u"The one"_s, u"A"_s, 2, {0, 1}, {}, {{0, 10}, {1, 20}}),
        item(u"02"_s, u"the other"_s, u"B"_s, 1),
        item(u"03"_s, u"Then"_s, u"A"_s, 1, {0}, {}, {{0, 7000}}),
        item(u"04"_s, u"Other"_s, u"Bravo"_s, 1, {0}, {}, {{0, 100}}),
        item(u"05"_s, u"Ross"_s, u"A"_s, 2, {0}, {1}),
        item(u"06"_s, u"THE ONE"_s, u"B"_s, 0),
        item(u"07"_s, u"one the"_s, u"A"_s, 1, {0}, {}, {{0, 4000}}),
    };
    // The extra item is already due at 5000 and matches "the o", so a result kept from before the
    // reload would lack it.
    if (reloaded)
        items << item(u"08"_s, u"The one more"_s, u"A"_s, 1, {0}, {}, {{0, 30}});
    return std::make_shared<const LocalLibraryData>(items, libraryWith({u"A"_s, u"B"_s}));
}

void compareViews(const LocalLibraryView& got, const LocalLibraryView& want)
{
    // Keys go first because the loop below walks only the wanted map; an extra album in the other
    // view would otherwise go unseen.
    QCOMPARE(got.albumMap.keys(), want.albumMap.keys());
    for (const auto& [album, items] : want.albumMap)
        QCOMPARE(got.albumItems(album), items);
    QCOMPARE(got.allAlbums, want.allAlbums);
    QCOMPARE(got.visibleAlbums, want.visibleAlbums);
    QCOMPARE(got.viewMedia, want.viewMedia);
    QCOMPARE(got.visibleMedia, want.visibleMedia);
    QCOMPARE(got.dueMedia, want.dueMedia);
    QCOMPARE(got.dueTotal, want.dueTotal);
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row, so the two names must stay in step.
class TestLocalMediaLibraryView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void emptyStore()
    {
        LocalLibraryData data;
        const auto view = computeLocalLibraryView(data, {});
        QVERIFY(view.albumMap.isEmpty());
        QVERIFY(view.visibleAlbums.isEmpty());
        QVERIFY(view.visibleMedia.isEmpty());
        QCOMPARE(view.dueTotal, 0);
    }

    void albumMapKeepsUnusedLibraryAlbums()
    {
        LocalLibraryData data({item(u"1"_s, u"a"_s, u"新专辑"_s, 1), item(u"2"_s, u"b"_s, u"空"_s, 0)},
                              libraryWith({u"空"_s, u"旧"_s}));
        const auto view = computeLocalLibraryView(data, {});
        // Albums listed by the library come first, in their listed order, even when no item uses
        // them. Albums known only from items follow.
        QCOMPARE(view.albumMap.keys(), (QList<QString>{u"空"_s, u"旧"_s, u"新专辑"_s}));
        QCOMPARE(view.albumItems(u"旧"_s).size(), 0);
        // An album without items has no cues to divide by, and its progress is zero.
        QCOMPARE(localLibraryAlbumProgress(view.albumItems(u"旧"_s), data), 0.0);
        QCOMPARE(view.visibleAlbums, (QStringList{u"新专辑"_s, u"旧"_s, u"空"_s}));   // natural name order
    }

    void counters_data()
    {
        QTest::addColumn<LocalMediaItem>("media");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<int>("reviews");
        QTest::addColumn<double>("progress");
        // Must equal the time written out in counters(), since the rows place review times just
        // before, at and after it.
        const qint64 now = 1'000'000;
        QTest::newRow("no cues") << item(u"1"_s, u"t"_s, u"a"_s, 0) << true << 0 << 0.0;
        QTest::newRow("fresh") << item(u"1"_s, u"t"_s, u"a"_s, 2) << true << 0 << 0.0;
        // Cue 1 is both mastered and ignored: it adds one to the finished cues, giving 2 of 2 and
        // not 3 of 2, and its past review time does not count as a review.
        QTest::newRow("mastered and ignored counts once")
            << item(u"1"_s, u"t"_s, u"a"_s, 2, {0, 1}, {1}, {{1, now - 5}}) << false << 0 << 1.0;
        QTest::newRow("mastered without review time") << item(u"1"_s, u"t"_s, u"a"_s, 1, {0}) << false << 0 << 1.0;
        // The limit is inclusive. A due review makes the item pending again although its progress
        // stays at 1.0.
        QTest::newRow("review due exactly now")
            << item(u"1"_s, u"t"_s, u"a"_s, 2, {0, 1}, {}, {{0, now}}) << true << 1 << 1.0;
        QTest::newRow("review one ms later")
            << item(u"1"_s, u"t"_s, u"a"_s, 2, {0, 1}, {}, {{0, now + 1}}) << false << 0 << 1.0;
        QTest::newRow("review time on a cue never mastered")
            << item(u"1"_s, u"t"_s, u"a"_s, 2, {0}, {1}, {{1, now - 100}}) << false << 0 << 1.0;
        // One mastered and one ignored cue out of four: ignored cues count as finished, so
        // progress is 2 / 4.
        QTest::newRow("half done") << item(u"1"_s, u"t"_s, u"a"_s, 4, {0}, {3}) << true << 0 << 0.5;
    }
    void counters()
    {
        QFETCH(LocalMediaItem, media);
        QFETCH(bool, pending);
        QFETCH(int, reviews);
        QFETCH(double, progress);
        // The figures are taken from the item without a time; the time is passed to each question,
        // so one set of figures can answer for different moments.
        const auto f = LocalLibraryItemFigures::of(media, {});
        QCOMPARE(f.pending(1'000'000), pending);
        QCOMPARE(f.reviewCount(1'000'000), reviews);
        QCOMPARE(localLibraryProgress({&f}), progress);
    }

    void wordCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("words");
        QTest::newRow("plain") << "I am a cat" << 4;
        // Straight and curly apostrophes both join letters, so rock’n’roll is one word.
        QTest::newRow("apostrophes") << "don't rock’n’roll it's" << 3;
        QTest::newRow("dangling apostrophe") << "dogs' toys" << 2;
        // Digits end a word and are not counted themselves: the words are rd, place, x and y.
        QTest::newRow("digits split") << "3rd place x2y" << 4;
        // Chinese characters add nothing to the count, leaving only "world".
        QTest::newRow("chinese") << "你好 world" << 1;
    }
    void wordCount()
    {
        QFETCH(QString, text);
        QFETCH(int, words);
        QCOMPARE(localLibraryWordCount(item(u"1"_s, u"t"_s, u"a"_s, 1, {}, {}, {}, text)), words);
    }

    void importedTime_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<qint64>("ms");
        // The part before the dash is read as hexadecimal and divided by 1000: 5f5e100 is
        // 100000000, which gives 100000 ms.
        QTest::newRow("hex before dash") << "5f5e100-ab" << qint64(100000);
        QTest::newRow("whole id") << "3e8" << qint64(1);
        QTest::newRow("not hex") << "legacy-1" << qint64(0);
        QTest::newRow("empty part") << "-1" << qint64(0);
        // Twenty hex digits need 80 bits and do not fit a 64-bit number, so the result is zero, as
        // for an id that is not hexadecimal.
        QTest::newRow("overflow") << "ffffffffffffffffffff" << qint64(0);
    }
    void importedTime()
    {
        QFETCH(QString, id);
        QFETCH(qint64, ms);
        QCOMPARE(localLibraryImportedMs(item(id, u"t"_s, u"a"_s, 0), {}), ms);
        LocalImportSources sources;
        sources.insert(id, LocalImportSource(u"/p"_s, u"n"_s, 1, 2, 777));
        // A recorded import source takes precedence over the id, whether or not the id can be
        // read.
        QCOMPARE(localLibraryImportedMs(item(id, u"t"_s, u"a"_s, 0), LocalMediaLibrary({}, sources, {}, {}, {})), qint64(777));
    }

    void searchFilterAndOrder()
    {
        LocalLibraryPreferences byName(LocalMediaSort::name, LocalAlbumSort::name, true, true);
        LocalLibraryData data({item(u"b"_s, u"Lesson 10"_s, u"A"_s, 1, {0}), item(u"a"_s, u"lesson 2"_s, u"A"_s, 1),
                               item(u"c"_s, u"Other"_s, u"B"_s, 1)},
                              libraryWith({u"A"_s, u"B"_s}, byName));
        LocalLibraryViewQuery q;
        q.album = QStringLiteral("A");
        // Name order ignores case and compares numbers by value, so 2 comes before 10.
        QCOMPARE(titles(data, computeLocalLibraryView(data, q).visibleMedia), (QStringList{u"lesson 2"_s, u"Lesson 10"_s}));
        q.search = QStringLiteral("  LESSON 1 ");
        QCOMPARE(titles(data, computeLocalLibraryView(data, q).visibleMedia), (QStringList{u"Lesson 10"_s}));
        // A search of blanks alone counts as no search, which leaves the filter to decide.
        q.search = QStringLiteral("   ");
        q.filter = library_filters::pending;
        QCOMPARE(titles(data, computeLocalLibraryView(data, q).visibleMedia), (QStringList{u"lesson 2"_s}));
        q.filter = library_filters::done;
        QCOMPARE(titles(data, computeLocalLibraryView(data, q).visibleMedia), (QStringList{u"Lesson 10"_s}));
        // The cards layout without an album lists every item and searches the album too.
        LocalLibraryViewQuery cards;
        cards.cardsLayout = true;
        cards.search = QStringLiteral("b");
        QCOMPARE(titles(data, computeLocalLibraryView(data, cards).visibleMedia), (QStringList{u"Other"_s}));
    }

    void tieBreaksFollowDirection()
    {
        // All items have one cue and all albums one item, so both sort keys tie. The order then
        // rests on id and album name, which must also run downwards.
        LocalLibraryPreferences descending(LocalMediaSort::subtitles, LocalAlbumSort::mediaCount, false, false);
        LocalLibraryData data({item(u"1"_s, u"x"_s, u"B"_s, 1), item(u"3"_s, u"y"_s, u"A"_s, 1), item(u"2"_s, u"z"_s, u"C"_s, 1)},
                              libraryWith({}, descending));
        LocalLibraryViewQuery q;
        q.cardsLayout = true;
        const auto view = computeLocalLibraryView(data, q);
        QCOMPARE(titles(data, view.visibleMedia), (QStringList{u"y"_s, u"z"_s, u"x"_s}));   // ids 3, 2, 1
        QCOMPARE(view.visibleAlbums, (QStringList{u"C"_s, u"B"_s, u"A"_s}));
    }

    // The cache answers every query of a run as a computation from nothing would: narrowing
    // the last result while the search grows, filtering anew whenever that would be wrong.
    // Steps: "search=…", "filter=all|pending|done", "review", "album=…", "cards", "now=…",
    // "reload" (new data).
    void cacheMatchesFullComputation_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("typing") << QStringList{u"review"_s, u"search=t"_s, u"search=th"_s, u"search=the"_s,
                                               u"search=the "_s, u"search=the o"_s, u"search=the ot"_s};
        // Removing letters widens the match, so the items dropped for "the o" have to come back
        // for "the".
        QTest::newRow("backspace then typing") << QStringList{u"review"_s, u"search=the o"_s, u"search=the"_s,
                                                              u"search=th"_s, u"search=the"_s, u"search=the on"_s};
        // "ross" does not extend "one", and Ross is not among the matches for "one", so narrowing
        // that result would lose it.
        QTest::newRow("a new word") << QStringList{u"album=A"_s, u"search=one"_s, u"search=ross"_s, u"search=ro"_s,
                                                   u"search=oss"_s};
        QTest::newRow("case and blanks") << QStringList{u"album=A"_s, u"search=THE"_s, u"search= the o"_s,
                                                        u"search=The O "_s, u"search=the one"_s};
        // Ross is done and so absent under the pending filter; switching to done must start again
        // from the whole album.
        QTest::newRow("filters") << QStringList{u"album=A"_s, u"filter=pending"_s, u"search=o"_s, u"search=on"_s,
                                                u"filter=done"_s, u"search=o"_s, u"filter=all"_s, u"search=on"_s};
        // "Then" falls due exactly at 7000. It was not in the list for "t" at 5000 but must appear
        // for "th" afterwards.
        QTest::newRow("review list as time passes") << QStringList{u"review"_s, u"search=t"_s, u"now=7000"_s,
                                                                   u"search=th"_s, u"search=the"_s};
        QTest::newRow("pending filter as time passes")
            << QStringList{u"album=A"_s, u"filter=pending"_s, u"search=t"_s, u"now=7000"_s, u"search=th"_s,
                           u"filter=done"_s, u"now=8000"_s, u"search=the"_s};
        // No title contains a b, so the first matches come from album names alone, and "br" leaves
        // only Bravo.
        QTest::newRow("cards search album names too")
            << QStringList{u"cards"_s, u"search=b"_s, u"search=br"_s, u"search=r"_s, u"search=ross a"_s};
        QTest::newRow("reload keeps searching") << QStringList{u"review"_s, u"search=the"_s, u"reload"_s,
                                                               u"search=the o"_s, u"search=the one"_s};
        // The search text stays the same while the album changes, so equal text alone must not let
        // an old result be reused.
        QTest::newRow("another album") << QStringList{u"album=A"_s, u"search=o"_s, u"album=B"_s, u"search=o"_s,
                                                      u"search=ot"_s, u"album=A"_s, u"search=ot"_s};
    }

    void cacheMatchesFullComputation()
    {
        QFETCH(QStringList, steps);
        auto data = searchLibrary(false);
        LocalLibraryViewQuery query;
        query.nowMs = 5000;
        // One cache lives through the whole row, since each step tests what it kept from the step
        // before. The comparison ahead of the loop gives it a first result.
        LocalLibraryViewCache cache;
        compareViews(cache.update(data, query), computeLocalLibraryView(*data, query));
        for (const QString& step : steps) {
            // Takes everything after the first equals sign, blanks included, so "search=the "
            // keeps its trailing space. Steps without a sign give an empty value.
            const QString value = step.section(u'=', 1);
            if (step.startsWith(u"search="))
                query.search = value;
            else if (step.startsWith(u"filter="))
                query.filter = value == u"pending" ? library_filters::pending
                             : value == u"done"    ? library_filters::done
                                                   : library_filters::all;
            else if (step == u"review")
                query.reviewMode = true;
            else if (step.startsWith(u"album="))
                query.album = value;
            else if (step == u"cards")
                query.cardsLayout = true;
            else if (step.startsWith(u"now="))
                query.nowMs = value.toLongLong();
            else if (step == u"reload")
                data = searchLibrary(true);
            else
                QFAIL(qPrintable(step));
            // Choosing an album leaves review mode, so a row may use both kinds of step.
            if (step.startsWith(u"album="))
                query.reviewMode = false;
            compareViews(cache.update(data, query), computeLocalLibraryView(*data, query));
            // A failed QCOMPARE returns only from compareViews, so the loop has to check for
            // itself; it then stops and names the step that broke the match.
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(u"after "_s + step));
        }
    }

    void reviewList()
    {
        const qint64 now = 5000;
        LocalLibraryData data({item(u"1"_s, u"due"_s, u"A"_s, 2, {0, 1}, {}, {{0, 10}, {1, 20}}), item(u"2"_s, u"later"_s, u"A"_s, 1, {0}, {}, {{0, 9000}})},
                              libraryWith({u"A"_s}));
        LocalLibraryViewQuery q;
        q.reviewMode = true;
        q.nowMs = now;
        const auto view = computeLocalLibraryView(data, q);
        QCOMPARE(titles(data, view.visibleMedia), (QStringList{u"due"_s}));
        // The total counts due cues, not items: the one visible item has two, due at 10 and 20,
        // while the cue at 9000 is still ahead.
        QCOMPARE(view.dueTotal, 2);
    }
};

// Runs the tests with a core application and no GUI. The moc file is included after it because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLocalMediaLibraryView)
#include "tst_local_media_library_view.moc"
