// Screenshots of the library page in the classic layout: the albums overview, an open album and
// the import result dialog, written to $VELDMARK_SCREENSHOT_DIR (or a temporary folder).

#include "support/screenshots.h"
#include "gui/local_media/library_page_fixture.h"
#include "gui/page_fixture.h"
#include "gui/wait_painted.h"

#include "gui/shell/home_shell.h"
#include "gui/ui/theme.h"

#include <QLabel>
#include <QtTest>

using library_test::DialogDriver;
using library_test::Fixture;
using library_test::ItemSpec;
using test_support::runTask;
using test_support::spinUntil;

namespace {

// The caller owns `fallback` because QTemporaryDir deletes its folder when it goes out of scope;
// the returned path has to stay usable until the last picture of that test is saved.
QString outputDirectory(QTemporaryDir& fallback)
{
    return test_support::screenshotDirectory(fallback.path());
}

// A fixed time in milliseconds. It is both the base of the sample review times and the clock
// handed to the page, so which cues are due does not depend on the day the test runs.
constexpr qint64 kNow = 1750000000000LL;

// Five items in two albums, chosen to differ: with and without cues, with and without progress,
// and two with `video` set to false. The ids matter to the tests, since `screenshots` selects one
// of them by its id.
QList<ItemSpec> sampleLibrary()
{
    const QString six = QStringLiteral("BBC 六分钟英语");
    const QString friends = QStringLiteral("老友记 第一季");
    // Relative to `kNow`, cues 0 and 1 fell due 1000 ms and 500 ms ago, while cue 2 comes due
    // 86400000 ms, or 24 hours, later. A page whose clock returns `kNow` therefore has two cues
    // past their time and one still ahead.
    LocalCueTimes due;
    due.insert(0, kNow - 1000);
    due.insert(1, kNow - 500);
    due.insert(2, kNow + 86400000);
    // Positions are in milliseconds: 185000 is 3:05 and 3725000 is 1:02:05, so the samples include
    // one position below an hour and one above. Cue 12 of the first item is ignored and stays out
    // of its mastered list, 0 to 11.
    return {
        {.id = QStringLiteral("61a8c0000001"), .title = QStringLiteral("Why do we procrastinate?"), .album = six,
         .cues = 84, .mastered = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, .ignored = {12}, .reviewAt = due,
         .positionMs = 185000},
        {.id = QStringLiteral("61a8c0000002"), .title = QStringLiteral("The benefits of learning a language in adulthood"),
         .album = six, .cues = 96, .mastered = {0, 1, 2}, .positionMs = 62000, .video = false},
        {.id = QStringLiteral("61a8c0000003"), .title = QStringLiteral("Is it OK to tell white lies?"), .album = six,
         .video = false},
        {.id = QStringLiteral("61a8c0000004"), .title = QStringLiteral("S01E01 The One Where Monica Gets a Roommate"),
         .album = friends, .cues = 312, .mastered = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, .reviewAt = due,
         .positionMs = 3725000},
        {.id = QStringLiteral("61a8c0000005"), .title = QStringLiteral("S01E02 The One with the Sonogram at the End"),
         .album = friends, .cues = 298, .positionMs = 0},
    };
}

} // namespace

// Each test builds its own fixture and output folder. Two of them open the page alone through
// `Fixture`; the one in the shell goes through `PageFixture` and the program's services.
class TestLocalMediaLibraryDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One window is carried through all the steps, so their order matters: the album has to be
    // open before an item in it is selected, and selecting ends before the import starts.
    void screenshots()
    {
        KorrinTheme::apply(LocalMediaLayout::classic);
        QTemporaryDir fallback;
        const QString out = outputDirectory(fallback);
        Fixture f;
        // No sample item belongs to "TED 演讲"; that name enters through the library passed here,
        // beside the two albums the items name.
        f.seed(sampleLibrary(), LocalMediaLibrary({QStringLiteral("TED 演讲")}, {}, {}, {}, {}));
        f.root().resize(1100, 860);
        auto* page = f.open([] { return kNow; });
        QVERIFY(test_support::waitPainted(&f.root()));
        // The names of elements not fully shown are joined into one string and compared with an
        // empty one, so a failure prints which elements were cut off instead of a bare false.
        QCOMPARE(test_support::notFullyShown(&f.root(), {QStringLiteral("library-title"), QStringLiteral("library-search"),
                                                         QStringLiteral("library-albums")})
                     .join(QStringLiteral(", ")),
                 QString());
        QVERIFY(f.root().grab().save(out + QStringLiteral("/library_albums.png")));

        page->controller().openAlbum(QStringLiteral("BBC 六分钟英语"));
        QVERIFY(test_support::waitPainted(&f.root()));
        QCOMPARE(test_support::notFullyShown(&f.root(), {QStringLiteral("library-summary"), QStringLiteral("library-filter-tabs")})
                     .join(QStringLiteral(", ")),
                 QString());
        QVERIFY(f.root().grab().save(out + QStringLiteral("/library_album.png")));

        // The same command is sent again after the picture, so selecting is over before the import
        // begins.
        runTask(page->actions().manage(LibraryCommand::select));
        // This item belongs to the album opened above. Nothing was selected before, so the bar is
        // expected to count exactly 1.
        page->controller().toggleSelected(QStringLiteral("61a8c0000002"));
        QVERIFY(test_support::waitPainted(&f.root()));
        QCOMPARE(test_support::notFullyShown(&f.root(), {QStringLiteral("library-selection-bar")}).join(QStringLiteral(", ")),
                 QString());
        QCOMPARE(f.root().findChild<QLabel*>(QStringLiteral("library-selection-count"))->text(), QStringLiteral("已选择 1 项"));
        QVERIFY(f.root().grab().save(out + QStringLiteral("/library_album_selecting.png")));
        runTask(page->actions().manage(LibraryCommand::select));

        // The result dialog of an import that skipped duplicates and met a bad subtitle file.
        const QString media = f.write(QStringLiteral("talk.mp3"), "talk");
        // Shares the base name "talk" with the media file but holds no subtitle cues, which gives
        // the import its bad subtitle file.
        const QString subtitles = f.write(QStringLiteral("talk.srt"), "not a subtitle file");
        // Puts talk.mp3 into the album beforehand, so that choosing the same file again below
        // makes it the duplicate. news.mp3 is the one media file the album does not have yet.
        runTask(f.store().importFileResult(QStringLiteral("BBC 六分钟英语"), QStringLiteral("talk.mp3"), media));
        const QString other = f.write(QStringLiteral("news.mp3"), "news");
        // The file choice and the dialog steps are queued before the import starts, because
        // `runTask` does not return until the import has finished and nothing could answer it in
        // between.
        f.dialogs().answers.enqueue({media, subtitles, other});
        DialogDriver driver;
        driver.enter(QStringLiteral("BBC 六分钟英语"));
        bool grabbed = false;
        // QVERIFY and QCOMPARE return from this lambda alone, not from the test. `grabbed` carries
        // the result out and is checked after the import, which also catches a dialog that never
        // appeared.
        driver.then([&](QDialog* d) {
            QVERIFY(test_support::waitPainted(d));
            QCOMPARE(test_support::notFullyShown(d, {QStringLiteral("import-result-ok")}).join(QStringLiteral(", ")), QString());
            grabbed = d->grab().save(out + QStringLiteral("/library_import_result.png"));
            // Taken before `accept()`, while the result dialog is still open over the page.
            QVERIFY(f.root().grab().save(out + QStringLiteral("/library_import_result_window.png")));
            d->accept();
        });
        runTask(page->imports().importMedia(false, std::nullopt));
        QVERIFY(grabbed);
        qInfo("screenshots in %s", qPrintable(out));
    }

    // The page as the home shell's local media destination, over the program's store.
    void embeddedInTheHomeShell()
    {
        QTemporaryDir fallback;
        const QString out = outputDirectory(fallback);
        test_support::PageFixture f(LocalMediaLayout::classic);
        f.signIn();
        // The page is registered and the album created before the shell selects the destination,
        // so that the page exists for it and finds the album on its first load.
        LocalMediaLibraryPage::registerPages(f.root->pages(), f.services->localMedia());
        runTask(f.services->localMedia().createAlbum(QStringLiteral("TED 演讲")));
        auto* shell = new HomeShell;
        f.navigator()->setRoot(shell);
        f.resizeTo(1200, 760);
        shell->selectDestination(HomeDestination::localMedia);
        auto* page = shell->findChild<LocalMediaLibraryPage*>();
        QVERIFY(page && page->embedded());
        // The embedded page loads from the store asynchronously. Waiting for the end of loading
        // keeps a half-loaded page out of the picture.
        QVERIFY(spinUntil([&] { return !page->state().loading; }));
        QVERIFY(test_support::waitPainted(&f.window));
        QVERIFY(f.window.grab().save(out + QStringLiteral("/library_in_shell.png")));
    }

    // In a narrow and a wide window: the busy text stands on one line in its pill, and a title
    // longer than the bar's room ends in "…".
    void busyTextAndTitleFit_data()
    {
        // The same long album name is used at both widths: 420 is too narrow for it and must
        // shorten it, 1400 must show it whole.
        QTest::addColumn<int>("width");
        QTest::newRow("420") << 420;
        QTest::newRow("1400") << 1400;
    }
    void busyTextAndTitleFit()
    {
        QFETCH(int, width);
        KorrinTheme::apply(LocalMediaLayout::classic);
        const QString album = QStringLiteral("BBC 六分钟英语 · 二〇二四年全年合集");
        Fixture f;
        f.seed({{.id = QStringLiteral("61a8c0000001"), .title = QStringLiteral("Why do we procrastinate?"), .album = album}});
        f.root().resize(width, 800);
        auto* page = f.open([] { return kNow; });
        page->controller().openAlbum(album);
        // The busy state is written directly and drawn with `render()`, so it stands still while
        // it is measured; a real import would change it on its own schedule.
        LocalMediaLibraryPageState& state = page->controller().mutableState();
        state.busy = true;
        state.status = QStringLiteral("正在选择媒体…");
        page->controller().render();
        QVERIFY(test_support::waitPainted(&f.root()));

        auto* status = page->findChild<QLabel*>(QStringLiteral("library-status"));
        QVERIFY(status && status->isVisible());
        QCOMPARE(status->text(), QStringLiteral("正在选择媒体…"));
        // A wrapped text needs at least two line spacings. With a spacing of 20, any height below
        // 40 passes, which leaves room for the padding around a single line.
        QVERIFY2(status->height() < 2 * status->fontMetrics().lineSpacing(), qPrintable(QString::number(status->height())));
        // The height alone would not reveal a line cut off at the side, so the text's width is
        // measured against the room inside the label.
        QVERIFY(status->fontMetrics().horizontalAdvance(status->text()) <= status->contentsRect().width());

        auto* title = page->findChild<QLabel*>(QStringLiteral("library-title"));
        QVERIFY(title);
        // The label's own text is measured, so the shortening has to be done in the text itself;
        // that is also why the checks below can look for "…" in it.
        QVERIFY(title->fontMetrics().horizontalAdvance(title->text()) <= title->contentsRect().width());
        if (width == 420)
            QVERIFY2(title->text().endsWith(QStringLiteral("…")), qPrintable(title->text()));
        else
            QCOMPARE(title->text(), album);
        // Takes the page back to idle before the fixture is destroyed.
        state.busy = false;
        state.status.reset();
        page->controller().render();
    }
};

// Supplies `main` with an application object, which widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestLocalMediaLibraryDisplay)
#include "tst_library_page_display.moc"
