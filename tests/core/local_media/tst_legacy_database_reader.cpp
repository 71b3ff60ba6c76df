/*
 * These tests run the reader of old SQLite databases against files built on the spot, and check
 * both what it returns and that it leaves the source as it was. Each test gets a fresh directory
 * and usually creates the schema there, then alters the database or the log files beside it.
 * `read()` serves the cases that should succeed and `failure()` those that should be refused. Both
 * take fingerprints of the live files first, then compare them and look for leftover temporary
 * directories. The tests of changes during copying drive the reader directly, because there the
 * live files are meant to differ afterwards.
 */
#include "core/base/errors.h"
#include "core/local_media/legacy_database_reader.h"
#include "support/run_task.h"
#include "support/sqlite_file.h"
#include "support/temp_app_dirs.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace test_support;

namespace {

// The refusal tests compare these texts with the whole error message, so a change of wording in
// the reader has to be made here too.
const QString kNoFile = QStringLiteral("请选择存在的旧版数据库文件");
const QString kTooLarge = QStringLiteral("旧数据库超过 512 MB，请先在旧版备份并整理后再导入");
const QString kPendingRollback = QStringLiteral("旧数据库仍有未完成的回滚日志，请先在旧版正常打开并关闭后重新预览");
const QString kLogTooLarge = QStringLiteral("旧数据库日志过大，请关闭旧版后再选择数据库");
const QString kChanging = QStringLiteral("旧数据库正在变化，请关闭旧版后重新预览");
const QString kNoTables = QStringLiteral("所选数据库没有旧版本地专辑和媒体表");
const QString kMissingColumns = QStringLiteral("旧数据库的本地媒体字段不完整，暂不能安全迁入，请选择完整的旧版数据库");
const QString kTooManyRows = QStringLiteral("旧数据库记录过多，请先拆分备份");
const QString kUnreadable = QStringLiteral("旧数据库无法读取，请关闭旧版，并选择完整的 SQLite 数据库及其同目录日志");
// 512 * 1024 * 1024 bytes. The tests apply the same bound to the database and to its write-ahead
// log, each with its own message.
constexpr qint64 kLimit = 536870912;

// `status` has no declared type, so SQLite stores its values in the kind they were given. The
// typed columns convert a value only where that loses nothing, which lets the row tests place a
// fraction and a word in INTEGER columns.
const char* const kSchema = R"sql(
CREATE TABLE user_local_album (id INTEGER PRIMARY KEY, name TEXT, is_deleted INTEGER DEFAULT 0,
                               directory_path TEXT);
CREATE TABLE user_local_media (id INTEGER PRIMARY KEY, album_id INTEGER, file_name TEXT, file_path TEXT,
                               created_at INTEGER, is_deleted INTEGER DEFAULT 0, subtitle_path TEXT);
CREATE TABLE user_local_media_sentence_record (id INTEGER PRIMARY KEY, media_id INTEGER, start_time INTEGER,
                               end_time INTEGER, text TEXT, status, next_review INTEGER, note BLOB);
)sql";

using Db = SqliteFile;

// `QVERIFY` leaves just this helper when it fails: the test is marked as failed, but the calling
// slot runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Truncation makes an empty `bytes` produce an existing file of zero length, which several
    // tests rely on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Size, modification time and (for small files) content of a live file, to prove it untouched.
QByteArray fingerprint(const QString& path)
{
    struct stat st {};
    // A missing file gets a print of its own, so a log or journal that a read creates beside the
    // database shows up as a change.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return "absent";
    // The nanoseconds reveal a rewrite that falls within the same second and keeps the size.
    QByteArray print = QByteArray::number(qint64(st.st_size)) + ':' + QByteArray::number(qint64(st.st_mtim.tv_sec))
        + '.' + QByteArray::number(qint64(st.st_mtim.tv_nsec));
    // Opening a FIFO for reading would block until a writer comes, so files that are not regular
    // are judged by size and time alone. The size bound spares hashing the sparse files of half a
    // gigabyte that the limit tests create.
    if (S_ISREG(st.st_mode) && st.st_size < 16 * 1024 * 1024) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            print += ':' + QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
    }
    return print;
}

} // namespace

class TestLegacyDatabaseReader : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppDirs> m_dirs;
    QString m_db;

    QStringList liveFiles() const
    {
        // SQLite keeps its write-ahead log and its rollback journal beside the database under
        // these suffixes. They belong to the state a read must not disturb.
        return {m_db, m_db + QStringLiteral("-wal"), m_db + QStringLiteral("-journal")};
    }
    QList<QByteArray> fingerprints() const
    {
        QList<QByteArray> prints;
        for (const QString& f : liveFiles())
            prints.append(fingerprint(f));
        return prints;
    }
    // Leftovers of any read: temporary directories, or changed live files.
    void checkAfterRead(const QList<QByteArray>& before)
    {
        // Hidden entries are listed too, so a leftover cannot escape by its attributes. The
        // pattern has to match the directory names the reader uses, or the check would pass
        // without looking at anything.
        const QStringList left = QDir(m_dirs->tempDir()).entryList({QStringLiteral("korrin-legacy-*")},
                                                                    QDir::AllEntries | QDir::Hidden);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u',')));
        if (QFileInfo(m_db).isFile())
            QCOMPARE(fingerprints(), before);
    }
    LegacyDatabaseSnapshot read(const QString& path)
    {
        // The prints are taken before the reader exists, so anything its constructor did to the
        // files would count as well.
        const auto before = fingerprints();
        SqliteLegacyDatabaseReader reader(m_dirs->tempDir());
        LegacyDatabaseSnapshot snapshot;
        try {
            snapshot = runTask(reader.read(path));
        } catch (const VeldmarkError& e) {
            // The reason is logged before the exception leaves the slot, so the test output shows
            // why a read that should succeed was refused.
            qWarning("read failed: %s", e.what());
            throw;
        }
        checkAfterRead(before);
        return snapshot;
    }
    QString failure(const QString& path)
    {
        const auto before = fingerprints();
        SqliteLegacyDatabaseReader reader(m_dirs->tempDir());
        QString message;
        try {
            runTask(reader.read(path));
            // This text equals none of the expected messages, so a read that wrongly succeeds
            // fails the caller's comparison and says so in the output.
            message = QStringLiteral("<read succeeded>");
        } catch (const StateError& e) {
            message = e.message();
        }
        // A refusal has to clean up like a success: temporary copies gone, live files unchanged.
        checkAfterRead(before);
        return message;
    }
    void createSchema()
    {
        Db db(m_db);
        db.exec(QString::fromUtf8(kSchema));
    }

private Q_SLOTS:
    // QtTest calls this before each test function and each data row, so no row sees files left by
    // another. The directories must exist before `m_db` is derived from them.
    void init()
    {
        m_dirs = std::make_unique<TempAppDirs>();
        QDir(m_dirs->root()).mkpath(QStringLiteral("old"));
        m_db = m_dirs->path(QStringLiteral("old/korrin_1.db"));
    }
    void cleanup()
    {
        m_dirs.reset();
    }

    void readsRowsAsStored()
    {
        createSchema();
        {
            Db db(m_db);
            // The values are chosen for how SQLite stores them. 1.5 in the INTEGER column
            // `created_at` stays a real because converting it would lose the fraction, 'one' stays
            // a text in `album_id`, and '3' stays a text in the untyped `status`.
            db.exec(QStringLiteral(
                "INSERT INTO user_local_album (id, name, directory_path) VALUES (1, '听力', NULL), (2, 'B', 'D:\\Old');"
                "INSERT INTO user_local_media VALUES (7, 1, 'a.mp3', '/x/a.mp3', 1.5, 0, NULL);"
                "INSERT INTO user_local_media VALUES ('8', 'one', '', '/x/b.mp3', NULL, 1, 'b.srt');"
                "INSERT INTO user_local_media_sentence_record VALUES (1, 7, 0, 1500, 'Hi', '3', NULL, x'00ff');"));
        }
        const auto snapshot = read(m_db);
        QCOMPARE(snapshot.albums.size(), size_t(2));
        QCOMPARE(snapshot.albums[0].columns(),
                 (QStringList{u"id"_s, u"name"_s, u"is_deleted"_s, u"directory_path"_s}));
        QCOMPARE(snapshot.albums[0].value(u"name"_s), LegacyValue(QStringLiteral("听力")));
        QVERIFY(snapshot.albums[0].value(u"directory_path"_s).isNull());
        QCOMPARE(snapshot.albums[1].value(u"directory_path"_s), LegacyValue(u"D:\\Old"_s));

        QCOMPARE(snapshot.media.size(), size_t(2));
        const LegacyRow& first = snapshot.media[0];
        QCOMPARE(first.value(u"id"_s), LegacyValue(7));
        // The kind is checked before the number is taken out, so an integer rounded from 1.5 would
        // fail here first.
        QVERIFY(first.value(u"created_at"_s).isReal());
        QCOMPARE(first.value(u"created_at"_s).real(), 1.5);
        // Kinds are kept: a text id stays a text, a text album id stays a text.
        QCOMPARE(snapshot.media[1].value(u"album_id"_s), LegacyValue(u"one"_s));
        QVERIFY(snapshot.media[1].value(u"created_at"_s).isNull());
        QVERIFY(!snapshot.media[1].has(u"no_such_column"_s));

        QCOMPARE(snapshot.records.size(), size_t(1));
        QCOMPARE(snapshot.records[0].value(u"status"_s), LegacyValue(u"3"_s));
        // The length is given because the blob starts with a zero byte, at which a plain C string
        // would end.
        QCOMPARE(snapshot.records[0].value(u"note"_s), LegacyValue(QByteArray("\x00\xff", 2)));
    }

    // Only the columns the preview and the import use are read, each only under its exact name;
    // rows that share a text share one copy of it.
    void readsOnlyTheColumnsInUse()
    {
        {
            Db db(m_db);
            // `Is_Deleted` differs from the expected name just in its case, and `cover`,
            // `duration` and `audio` are columns the result must leave out. The tables also lack
            // `directory_path`, `created_at` and `subtitle_path`, so this read shows that those
            // may be absent.
            db.exec(QStringLiteral(
                "CREATE TABLE user_local_album (id INTEGER PRIMARY KEY, cover BLOB, name TEXT, Is_Deleted INTEGER);"
                "CREATE TABLE user_local_media (id, album_id, file_name, file_path, duration REAL, is_deleted);"
                "CREATE TABLE user_local_media_sentence_record (id, media_id, start_time, end_time, text, status,"
                "                                               audio BLOB, note);"
                "INSERT INTO user_local_album VALUES (1, x'ff', 'A', 1);"
                "INSERT INTO user_local_media VALUES (7, 1, 'a.mp3', '/x/a.mp3', 3.5, 0);"
                "INSERT INTO user_local_media_sentence_record VALUES (1, 7, 0, 10, 'Same', 2, x'00', 'n'),"
                "                                                    (2, 7, 10, 20, 'Same', 3, x'01', NULL);"));
        }
        const auto snapshot = read(m_db);
        QCOMPARE(snapshot.albums[0].columns(), (QStringList{u"id"_s, u"name"_s}));
        // The stored value is 1, yet it reads as null because the column's name does not match
        // exactly.
        QVERIFY(snapshot.albums[0].value(u"is_deleted"_s).isNull());
        QCOMPARE(snapshot.media[0].columns(),
                 (QStringList{u"id"_s, u"album_id"_s, u"file_name"_s, u"file_path"_s, u"is_deleted"_s}));
        QCOMPARE(snapshot.records[0].columns(),
                 (QStringList{u"id"_s, u"media_id"_s, u"start_time"_s, u"end_time"_s, u"text"_s, u"status"_s,
                              u"note"_s}));
        // An integer in the untyped column stays an integer, while '3' in `readsRowsAsStored`
        // comes back as a text.
        QCOMPARE(snapshot.records[1].value(u"status"_s), LegacyValue(3));
        QVERIFY(snapshot.records[1].value(u"note"_s).isNull());
        const LegacyValue first = snapshot.records[0].value(u"text"_s);
        const LegacyValue second = snapshot.records[1].value(u"text"_s);
        QCOMPARE(second, LegacyValue(u"Same"_s));
        // Equal contents would not prove sharing. Equal data pointers show that both strings use
        // the same buffer.
        QVERIFY(first.text().constData() == second.text().constData());
    }

    void refusesPath_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("relative") << "relative";
        QTest::newRow("directory") << "directory";
        QTest::newRow("missing") << "missing";
        QTest::newRow("empty") << "empty";
    }
    void refusesPath()
    {
        QFETCH(QString, kind);
        // The database is real and readable, so the relative path is refused for its form and not
        // because nothing is there.
        createSchema();
        QString path;
        if (kind == u"relative"_s)
            path = QDir::current().relativeFilePath(m_db);
        else if (kind == u"directory"_s)
            path = QFileInfo(m_db).absolutePath();
        else if (kind == u"missing"_s)
            path = m_db + QStringLiteral(".gone");
        // Guards against a misspelt row: an unknown kind would leave the path empty and pass as
        // the "empty" case.
        QVERIFY(!path.isEmpty() || kind == u"empty"_s);
        QCOMPARE(failure(path), kNoFile);
    }

    void sizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("expected");
        // An empty expectation means the read must succeed, so the limit itself is still allowed
        // and one byte more is not.
        QTest::newRow("exactly 512 MiB") << kLimit << QString();
        QTest::newRow("one byte more") << kLimit + 1 << kTooLarge;
    }
    void sizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(QString, expected);
        createSchema();
        {
            Db db(m_db);
            db.exec(QStringLiteral("INSERT INTO user_local_album (id, name) VALUES (1, 'A')"));
        }
        // Sparse tail: the pages SQLite counts in its header are all that it reads.
        QVERIFY(QFile::resize(m_db, size));
        if (expected.isEmpty())
            QCOMPARE(read(m_db).albums.size(), size_t(1));
        else
            QCOMPARE(failure(m_db), expected);
    }

    // What decides is whether one of the first 28 bytes is non-zero. With 28 zeros and then
    // "garbage" the read goes ahead; with 27 zeros and a 1 the last header byte blocks it. A
    // journal shorter than 28 bytes is judged by the bytes it has, so a single 0xd9 blocks and
    // five zeros do not.
    void rollbackJournal_data()
    {
        QTest::addColumn<QByteArray>("journal");
        QTest::addColumn<bool>("blocks");
        QTest::newRow("zero bytes") << QByteArray() << false;
        QTest::newRow("28 zero bytes") << QByteArray(28, '\0') << false;
        QTest::newRow("short, all zero") << QByteArray(5, '\0') << false;
        QTest::newRow("non-zero after the header") << QByteArray(28, '\0') + "garbage" << false;
        QTest::newRow("one non-zero byte") << QByteArray(27, '\0') + '\x01' << true;
        QTest::newRow("short, non-zero") << QByteArray("\xd9", 1) << true;
    }
    void rollbackJournal()
    {
        QFETCH(QByteArray, journal);
        QFETCH(bool, blocks);
        createSchema();
        writeFile(m_db + QStringLiteral("-journal"), journal);
        // The schema has no rows, so zero records is the normal result; what counts is that the
        // read does not throw.
        if (blocks)
            QCOMPARE(failure(m_db), kPendingRollback);
        else
            QCOMPARE(read(m_db).records.size(), size_t(0));
    }

    void journalThatIsNoFileIsRefused()
    {
        // A FIFO in the journal's place must not hang the preview waiting for a writer.
        createSchema();
        const QString journal = m_db + QStringLiteral("-journal");
        QCOMPARE(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0);
        // `failure()` can take fingerprints around this read because `fingerprint` examines the
        // FIFO with `stat` and does not open it.
        QCOMPARE(failure(m_db), kUnreadable);
    }

    void walChangesAreInTheSnapshot()
    {
        createSchema();
        Db writer(m_db); // stays open: its changes stay in the log, unmerged
        // Turning off automatic checkpoints keeps commits from being moved into the main file, so
        // the rows have to be found through the log.
        writer.exec(QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                                   "INSERT INTO user_local_album (id, name) VALUES (1, 'in the log');"
                                   "INSERT INTO user_local_media (id, album_id, file_name, file_path) "
                                   "VALUES (5, 1, 'a.mp3', '/a.mp3');"));
        // Without this check the test could pass with the rows already in the main file. The log
        // is also fingerprinted by `read()`, so a reader that merged or removed it would be
        // caught.
        QVERIFY(QFileInfo(m_db + QStringLiteral("-wal")).size() > 0);
        const auto snapshot = read(m_db);
        QCOMPARE(snapshot.albums.size(), size_t(1));
        QCOMPARE(snapshot.albums[0].value(u"name"_s), LegacyValue(u"in the log"_s));
        QCOMPARE(snapshot.media.size(), size_t(1));
    }

    void logTooLarge()
    {
        createSchema();
        // The static `QFile::resize` needs an existing file, so an empty one is made first and
        // then extended past the limit.
        writeFile(m_db + QStringLiteral("-wal"), QByteArray());
        QVERIFY(QFile::resize(m_db + QStringLiteral("-wal"), kLimit + 1));
        QCOMPARE(failure(m_db), kLogTooLarge);
    }

    void notADatabase()
    {
        // The text comes to 7200 bytes, far more than the 100 bytes of an SQLite header, so the
        // file is refused for its content and not for being too short.
        writeFile(m_db, QByteArray("this is a text file, not a database\n").repeated(200));
        QCOMPARE(failure(m_db), kUnreadable);
    }

    void tables_data()
    {
        QTest::addColumn<QString>("drop");
        QTest::addColumn<QString>("expected");
        // The record table may be missing, and the snapshot then has no records. Without the album
        // table or the media table the read is refused.
        QTest::newRow("no record table") << "user_local_media_sentence_record" << QString();
        QTest::newRow("no album table") << "user_local_album" << kNoTables;
        QTest::newRow("no media table") << "user_local_media" << kNoTables;
    }
    void tables()
    {
        QFETCH(QString, drop);
        QFETCH(QString, expected);
        createSchema();
        {
            Db db(m_db);
            // The insert comes before the drop, so the same script also works in the row that
            // drops the album table.
            db.exec(QStringLiteral("INSERT INTO user_local_album (id, name) VALUES (1, 'A');"
                                   "DROP TABLE %1;").arg(drop));
        }
        if (expected.isEmpty()) {
            const auto snapshot = read(m_db);
            QCOMPARE(snapshot.albums.size(), size_t(1));
            QVERIFY(snapshot.records.empty());
        } else {
            QCOMPARE(failure(m_db), expected);
        }
    }

    void requiredColumns_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        QTest::newRow("album without name") << "user_local_album" << "id, title";
        QTest::newRow("media without file_path") << "user_local_media" << "id, album_id, file_name";
        QTest::newRow("record without status")
            << "user_local_media_sentence_record" << "id, media_id, start_time, end_time, text";
    }
    void requiredColumns()
    {
        QFETCH(QString, table);
        QFETCH(QString, columns);
        createSchema();
        {
            Db db(m_db);
            // The replacement tables are empty, so the refusal must come from the column list and
            // not from reading a row. `arg` with two values fills both uses of %1.
            db.exec(QStringLiteral("DROP TABLE %1; CREATE TABLE %1 (%2);").arg(table, columns));
        }
        QCOMPARE(failure(m_db), kMissingColumns);
    }

    void rowLimit_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("fits");
        QTest::newRow("10,000") << 10000 << true;
        QTest::newRow("10,001") << 10001 << false;
    }
    void rowLimit()
    {
        QFETCH(int, rows);
        QFETCH(bool, fits);
        createSchema();
        {
            // Every third row is marked deleted: those count towards the limit too.
            Db db(m_db);
            // The recursive query yields the numbers 1 to `rows`. With 10,000 rows, 3333 are
            // marked deleted, and the successful case expects all 10,000 back, so marked rows are
            // part of the snapshot too.
            db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                   "INSERT INTO user_local_album (id, name, is_deleted) "
                                   "SELECT i, 'album ' || i, i % 3 = 0 FROM n;").arg(rows));
        }
        if (fits)
            QCOMPARE(read(m_db).albums.size(), size_t(rows));
        else
            QCOMPARE(failure(m_db), kTooManyRows);
    }

    void changeDuringCopy_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("rows written") << "write";
        QTest::newRow("log created") << "log";
        QTest::newRow("rollback journal appeared") << "journal";
    }
    void changeDuringCopy()
    {
        QFETCH(QString, change);
        createSchema();
        // The reader receives this as a hook and calls it with the path of the live database. The
        // change thus lands after the copy was made but before the read is accepted.
        auto afterCopy = [change](const QString& path) {
            if (change == u"write"_s) {
                Db db(path);
                // Fifty names of 1000 hex digits each add about 50 kB, so the file grows instead
                // of just having a page rewritten.
                db.exec(QStringLiteral("INSERT INTO user_local_album (name) SELECT hex(randomblob(500)) "
                                       "FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                       "WHERE i < 50) SELECT i FROM n);"));
            } else if (change == u"log"_s) {
                // Even an empty log counts as a change, because the file was not there when the
                // copy began.
                writeFile(path + QStringLiteral("-wal"), QByteArray());
            } else {
                // A journal like this blocks a read when it is there from the start. Since it
                // appears midway, the message about a changing database is expected instead.
                writeFile(path + QStringLiteral("-journal"), QByteArray(28, '\x07'));
            }
        };
        const auto before = fingerprints();
        SqliteLegacyDatabaseReader reader(m_dirs->tempDir(), afterCopy);
        // `failure()` would not do here, as it insists that the live files stay the same. The
        // check for leftover directories is therefore repeated below.
        QCOMPARE(expectFailure<StateError>(reader.read(m_db)), kChanging);
        const QStringList left = QDir(m_dirs->tempDir()).entryList({QStringLiteral("korrin-legacy-*")},
                                                                    QDir::AllEntries | QDir::Hidden);
        QVERIFY(left.isEmpty());
        QVERIFY(fingerprints() != before); // the test's own change, not the reader's
    }
};

QTEST_GUILESS_MAIN(TestLegacyDatabaseReader)
#include "tst_legacy_database_reader.moc"
