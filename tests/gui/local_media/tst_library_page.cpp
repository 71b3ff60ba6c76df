/*
 * Runs the library page, mostly in its classic layout, through whole tasks: loading, searching,
 * sorting, album edits, imports, playback. Tests act through widgets, the controller, or the
 * page's actions and imports objects. Many operations wait on a dialog, so a DialogDriver gets its
 * answers before the operation starts, in the order the dialogs will come. Afterwards
 * page->state() tells what the page holds, while f.stored(), f.items() and f.library() tell what
 * reached the store. Operations started by a click or a menu entry return early and have to be
 * waited for, unlike those passed to runTask.
 */
#include "gui/local_media/library_page_fixture.h"

#include "core/appearance/appearance_settings.h"
#include "gui/local_media/legacy_import_page.h"
#include "gui/appearance/settings_page.h"
#include "gui/local_media/library_classic_delegates.h"
#include "gui/ui/layout_menu.h"
#include "gui/local_media/library_classic_body.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using library_test::DialogDriver;
using library_test::Fixture;
using library_test::ItemSpec;
using library_test::rowByKey;
using library_test::rowKeys;
using test_support::runTask;
using test_support::spinUntil;

namespace {

constexpr qint64 kNow = 1700000000000LL;   // fixed clock of the counter tests

// Null once the page shows another layout. Fetch the views through it again after a switch, since
// the body they belong to is replaced.
LocalMediaLibraryClassicBody* classic(LocalMediaLibraryPage* page)
{
    return qobject_cast<LocalMediaLibraryClassicBody*>(page->body());
}

// Titles in the order shown, after search and filter. visibleMedia holds indexes into the items of
// the current data, so the two must be read together, before a reload can replace either.
QStringList titlesOf(LocalMediaLibraryPage* page)
{
    QStringList titles;
    for (int i : page->controller().view().visibleMedia)
        titles << page->state().data->items()[i].title();
    return titles;
}

// The position is in viewport coordinates, the ones that visualRect() and the geometry classes fed
// from it use.
void clickAt(QListView* view, const QPoint& pos)
{
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, pos);
}

// Triggers a menu entry by its value and waits until the operation it started has ended. Each
// of these operations is busy for a while; a dialog answered before it may resume it later.
void choose(LocalMediaLibraryPage* page, QMenu* menu, const QString& value, DialogDriver& driver)
{
    // Entries are found by object name, which is the command's value and does not depend on the
    // text shown.
    auto* action = menu->findChild<QAction*>(value);
    QVERIFY2(action, qPrintable(value));
    // Gathered from every change signal, because an operation may turn busy and free again between
    // two looks at the state. Without the flag the wait below could end before the operation had
    // begun, while busy is still false.
    bool sawBusy = false;
    const QMetaObject::Connection watch = QObject::connect(&page->controller(), &LocalMediaLibraryController::changed,
                                                           page, [&] { sawBusy = sawBusy || page->state().busy; });
    action->trigger();
    // All three are needed: the driver has used its answers, the operation was seen running, and
    // it has stopped. An entry that never makes the page busy would therefore fail here.
    const bool ended = spinUntil([&] { return driver.done() && sawBusy && !page->state().busy; });
    QObject::disconnect(watch);
    QVERIFY(ended);
    // The menu is taken over from the caller, who must not touch it after this call.
    delete menu;
}

// Two cues, from 0 to 2 s and from 3 to 5 s; the import and edit tests expect exactly two
// subtitles from it.
const QByteArray kSrt = "1\n00:00:00,000 --> 00:00:02,000\nHello there\n\n2\n00:00:03,000 --> 00:00:05,000\nGood morning\n";

} // namespace

class TestLocalMediaLibraryPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A failed reload must not empty the screen: the index is overwritten with a broken item, the
    // error text appears, and both albums stay listed. A second write with a valid, empty list
    // makes the error go away.
    void loadsThenKeepsListsOnError()
    {
        Fixture f;
        f.seed({{.id = QStringLiteral("a1"), .title = QStringLiteral("One"), .album = QStringLiteral("A"), .cues = 3}},
               LocalMediaLibrary({QStringLiteral("Empty")}, {}, {}, {}, {}));
        // Pushed by hand instead of through f.open(), because the test wants to see the loading
        // state before the first load has ended.
        auto* page = new LocalMediaLibraryPage(false, f.store());
        f.root().navigator()->push(page);
        QVERIFY(page->state().loading);
        QVERIFY(spinUntil([&] { return !page->state().loading; }));
        auto* albums = classic(page)->albumsView();
        QCOMPARE(albums->objectName(), QStringLiteral("library-albums"));
        QCOMPARE(rowKeys(albums), (QStringList{QStringLiteral("album-A"), QStringLiteral("album-Empty")}));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("library-title"))->text(), QStringLiteral("本地专辑"));

        QFile index(f.storeRoot() + QStringLiteral("/index.json"));
        QVERIFY(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // This is valid JSON, but the item lacks its fields, so it is the record that gets
        // rejected and not the syntax.
        index.write("{\"version\":1,\"items\":[{}]}");
        index.close();
        page->findChild<QToolButton*>(QStringLiteral("library-refresh"))->click();
        auto* error = page->findChild<QLabel*>(QStringLiteral("library-error"));
        QVERIFY(spinUntil([&] { return error->isVisible(); }));
        QCOMPARE(error->text(), QStringLiteral("本地媒体记录损坏，请保留应用数据后重试"));
        QCOMPARE(rowKeys(albums), (QStringList{QStringLiteral("album-A"), QStringLiteral("album-Empty")}));

        // F5 reloads too; a readable index clears the error.
        QVERIFY(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
        index.write("{\"version\":1,\"items\":[]}");
        index.close();
        page->activateWindow();
        page->setFocus();
        QTest::keyClick(page, Qt::Key_F5);
        QVERIFY(spinUntil([&] { return !error->isVisible(); }));
    }

    // The import button is offered only while the library itself is empty; an empty list caused by
    // a search changes the text and hides the button.
    void emptyLibraryOffersImport()
    {
        Fixture f;
        auto* page = f.open();
        auto* text = page->findChild<QLabel*>(QStringLiteral("library-empty-text"));
        auto* import = page->findChild<QPushButton*>(QStringLiteral("library-empty-import"));
        QCOMPARE(text->text(), QStringLiteral("暂无专辑"));
        QVERIFY(import->isVisible());
        QTest::keyClicks(page->findChild<QLineEdit*>(QStringLiteral("library-search")), QStringLiteral("x"));
        QCOMPARE(text->text(), QStringLiteral("未找到匹配的专辑"));
        QVERIFY(!import->isVisible());
        auto* review = page->findChild<QPushButton*>(QStringLiteral("library-review-all"));
        QCOMPARE(review->text(), QStringLiteral("暂无待复习内容"));
        QVERIFY(!review->isEnabled());
    }

    // Narrows one list step by step: "ABC" matches two of three titles whatever their case, "done"
    // leaves a1 with 2 of 2 cues mastered, and "pending" leaves a2. A search of blanks counts as
    // no search, so a3 comes back beside a2.
    void searchAndFilterInAnAlbum()
    {
        Fixture f;
        f.seed({{.id = QStringLiteral("a1"), .title = QStringLiteral("Alpha ABC"), .album = QStringLiteral("A"), .cues = 2,
                 .mastered = {0, 1}},
                {.id = QStringLiteral("a2"), .title = QStringLiteral("abc beta"), .album = QStringLiteral("A"), .cues = 2},
                {.id = QStringLiteral("a3"), .title = QStringLiteral("Gamma"), .album = QStringLiteral("A")}});
        auto* page = f.open();
        auto* albums = classic(page)->albumsView();
        clickAt(albums, albums->visualRect(rowByKey(albums, QStringLiteral("album-A"))).center());
        QCOMPARE(page->state().album, std::optional<QString>(QStringLiteral("A")));
        auto* media = classic(page)->mediaView();
        // The list's object name carries the album, so it proves which album the view is showing.
        QCOMPARE(media->objectName(), QStringLiteral("library-A"));
        QCOMPARE(rowKeys(media).size(), 3);

        auto* search = page->findChild<QLineEdit*>(QStringLiteral("library-search"));
        QTest::keyClicks(search, QStringLiteral("ABC"));
        QCOMPARE(titlesOf(page).size(), 2);
        page->findChild<QPushButton*>(QStringLiteral("library-filter-done"))->click();
        QCOMPARE(titlesOf(page), QStringList{QStringLiteral("Alpha ABC")});
        page->findChild<QPushButton*>(QStringLiteral("library-filter-pending"))->click();
        QCOMPARE(titlesOf(page), QStringList{QStringLiteral("abc beta")});
        search->clear();
        QTest::keyClicks(search, QStringLiteral("   "));
        QCOMPARE(titlesOf(page).size(), 2);   // pending: "abc beta" and the item without cues
        QCOMPARE(rowKeys(media), (QStringList{QStringLiteral("media-a3"), QStringLiteral("media-a2")}));

        // Leaving the album clears the search and the filter.
        page->findChild<QToolButton*>(QStringLiteral("library-back"))->click();
        QVERIFY(page->state().inOverview());
        QCOMPARE(search->text(), QString());
        QCOMPARE(page->state().filter, QStringLiteral("全部"));
    }

    // The pills of an album card wrap on a narrow window: each row grows with them, so the
    // progress bar and "进入" stay on their own card and no card runs into the next.
    void albumRowsFollowTheirWrappedPills()
    {
        Fixture f;
        f.seed({{.id = QStringLiteral("a1"), .title = QStringLiteral("One"), .album = QStringLiteral("A"), .cues = 12},
                {.id = QStringLiteral("a2"), .title = QStringLiteral("Two"), .album = QStringLiteral("A"), .cues = 3},
                {.id = QStringLiteral("b1"), .title = QStringLiteral("Three"), .album = QStringLiteral("B"), .cues = 5},
                {.id = QStringLiteral("c1"), .title = QStringLiteral("Four"), .album = QStringLiteral("C"), .cues = 1}});
        auto* page = f.open();
        auto* albums = classic(page)->albumsView();
        // static_cast checks nothing: it holds only as long as the classic body puts a
        // LocalAlbumCardDelegate on this list.
        auto* delegate = static_cast<LocalAlbumCardDelegate*>(albums->itemDelegate());
        QCOMPARE(albums->model()->rowCount(), 3);
        // Every card inside its own row, the rows one under the other, the list as tall as them.
        auto fits = [&] {
            // top is the first free pixel under the rows seen so far. QRect::bottom() is the last
            // pixel inside, hence the + 1: a row from 0 to 99 leaves top at 100, and the next row
            // may start there but no higher.
            int top = 0;
            for (int r = 0; r < albums->model()->rowCount(); ++r) {
                const QModelIndex index = albums->model()->index(r, 0);
                const QRect row = albums->visualRect(index);
                const auto g = delegate->geometry(index, row);
                if (row.top() < top || !row.contains(g.card) || !g.card.contains(g.enter) || !g.card.contains(g.pills))
                    return false;
                top = row.bottom() + 1;
            }
            return albums->height() >= top;
        };
        // Going back to 1000 proves that the rows also shrink again when the pills fit on one
        // line.
        for (int width : {1000, 400, 1000}) {
            f.root().resize(width, 800);
            // The rows may take their new heights only after the resize has been laid out, so the
            // check is repeated until it holds.
            QTRY_VERIFY2(fits(), qPrintable(QString::number(width)));
            const QModelIndex first = albums->model()->index(0, 0);
            // The row must have the delegate's current size hint; a height kept from the former
            // width would differ.
            QCOMPARE(albums->visualRect(first).height(), delegate->sizeHint(QStyleOptionViewItem(), first).height());
            // Narrow, the pills take two rows.
            QCOMPARE(delegate->geometry(first, albums->visualRect(first)).pills.height() > 40, width < 600);
        }
    }

    // An operation waiting on its dialog shows the busy bar over the page: the list stays put.
    void busyBarLeavesTheListInPlace()
    {
        Fixture f;
        f.seed({{.id = QStringLiteral("a1"), .title = QStringLiteral("One"), .album = QStringLiteral("A")}});
        auto* page = f.open();
        auto* albums = classic(page)->albumsView();
        const QPoint before = albums->mapTo(page, QPoint(0, 0));
        QPoint during;
        bool shown = false;
        DialogDriver driver;
        driver.then([&](QDialog* d) {
            // Layout requests are delivered by hand inside the callback, and twice, because
            // handling the first round can post new requests for parent widgets. Only then would a
            // shift of the list show in its position.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            shown = page->findChild<QWidget*>(QStringLiteral("library-busy"))->isVisible();
            during = albums->mapTo(page, QPoint(0, 0));
            d->reject();
        });
        runTask(page->actions().manage(LibraryCommand::create));
        QVERIFY(shown);
        QCOMPARE(during, before);
    }

    // Return opens the current album card, and Space toggles the current media card in selection
    // mode. The current index is set by hand, so that just the key's effect is tested.
    void keyboardReachesTheCards()
    {
        Fixture f;
        f.seed({{.id = QStringLiteral("a1"), .title = QStringLiteral("One"), .album = QStringLiteral("A")},
                {.id = QStringLiteral("b1"), .title = QStringLiteral("Two"), .album = QStringLiteral("B")}});
        auto* page = f.open();
        auto* albums = classic(page)->albumsView();
        albums->setFocus();
        albums->setCurrentIndex(rowByKey(albums, QStringLiteral("album-B")));
        QTest::keyClick(albums, Qt::Key_Return);
        QCOMPARE(page->state().album, std::optional<QString>(QStringLiteral("B")));

        runTask(page->actions().manage(LibraryCommand::select));
        auto* media = classic(page)->mediaView();
        media->setFocus();
        media->setCurrentIndex(rowByKey(media, QStringLiteral("media-b1")));
        QTest::keyClick(media, Qt::Key_Space);
        QCOMPARE(page->state().selected.ids(), QStringList{QStringLiteral("b1")});
    }

    // Lists each sort key in both directions. Descending is the exact reverse of ascending, ties
    // included: by cues, a and b have two each and come as a, b one way and as b, a the other.
    // sortIndex is the entry's place in the dialog's combo box, 0 to 3 for media and 0 to 2 for
    // albums.
    void sortDialogOrders_data()
    {
        QTest::addColumn<bool>("albums");
        QTest::addColumn<int>("sortIndex");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("order");
        const auto media = [](std::initializer_list<const char*> ids) {
            QStringList keys;
            for (const char* id : ids)
                keys << QStringLiteral("media-") + QLatin1String(id);
            return keys;
        };
        const auto albums = [](std::initializer_list<const char*> names) {
            QStringList keys;
            for (const char* name : names)
                keys << QStringLiteral("album-") + QString::fromUtf8(name);
            return keys;
        };
        // Ties: A and B share a title, B and C an import time, A and B a cue count, A and C a progress.
        QTest::newRow("media name asc") << false << 0 << true << media({"3e8-c", "3e8-a", "7d0-b"});
        QTest::newRow("media name desc") << false << 0 << false << media({"7d0-b", "3e8-a", "3e8-c"});
        QTest::newRow("media imported asc") << false << 1 << true << media({"3e8-a", "3e8-c", "7d0-b"});
        QTest::newRow("media imported desc") << false << 1 << false << media({"7d0-b", "3e8-c", "3e8-a"});
        QTest::newRow("media cues asc") << false << 2 << true << media({"3e8-a", "7d0-b", "3e8-c"});
        QTest::newRow("media cues desc") << false << 2 << false << media({"3e8-c", "7d0-b", "3e8-a"});
        // a has 1 of 2 cues mastered and c has 2 of 4, both 0.5, so these two tie; b has none and
        // comes first.
        QTest::newRow("media progress asc") << false << 3 << true << media({"7d0-b", "3e8-a", "3e8-c"});
        QTest::newRow("media progress desc") << false << 3 << false << media({"3e8-c", "3e8-a", "7d0-b"});
        // Digits compare as numbers, so B2 comes before B10.
        QTest::newRow("album name asc") << true << 0 << true << albums({"A", "B2", "B10", "Zed"});
        QTest::newRow("album name desc") << true << 0 << false << albums({"Zed", "B10", "B2", "A"});
        // A holds three items and B2 one; B10 and Zed hold none and fall back to their names.
        QTest::newRow("album count asc") << true << 1 << true << albums({"B10", "Zed", "B2", "A"});
        QTest::newRow("album count desc") << true << 1 << false << albums({"A", "B2", "Zed", "B10"});
        // B2 has 1 of 1 cue mastered and A only 3 of 8; the empty albums count as having no
        // progress.
        QTest::newRow("album progress asc") << true << 2 << true << albums({"B10", "Zed", "A", "B2"});
        QTest::newRow("album progress desc") << true << 2 << false << albums({"B2", "A", "Zed", "B10"});
    }

    void sortDialogOrders()
    {
        QFETCH(bool, albums);
        QFETCH(int, sortIndex);
        QFETCH(bool, ascending);
        QFETCH(QStringList, order);
        Fixture f;
        const QString a = QStringLiteral("A");
        // A and B2 exist only through their items, Zed and B10 only in the library record; the
        // overview has to list both kinds.
        f.seed({{.id = QStringLiteral("3e8-a"), .title = QStringLiteral("Clip 2"), .album = a, .cues = 2, .mastered = {0}},
                {.id = QStringLiteral("7d0-b"), .title = QStringLiteral("Clip 2"), .album = a, .cues = 2},
                {.id = QStringLiteral("3e8-c"), .title = QStringLiteral("clip 1"), .album = a, .cues = 4, .mastered = {0, 1}},
                {.id = QStringLiteral("fff-d"), .title = QStringLiteral("D"), .album = QStringLiteral("B2"), .cues = 1,
                 .mastered = {0}}},
               LocalMediaLibrary({QStringLiteral("Zed"), QStringLiteral("B10")}, {}, {}, {}, {}));
        auto* page = f.open();
        if (!albums)
            page->controller().openAlbum(a);
        DialogDriver driver;
        driver.then([&](QDialog* d) {
            d->findChild<QComboBox*>(albums ? QStringLiteral("sort-album") : QStringLiteral("sort-media"))
                ->setCurrentIndex(sortIndex);
            d->findChild<QCheckBox*>(albums ? QStringLiteral("sort-album-ascending") : QStringLiteral("sort-media-ascending"))
                ->setChecked(ascending);
            d->findChild<QPushButton*>(QStringLiteral("sort-save"))->click();
        });
        const auto before = f.library().preferences();
        runTask(page->actions().manage(LibraryCommand::sort));
        QCOMPARE(driver.titles, QStringList{QStringLiteral("排序设置")});
        const auto saved = f.library().preferences();
        // The preferences must change unless the row asks for the defaults: albums by entry 0
        // ascending, media by entry 1 descending. Those two rows save what was already there.
        QVERIFY(saved != before || (sortIndex == (albums ? 0 : 1) && ascending == (albums ? true : false)));
        // The page's own copy may lag behind the store, so the rows are compared only once both
        // hold the same preferences.
        QVERIFY(spinUntil([&] { return page->state().data->library().preferences() == saved; }));
        auto* view = albums ? classic(page)->albumsView() : classic(page)->mediaView();
        QCOMPARE(rowKeys(view), order);
    }

    void countersAtTheReviewBoundary_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<bool>("due");
        QTest::newRow("review time equals now") << qint64(0) << true;
        QTest::newRow("one millisecond later") << qint64(1) << false;
    }

    void countersAtTheReviewBoundary()
    {
        QFETCH(qint64, offset);
        QFETCH(bool, due);
        Fixture f;
        LocalCueTimes reviewAt;
        reviewAt.insert(0, kNow + offset);
        // Cue 1 lies 100 seconds ahead of the clock in either row, so at most cue 0 is due and the
        // button counts one sentence.
        reviewAt.insert(1, kNow + 100000);
        f.seed({{.id = QStringLiteral("e1"), .title = QStringLiteral("Review me"), .album = QStringLiteral("R"), .cues = 3,
                 .mastered = {0, 1, 2}, .reviewAt = reviewAt, .positionMs = 3725000}});
        auto* page = f.open([] { return kNow; });
        auto* review = page->findChild<QPushButton*>(QStringLiteral("library-review-all"));
        QCOMPARE(review->text(), due ? QStringLiteral("复习全部 (1个媒体, 1句)") : QStringLiteral("暂无待复习内容"));
        QCOMPARE(review->isEnabled(), due);

        page->controller().openAlbum(QStringLiteral("R"));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("library-summary-due"))->text(),
                 due ? QStringLiteral("1 待复习") : QStringLiteral("0 待复习"));
        // The 12 comes from the text of the three cues the fixture writes, so a change to that
        // text changes this count.
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("library-summary-words"))->text(), QStringLiteral("12 单词"));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("library-summary-percent"))->text(), QStringLiteral("100.0%"));
        page->controller().setFilter(QStringLiteral("待学习/复习"));
        // All three cues are mastered, yet a due review makes the item pending again; with none
        // due it counts as completed. The item must show under exactly one of the two filters.
        QCOMPARE(titlesOf(page).size(), due ? 1 : 0);
        page->controller().setFilter(QStringLiteral("已完成"));
        QCOMPARE(titlesOf(page).size(), due ? 0 : 1);
        // 3725000 ms is 3725 s, which is 62 × 60 + 5; the minutes are not turned into hours.
        QCOMPARE(localLibraryLastPosition(3725000), QStringLiteral("上次播放 62 分 5 秒"));
        QCOMPARE(localLibraryPercent(1.0 / 3), QStringLiteral("33.3%"));

        if (due) {
            // The review list is opened from the overview, so the album is left first.
            page->controller().backToAlbums();
            review->click();
            QVERIFY(page->state().reviewMode);
            QCOMPARE(classic(page)->mediaView()->objectName(), QStringLiteral("library-review"));
            QCOMPARE(page->findChild<QLabel*>(QStringLiteral("library-title"))->text(), QStringLiteral("待复习媒体"));
        }
    }

    void createAndRenameAlbums()
    {
        Fixture f;
        f.seed({{.id = QStringLiteral("a1"), .title = QStringLiteral("One"), .album = QStringLiteral("A")}});
        auto* page = f.open();
        QMenu* menu = page->actions().createManagementMenu(page);
        QStringList values;
        for (QAction* a : menu->actions())
            values << a->objectName();
        // There is no rename, delete or rescan here: the first two come with an open album, the
        // last with a remembered directory.
        QCOMPARE(values, (QStringList{QStringLiteral("create"), QStringLiteral("select"), QStringLiteral("sort"),
                                      QStringLiteral("legacy")}));

        DialogDriver driver;
        QString blankError;
        bool stayedOpen = false;
        // The first save holds only blanks, so the dialog shows its error and stays open. The
        // second is trimmed: " 新专辑 " is stored without the spaces around it.
        driver.then([&](QDialog* d) {
            auto* field = d->findChild<QLineEdit*>(QStringLiteral("text-dialog-field"));
            field->setText(QStringLiteral("   "));
            d->findChild<QPushButton*>(QStringLiteral("text-dialog-save"))->click();
            blankError = d->findChild<QLabel*>(QStringLiteral("text-dialog-error"))->text();
            stayedOpen = d->isVisible();
            field->setText(QStringLiteral(" 新专辑 "));
            d->findChild<QPushButton*>(QStringLiteral("text-dialog-save"))->click();
        });
        choose(page, menu, QStringLiteral("create"), driver);
        QCOMPARE(blankError, QStringLiteral("请输入专辑名称"));
        QVERIFY(stayedOpen);
        // Creating an album also opens it, which the rename below relies on.
        QCOMPARE(page->state().album, std::optional<QString>(QStringLiteral("新专辑")));
        QVERIFY(f.library().albums().contains(QStringLiteral("新专辑")));

        // The open album, renamed, stays open under its new name.
        menu = page->actions().createManagementMenu(page);
        // The menu is made anew, since choose() deleted the first one and the entries depend on
        // the open album.
        QVERIFY(menu->findChild<QAction*>(QStringLiteral("rename")));
        driver.enter(QStringLiteral("改名"));
        choose(page, menu, QStringLiteral("rename"), driver);
        QCOMPARE(page->state().album, std::optional<QString>(QStringLiteral("改名")));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("library-title"))->text(), QStringLiteral("改名"));

        // Another album renamed from its card leaves the open one alone.
        driver.enter(QStringLiteral("A2"));
        choose(page, page->actions().createAlbumMenu(QStringLiteral("A"), page), QStringLiteral("rename"), driver);
        // A card's menu acts on the album it was made for, so the dialog starts with "A" although
        // "改名" is open.
        QCOMPARE(driver.initialTexts.last(), QStringLiteral("A"));
        QCOMPARE(page->state().album, std::optional<QString>(QStringLiteral("改名")));
        // Each item names its album, so a rename has to reach the stored items too.
        QCOMPARE(f.stored(QStringLiteral("a1"))->album(), QStringLiteral("A2"));

        // A name taken already fails with the store's text and changes nothing.
        driver.enter(QStringLiteral("A2"));
        choose(page, page->actions().createManagementMenu(page), QStringLiteral("rename"), driver);
        QCOMPARE(f.notice(), QStringLiteral("已有同名专辑，请先选择其他名称"));
        QCOMPARE(page->state().album, std::optional<QString>(QStringLiteral("改名")));
    }

    // Each row gives the buttons to press and what must be left of three items. Removing media
    // asks a second time, but only if the album has any, and declining that question cancels the
    // whole deletion. The default album cannot be dropped while its media are kept, so that choice
    // ends in a notice.
    void deleteAlbum_data()
    {
        QTest::addColumn<QString>("album");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("itemsLeft");
        QTest::addColumn<bool>("albumLeft");
        QTest::addColumn<QString>("notice");
        const QString title = QStringLiteral("删除专辑「A」？");
        const QString second = QStringLiteral("确认移除 2 个媒体副本？");
        QTest::newRow("cancel") << "A" << QStringList{u"album-delete-cancel"_s} << QStringList{title} << 3 << true << "";
        QTest::newRow("keep media") << "A" << QStringList{u"album-delete-keep"_s} << QStringList{title} << 3 << false << "";
        QTest::newRow("remove declined") << "A" << QStringList{u"album-delete-remove"_s, u"confirm-dialog-cancel"_s}
                                         << QStringList{title, second} << 3 << true << "";
        QTest::newRow("remove confirmed") << "A" << QStringList{u"album-delete-remove"_s, u"confirm-dialog-accept"_s}
                                          << QStringList{title, second} << 1 << false << "";
        QTest::newRow("remove empty album asks once")
            << "Empty" << QStringList{u"album-delete-remove"_s} << QStringList{QStringLiteral("删除专辑「Empty」？")} << 3
            << false << "";
        QTest::newRow("keep the default album's media")
            << "默认专辑" << QStringList{u"album-delete-keep"_s} << QStringList{QStringLiteral("删除专辑「默认专辑」？")} << 3
            << true << "默认专辑仍有媒体，请先移动媒体或明确选择移除副本";
    }

    void deleteAlbum()
    {
        QFETCH(QString, album);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, titles);
        QFETCH(int, itemsLeft);
        QFETCH(bool, albumLeft);
        QFETCH(QString, notice);
        Fixture f;
        // d1 names no album and so belongs to "默认专辑", which gives the last row an album that still
        // has media.
        f.seed({{.id = QStringLiteral("a1"), .title = QStringLiteral("One"), .album = QStringLiteral("A")},
                {.id = QStringLiteral("a2"), .title = QStringLiteral("Two"), .album = QStringLiteral("A")},
                {.id = QStringLiteral("d1"), .title = QStringLiteral("Three")}},
               LocalMediaLibrary({QStringLiteral("Empty")}, {}, {}, {}, {}));
        auto* page = f.open();
        page->controller().openAlbum(album);
        DialogDriver driver;
        for (const QString& button : buttons)
            driver.click(button);
        choose(page, page->actions().createManagementMenu(page), QStringLiteral("delete"), driver);
        // The titles prove which questions were asked, in which order and how often.
        QCOMPARE(driver.titles, titles);
        QCOMPARE(f.items().size(), itemsLeft);
        QCOMPARE(f.library().albums().contains(album), albumLeft);
        QCOMPARE(page->state().album.has_value(), albumLeft);   // a vanished album returns to the overview
        QCOMPARE(f.notice(), notice);
    }

    void batchMoveAndRemove()
    {
        Fixture f;
        f.seed({{.id = QStringLiteral("a1"), .title = QStringLiteral("One"), .album = QStringLiteral("A"), .cues = 2},
                {.id = QStringLiteral("a2"), .title = QStringLiteral("Two"), .album = QStringLiteral("A")},
                {.id = QStringLiteral("a3"), .title = QStringLiteral("Three"), .album = QStringLiteral("A")}});
        auto* page = f.open();
        page->controller().openAlbum(QStringLiteral("A"));
        runTask(page->actions().manage(LibraryCommand::select));
        QVERIFY(page->state().selecting);
        auto* media = classic(page)->mediaView();
        for (const QString& id : {QStringLiteral("a1"), QStringLiteral("a2")}) {
            const QModelIndex index = rowByKey(media, QStringLiteral("media-") + id);
            const auto* item = page->state().item(id);
            // The geometry needs the same facts the card is drawn with: selection mode is on, and
            // the item has cues or not. a1 has two and a2 none, so both shapes of card are
            // clicked.
            const auto g = LocalMediaCardGeometry::of(media->visualRect(index), true, !item->subtitles().isEmpty());
            clickAt(media, g.checkbox.center());
        }
        QCOMPARE(page->state().selected.ids(), (QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("library-selection-count"))->text(), QStringLiteral("已选择 2 项"));

        DialogDriver driver;
        // The move asks twice, first for the target album and then for confirmation, and the
        // answers are queued in that order.
        driver.enter(QStringLiteral("B"));
        driver.click(QStringLiteral("confirm-dialog-accept"));
        page->findChild<QPushButton*>(QStringLiteral("library-batch-move"))->click();
        // The click returns before the operation is over, so its end is awaited: all answers used
        // and the page no longer busy.
        QVERIFY(spinUntil([&] { return driver.done() && !page->state().busy; }));
        QCOMPARE(driver.initialTexts, QStringList{QStringLiteral("A")});
        QCOMPARE(driver.titles, (QStringList{QStringLiteral("批量移动媒体"), QStringLiteral("移动 2 个媒体？")}));
        QCOMPARE(f.stored(QStringLiteral("a1"))->album(), QStringLiteral("B"));
        QCOMPARE(f.stored(QStringLiteral("a2"))->album(), QStringLiteral("B"));
        QVERIFY(!page->state().selecting);
        QVERIFY(page->state().selected.isEmpty());

        runTask(page->actions().manage(LibraryCommand::select));
        page->controller().toggleSelected(QStringLiteral("a3"));
        driver.click(QStringLiteral("confirm-dialog-accept"));
        runTask(page->actions().batch(BatchAction::remove));
        QCOMPARE(driver.titles.last(), QStringLiteral("移除 1 个媒体？"));
        QVERIFY(!f.stored(QStringLiteral("a3")));
        QVERIFY(!page->state().selecting);
    }

    void importFilesThenDuplicates()
    {
        Fixture f;
        auto* page = f.open();
        const QString media = f.write(QStringLiteral("talk.mp3"), "not really audio");
        const QString subtitles = f.write(QStringLiteral("talk.srt"), kSrt);

        // Cancelled file dialog: nothing happens.
        runTask(page->imports().importMedia(false, std::nullopt));
        // No answer was queued, so the file dialog counts as cancelled and must leave neither a
        // notice nor a busy page behind.
        QCOMPARE(f.notice(), QString());
        QVERIFY(!page->state().busy);

        // The file dialog takes its answers from this queue. The two files share the name "talk"
        // and end up as one item with two subtitles.
        f.dialogs().answers.enqueue({media, subtitles});
        DialogDriver driver;
        driver.enter(QStringLiteral("默认专辑"));
        runTask(page->imports().importMedia(false, std::nullopt));
        QCOMPARE(f.dialogs().shownOptions.last().groups.front().label, QStringLiteral("音频、视频与字幕"));
        QCOMPARE(f.dialogs().shownOptions.last().groups.front().extensions.first(), QStringLiteral("mp3"));
        QCOMPARE(f.dialogs().shownOptions.last().groups.front().extensions.last(), QStringLiteral("lrc"));
        QCOMPARE(driver.initialTexts, QStringList{QStringLiteral("默认专辑")});
        QCOMPARE(f.notice(), QStringLiteral("已导入 1 个媒体，跳过 0 个重复文件"));
        // An import into one album opens that album; one split by sub-directories, or one that
        // brings nothing new, leaves the overview in place.
        QCOMPARE(page->state().album, std::optional<QString>(QStringLiteral("默认专辑")));
        QCOMPARE(f.items().size(), 1);
        QCOMPARE(f.items().first().subtitles().size(), 2);
        QVERIFY(!page->state().busy);
        QVERIFY(!page->state().status);

        // The same file again: the result dialog lists the duplicate; the view stays.
        page->controller().backToAlbums();
        f.dialogs().answers.enqueue({media});
        QString shown;
        driver.enter(QStringLiteral("默认专辑"));
        // A skipped file turns the outcome from a notice into a dialog, so this import needs one
        // answer more than the first.
        driver.then([&](QDialog* d) {
            shown = d->findChild<QPlainTextEdit*>(QStringLiteral("import-result-messages"))->toPlainText();
            d->findChild<QPushButton*>(QStringLiteral("import-result-ok"))->click();
        });
        runTask(page->imports().importMedia(false, std::nullopt));
        QCOMPARE(driver.titles.last(), QStringLiteral("已导入 0 个媒体，跳过 1 个重复文件"));
        QCOMPARE(shown, QStringLiteral("talk.mp3：已在「默认专辑」，保留原学习记录，跳过重复文件"));
        QVERIFY(page->state().inOverview());
    }

    void importDirectoryBySubdirectoryThenRescan()
    {
        Fixture f;
        auto* page = f.open();
        f.write(QStringLiteral("course/one/a.mp3"), "a");
        f.write(QStringLiteral("course/two/b.mp3"), "b");
        f.dialogs().answers.enqueue({f.source(QStringLiteral("course"))});
        DialogDriver driver;
        driver.enter(QStringLiteral("课程"));
        driver.click(QStringLiteral("arrangement-split"));
        runTask(page->imports().importMedia(true, std::nullopt));
        QCOMPARE(driver.initialTexts, QStringList{QStringLiteral("course")});
        QCOMPARE(driver.titles, (QStringList{QStringLiteral("导入到专辑"), QStringLiteral("目录专辑安排")}));
        QCOMPARE(f.notice(), QStringLiteral("已导入 2 个媒体，跳过 0 个重复文件"));
        QVERIFY(page->state().inOverview());
        QCOMPARE(f.library().directories().size(), 1);
        // The split choice is remembered with the directory, which lets the re-scan below place
        // three/c.mp3 without asking again.
        QVERIFY(f.library().directories().first().splitSubdirectories());

        // A re-scan asks nothing but which directory; the new file lands by its sub-directory.
        f.write(QStringLiteral("course/three/c.mp3"), "c");
        QMenu* menu = page->actions().createManagementMenu(page);
        QVERIFY(menu->findChild<QAction*>(QStringLiteral("rescan")));
        driver.click(QStringLiteral("rescan-option-0"));
        driver.click(QStringLiteral("import-result-ok"));   // the two files imported before are skipped
        choose(page, menu, QStringLiteral("rescan"), driver);
        // The driver also keeps the titles of earlier dialogs, so only the last two are compared.
        QCOMPARE(driver.titles.mid(driver.titles.size() - 2),
                 (QStringList{QStringLiteral("重新扫描目录"), QStringLiteral("已导入 1 个媒体，跳过 2 个重复文件")}));
        QCOMPARE(f.items().size(), 3);
        QVERIFY(driver.done());

        // A directory with nothing to import says so.
        QDir().mkpath(f.source(QStringLiteral("nothing")));
        f.dialogs().answers.enqueue({f.source(QStringLiteral("nothing"))});
        runTask(page->imports().importMedia(true, std::nullopt));
        QCOMPARE(f.notice(), QStringLiteral("此目录没有可导入的音频、视频或字幕"));

        // One whose only media file is named in GBK says why nothing came in, not that the file
        // is missing or empty.
        QDir().mkpath(f.source(QStringLiteral("gbk")));
        // These bytes are not valid UTF-8, so the name cannot be carried by a QString. It is built
        // as a QByteArray, and the file is created with POSIX calls instead of f.write().
        const QByteArray gbkName = QFile::encodeName(f.source(QStringLiteral("gbk"))) + "/\xD6\xD0\xCE\xC4.mp3";
        // O_EXCL makes the call fail if the file already exists, so a valid fd means a newly
        // created one.
        const int fd = ::open(gbkName.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "x", 1), ssize_t(1));
        ::close(fd);
        f.dialogs().answers.enqueue({f.source(QStringLiteral("gbk"))});
        runTask(page->imports().importMedia(true, std::nullopt));
        QCOMPARE(f.notice(), QStringLiteral("1 个文件的名称不是 UTF-8 编码，未能导入，请重命名后再导入"));
    }

    // Counts the progress texts drawn, not the files: 40 files must give at least one text but
    // fewer than 40. The last must still read 40 / 40, so the end of the import is drawn however
    // the files were batched.
    void importDrawsProgressOncePerBatch()
    {
        Fixture f;
        auto* page = f.open();
        constexpr int kFiles = 40;
        // Each file holds its own number, so no two have the same content and could pass for
        // duplicates.
        for (int i = 0; i < kFiles; ++i)
            f.write(QStringLiteral("many/%1.mp3").arg(i), QByteArray::number(i));
        QStringList drawn;
        connect(&page->controller(), &LocalMediaLibraryController::changed, page, [&] {
            if (page->state().status && page->state().status->startsWith(QStringLiteral("正在导入")))
                drawn.append(*page->state().status);
        });
        f.dialogs().answers.enqueue({f.source(QStringLiteral("many"))});
        DialogDriver driver;
        driver.enter(QStringLiteral("默认专辑"));
        driver.click(QStringLiteral("arrangement-together"));
        runTask(page->imports().importMedia(true, std::nullopt));
        QCOMPARE(f.notice(), QStringLiteral("已导入 40 个媒体，跳过 0 个重复文件"));
        QVERIFY2(!drawn.isEmpty() && drawn.size() < kFiles, qPrintable(QString::number(drawn.size())));
        QCOMPARE(drawn.last(), QStringLiteral("正在导入 40 / 40，请稍候…"));
    }

    // Progress saved after the page loaded (by the learning screen, another page) survives an edit.
    void editsApplyToTheStoredItem()
    {
        Fixture f;
        f.seed({{.id = QStringLiteral("c5"), .title = QStringLiteral("Old"), .cues = 3}});
        auto* page = f.open();
        LocalMediaItem elsewhere = *f.stored(QStringLiteral("c5"));
        elsewhere = elsewhere.copyWith({.positionMs = 5000, .mastered = LocalCueSet{0, 2}, .speed = 1.25});
        // This save goes round the page, whose loaded copy still has no progress. Writing that
        // copy back with the new title would lose the two mastered cues and the position.
        runTask(f.store().save(elsewhere));

        DialogDriver driver;
        driver.enter(QStringLiteral("New"));
        runTask(page->actions().edit(QStringLiteral("c5"), MediaEdit::title));
        auto stored = *f.stored(QStringLiteral("c5"));
        QCOMPARE(stored.title(), QStringLiteral("New"));
        QCOMPARE(stored.mastered().size(), 2);
        QCOMPARE(stored.positionMs(), qint64(5000));

        // New primary subtitles: learning state reset, the item's own settings kept.
        f.dialogs().answers.enqueue({f.write(QStringLiteral("new.srt"), kSrt)});
        // Replacing the original subtitles has to be confirmed, as the mastered cues are numbers
        // that refer to the old list.
        driver.click(QStringLiteral("confirm-dialog-accept"));
        runTask(page->actions().edit(QStringLiteral("c5"), MediaEdit::subtitle));
        QCOMPARE(driver.titles.last(), QStringLiteral("替换原文字幕？"));
        QCOMPARE(f.dialogs().shownOptions.last().groups.front().label, QStringLiteral("字幕"));
        stored = *f.stored(QStringLiteral("c5"));
        QCOMPARE(stored.subtitles().size(), 2);
        QVERIFY(stored.mastered().isEmpty());
        // The first cue of the new list is selected, since a number from the old list need not fit
        // the new one.
        QCOMPARE(stored.selectedSubtitle(), std::optional<int>(0));
        QCOMPARE(stored.positionMs(), qint64(5000));
        QCOMPARE(stored.speed(), 1.25);
        QCOMPARE(stored.title(), QStringLiteral("New"));
    }

    void translationSubtitles_data()
    {
        QTest::addColumn<int>("cues");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("notice");
        QTest::newRow("no cues yet") << 0 << kSrt << "请先添加原文字幕";
        QTest::newRow("no overlap") << 2 << QByteArray("1\n01:00:00,000 --> 01:00:02,000\n你好\n") << "译文时间与原文没有匹配，请检查所选字幕";
        // The file's only cue, from 0 to 1.5 s, matches the first of the two seeded cues and not
        // the second, hence 1 / 2.
        QTest::newRow("one of two matched") << 2 << QByteArray("1\n00:00:00,000 --> 00:00:01,500\n第一句\n")
                                            << "已匹配 1 / 2 句译文";
    }

    void translationSubtitles()
    {
        QFETCH(int, cues);
        QFETCH(QByteArray, file);
        QFETCH(QString, notice);
        Fixture f;
        f.seed({{.id = QStringLiteral("b7"), .title = QStringLiteral("T"), .cues = cues, .mastered = {}}});
        auto* page = f.open();
        f.dialogs().answers.enqueue({f.write(QStringLiteral("zh.srt"), file)});
        runTask(page->actions().edit(QStringLiteral("b7"), MediaEdit::translation));
        QCOMPARE(f.notice(), notice);
        // The expected notice decides the expected store content: only the matched row may write a
        // translation. value(0) yields a default cue for the row without subtitles, so it needs no
        // case of its own.
        const bool saved = notice.startsWith(QStringLiteral("已匹配"));
        QCOMPARE(f.stored(QStringLiteral("b7"))->subtitles().value(0).translation(),
                 saved ? QStringLiteral("第一句") : QString());
    }

    // Going back is a request the page may refuse, and back() then returns false. Three cases
    // follow each other: refused without effect while busy, refused but leaving the album, and
    // granted from the overview, where the page is popped.
    void backRequestsLeaveTheAlbumFirst()
    {
        Fixture f;
        f.seed({{.id = QStringLiteral("a1"), .title = QStringLiteral("One"), .album = QStringLiteral("A")}});
        auto* page = f.open();
        QPointer<LocalMediaLibraryPage> alive(page);
        Navigator* navigator = f.root().navigator();
        page->controller().openAlbum(QStringLiteral("A"));

        // While an operation runs, back does nothing.
        DialogDriver driver;
        bool refusedWhileBusy = false;
        driver.then([&](QDialog* d) {
            // Both halves matter, since back() also returns false when it leaves the album; only
            // the unchanged album shows that nothing happened.
            refusedWhileBusy = !navigator->back() && page->state().album == QStringLiteral("A");
            d->reject();
        });
        runTask(page->actions().manageAlbum(QStringLiteral("A"), AlbumAction::rename));
        QVERIFY(refusedWhileBusy);

        // Escape and the back control ask the navigator to go back: refused, back to the albums.
        QVERIFY(!navigator->back());
        QVERIFY(page->state().inOverview());
        QCOMPARE(navigator->top(), page);
        QVERIFY(navigator->back());
        // The popped page is deleted later, so pending deletions are delivered before the guarded
        // pointer can read null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive);
    }

    void embeddedPageLeavesTheAlbumOnEscape()
    {
        Fixture f;
        f.seed({{.id = QStringLiteral("a1"), .title = QStringLiteral("One"), .album = QStringLiteral("A")}});
        auto* page = f.open({}, true);
        // An embedded page hides its back control, yet Escape still has to lead out of an album.
        QVERIFY(!page->findChild<QToolButton*>(QStringLiteral("page-back"))->isVisible());
        page->controller().openAlbum(QStringLiteral("A"));
        page->setFocus();
        QTest::keyClick(page, Qt::Key_Escape);
        QVERIFY(page->state().inOverview());
    }

    void legacyImportPageReloadsWhenItCloses()
    {
        Fixture f;
        auto* page = f.open();
        // This is not passed to runTask, because the operation lasts as long as the import page is
        // open; the page on top is polled instead.
        page->actions().manage(LibraryCommand::legacy);
        QVERIFY(spinUntil([&] { return qobject_cast<LocalLegacyImportPage*>(f.root().navigator()->top()); }));
        // Changes the store behind the open page, so only the reload after the import page closes
        // can bring the item into its state.
        f.seed({{.id = QStringLiteral("a1"), .title = QStringLiteral("Migrated"), .album = QStringLiteral("旧版")}});
        f.root().navigator()->pop(true);
        QVERIFY(spinUntil([&] { return page->state().data->items().size() == 1; }));
    }

    void layoutAndSettingsFollowTheAppearance()
    {
        Fixture f;
        AppearanceSettings& appearance = f.services().appearance();
        runTask(appearance.load());
        // Provided on the root before the page opens, so that the page can follow these settings
        // from the start.
        f.root().provide(&appearance);
        f.seed({{.id = QStringLiteral("a1"), .title = QStringLiteral("One"), .album = QStringLiteral("A")}});
        auto* page = f.open();
        QVERIFY(page->findChild<QToolButton*>(QStringLiteral("open-settings"))->isVisible());

        // While an operation runs a layout choice is ignored.
        DialogDriver driver;
        driver.then([&](QDialog* d) {
            // Runs inside the dialog's callback, while create is still waiting. The choice is
            // dropped and not kept for later, as the layout is still classic once the operation
            // has ended.
            runTask(page->controller().changeLayout(LocalMediaLayout::cards));
            d->reject();
        });
        runTask(page->actions().manage(LibraryCommand::create));
        QCOMPARE(page->state().layout, LocalMediaLayout::classic);

        page->findChild<LocalMediaLayoutMenu*>()->layoutMenu()->findChild<QAction*>(QStringLiteral("local-layout-cards"))
            ->trigger();
        // The choice is saved in the background, so the test waits until no save is outstanding
        // before it goes on.
        QVERIFY(spinUntil([&] { return appearance.pendingSaves() == 0; }));
        QCOMPARE(appearance.layout(), LocalMediaLayout::cards);
        QCOMPARE(page->body()->objectName(), QStringLiteral("library-cards-body"));
        QCOMPARE(page->findChild<QLabel*>(QStringLiteral("library-title"))->text(), QStringLiteral("本地媒体学习"));
        QCOMPARE(page->findChild<LocalMediaLayoutMenu*>()->layout(), LocalMediaLayout::cards);

        // A layout chosen elsewhere reaches the page through the scope.
        runTask(appearance.selectLayout(LocalMediaLayout::classic));
        QCOMPARE(page->body()->objectName(), QStringLiteral("library-classic-body"));

        page->findChild<QToolButton*>(QStringLiteral("open-settings"))->click();
        QVERIFY(qobject_cast<SettingsPage*>(f.root().navigator()->top()));
        f.root().navigator()->popToRoot();
        // Deletes the popped settings page now, while the fixture it was opened from is still
        // whole.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void playOpensTheLearningScreenAndReloads()
    {
        Fixture f;
        f.seed({{.id = QStringLiteral("f1"), .title = QStringLiteral("Play me"), .album = QStringLiteral("A"), .cues = 2}});
        auto* page = f.open();
        page->controller().openAlbum(QStringLiteral("A"));
        // Playing before a learning page has been registered ends in a notice and not in an empty
        // screen.
        runTask(page->actions().play(QStringLiteral("f1")));
        QCOMPARE(f.notice(), QStringLiteral("学习页面暂未开放"));

        QPointer<QWidget> screen;
        // Starts as the layout that is not expected, so a value that was never handed over cannot
        // pass the check.
        LocalMediaLayout given = LocalMediaLayout::cards;
        f.root().pages().setLearningPage(
            [&](const LocalMediaItem& item, LocalMediaStore&, LocalMediaLayout layout, std::function<void(LocalMediaLayout)>) {
                given = layout;
                // The widget is created without a parent and handed to the caller, so the test
                // keeps only a guarded pointer to it.
                screen = new QLabel(item.title());
                return screen.data();
            });
        auto* media = classic(page)->mediaView();
        const QModelIndex index = rowByKey(media, QStringLiteral("media-f1"));
        // The two flags say that selection mode is off and that the item has cues, matching the
        // card on screen.
        clickAt(media, LocalMediaCardGeometry::of(media->visualRect(index), false, true).play.center());
        QVERIFY(spinUntil([&] { return screen && f.root().navigator()->top() == screen; }));
        QCOMPARE(given, LocalMediaLayout::classic);
        // The screen saves progress; the page shows it once the screen closes.
        runTask(f.store().save(f.stored(QStringLiteral("f1"))->copyWith({.mastered = LocalCueSet{0}})));
        f.root().navigator()->pop();
        // The page reloads on its own after the pop; its copy of the item had no mastered cue
        // until then.
        QVERIFY(spinUntil([&] { return page->state().data->items().first().mastered().size() == 1; }));
    }
};

QTEST_MAIN(TestLocalMediaLibraryPage)
#include "tst_library_page.moc"
