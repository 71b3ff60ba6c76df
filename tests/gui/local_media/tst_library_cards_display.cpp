// Screenshots of the library page in the cards layout: every item, a search, and the selection
// mode, written to $VELDMARK_SCREENSHOT_DIR (or a temporary folder).

#include "gui/local_media/library_page_fixture.h"

#include "support/legacy_tables.h"
#include "gui/ui/theme.h"
#include "gui/local_media/library_cards_body.h"
#include "gui/wait_painted.h"

#include <QtTest>

using library_test::Fixture;
using library_test::ItemSpec;
using test_support::runTask;

namespace {

// Fixed clock for the page; the review times in sample() are set relative to it.
constexpr qint64 kNow = 1750000000000LL;

// Covers many looks of a tile: items with and without cues, started, partly ignored and due ones,
// spread over three albums. The last title is long on purpose, to show how a tile cuts it.
QList<ItemSpec> sample()
{
    const QString lessons = QStringLiteral("新概念英语 第二册");
    const QString friends = QStringLiteral("老友记 第一季");
    const QString podcasts = QStringLiteral("播客精听");
    LocalCueTimes due;
    // Cue 0 fell due one second before kNow, so both items given this map count as due for review.
    due.insert(0, kNow - 1000);
    return {
        {.id = QStringLiteral("7a0c00000001"), .title = QStringLiteral("Lesson 1 A private conversation"), .album = lessons,
         .cues = 18, .mastered = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, .ignored = {12}, .reviewAt = due,
         .positionMs = 95000, .video = false},
        {.id = QStringLiteral("7a0c00000002"), .title = QStringLiteral("Lesson 2 Breakfast or lunch?"), .album = lessons,
         .cues = 16, .mastered = {0, 1, 2}, .positionMs = 41000, .video = false},
        {.id = QStringLiteral("7a0c00000003"), .title = QStringLiteral("Lesson 3 Please send me a card"), .album = lessons,
         .video = false},
        {.id = QStringLiteral("7a0c00000004"), .title = QStringLiteral("S01E01 The One Where Monica Gets a Roommate"),
         .album = friends, .cues = 312, .mastered = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, .reviewAt = due,
         .positionMs = 3725000},
        {.id = QStringLiteral("7a0c00000005"), .title = QStringLiteral("S01E02 The One with the Sonogram at the End"),
         .album = friends, .cues = 298},
        {.id = QStringLiteral("7a0c00000006"), .title = QStringLiteral("Why do we procrastinate? — a very long episode title that needs to be cut"),
         .album = podcasts, .cues = 84, .ignored = {3, 4}, .positionMs = 605000, .video = false},
    };
}

} // namespace

class TestLocalMediaLibraryCardsDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Takes three pictures of one page, waiting before each until the window has painted, so that
    // a state still being laid out is not saved. The checks in between fail if a named control is
    // cut off; whether the pictures look right is left to the person viewing them.
    void screenshots()
    {
        KorrinTheme::apply(LocalMediaLayout::cards);
        // Its folder is deleted when the test ends, so the pictures outlast the run only if they
        // go to the directory named by the environment.
        QTemporaryDir fallback;
        const QString out = test_support::screenshotDirectory(fallback.path());
        Fixture f;
        // "TED 演讲" has no items, so the first picture also holds the chip of an empty album.
        f.seed(sample(), LocalMediaLibrary({QStringLiteral("TED 演讲")}, {}, {}, {}, {}));
        f.root().resize(1280, 900);
        auto* page = f.open([] { return kNow; });
        runTask(page->controller().changeLayout(LocalMediaLayout::cards));
        QVERIFY(test_support::waitPainted(&f.root()));
        QVERIFY(qobject_cast<LocalMediaLibraryCardsBody*>(page->body()));
        // The helper returns the names of the widgets not fully shown; joined, they make a failure
        // say which ones.
        QCOMPARE(test_support::notFullyShown(&f.root(), {QStringLiteral("library-cards-import-files"),
                                                         QStringLiteral("library-cards-import-directory"),
                                                         QStringLiteral("library-search")})
                     .join(QStringLiteral(", ")),
                 QString());
        QVERIFY(f.root().grab().save(out + QStringLiteral("/library_cards_overview.png")));

        page->controller().setSearch(QStringLiteral("老友"));   // an album name: its items are found
        QVERIFY(test_support::waitPainted(&f.root()));
        QVERIFY(f.root().grab().save(out + QStringLiteral("/library_cards_search.png")));

        // The search is cleared first, as "老友" would match nothing in the album opened next.
        page->controller().setSearch(QString());
        page->controller().chooseAlbum(QStringLiteral("新概念英语 第二册"));
        runTask(page->actions().manage(LibraryCommand::select));
        page->controller().toggleSelected(QStringLiteral("7a0c00000002"));
        QVERIFY(test_support::waitPainted(&f.root()));
        QCOMPARE(test_support::notFullyShown(&f.root(), {QStringLiteral("library-selection-bar")}).join(QStringLiteral(", ")),
                 QString());
        QVERIFY(f.root().grab().save(out + QStringLiteral("/library_cards_selecting.png")));
        qInfo("screenshots in %s", qPrintable(out));
        KorrinTheme::apply(LocalMediaLayout::classic);
    }
};

QTEST_MAIN(TestLocalMediaLibraryCardsDisplay)
#include "tst_library_cards_display.moc"
