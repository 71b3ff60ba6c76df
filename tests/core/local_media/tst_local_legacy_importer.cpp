/*
 * Tests the import of an old SQLite library into LocalMediaStore, which runs in two steps: a
 * preview reads the old database and decides what can be taken, then an import copies the chosen
 * entries. A test fills the old tables and writes small files through the helpers, runs the
 * preview, and hands that same preview with a list of source keys to the import. The helpers share
 * m_dirs, m_store and m_db, which init() builds anew for each test, so rows and files must be in
 * place before preview() is called. Reasons and notes are compared as full strings, so a reworded
 * message fails a test.
 */
#include "core/base/errors.h"
#include "core/local_media/local_legacy_importer.h"
#include "core/local_media/local_media_store.h"
#include "support/run_task.h"
#include "support/sqlite_file.h"
#include "support/temp_app_dirs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>


using namespace Qt::StringLiterals;
using namespace test_support;

namespace {

// Some columns have no type on purpose of the tests: SQLite would turn '7' into the number 7 in an
// INTEGER column, but keeps it as text in an untyped one such as id, start_time, status or
// attempt_count. As user_local_media.id is not an INTEGER PRIMARY KEY, it is no alias of the rowid
// either, so rows can be stored in an order that differs from their ids.
const char* const kSchema = R"sql(
CREATE TABLE user_local_album (id INTEGER PRIMARY KEY, name TEXT, is_deleted INTEGER DEFAULT 0,
                               directory_path TEXT);
CREATE TABLE user_local_media (id, album_id INTEGER, file_name TEXT, file_path TEXT, created_at INTEGER,
                               is_deleted INTEGER DEFAULT 0, adjusted_subtitle_path TEXT, subtitle_path TEXT,
                               translated_subtitle_path TEXT);
CREATE TABLE user_local_media_sentence_record (id INTEGER PRIMARY KEY, media_id INTEGER, start_time, end_time,
                               text TEXT, translation TEXT, status, is_deleted INTEGER DEFAULT 0,
                               updated_at INTEGER, next_review INTEGER, start_review_time INTEGER,
                               review_progress, last_review_time, attempt_count, correct_count,
                               error_count, note TEXT, notes TEXT);
)sql";

using Db = SqliteFile;

// Replaces an existing file. The data is flushed when `f` goes out of scope, so the file is
// complete once the call returns.
void writeFile(const QString& path, const QByteArray& bytes)
{
    // QFile::open does not create parent directories.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // qFatal ends the whole run, because a test that went on without its input would fail later
    // for a misleading reason.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

// Doubles single quotes so a value can stand inside an SQL string literal: it's becomes it''s. The
// caller adds the outer quotes. The parameter is a copy because replace() changes the string in
// place.
QString sql(QString text)
{
    return text.replace(u'\'', QStringLiteral("''"));
}


// Joins each record's id and reason, as in "3=reason", so that one comparison covers which records
// were left over, why, and in what order.
QStringList reasons(const QList<LegacyUnmatchedRecord>& records)
{
    QStringList out;
    for (const auto& r : records)
        out.append(r.id + u'=' + r.reason);
    return out;
}

} // namespace

// QtTest runs each private slot as a test of its own, with init() before it and cleanup() after
// it. A slot whose name ends in _data only supplies the rows for the slot of the same name. The
// methods above the slots are plain helpers and are not run by themselves.
class TestLocalLegacyImporter : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppDirs> m_dirs;
    // Declared after m_dirs, since it works in a directory that m_dirs provides; members are
    // destroyed in reverse order, so the store goes first.
    std::unique_ptr<LocalMediaStore> m_store;
    // Path of the old database. It lies in old/, apart from the media/ directory that media()
    // points to, so files below media/ are not beside the database.
    QString m_db;

    QString media(const QString& relative) const { return m_dirs->path(QStringLiteral("media/") + relative); }
    void exec(const QString& statements)
    {
        // The Db object lives only for this call, so the tests hold none open while the importer
        // reads the same file.
        Db db(m_db);
        db.exec(statements);
    }
    void addAlbum(int id, const QString& name, const QString& directory = {}, bool deleted = false)
    {
        // The values follow the column order of the schema, where is_deleted comes before
        // directory_path. A null directory is stored as SQL NULL, while an empty but non-null
        // string would be stored as ''.
        exec(QStringLiteral("INSERT INTO user_local_album VALUES (%1, '%2', %3, %4)")
                 .arg(id)
                 .arg(sql(name))
                 .arg(deleted ? 1 : 0)
                 .arg(directory.isNull() ? QStringLiteral("NULL") : u'\'' + sql(directory) + u'\''));
    }
    // `id` is SQL (a number or a quoted text).
    void addMedia(const QString& id, int album, const QString& path, const QString& subtitle = {},
                  const QString& translation = {}, bool deleted = false, const QString& adjusted = {})
    {
        // `id` goes in unquoted, so u"7" is stored as a number and u"'7'" as text. The file name
        // is left empty and created_at is fixed at 1700000000000, which shows up again in the
        // source key. The last three columns are the adjusted, the original and the translated
        // subtitle path, in another order than the parameters.
        exec(QStringLiteral("INSERT INTO user_local_media VALUES (%1, %2, '', '%3', 1700000000000, %4, '%5', '%6', '%7')")
                 .arg(id)
                 .arg(album)
                 .arg(sql(path))
                 .arg(deleted ? 1 : 0)
                 .arg(sql(adjusted), sql(subtitle), sql(translation)));
    }
    // `rest`: SQL for status .. notes, or empty for defaults.
    void addRecord(int id, int mediaId, const QString& start, const QString& end, const QString& text,
                   int updatedAt = 0, const QString& rest = {}, const QString& translation = {})
    {
        // The table has 18 columns: six are set here and `rest` must supply exactly twelve. The
        // default is status 0, is_deleted 0, updatedAt and nine NULLs. When `rest` is given,
        // updatedAt is ignored and the third value of `rest` takes its place. `start` and `end`
        // are raw SQL, so a test can store a time as text.
        exec(QStringLiteral("INSERT INTO user_local_media_sentence_record VALUES (%1, %2, %3, %4, '%5', '%6', %7)")
                 .arg(id)
                 .arg(mediaId)
                 .arg(start, end, sql(text), sql(translation))
                 .arg(rest.isEmpty() ? QStringLiteral("0, 0, %1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL")
                                           .arg(updatedAt)
                                     : rest));
    }
    LocalLegacyImporter makeImporter()
    {
        // A new importer is built for each call, so nothing but the store and the preview passed
        // in can carry over from one step to the next.
        return LocalLegacyImporter(*m_store, std::make_shared<SqliteLegacyDatabaseReader>(m_dirs->tempDir()));
    }
    LegacyImportPreview preview(std::optional<QString> mediaDirectory = std::nullopt)
    {
        LocalLegacyImporter importer = makeImporter();
        // runTask returns the finished result, so the local importer lives until the task is done.
        return runTask(importer.preview(m_db, mediaDirectory));
    }
    LegacyImportResult import(const LegacyImportPreview& preview, const QStringList& selected,
                              QList<QPair<int, int>>* progress = nullptr)
    {
        LocalLegacyImporter importer = makeImporter();
        // Each progress call is recorded as a (done, total) pair, which lets a test check the
        // order and the total as well as the final count. A null `progress` drops them.
        return runTask(importer.import(
            preview, [progress](int done, int total) { if (progress) progress->append({done, total}); }, selected));
    }
    // Collects the keys in preview order, leaving out entries that are blocked, missing or already
    // imported.
    static QStringList importableKeys(const LegacyImportPreview& preview)
    {
        QStringList keys;
        for (const auto& m : preview.media) {
            if (m.importable())
                keys.append(m.sourceKey);
        }
        return keys;
    }

private Q_SLOTS:
    void init()
    {
        // The order matters: the store needs the data directory, and exec() needs both m_db and
        // the old/ directory, since SQLite does not create missing parent directories.
        m_dirs = std::make_unique<TempAppDirs>();
        m_store = std::make_unique<LocalMediaStore>(m_dirs->dataDir());
        QDir(m_dirs->root()).mkpath(QStringLiteral("old"));
        m_db = m_dirs->path(QStringLiteral("old/korrin_1.db"));
        exec(QString::fromUtf8(kSchema));
    }
    void cleanup()
    {
        // The store is released before the directories it works in.
        m_store.reset();
        m_dirs.reset();
    }

    // Covers which rows are listed, the block reason of each, and the counts. Seven of the nine
    // media rows appear: those with ids 2 and 3 are left out because their album or they
    // themselves are deleted.
    void previewListsMediaWithReasons()
    {
        addAlbum(1, QStringLiteral("  听力  "));
        addAlbum(2, QStringLiteral("gone"), {}, true);
        // One character over the limit of 120 named in the expected reason.
        addAlbum(3, QString(121, u'x'));
        // Equal to album 1 once the spaces around that name are trimmed, so the two must come out
        // as a single album.
        addAlbum(4, QStringLiteral("听力"));
        writeFile(media(u"a.mp3"_s), "audio");
        writeFile(media(u"empty.mp3"_s), "");
        writeFile(media(u"old.rmvb"_s), "video");
        addMedia(u"1"_s, 1, media(u"a.mp3"_s));
        addMedia(u"2"_s, 2, media(u"a.mp3"_s));                 // in a deleted album: not listed
        addMedia(u"3"_s, 1, media(u"a.mp3"_s), {}, {}, true);   // deleted
        addMedia(u"4"_s, 9, media(u"a.mp3"_s));                 // album 9 does not exist
        addMedia(u"5"_s, 1, media(u"empty.mp3"_s));
        addMedia(u"6"_s, 1, media(u"old.rmvb"_s));
        addMedia(u"'7'"_s, 1, media(u"a.mp3"_s));               // a text id
        addMedia(u"8"_s, 1, media(u"missing.mp3"_s));
        addMedia(u"10"_s, 3, media(u"a.mp3"_s));                // album name too long
        // Records 1 and 2 belong to media that are deleted or in a deleted album, so they are
        // dropped without a report. Record 3 points to a media id with no row at all and is
        // reported as an orphan.
        addRecord(1, 2, u"0"_s, u"1000"_s, u"in a deleted album"_s);
        addRecord(2, 3, u"0"_s, u"1000"_s, u"of a deleted media"_s);
        addRecord(3, 77, u"0"_s, u"1000"_s, u"  orphan  "_s);

        const auto p = preview();
        QStringList titles;
        for (const auto& m : p.media)
            titles.append(m.originalPath.section(u'/', -1) + u'@' + m.album + u'#' + m.blockReason.value_or(QString()));
        const QString longName(121, u'x');
        // An entry with nothing after the # has no block reason. That is not the same as
        // importable: missing.mp3 has none either, but its file was not found.
        QCOMPARE(titles, (QStringList{
                             u"a.mp3@听力#"_s,
                             u"a.mp3@旧版未归属专辑#"_s,
                             u"empty.mp3@听力#媒体文件为空"_s,
                             u"old.rmvb@听力#媒体格式暂不支持"_s,
                             u"a.mp3@听力#旧媒体编号或原始路径无效"_s,
                             u"missing.mp3@听力#"_s,
                             u"a.mp3@"_s + longName + u"#旧专辑名称超过 120 个字符或含无效字符，请在旧版修改后重试"_s,
                         }));
        // Index 1 is the row with id 4, as the rows with ids 2 and 3 are not in the list.
        QCOMPARE(p.media[1].notes, QStringList{u"旧专辑 #9 不存在，将放入「旧版未归属专辑」"_s});
        QCOMPARE(p.media[0].resolvedPath, std::optional<QString>(media(u"a.mp3"_s)));
        QVERIFY(!p.media[5].resolvedPath);
        // The deleted album is not listed, and the one with the long name goes to invalidAlbums
        // instead.
        QCOMPARE(p.albums, QStringList{u"听力"_s});
        QCOMPARE(p.invalidAlbums.size(), 1);
        QCOMPARE(p.invalidAlbums[0].first, longName);
        QCOMPARE(reasons(p.orphanRecords), QStringList{u"3=旧媒体 #77 不存在，无法归入新媒体"_s});
        QCOMPARE(p.orphanRecords[0].text, QStringLiteral("orphan"));
        QCOMPARE(p.missing(), 1);
        // Only ids 1 and 4 pass: three rows are blocked by their file or id, one by its album
        // name, and one has no file.
        QCOMPARE(p.importable(), 2);
        // The orphan counts as an unmatched record although it belongs to no listed media.
        QCOMPARE(p.unmatchedRecords(), 1);
        // The key holds the stored created_at and path, so two previews of an unchanged row give
        // the same key. The store's check for media that are already imported depends on that.
        QCOMPARE(p.media[0].sourceKey,
                 QStringLiteral("k42v04:[1,1700000000000,\"%1\",1]").arg(media(u"a.mp3"_s)));
    }

    // Each record should end up on at most one cue: first by time and text, then by text alone if
    // that points to a single cue. What can't be tied to one cue is reported, not guessed.
    void previewTiesRecordsToCues()
    {
        addAlbum(1, QStringLiteral("A"));
        writeFile(media(u"a.mp3"_s), "audio");
        // The subtitle file was shifted by 100 ms after the records were made.
        writeFile(media(u"a.srt"_s), "1\n00:00:01,100 --> 00:00:02,100\nHello   world\n\n"
                                  "2\n00:00:03,000 --> 00:00:04,000\nSame\n\n"
                                  "3\n00:00:05,000 --> 00:00:06,000\nSame\n\n"
                                  "4\n00:00:07,000 --> 00:00:08,000\nExact\n");
        // Only the cue at 7000 to 8000 ms has a counterpart here, hence the note that 1 of 4
        // translations matched.
        writeFile(media(u"a.zh.srt"_s), "1\n00:00:07,000 --> 00:00:08,000\n精确\n");
        // adjusted.srt is never written, so the preview notes its absence and falls back to a.srt.
        addMedia(u"1"_s, 1, media(u"a.mp3"_s), media(u"a.srt"_s), media(u"a.zh.srt"_s), false, media(u"adjusted.srt"_s));
        // Starts at 1000 ms while the cue starts at 1100, so the times differ and the text has to
        // decide. The three spaces in the cue's "Hello   world" do not prevent the match.
        addRecord(1, 1, u"1000"_s, u"2000"_s, u"Hello world"_s, 5, {}, QStringLiteral("你好"));
        addRecord(2, 1, u"7000"_s, u"8000"_s, u"Exact"_s, 4);
        // The quoted start is read as 7000, so the record fits the same cue as record 2. Record 2
        // has the higher updated_at, 4 against 3, and keeps the cue.
        addRecord(3, 1, u"'7000'"_s, u"8000"_s, u"Exact"_s, 3);        // the cue is taken already
        addRecord(4, 1, u"3500"_s, u"4500"_s, u"Same"_s, 2);           // two cues share the text
        addRecord(5, 1, u"0"_s, u"900"_s, u"Nowhere"_s, 1);
        // Start and end are equal, so the record is refused as invalid before any matching.
        addRecord(6, 1, u"2000"_s, u"2000"_s, u"Empty span"_s, 0);

        const auto p = preview();
        const auto& m = p.media[0];
        QCOMPARE(m.notes, (QStringList{u"调整字幕文件缺失：adjusted.srt"_s, u"译文时间轴匹配 1/4 句"_s,
                                       u"1 条记录按唯一相同文字匹配（时间轴已有调整）"_s}));
        QCOMPARE(m.subtitles.size(), 4);
        QCOMPARE(m.matched.size(), size_t(2));
        // `first` is the cue index and `second` the old row by column name: record 1 went to cue 0
        // and record 2 to cue 3.
        QCOMPARE(m.matched[0].first, 0);
        QCOMPARE(m.matched[0].second.value(u"id"_s), LegacyValue(1));
        QCOMPARE(m.matched[1].first, 3);
        QCOMPARE(m.subtitles[0].translation(), QStringLiteral("你好")); // brought by its record
        QCOMPARE(m.subtitles[3].translation(), QStringLiteral("精确"));
        QCOMPARE(reasons(m.unmatched), (QStringList{u"3=重复文字或重复记录，无法唯一对应"_s,
                                                    u"4=重复文字或重复记录，无法唯一对应"_s,
                                                    u"5=没有文字及时间可对应的字幕"_s, u"6=旧记录的时间或文字无效"_s}));
        QCOMPARE(p.matchedRecords(), 2);
        QCOMPARE(p.unmatchedRecords(), 4);
    }

    // With no subtitle file left, the cues are made from the records themselves, and the preview
    // warns that they may not cover the whole media.
    void previewRebuildsCuesFromRecords()
    {
        addAlbum(1, QStringLiteral("A"));
        writeFile(media(u"a.mp3"_s), "audio");
        addMedia(u"1"_s, 1, media(u"a.mp3"_s), media(u"gone.srt"_s));
        addRecord(1, 1, u"0"_s, u"1000"_s, u"One"_s, 1);
        // Same time and text as record 1 but with updated_at 9 instead of 1, so this one supplies
        // the cue and its translation, and record 1 is reported as a duplicate.
        addRecord(2, 1, u"0"_s, u"1000"_s, u"One"_s, 9, {}, QStringLiteral("一"));
        addRecord(3, 1, u"2000"_s, u"3000"_s, u"Two"_s, 5);

        const auto m = preview().media[0];
        QCOMPARE(m.notes, (QStringList{u"原字幕文件缺失：gone.srt"_s,
                                       u"未取得字幕文件，仅从学习记录恢复 2 句；不保证包含整段媒体的全部字幕"_s}));
        QCOMPARE(m.subtitles, (QList<LocalSubtitle>{LocalSubtitle(0, 1000, u"One"_s, QStringLiteral("一")),
                                                    LocalSubtitle(2000, 3000, u"Two"_s, u""_s)}));
        QCOMPARE(m.matched.size(), size_t(2));
        QCOMPARE(m.matched[0].second.value(u"id"_s), LegacyValue(2)); // the newer record wins
        QCOMPARE(reasons(m.unmatched), QStringList{u"1=重复文字或重复记录，无法唯一对应"_s});
    }

    // A large library is previewed in parts at once; the result is the same as one by one: the
    // media in table order, each with the records of its own id.
    void previewOfManyMediaKeepsTableOrder()
    {
        constexpr int count = 1500;
        addAlbum(1, QStringLiteral("A"));
        // One transaction holds all 3000 inserts, which spares SQLite a commit for each of them.
        QString statements = QStringLiteral("BEGIN;");
        for (int i = 1; i <= count; ++i) {
            // Ids run backwards so that table order and id order differ.
            const int id = count + 1 - i;
            // The files do not exist, but cues and records must still be read for missing media.
            // The end time, 1000 + id, and the text are different for each id, so a record
            // attached to the wrong media would show.
            statements += QStringLiteral("INSERT INTO user_local_media VALUES (%1, 1, '', '/gone/m%1.mp3', 1, 0, '', '', '');"
                                         "INSERT INTO user_local_media_sentence_record (id, media_id, start_time, end_time, text,"
                                         " is_deleted, updated_at) VALUES (%1, %1, 0, %2, 'Line %1', 0, 0);")
                              .arg(id)
                              .arg(1000 + id);
        }
        exec(statements + QStringLiteral("COMMIT;"));

        const auto p = preview();
        QCOMPARE(p.media.size(), count);
        for (int i = 0; i < count; ++i) {
            // The first row stored has id 1500, so index 0 maps to 1500 and index 1499 to 1.
            const int id = count - i;
            const auto& m = p.media[i];
            QCOMPARE(m.title, QStringLiteral("m%1.mp3").arg(id));
            QCOMPARE(m.subtitles, QList<LocalSubtitle>{LocalSubtitle(0, 1000 + id, QStringLiteral("Line %1").arg(id))});
            QCOMPARE(m.matched.size(), size_t(1));
            QCOMPARE(m.matched[0].second.value(u"id"_s), LegacyValue(id));
        }
        QCOMPARE(p.matchedRecords(), count);
    }

    // Each row describes a file stored under an old path and the places where files exist now. An
    // empty `expected` means that the file must stay missing.
    void resolvesMovedFiles_data()
    {
        QTest::addColumn<QString>("albumDirectory");
        QTest::addColumn<QString>("storedPath");
        QTest::addColumn<QString>("chosen");       // media directory below media/, or none
        QTest::addColumn<QStringList>("files");    // existing files below media/
        QTest::addColumn<QString>("expected");     // below media/, or empty for missing
        const QString winRoot = u"D:\\Old\\Album A"_s;
        const QString winFile = u"D:\\Old\\Album A\\sub\\a.mp4"_s;
        // Below the old album directory the file is sub/a.mp4, and that remainder is looked up in
        // the chosen directory.
        QTest::newRow("album directory chosen") << winRoot << winFile << "Disk/Album A"
                                                << QStringList{u"Disk/Album A/sub/a.mp4"_s} << "Disk/Album A/sub/a.mp4";
        // Here the album's own directory name is put in front of the remainder, giving Album
        // A/sub/a.mp4 below Disk.
        QTest::newRow("its parent chosen") << winRoot << winFile << "Disk" << QStringList{u"Disk/Album A/sub/a.mp4"_s}
                                           << "Disk/Album A/sub/a.mp4";
        // Both ways of joining the path find a file, so the result is ambiguous and neither is
        // taken.
        QTest::newRow("both candidates exist")
            << winRoot << winFile << "Disk/Album A"
            << QStringList{u"Disk/Album A/sub/a.mp4"_s, u"Disk/Album A/Album A/sub/a.mp4"_s} << "";
        // The stored path is not below D:\Else, so there is no remainder to use and the file is
        // searched by name. A single hit is enough, but the next row shows that two are not.
        QTest::newRow("unique file name") << "D:\\Else" << winFile << "Disk" << QStringList{u"Disk/x/y/a.mp4"_s}
                                          << "Disk/x/y/a.mp4";
        QTest::newRow("file name twice") << "D:\\Else" << winFile << "Disk"
                                         << QStringList{u"Disk/x/a.mp4"_s, u"Disk/y/a.mp4"_s} << "";
        QTest::newRow("no media directory") << winRoot << winFile << "" << QStringList{u"Disk/Album A/sub/a.mp4"_s} << "";
        // Joined as it stands, ..\a.mp4 would lead from Disk/in to Disk/a.mp4, which exists. The
        // empty result shows that a stored path can't lead out of the chosen directory.
        QTest::newRow("parent segments dropped") << "D:\\Old" << "D:\\Old\\..\\a.mp4" << "Disk/in"
                                                 << QStringList{u"Disk/a.mp4"_s} << "";
    }
    void resolvesMovedFiles()
    {
        QFETCH(QString, albumDirectory);
        QFETCH(QString, storedPath);
        QFETCH(QString, chosen);
        QFETCH(QStringList, files);
        QFETCH(QString, expected);
        for (const QString& f : files)
            writeFile(media(f), "video");
        // In the last row no file lies below the chosen directory, so it must be created here:
        // preview() fails if the directory does not exist.
        QDir().mkpath(media(chosen));
        addAlbum(1, QStringLiteral("A"), albumDirectory);
        addMedia(u"1"_s, 1, storedPath);
        const auto p = preview(chosen.isEmpty() ? std::nullopt : std::optional<QString>(media(chosen)));
        QCOMPARE(p.media[0].resolvedPath.value_or(QString()), expected.isEmpty() ? QString() : media(expected));
    }

    void resolvesBesideTheDatabase()
    {
        addAlbum(1, QStringLiteral("A"));
        // A relative stored path is taken from the directory of the database, old/, and not from
        // the working directory of the process.
        writeFile(m_dirs->path(QStringLiteral("old/files/a.mp3")), "audio");
        addMedia(u"1"_s, 1, QStringLiteral("files/a.mp3"));
        QCOMPARE(preview().media[0].resolvedPath, std::optional<QString>(m_dirs->path(QStringLiteral("old/files/a.mp3"))));
    }

    // Only regular media files are copied; a relative stored path stays beside the database.
    void copiesOnlyWhatResolvesToMedia()
    {
        addAlbum(1, QStringLiteral("A"));
        const QString old = m_dirs->path(QStringLiteral("old"));
        writeFile(m_dirs->path(QStringLiteral("secret.mp3")), "outside");
        writeFile(old + QStringLiteral("/notes.txt"), "text");
        writeFile(old + QStringLiteral("/real.mp3"), "audio");
        // QFile::link takes the target first and the link's name second. clip.mp3 therefore has a
        // media name but leads to a text file.
        QVERIFY(QFile::link(old + QStringLiteral("/notes.txt"), old + QStringLiteral("/clip.mp3")));
        QVERIFY(QFile::link(old + QStringLiteral("/real.mp3"), old + QStringLiteral("/linked.mp3")));
        // The link itself lies in old/, but its target is one level above, so the place has to be
        // judged by the target.
        QVERIFY(QFile::link(m_dirs->path(QStringLiteral("secret.mp3")), old + QStringLiteral("/away.mp3")));
        QVERIFY(QDir(old).mkdir(QStringLiteral("folder.mp3")));
        // Each pair is the stored file name and path. The first row has a harmless name for a path
        // that is no media file, which shows that the format is judged by the path's file and the
        // name serves only for display.
        const QList<QPair<QString, QString>> rows = {
            {QStringLiteral("song.mp3"), QStringLiteral("/etc/passwd")},
            {QString(), QStringLiteral("../secret.mp3")},
            {QString(), QStringLiteral("clip.mp3")},
            {QString(), QStringLiteral("away.mp3")},
            {QString(), QStringLiteral("folder.mp3")},
            {QString(), QStringLiteral("linked.mp3")},
        };
        for (int i = 0; i < rows.size(); ++i)
            exec(QStringLiteral("INSERT INTO user_local_media VALUES (%1, 1, '%2', '%3', 1700000000000, 0, '', '', '')")
                     .arg(i + 1)
                     .arg(sql(rows[i].first), sql(rows[i].second)));

        const auto p = preview();
        QStringList notes;
        for (const auto& m : p.media)
            notes.append(m.notes.join(u'|'));
        QCOMPARE(notes, (QStringList{
                            u"媒体文件缺失：song.mp3（实际文件不是支持的媒体格式）"_s,
                            u"媒体文件缺失：secret.mp3（路径超出旧数据库所在目录及所选媒体目录）"_s,
                            u"媒体文件缺失：clip.mp3（实际文件不是支持的媒体格式）"_s,
                            u"媒体文件缺失：away.mp3（路径超出旧数据库所在目录及所选媒体目录）"_s,
                            u"媒体文件缺失：folder.mp3（不是普通文件）"_s,
                            u""_s,
                        }));
        QCOMPARE(p.missing(), 5);
        // The link is replaced by its target in the resolved path.
        QCOMPARE(p.media[5].resolvedPath, std::optional<QString>(old + QStringLiteral("/real.mp3")));

        QStringList keys;
        for (const auto& m : p.media)
            keys.append(m.sourceKey);
        // All six keys are passed, including those of the five missing files. These are skipped
        // without a message, since the preview has already given the reasons.
        const auto result = import(p, keys);
        QCOMPARE(result.imported, 1);
        QVERIFY(result.messages.isEmpty());
        const auto items = runTask(m_store->list());
        QCOMPARE(items.size(), 1);
        // The title comes from the stored name linked.mp3, although the bytes come from real.mp3.
        QCOMPARE(items[0].title(), QStringLiteral("linked"));
        QFile copy(items[0].path());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("audio"));
    }

    // A file turned into a link to something else after the preview is not copied.
    void recheckedBeforeCopying()
    {
        addAlbum(1, QStringLiteral("A"));
        writeFile(media(u"a.mp3"_s), "audio");
        writeFile(media(u"notes.txt"_s), "text");
        addMedia(u"1"_s, 1, media(u"a.mp3"_s));
        const auto p = preview();
        QVERIFY(p.media[0].importable());
        QVERIFY(QFile::remove(media(u"a.mp3"_s)));
        QVERIFY(QFile::link(media(u"notes.txt"_s), media(u"a.mp3"_s)));
        const auto result = import(p, QStringList{p.media[0].sourceKey});
        QCOMPARE(result.imported, 0);
        QCOMPARE(result.messages, QStringList{QStringLiteral("a.mp3：实际文件不是支持的媒体格式")});
        QVERIFY(runTask(m_store->list()).isEmpty());
    }

    void refusesMissingMediaDirectory()
    {
        addAlbum(1, QStringLiteral("A"));
        LocalLegacyImporter importer = makeImporter();
        // A wrong directory fails the whole preview with a StateError, instead of listing every
        // media as missing.
        QCOMPARE(expectFailure<StateError>(importer.preview(m_db, media(u"nowhere"_s))),
                 QStringLiteral("重新定位的媒体目录不存在"));
    }

    // There is no subtitle file, so the six records become cues 0 to 5, with record n on cue n -
    // 1. Each record tries other status values and other forms of number, null and note.
    void importRestoresLearningState()
    {
        addAlbum(1, QStringLiteral("听力"));
        writeFile(media(u"a.mp3"_s), "audio");
        addMedia(u"1"_s, 1, media(u"a.mp3"_s));
        // status, is_deleted, updated_at, next_review, start_review_time, review_progress,
        // last_review_time, attempt_count, correct_count, error_count, note, notes
        addRecord(1, 1, u"0"_s, u"1000"_s, u"Mastered"_s, 0, u"3, 0, 6, 1700000000000, 1690000000000, '2', 1699999999000, '5', 4, 1, ' my note ', NULL"_s);
        // Zero or negative times and progress count as not set, and a negative or NULL count
        // becomes 0. As note is NULL, the text is taken from notes.
        addRecord(2, 1, u"1000"_s, u"2000"_s, u"Wrong"_s, 0, u"1, 0, 5, 0, -1, -3, 0, -2, NULL, 2, NULL, 'from notes'"_s);
        // Status is text here and still recognised as ignored. A note of spaces only is not kept.
        addRecord(3, 1, u"2000"_s, u"3000"_s, u"Ignored"_s, 0, u"'4', 0, 4, NULL, NULL, NULL, NULL, NULL, NULL, NULL, '   ', NULL"_s);
        addRecord(4, 1, u"3000"_s, u"4000"_s, u"Nothing"_s, 0, u"0, 0, 3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL"_s);
        addRecord(5, 1, u"4000"_s, u"5000"_s, u"Unknown"_s, 0, u"5, 0, 2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL"_s);
        addRecord(6, 1, u"5000"_s, u"6000"_s, u"Also mastered"_s, 0, u"2, 0, 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL"_s);

        const auto p = preview();
        QList<QPair<int, int>> progress;
        const auto result = import(p, importableKeys(p), &progress);
        QCOMPARE(result.messages, QStringList());
        QCOMPARE(result.imported, 1);
        QCOMPARE(progress, (QList<QPair<int, int>>{{1, 1}}));

        const auto items = runTask(m_store->list());
        QCOMPARE(items.size(), 1);
        const LocalMediaItem& item = items[0];
        QCOMPARE(item.album(), QStringLiteral("听力"));
        QCOMPARE(item.legacySourceKey(), std::optional<QString>(p.media[0].sourceKey));
        QCOMPARE(item.subtitles().size(), 6);
        // The item must point to the store's own copy and not to the user's old file.
        QVERIFY(item.path() != media(u"a.mp3"_s)); // a managed copy
        QCOMPARE(item.mastered().contains(0), true);
        QCOMPARE(item.mastered().contains(5), true);
        QCOMPARE(item.wrong().contains(1), true);
        QCOMPARE(item.ignored().contains(2), true);
        // Status 0 and the unknown status 5 set no mark, but their cues are imported all the same.
        for (int cue : {3, 4}) {
            QVERIFY(!item.mastered().contains(cue) && !item.wrong().contains(cue) && !item.ignored().contains(cue));
        }
        QCOMPARE(item.reviewAt().value(0), qint64(1700000000000));
        QVERIFY(!item.reviewAt().contains(1));
        QCOMPARE(item.reviewStartedAt().value(0), qint64(1690000000000));
        QVERIFY(!item.reviewStartedAt().contains(1));
        QCOMPARE(item.reviewProgress().value(0), qint64(2));
        QVERIFY(!item.reviewProgress().contains(1));
        // The spaces around the note are kept.
        QCOMPARE(item.notes().value(0), QStringLiteral(" my note "));
        QCOMPARE(item.notes().value(1), QStringLiteral("from notes"));
        QVERIFY(!item.notes().contains(2));
        QCOMPARE(item.history().value(0), LocalSentenceHistory(5, 4, 1, 1699999999000));
        QCOMPARE(item.history().value(1), LocalSentenceHistory(0, 0, 2, std::nullopt));
        QCOMPARE(item.history().value(3), LocalSentenceHistory(0, 0, 0, std::nullopt));
        // value() gives a default entry for a missing key, so only the size proves that each cue
        // has a history of its own.
        QCOMPARE(item.history().size(), 6);
    }

    // The store decides by source key what has been imported, so neither an old preview used again
    // nor a new one may create duplicates.
    void reimportSkipsImportedMedia()
    {
        addAlbum(1, QStringLiteral("A"));
        addAlbum(2, QStringLiteral("Empty album"));
        writeFile(media(u"a.mp3"_s), "audio a");
        writeFile(media(u"b.mp3"_s), "audio b");
        addMedia(u"1"_s, 1, media(u"a.mp3"_s));
        addMedia(u"2"_s, 1, media(u"b.mp3"_s));

        // Nothing selected: the albums are still made.
        const auto first = preview();
        QCOMPARE(import(first, {}).imported, 0);
        QVERIFY(runTask(m_store->list()).isEmpty());
        QCOMPARE(runTask(m_store->library()).albums().contains(QStringLiteral("Empty album")), true);

        QCOMPARE(import(first, importableKeys(first)).imported, 2);
        // The same preview again: the store holds both keys now.
        QList<QPair<int, int>> progress;
        QCOMPARE(import(first, importableKeys(first), &progress).imported, 0);
        // Media already in the store are left out of the total as well, so no progress is reported
        // at all.
        QVERIFY(progress.isEmpty());
        const auto second = preview();
        QCOMPARE(second.alreadyImported(), 2);
        QCOMPARE(second.importable(), 0);
        QCOMPARE(runTask(m_store->list()).size(), 2);
    }

    void missingMediaFile()
    {
        addAlbum(1, QStringLiteral("A"));
        writeFile(media(u"a.mp3"_s), "audio a");
        writeFile(media(u"b.mp3"_s), "audio b");
        addMedia(u"1"_s, 1, media(u"a.mp3"_s));
        addMedia(u"2"_s, 1, media(u"b.mp3"_s));
        addMedia(u"3"_s, 1, media(u"never.mp3"_s));
        const auto p = preview();
        QCOMPARE(p.missing(), 1);
        QVERIFY(!p.media[2].importable());

        // a.mp3 vanishes after the preview: its failure is a message, b.mp3 still comes in.
        QVERIFY(QFile::remove(media(u"a.mp3"_s)));
        QList<QPair<int, int>> progress;
        const auto result = import(p, QStringList{p.media[0].sourceKey, p.media[1].sourceKey, p.media[2].sourceKey},
                                   &progress);
        // One failed copy must not stop the others.
        QCOMPARE(result.imported, 1);
        QCOMPARE(result.messages.size(), 1);
        QVERIFY2(result.messages[0].startsWith(QStringLiteral("a.mp3：")), qPrintable(result.messages[0]));
        // The total is 2 for three chosen keys, because never.mp3 was not importable in the first
        // place. The failed a.mp3 still counts as done, so the progress reaches its total.
        QCOMPARE(progress, (QList<QPair<int, int>>{{1, 2}, {2, 2}}));
    }
};

// The guiless main needs no display. The class with Q_OBJECT is defined in a .cpp file, so the moc
// output has to be included after it.
QTEST_GUILESS_MAIN(TestLocalLegacyImporter)
#include "tst_local_legacy_importer.moc"
