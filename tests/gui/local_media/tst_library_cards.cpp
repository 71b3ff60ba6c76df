/*
 * Drives the library page in its cards layout as a user would, with clicks on chips and tiles and
 * text typed into the search field, then checks the rows, the page state and the empty texts.
 * Every test builds its own Fixture and seeds the store before the page opens, so the first load
 * already finds the items. Widgets are reached by object name, and the chip helpers flush pending
 * events first because chips get rebuilt. Album, filter and selection belong to the page, not to
 * the body, so they have to survive a layout switch.
 */
#include "gui/local_media/library_page_fixture.h"

#include "core/appearance/appearance_settings.h"
#include "gui/local_media/library_cards_body.h"
#include "gui/ui/theme.h"
#include "gui/local_media/library_classic_body.h"

#include <QScrollArea>
#include <QLabel>
#include <QMenu>
#include <QtTest>

using namespace Qt::StringLiterals;

using library_test::DialogDriver;
using library_test::Fixture;
using library_test::rowByKey;
using library_test::rowKeys;
using test_support::runTask;

namespace {

// Clock value handed to the page, so that whether a cue is due depends on the seeded review times
// and not on the day of the run.
constexpr qint64 kNow = 1700000000000LL;

// Lets queued shows and deletions happen: a layout switch replaces the body, a review-list
// change rebuilds the album chips.
void settle()
{
    QCoreApplication::sendPostedEvents();
    // A plain sendPostedEvents() holds back deletions requested at the current event loop level,
    // so they are asked for by type; otherwise a replaced chip could still be found by its name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

LocalMediaLibraryCardsBody* cards(LocalMediaLibraryPage* page)
{
    return qobject_cast<LocalMediaLibraryCardsBody*>(page->body());
}

// Opens the page over the seeded store and shows it in the cards layout.
LocalMediaLibraryPage* openCards(Fixture& f)
{
    auto* page = f.open([] { return kNow; });
    runTask(page->controller().changeLayout(LocalMediaLayout::cards));
    settle();
    return page;
}

// The name is an album's name or "all". Look the chip up again after each step instead of keeping
// the pointer, since a rebuild deletes the old buttons; null means there is no such chip.
QPushButton* chip(LocalMediaLibraryPage* page, const QString& name)
{
    settle();
    return page->findChild<QPushButton*>(QStringLiteral("library-album-chip-") + name);
}

QLabel* reviewChip(LocalMediaLibraryPage* page)
{
    settle();
    return page->findChild<QLabel*>(QStringLiteral("library-album-chip-review"));
}

// Joins what the user reads: nothing while the title is hidden, the title alone, or title and
// message with a line break between them. isVisible() is also false under a hidden parent, so the
// page must be on screen.
QString emptyText(LocalMediaLibraryPage* page)
{
    auto* title = page->findChild<QLabel*>(QStringLiteral("library-empty-text"));
    auto* message = page->findChild<QLabel*>(QStringLiteral("library-empty-message"));
    if (!title->isVisible())
        return {};
    return message->isVisible() ? title->text() + u'\n' + message->text() : title->text();
}

// Three items that differ in progress: a1 has both cues mastered and counts as done, a2 has cue 1
// ignored but cue 0 still open and counts as pending, and b1 has no cues. "Empty" exists only in
// the library record, which makes it a chip without tiles.
void seedThree(Fixture& f)
{
    f.seed({{.id = QStringLiteral("a1"), .title = QStringLiteral("Alpha"), .album = QStringLiteral("A"), .cues = 2,
             .mastered = {0, 1}},
            {.id = QStringLiteral("a2"), .title = QStringLiteral("Beta"), .album = QStringLiteral("A"), .cues = 2,
             .ignored = {1}, .positionMs = 3725000},
            {.id = QStringLiteral("b1"), .title = QStringLiteral("Gamma"), .album = QStringLiteral("B"), .video = false}},
           LocalMediaLibrary({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("Empty")}, {}, {}, {}, {}));
}

} // namespace

class TestLocalMediaLibraryCards : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void chipsAndSearchFilterTheTiles()
    {
        Fixture f;
        seedThree(f);
        auto* page = openCards(f);
        QVERIFY(cards(page));
        // Fetched once and compared after every later click, so the body has to refill this same
        // view and not replace it.
        QListView* list = cards(page)->mediaView();
        QVERIFY(page->findChild<QScrollArea*>(QStringLiteral("local-library-cards")));
        // Without an open album the list holds every album's items.
        QCOMPARE(rowKeys(list), (QStringList{u"media-b1"_s, u"media-a2"_s, u"media-a1"_s}));
        QVERIFY(chip(page, QStringLiteral("all"))->isChecked());
        QVERIFY(!page->findChild<QLabel*>(QStringLiteral("library-album-chip-review")));

        chip(page, QStringLiteral("A"))->click();
        QCOMPARE(page->state().album, std::optional<QString>(QStringLiteral("A")));
        QVERIFY(chip(page, QStringLiteral("A"))->isChecked());
        QVERIFY(!chip(page, QStringLiteral("all"))->isChecked());
        QCOMPARE(rowKeys(list), (QStringList{u"media-a2"_s, u"media-a1"_s}));

        page->findChild<QPushButton*>(QStringLiteral("library-filter-done"))->click();
        QCOMPARE(rowKeys(list), QStringList{u"media-a1"_s});
        QVERIFY(page->findChild<QPushButton*>(QStringLiteral("library-filter-done"))->isChecked());
        page->findChild<QPushButton*>(QStringLiteral("library-filter-pending"))->click();
        QCOMPARE(rowKeys(list), QStringList{u"media-a2"_s});

        // An album chip keeps the filter; an empty album shows the no-match text.
        chip(page, QStringLiteral("Empty"))->click();
        QCOMPARE(page->state().filter, QStringLiteral("待学习/复习"));
        QCOMPARE(emptyText(page), QStringLiteral("没有符合条件的媒体"));
        QVERIFY(!list->isVisible());

        chip(page, QStringLiteral("all"))->click();
        page->findChild<QPushButton*>(QStringLiteral("library-filter-all"))->click();
        // The search also reads the album name: "b" finds Beta and everything in album B.
        QTest::keyClicks(page->findChild<QLineEdit*>(QStringLiteral("library-search")), QStringLiteral("b"));
        // The match ignores case, and a1 drops out because neither "Alpha" nor "A" contains the
        // letter.
        QCOMPARE(rowKeys(list), (QStringList{u"media-b1"_s, u"media-a2"_s}));
        QCOMPARE(page->state().album, std::nullopt);
    }

    // The page opens straight into the cards layout: the chips built by the first load show whole,
    // without a refresh or another render.
    void chipsShowAfterTheFirstLoad()
    {
        // The theme is shared by the whole process. It is set before the page is built, so that
        // size hints follow the style under test, and set back at the end for later tests.
        KorrinTheme::apply(LocalMediaLayout::cards);
        Fixture f;
        seedThree(f);
        AppearanceSettings& appearance = f.services().appearance();
        // The layout is chosen, and the settings are provided on the root, before the page opens;
        // otherwise the page would start in the classic layout and this would test a switch
        // instead.
        runTask(appearance.selectLayout(LocalMediaLayout::cards));
        f.root().provide(&appearance);
        auto* page = f.open([] { return kNow; });
        QVERIFY(cards(page));
        auto* strip = page->findChild<QScrollArea*>(QStringLiteral("library-album-chips"));
        QPushButton* a = nullptr;
        // The lookup sits inside the retried expression, so every attempt finds the chip afresh
        // rather than watching one that may be about to go.
        QTRY_VERIFY((a = page->findChild<QPushButton*>(QStringLiteral("library-album-chip-A"))) && a->isVisible());
        for (const QString& name : {QStringLiteral("all"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("Empty")}) {
            // Chips of an earlier render linger hidden until their deferred deletion.
            QPushButton* c = nullptr;
            QTRY_VERIFY2((c = page->findChild<QPushButton*>(QStringLiteral("library-album-chip-") + name)) && c->isVisible(),
                         qPrintable(name));
            const QRect shown(c->mapTo(strip->viewport(), QPoint(0, 0)), c->size());
            QVERIFY2(strip->viewport()->rect().contains(shown), qPrintable(name));
            QVERIFY(c->height() >= c->sizeHint().height());
        }
        KorrinTheme::apply(LocalMediaLayout::classic);
    }

    // One page from start to end, each step relying on the selection left by the one before: b1 is
    // chosen, stays chosen while hidden, survives the menu and is then joined by a2.
    void tilesShowTheirLinesAndAct()
    {
        Fixture f;
        seedThree(f);
        auto* page = openCards(f);
        QListView* list = cards(page)->mediaView();
        QCOMPARE(list->height(), 3 * LocalCompactTileGeometry::height() + 2);

        // Selection mode: a tap toggles, and an album chip keeps the selection.
        runTask(page->actions().manage(LibraryCommand::select));
        const QModelIndex b1 = rowByKey(list, QStringLiteral("media-b1"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(b1).center());
        QVERIFY(page->state().selected.contains(QStringLiteral("b1")));
        chip(page, QStringLiteral("A"))->click();
        // b1 is in album B and no longer listed, yet still selected: selection goes by id, not by
        // row.
        QCOMPARE(page->state().selected.ids(), QStringList{u"b1"_s});

        // The trailing button opens the media menu.
        const QModelIndex a2 = rowByKey(list, QStringLiteral("media-a2"));
        const auto geometry = LocalCompactTileGeometry::of(list->visualRect(a2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, geometry.menu.center());
        QMenu* menu = nullptr;
        // The menu may open only after the click has returned, so the event loop runs until a
        // popup is active.
        QVERIFY(test_support::spinUntil([&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu != nullptr;
        }));
        menu->close();
        QCOMPARE(page->state().selected.ids(), QStringList{u"b1"_s});

        // Space on the current tile acts as a tap.
        list->setCurrentIndex(rowByKey(list, QStringLiteral("media-a2")));
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(page->state().selected.ids(), (QStringList{u"b1"_s, u"a2"_s}));
    }

    void whileBusyOnlyChipsAndSearchAnswer()
    {
        Fixture f;
        seedThree(f);
        auto* page = openCards(f);
        QListView* list = cards(page)->mediaView();
        // The callback only records and the checks follow the task, because a failing QVERIFY
        // inside a lambda would leave just the lambda, with the dialog still open.
        bool busy = false, importsOff = false;
        // No real depth is -1, so the later comparison with 1 also proves that the callback ran.
        int depth = -1;
        std::optional<QString> album;
        QStringList shown;
        DialogDriver driver;
        driver.then([&](QDialog* d) {
            // An operation waits on its dialog: tiles and import buttons rest, chips still choose.
            busy = page->state().busy;
            importsOff = !page->findChild<QPushButton*>(QStringLiteral("library-cards-import-files"))->isEnabled() &&
                         !page->findChild<QPushButton*>(QStringLiteral("library-cards-import-directory"))->isEnabled();
            const QModelIndex a1 = rowByKey(list, QStringLiteral("media-a1"));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(a1).center());
            depth = f.root().navigator()->depth();
            chip(page, QStringLiteral("B"))->click();
            album = page->state().album;
            QTest::keyClicks(page->findChild<QLineEdit*>(QStringLiteral("library-search")), QStringLiteral("gam"));
            shown = rowKeys(list);
            d->reject();
        });
        runTask(page->actions().manage(LibraryCommand::create));
        QVERIFY(busy);
        QVERIFY(importsOff);
        QCOMPARE(depth, 1);
        // No learning page is set, so a play that got through would have left a notice.
        QCOMPARE(f.notice(), QString());
        QCOMPARE(album, std::optional<QString>(QStringLiteral("B")));
        QCOMPARE(shown, QStringList{u"media-b1"_s});
    }

    // Tells an empty library apart from an empty result. Without items the import hint shows even
    // if an album exists; with an item and the query "zzz" only the no-match line does. The chips
    // are hidden just for the row with neither items nor albums.
    void emptyTexts_data()
    {
        QTest::addColumn<bool>("withItems");
        QTest::addColumn<QStringList>("albums");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("chips");
        QTest::newRow("nothing at all") << false << QStringList{} << "" << "还没有本地媒体\n点击“导入媒体”开始学习" << false;
        QTest::newRow("albums without items") << false << QStringList{u"旧专辑"_s} << "" << "还没有本地媒体\n点击“导入媒体”开始学习" << true;
        QTest::newRow("no match") << true << QStringList{} << "zzz" << "没有符合条件的媒体" << true;
    }
    void emptyTexts()
    {
        QFETCH(bool, withItems);
        QFETCH(QStringList, albums);
        QFETCH(QString, query);
        QFETCH(QString, text);
        QFETCH(bool, chips);
        Fixture f;
        QList<library_test::ItemSpec> items;
        if (withItems)
            items.append({.id = QStringLiteral("c1"), .title = QStringLiteral("Only"), .album = QStringLiteral("X")});
        f.seed(items, LocalMediaLibrary(albums, {}, {}, {}, {}));
        auto* page = openCards(f);
        if (!query.isEmpty())
            QTest::keyClicks(page->findChild<QLineEdit*>(QStringLiteral("library-search")), query);
        QCOMPARE(emptyText(page), text);
        QCOMPARE(page->findChild<QWidget*>(QStringLiteral("library-album-chips"))->isVisible(), chips);
        QVERIFY(page->findChild<QPushButton*>(QStringLiteral("library-cards-import-files"))->isEnabled());
    }

    void switchingLayoutsKeepsThePageState()
    {
        Fixture f;
        // a1 is fully mastered but its review fell due 1 ms before kNow, so the pending filter
        // keeps it next to the unlearned a2; b1 fails both the album and the search.
        f.seed({{.id = QStringLiteral("a1"), .title = QStringLiteral("Alpha"), .album = QStringLiteral("A"), .cues = 2,
                 .mastered = {0, 1}, .reviewAt = LocalCueTimes{{0, kNow - 1}}},
                {.id = QStringLiteral("a2"), .title = QStringLiteral("Alps"), .album = QStringLiteral("A"), .cues = 1},
                {.id = QStringLiteral("b1"), .title = QStringLiteral("Beta"), .album = QStringLiteral("B"), .cues = 1}});
        auto* page = f.open([] { return kNow; });
        page->controller().openAlbum(QStringLiteral("A"));
        page->controller().setSearch(QStringLiteral("alp"));
        page->controller().setFilter(QStringLiteral("待学习/复习"));
        page->controller().toggleSelected(QStringLiteral("a2"));

        runTask(page->controller().changeLayout(LocalMediaLayout::cards));
        settle();
        QVERIFY(cards(page));
        QCOMPARE(page->findChild<QLineEdit*>(QStringLiteral("library-search"))->text(), QStringLiteral("alp"));
        QVERIFY(chip(page, QStringLiteral("A"))->isChecked());
        QVERIFY(page->findChild<QPushButton*>(QStringLiteral("library-filter-pending"))->isChecked());
        QCOMPARE(rowKeys(cards(page)->mediaView()), (QStringList{u"media-a2"_s, u"media-a1"_s}));
        QCOMPARE(page->state().selected.ids(), QStringList{u"a2"_s});

        // The review list opened in the classic layout stays, marked by its own chip.
        runTask(page->controller().changeLayout(LocalMediaLayout::classic));
        page->controller().showReviewList();
        runTask(page->controller().changeLayout(LocalMediaLayout::cards));
        settle();
        QVERIFY(reviewChip(page)->isVisible());
        QVERIFY(!chip(page, QStringLiteral("all"))->isChecked());
        QVERIFY(!chip(page, QStringLiteral("A"))->isChecked());
        QCOMPARE(rowKeys(cards(page)->mediaView()), QStringList{u"media-a1"_s});
        chip(page, QStringLiteral("all"))->click();
        QVERIFY(page->state().inOverview());
        QVERIFY(!reviewChip(page));
        QCOMPARE(rowKeys(cards(page)->mediaView()).size(), 3);
    }
};

// A Q_OBJECT class in a .cpp file needs its moc output included after it, as below; otherwise its
// meta-object is undefined and the program does not link.
QTEST_MAIN(TestLocalMediaLibraryCards)
#include "tst_library_cards.moc"
