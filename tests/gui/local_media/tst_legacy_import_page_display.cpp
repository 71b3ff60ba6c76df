// Renders the legacy import page with a preview in both themes and writes PNGs to
// $VELDMARK_SCREENSHOT_DIR (or a temporary folder) for a look by eye.

#include "core/local_media/local_media_store.h"
#include "gui/local_media/legacy_import_page.h"
#include "support/fake_platform.h"
#include "support/legacy_tables.h"
#include "support/run_task.h"
#include "support/sqlite_file.h"
#include "support/test_services.h"
#include "gui/ui/theme.h"
#include "gui/ui/app_root.h"
#include "gui/ui/navigator.h"
#include "gui/wait_painted.h"

#include <QPushButton>
#include <QScrollArea>
#include <QTreeView>
#include <QtTest>

using namespace test_support;

// The pictures are for a person to judge. The test itself fails only if the preview does not
// arrive, the window is not painted, the select button is cut off or a picture cannot be saved.
class TestLocalLegacyImportPageDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rendersAPreview_data()
    {
        QTest::addColumn<LocalMediaLayout>("layout");
        QTest::newRow("classic") << LocalMediaLayout::classic;
        QTest::newRow("cards") << LocalMediaLayout::cards;
    }
    void rendersAPreview()
    {
        QFETCH(LocalMediaLayout, layout);
        // Applied before any widget is created, so the whole window is built under the layout
        // being drawn.
        KorrinTheme::apply(layout);
        TestServices services;
        const TempAppDirs& dirs = services.dirs;
        FakePlatform& platform = services.platform;
        LocalMediaStore& store = services->localMedia();
        const QString media = dirs.path(QStringLiteral("old/media/"));
        const QString db = dirs.path(QStringLiteral("old/korrin_20250925.db"));
        writeTestFile(media + QStringLiteral("新概念英语 第一册 Lesson 1.mp3"), "audio");
        // Three cues: the records for "Excuse me!" and "Yes?" below have the same text and times
        // as the first two, while "Pardon?" at 7000 ms corresponds to none.
        writeTestFile(media + QStringLiteral("新概念英语 第一册 Lesson 1.srt"),
                  "1\n00:00:01,000 --> 00:00:02,000\nExcuse me!\n\n2\n00:00:03,000 --> 00:00:04,000\nYes?\n\n"
                  "3\n00:00:05,000 --> 00:00:06,000\nIs this your handbag?\n");
        writeTestFile(media + QStringLiteral("Friends S01E01.mkv"), "video");
        writeTestFile(media + QStringLiteral("old talk.rmvb"), "video");
        {
            // The block ends the life of the SqliteFile before the page is asked to read the same
            // database.
            QDir().mkpath(dirs.path(QStringLiteral("old")));
            SqliteFile file(db);
            file.exec(QString::fromUtf8(kLegacyTables));
            // The third album's name is 130 characters long, which shows how the page copes with a
            // name too wide for a line.
            file.exec(QStringLiteral("INSERT INTO user_local_album (id, name) VALUES (1, '新概念英语'), (2, '美剧精听'), "
                                     "(3, '%1')").arg(QString(130, u'长')));
            // The rows differ on purpose: one with media and subtitles on disk, one whose subtitle
            // file is not written, one with a Windows path that was never created, and one with no
            // subtitle path. %1 stands for the media folder wherever it appears.
            const QStringList rows{
                QStringLiteral("1, 1, '新概念英语 第一册 Lesson 1.mp3', '%1新概念英语 第一册 Lesson 1.mp3', 1, '%1新概念英语 第一册 Lesson 1.srt'").arg(media),
                QStringLiteral("2, 2, 'Friends S01E01.mkv', '%1Friends S01E01.mkv', 2, '%1Friends S01E01.en.srt'").arg(media),
                QStringLiteral("3, 2, 'Friends S01E02.mkv', 'D:\\美剧\\Friends S01E02.mkv', 3, ''"),
                QStringLiteral("4, 1, 'old talk.rmvb', '%1old talk.rmvb', 4, ''").arg(media),
            };
            for (const QString& r : rows)
                file.exec(QStringLiteral("INSERT INTO user_local_media (id, album_id, file_name, file_path, created_at, "
                                         "subtitle_path) VALUES (%1)").arg(r));
            // The doubled quote in the fourth text is SQL's way of writing one apostrophe. The
            // last record refers to media 9, which has no row in the media table.
            file.exec(QStringLiteral(
                "INSERT INTO user_local_media_sentence_record (id, media_id, start_time, end_time, text, status, "
                "updated_at) VALUES (1, 1, 1000, 2000, 'Excuse me!', 3, 1), (2, 1, 3000, 4000, 'Yes?', 1, 1), "
                "(3, 1, 7000, 8000, 'Pardon?', 1, 1), (4, 2, 1000, 2000, 'How you doin''?', 2, 1), "
                "(5, 2, 3000, 4000, 'We were on a break!', 1, 1), (6, 9, 0, 1000, 'Where is my pen?', 1, 1)"));
        }

        // Declared after the services, so it is destroyed before them.
        AppRoot root;
        root.provide(services.services.get());
        root.navigator()->setRoot(new QWidget);
        root.resize(1100, 1000);
        auto* page = new LocalLegacyImportPage(store);
        root.navigator()->push(page);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        platform.fileDialogs->answers.enqueue({db});
        QTest::mouseClick(page->findChild<QPushButton*>(QStringLiteral("legacy-select-database")), Qt::LeftButton);
        // Being idle is not enough, because a failed read would end that way too; the preview has
        // to be there.
        QVERIFY(spinUntil([page] { return !page->busy() && page->preview().has_value(); }));
        auto* list = page->findChild<QTreeView*>(QStringLiteral("legacy-media-list"));
        // Opens the first media, so that the picture also shows detail lines.
        list->expand(list->model()->index(0, 0));
        QVERIFY(waitPainted(&root));
        // The list scrolls with the page; the button above it is shown whole.
        QCOMPARE(notFullyShown(&root, {QStringLiteral("legacy-select-database")}).join(QStringLiteral(", ")), QString());

        // Removed with its contents when the test function returns, so pictures written here do
        // not remain.
        QTemporaryDir fallback;
        const QString path = screenshotDirectory(fallback.path()) +
                             QStringLiteral("/legacy-import-%1.png").arg(localMediaLayoutName(layout));
        const QImage image = root.grab().toImage();
        QVERIFY(image.save(path));
        qInfo("screenshot: %s", qPrintable(path));
        // The whole scrolling column, down to the import button.
        auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("legacy-import-scroll"));
        // replace() changes the string it is called on, so it works on a copy and `path` keeps its
        // value. The second picture gets the same name with "-full" before the extension.
        const QString full = QString(path).replace(QStringLiteral(".png"), QStringLiteral("-full.png"));
        // Draws the widget inside the scroll area at its full height, including what lies outside
        // the visible part.
        QVERIFY(scroll->widget()->grab().save(full));
        // The layout is not tied to this window, so classic is put back at the end.
        KorrinTheme::apply(LocalMediaLayout::classic);
    }
};

QTEST_MAIN(TestLocalLegacyImportPageDisplay)
#include "tst_legacy_import_page_display.moc"
