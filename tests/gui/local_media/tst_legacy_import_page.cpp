/*
 * Takes the legacy import page from an old SQLite database on disk to items in the store.
 * makeDatabase() and addRecord() write the database, chooseDatabase() answers the file dialog and
 * waits for the preview, and the tests then read rows and labels, start the import and check the
 * store through runTask(). init() opens the page through awaitPage(), so m_result receives
 * whatever the page closes with: true after a change, an invalid value when it is left by the back
 * action. cleanup() has to end that wait before the navigator is destroyed.
 */
#include "core/local_media/local_media_store.h"
#include "gui/named_child.h"
#include "gui/local_media/legacy_import_page.h"
#include "support/fake_platform.h"
#include "support/legacy_tables.h"
#include "support/run_task.h"
#include "support/sqlite_file.h"
#include "support/test_services.h"
#include "gui/ui/app_root.h"
#include "gui/ui/navigator.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTreeView>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace test_support;

namespace {

// Pushes the page and stores what it closes with. A QCoro task runs at once up to its first
// suspension, so the page is already pushed when the call returns. `result` is written later and
// has to outlive the task.
QCoro::Task<void> awaitPage(Navigator* navigator, QWidget* page, std::optional<QVariant>* result)
{
    auto wait = navigator->pushAndWait(page);
    *result = co_await std::move(wait);
}

} // namespace

class TestLocalLegacyImportPage : public QObject {
    Q_OBJECT

    std::unique_ptr<TestServices> m_services;
    std::unique_ptr<AppRoot> m_root;
    // cleanup() relies on this turning null when the page is gone, to tell whether there is still
    // something to pop.
    QPointer<LocalLegacyImportPage> m_page;
    // Has three states: no value while the page is open, an invalid QVariant when it closed
    // without a result, and a valid one otherwise.
    std::optional<QVariant> m_result;
    // Keeps the coroutine alive while the page is open. It is optional so that cleanup() can drop
    // it and init() can start a new one.
    std::optional<QCoro::Task<void>> m_waiter;

    LocalMediaStore& store() const { return m_services->services->localMedia(); }
    QString path(const QString& relative) const { return m_services->dirs.path(relative); }

    // A database with one album; `media` rows are (id, file name) under old/media/.
    QString makeDatabase(const QString& name, const QStringList& albums, const QList<QPair<int, QString>>& media)
    {
        const QString db = path(QStringLiteral("old/") + name);
        QDir().mkpath(path(QStringLiteral("old")));
        SqliteFile file(db);
        file.exec(QString::fromUtf8(kLegacyTables));
        // Ids follow the list order from 1. The media below all use album 1, so a database with
        // media needs at least one album. Names go into the SQL as they stand and must not contain
        // a single quote.
        for (int i = 0; i < albums.size(); ++i)
            file.exec(QStringLiteral("INSERT INTO user_local_album (id, name) VALUES (%1, '%2')").arg(i + 1).arg(albums[i]));
        for (const auto& [id, fileName] : media) {
            // Only the path is recorded. A test writes the media and subtitle files itself, which
            // lets it leave some out.
            const QString mediaPath = path(QStringLiteral("old/media/") + fileName);
            // The subtitle path is the media path with everything after its last dot replaced:
            // "lesson one.mp3" gives "lesson one.srt". The three strings go in with a single arg()
            // call, so a percent sign in one of them is not taken for a place to fill.
            file.exec(QStringLiteral("INSERT INTO user_local_media (id, album_id, file_name, file_path, created_at, "
                                     "subtitle_path) VALUES (%1, 1, '%2', '%3', 1700000000000, '%4')")
                          .arg(id)
                          .arg(fileName, mediaPath, mediaPath.section(u'.', 0, -2) + QStringLiteral(".srt")));
        }
        return db;
    }
    // `values` is pasted in as SQL, in the column order below: the caller quotes the texts and
    // writes NULL where there is no value.
    void addRecord(const QString& db, const QString& values)
    {
        SqliteFile file(db);
        file.exec(QStringLiteral("INSERT INTO user_local_media_sentence_record (id, media_id, start_time, end_time, "
                                 "text, status, updated_at, next_review, attempt_count, correct_count, error_count) "
                                 "VALUES (%1)")
                      .arg(values));
    }

    template <typename T>
    T* find(const QString& name) const
    {
        return test_support::namedChild<T>(*m_page, name);
    }
    // Asks whether the widget would show if the page did, so a widget scrolled out of view still
    // counts as shown. One inside a hidden parent does not.
    bool shown(const QString& name) const { return find<QWidget>(name)->isVisibleTo(m_page); }
    // Tries a label first and then a button, so tests can read either by name.
    QString text(const QString& name) const
    {
        if (auto* label = m_page->findChild<QLabel*>(name))
            return label->text();
        return find<QAbstractButton>(name)->text();
    }
    QTreeView* list() const { return find<QTreeView>(QStringLiteral("legacy-media-list")); }
    // Searches the top-level rows only, not the details below them, and returns an invalid index
    // when no title matches.
    QModelIndex row(const QString& title) const
    {
        QAbstractItemModel* model = list()->model();
        for (int i = 0; i < model->rowCount(); ++i) {
            const QModelIndex at = model->index(i, 0);
            if (at.data(Qt::DisplayRole).toString() == title)
                return at;
        }
        return {};
    }
    // Takes the box's position from the page's own geometry function, because a click elsewhere on
    // the row expands it and leaves the tick alone.
    void clickCheckBox(const QModelIndex& at)
    {
        const QRect area = LocalLegacyImportPage::checkBoxArea(list()->visualRect(at));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, area.center());
    }
    void click(const QString& name) { QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton); }
    // The answer is queued before the click that opens the dialog. The wait then covers the
    // reading of the preview, provided the page is already busy when click() returns.
    void chooseDatabase(const QString& db)
    {
        m_services->platform.fileDialogs->answers.enqueue({db});
        click(QStringLiteral("legacy-select-database"));
        QVERIFY(spinUntil([this] { return !m_page->busy(); }));
    }

private Q_SLOTS:
    void init()
    {
        m_services = std::make_unique<TestServices>();
        m_root = std::make_unique<AppRoot>();
        m_root->provide(m_services->services.get());
        m_root->navigator()->setRoot(new QWidget);
        m_root->resize(1000, 900);
        m_root->show();
        m_page = new LocalLegacyImportPage(store());
        // Cleared before the new wait starts, so a result left from the previous test cannot pass
        // for this one's.
        m_result.reset();
        m_waiter.emplace(awaitPage(m_root->navigator(), m_page, &m_result));
        QVERIFY(QTest::qWaitForWindowExposed(m_root.get()));
    }
    void cleanup()
    {
        // Let the waiting push finish before the navigator goes, so its coroutine ends too.
        if (!m_result && m_page)
            m_root->navigator()->pop();
        // Lets the coroutine that was waiting for the page run to its end while the navigator
        // still exists.
        QCoreApplication::processEvents();
        m_root.reset();
        m_waiter.reset();
        m_services.reset();
    }

    void migratesTheChosenMediaWithTheirLearningState()
    {
        QVERIFY(!shown(QStringLiteral("legacy-relocate-media")));
        QVERIFY(!shown(QStringLiteral("legacy-preview")));
        // Both media name a subtitle file, but only the one for lesson one is written below.
        const QString db = makeDatabase(QStringLiteral("korrin_7.db"), {QStringLiteral("听力")},
                                        {{1, QStringLiteral("lesson one.mp3")}, {2, QStringLiteral("lesson two.mp3")}});
        writeTestFile(path(QStringLiteral("old/media/lesson one.mp3")), "audio one");
        writeTestFile(path(QStringLiteral("old/media/lesson one.srt")),
                  "1\n00:00:01,000 --> 00:00:02,000\nHello world\n\n2\n00:00:03,000 --> 00:00:04,000\nGood night\n");
        writeTestFile(path(QStringLiteral("old/media/lesson two.mp3")), "audio two");
        // Same text and times as the first subtitle, so it matches cue 0. Status 3 ends up as
        // mastered, and the attempt count, given here as a quoted '5', has to arrive as the number
        // 5.
        addRecord(db, QStringLiteral("1, 1, 1000, 2000, 'Hello world', 3, 5, 1800000000000, '5', 4, 1"));
        // Matches cue 1; status 1 ends up in the wrong set, and NULL means that no review is
        // planned.
        addRecord(db, QStringLiteral("2, 1, 3000, 4000, 'Good night', 1, 4, NULL, 2, 0, 2"));
        // No subtitle has this text or these times, so the record is counted as unmatched and
        // shown under the media with a reason.
        addRecord(db, QStringLiteral("3, 1, 9000, 9500, 'Not in the file', 1, 3, NULL, 1, 0, 1"));

        chooseDatabase(db);
        const OpenFileOptions& options = m_services->platform.fileDialogs->shownOptions.last();
        QCOMPARE(options.groups.size(), size_t(1));
        QCOMPARE(options.groups[0].label, QStringLiteral("旧版 SQLite 数据库"));
        QCOMPARE(options.groups[0].extensions, (QStringList{u"db"_s, u"sqlite"_s, u"sqlite3"_s}));
        QCOMPARE(text(QStringLiteral("legacy-database-path")), QStringLiteral("数据库：") + db);
        QCOMPARE(text(QStringLiteral("legacy-summary")), QStringLiteral("1 个专辑 · 可迁入 2 · 已迁入 0 · 文件缺失或路径不明确 0"));
        QCOMPARE(text(QStringLiteral("legacy-matched")),
                 QStringLiteral("已匹配 2 条逐句记录，1 条无法唯一匹配。展开媒体可查看具体记录。"));
        QVERIFY(!shown(QStringLiteral("legacy-relocate-hint")));
        QVERIFY(!shown(QStringLiteral("legacy-error")));
        const QModelIndex one = row(QStringLiteral("lesson one.mp3"));
        const QModelIndex two = row(QStringLiteral("lesson two.mp3"));
        QVERIFY(one.isValid() && two.isValid());
        QVERIFY(one.data(LocalLegacyImportPage::KeyRole).toString().startsWith(QStringLiteral("legacy-media-k42v04:[1,")));
        QCOMPARE(one.data(LocalLegacyImportPage::StateRole).toString(), QStringLiteral("听力 · 可迁入"));
        QCOMPARE(one.data(LocalLegacyImportPage::CountsRole).toString(), QStringLiteral("2 句字幕 · 2 条已匹配记录 · 1 条待核对"));
        QCOMPARE(text(QStringLiteral("legacy-confirm-import")), QStringLiteral("确认迁入所选 2 个媒体"));

        // Expanding a row lists its paths and the record that stays behind.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualRect(one).center());
        QVERIFY(list()->isExpanded(one));
        QStringList details;
        for (int i = 0; i < list()->model()->rowCount(one); ++i)
            details.append(list()->model()->index(i, 0, one).data().toString());
        // Only the first and last details are compared; what lies between them is left open.
        QCOMPARE(details.first(), QStringLiteral("旧路径：") + path(QStringLiteral("old/media/lesson one.mp3")));
        QCOMPARE(details.last(), QStringLiteral("未迁入记录 #3：Not in the file\n原因：没有文字及时间可对应的字幕"));

        // With lesson two unticked, the import should take one of the two, and the button's count
        // falls from 2 to 1.
        clickCheckBox(two);
        QCOMPARE(two.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(text(QStringLiteral("legacy-confirm-import")), QStringLiteral("确认迁入所选 1 个媒体"));

        click(QStringLiteral("legacy-confirm-import"));
        // No events have run since the click, so the page must be busy as soon as the click
        // returns.
        QVERIFY(m_page->busy());
        QVERIFY(!find<QWidget>(QStringLiteral("legacy-back"))->isEnabled());
        QVERIFY(!m_root->navigator()->back()); // refused while busy
        QVERIFY(spinUntil([this] { return !m_page->busy(); }));

        QCOMPARE(text(QStringLiteral("legacy-result")), QStringLiteral("本次已迁入 1 个媒体"));
        QVERIFY(!shown(QStringLiteral("legacy-result-hint")));
        // The preview was read again after the import: one media moved from importable to already
        // imported, 2 and 0 becoming 1 and 1.
        QCOMPARE(text(QStringLiteral("legacy-summary")), QStringLiteral("1 个专辑 · 可迁入 1 · 已迁入 1 · 文件缺失或路径不明确 0"));
        // Looked up again, since an index from before the import must not be used on the reloaded
        // model.
        const QModelIndex done = row(QStringLiteral("lesson one.mp3"));
        QCOMPARE(done.data(LocalLegacyImportPage::StateRole).toString(), QStringLiteral("听力 · 已迁入，跳过"));
        QVERIFY(!(done.flags() & Qt::ItemIsUserCheckable));
        QCOMPARE(m_page->selected().size(), 1); // the fresh preview picks the rest again
        QCOMPARE(text(QStringLiteral("legacy-confirm-import")), QStringLiteral("确认迁入所选 1 个媒体"));

        // From here on the store is asked directly, so the checks do not depend on what the page
        // displays.
        const QList<LocalMediaItem> items = runTask(store().list());
        QCOMPARE(items.size(), 1);
        const LocalMediaItem& item = items.first();
        QCOMPARE(item.title(), QStringLiteral("lesson one"));
        QCOMPARE(item.album(), QStringLiteral("听力"));
        QCOMPARE(item.subtitles().size(), 2);
        // Learning state is kept by cue index: 0 is "Hello world" and 1 is "Good night".
        QVERIFY(item.mastered().contains(0));
        QVERIFY(item.wrong().contains(1));
        QCOMPARE(item.reviewAt().value(0), qint64(1800000000000));
        QCOMPARE(item.history().value(0).attempts(), qint64(5));
        QCOMPARE(item.history().value(1).errors(), qint64(2));

        click(QStringLiteral("legacy-return"));
        QVERIFY(spinUntil([this] { return m_result.has_value(); }));
        // True tells whoever opened the page that the library has changed.
        QCOMPARE(*m_result, QVariant(true));
    }

    void failedPreviewHidesThePreview()
    {
        const QString bogus = path(QStringLiteral("old/korrin_bad.db"));
        // The 22 characters repeated 100 times make 2200 bytes, longer than SQLite's 100-byte
        // header but without its opening signature.
        writeTestFile(bogus, QByteArray("this is not a database").repeated(100));
        chooseDatabase(bogus);
        QVERIFY(shown(QStringLiteral("legacy-error")));
        // Only the presence of a message is checked, not its wording.
        QVERIFY(!text(QStringLiteral("legacy-error")).isEmpty());
        QVERIFY(!shown(QStringLiteral("legacy-summary")));
        QVERIFY(!shown(QStringLiteral("legacy-media-list")));
        QVERIFY(!shown(QStringLiteral("legacy-confirm-import")));
        // The page stays usable: the database can be read again.
        QVERIFY(shown(QStringLiteral("legacy-reread-preview")));
        QVERIFY(find<QWidget>(QStringLiteral("legacy-reread-preview"))->isEnabled());
        // The system's back action leaves without a result.
        QVERIFY(m_root->navigator()->back());
        QVERIFY(spinUntil([this] { return m_result.has_value(); }));
        // The wait ended, but with an invalid value, which differs from the true of a finished
        // import.
        QVERIFY(!m_result->isValid());
    }

    // The button has two captions: with ticked media it gives their number, otherwise it offers to
    // create the albums alone. It is disabled only in the row with neither albums nor media.
    void importButtonFollowsAlbumsAndSelection_data()
    {
        QTest::addColumn<QStringList>("albums");
        QTest::addColumn<bool>("withMedia");
        QTest::addColumn<bool>("untick");
        QTest::addColumn<QString>("buttonText");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("albums only") << QStringList{u"旧专辑"_s} << false << false << "迁入专辑" << true;
        QTest::newRow("nothing at all") << QStringList{} << false << false << "迁入专辑" << false;
        // Unticking the only media leaves the album to create, so the button stays enabled and
        // changes its caption.
        QTest::newRow("all unticked, album to create") << QStringList{u"旧专辑"_s} << true << true << "迁入专辑" << true;
        QTest::newRow("ticked media") << QStringList{u"旧专辑"_s} << true << false << "确认迁入所选 1 个媒体" << true;
    }
    void importButtonFollowsAlbumsAndSelection()
    {
        QFETCH(QStringList, albums);
        QFETCH(bool, withMedia);
        QFETCH(bool, untick);
        QFETCH(QString, buttonText);
        QFETCH(bool, enabled);
        QList<QPair<int, QString>> media;
        if (withMedia) {
            // The file has to exist, or the media would be counted as missing and there would be
            // nothing to untick.
            media.append({1, QStringLiteral("a.mp3")});
            writeTestFile(path(QStringLiteral("old/media/a.mp3")), "audio");
        }
        chooseDatabase(makeDatabase(QStringLiteral("korrin_1.db"), albums, media));
        QVERIFY(shown(QStringLiteral("legacy-summary")));
        // The note about missing media shows exactly when the database has none.
        QCOMPARE(shown(QStringLiteral("legacy-no-media")), !withMedia);
        if (untick)
            clickCheckBox(row(QStringLiteral("a.mp3")));
        QCOMPARE(text(QStringLiteral("legacy-confirm-import")), buttonText);
        QCOMPARE(find<QWidget>(QStringLiteral("legacy-confirm-import"))->isEnabled(), enabled);
    }

    void importWithoutMediaCreatesAlbumsAndReportsAChange()
    {
        chooseDatabase(makeDatabase(QStringLiteral("korrin_1.db"), {QStringLiteral("旧专辑")}, {}));
        click(QStringLiteral("legacy-confirm-import"));
        QVERIFY(spinUntil([this] { return !m_page->busy(); }));
        QCOMPARE(text(QStringLiteral("legacy-result")), QStringLiteral("本次已迁入 0 个媒体"));
        // The album exists in the store although no item was imported into it.
        QVERIFY(runTask(store().library()).albums().contains(QStringLiteral("旧专辑")));
        // The title bar's back button closes with the result.
        click(QStringLiteral("legacy-back"));
        QVERIFY(spinUntil([this] { return m_result.has_value(); }));
        // Creating an album is enough for the page to report a change, even with 0 media imported.
        QCOMPARE(*m_result, QVariant(true));
    }

    void anotherDatabaseClearsDirectoryAndResult()
    {
        writeTestFile(path(QStringLiteral("old/media/a.mp3")), "audio");
        const QString first = makeDatabase(QStringLiteral("korrin_1.db"), {QStringLiteral("A")}, {{1, QStringLiteral("a.mp3")}});
        chooseDatabase(first);
        // An empty directory: choosing it is what matters here, not finding media in it.
        const QString moved = path(QStringLiteral("moved"));
        QDir().mkpath(moved);
        // Directory dialogs take their answers from the same queue as file dialogs.
        m_services->platform.fileDialogs->answers.enqueue({moved});
        click(QStringLiteral("legacy-relocate-media"));
        QVERIFY(spinUntil([this] { return !m_page->busy(); }));
        QCOMPARE(m_services->platform.fileDialogs->directoryAcceptLabels, QStringList{u"使用此媒体目录"_s});
        QCOMPARE(text(QStringLiteral("legacy-media-directory")), QStringLiteral("媒体目录：") + moved);
        click(QStringLiteral("legacy-confirm-import"));
        QVERIFY(spinUntil([this] { return !m_page->busy(); }));
        QVERIFY(shown(QStringLiteral("legacy-result")));

        // A cancelled dialog changes nothing.
        click(QStringLiteral("legacy-select-database"));
        // Nothing was queued for this dialog, so it ends without a choice.
        QVERIFY(spinUntil([this] { return !m_page->busy(); }));
        QVERIFY(shown(QStringLiteral("legacy-media-directory")));
        QVERIFY(shown(QStringLiteral("legacy-result")));

        // The second database has one album and no media, so any count, directory or result left
        // over from the first would show in the checks below.
        chooseDatabase(makeDatabase(QStringLiteral("korrin_2.db"), {QStringLiteral("B")}, {}));
        QVERIFY(!shown(QStringLiteral("legacy-media-directory")));
        QVERIFY(!shown(QStringLiteral("legacy-result-card")));
        QCOMPARE(text(QStringLiteral("legacy-summary")), QStringLiteral("1 个专辑 · 可迁入 0 · 已迁入 0 · 文件缺失或路径不明确 0"));
    }
};

QTEST_MAIN(TestLocalLegacyImportPage)
#include "tst_legacy_import_page.moc"
