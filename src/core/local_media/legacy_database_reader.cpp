/*
 * Reads the albums, media and sentence records out of an old SQLite database without ever opening
 * the original through SQLite. The work runs through worker::run: the source is checked, copied
 * with its write-ahead log into a temporary directory, and compared with its status from before
 * the copy. Only then is the copy opened, checked for damage and read table by table into a
 * snapshot. Failures inside SQLite travel as SqliteFailure up to readSnapshot, which turns them
 * into one readable StateError, while file errors keep their own path and reason.
 */
#include "core/local_media/legacy_database_reader.h"

#include "core/base/errors.h"
#include "core/base/worker.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kNoFile = QStringLiteral("请选择存在的旧版数据库文件");
// The 512 MB here is plain text; the size compared is maxDatabaseBytes, so the two have to change
// together.
const QString kTooLarge = QStringLiteral("旧数据库超过 512 MB，请先在旧版备份并整理后再导入");
const QString kPendingRollback = QStringLiteral("旧数据库仍有未完成的回滚日志，请先在旧版正常打开并关闭后重新预览");
const QString kLogTooLarge = QStringLiteral("旧数据库日志过大，请关闭旧版后再选择数据库");
const QString kChanging = QStringLiteral("旧数据库正在变化，请关闭旧版后重新预览");
const QString kCheckFailed = QStringLiteral("旧数据库校验失败，请选择完整备份");
const QString kNoTables = QStringLiteral("所选数据库没有旧版本地专辑和媒体表");
const QString kMissingColumns = QStringLiteral("旧数据库的本地媒体字段不完整，暂不能安全迁入，请选择完整的旧版数据库");
const QString kTooManyRows = QStringLiteral("旧数据库记录过多，请先拆分备份");
const QString kUnreadable = QStringLiteral("旧数据库无法读取，请关闭旧版，并选择完整的 SQLite 数据库及其同目录日志");

// Table names are the program's own constants; nothing read from the file enters a statement.
const char* const kAlbumTable = "user_local_album";
const char* const kMediaTable = "user_local_media";
const char* const kRecordTable = "user_local_media_sentence_record";
constexpr int kJournalHeaderBytes = 28;

// The columns the preview and the import use; nothing else is read.
const QStringList kAlbumColumns{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("is_deleted"),
                                QStringLiteral("directory_path")};
const QStringList kMediaColumns{QStringLiteral("id"), QStringLiteral("album_id"), QStringLiteral("file_name"),
                                QStringLiteral("file_path"), QStringLiteral("created_at"),
                                QStringLiteral("is_deleted"), QStringLiteral("adjusted_subtitle_path"),
                                QStringLiteral("subtitle_path"), QStringLiteral("translated_subtitle_path")};
const QStringList kRecordColumns{
    QStringLiteral("id"), QStringLiteral("media_id"), QStringLiteral("start_time"), QStringLiteral("end_time"),
    QStringLiteral("text"), QStringLiteral("translation"), QStringLiteral("status"), QStringLiteral("is_deleted"),
    QStringLiteral("updated_at"), QStringLiteral("next_review"), QStringLiteral("start_review_time"),
    QStringLiteral("review_progress"), QStringLiteral("last_review_time"), QStringLiteral("attempt_count"),
    QStringLiteral("correct_count"), QStringLiteral("error_count"), QStringLiteral("note"), QStringLiteral("notes")};

// A failure reported by SQLite; the reader replaces it by one message for the learner.
struct SqliteFailure {
    int code;
};

[[noreturn]] void failFileSystem(const QString& what, const QString& path, int err)
{
    throw FileSystemError(
        QStringLiteral("%1：%2（%3）").arg(what, path, QString::fromLocal8Bit(std::strerror(err))));
}

struct FileStatus {
    bool exists = false;
    mode_t type = 0;
    qint64 size = 0;
    qint64 mtimeSec = 0;
    qint64 mtimeNsec = 0;

    bool isRegular() const { return exists && S_ISREG(type); }
    // Nanoseconds count too, so two writes within the same second can still be told apart.
    bool sameTime(const FileStatus& o) const { return mtimeSec == o.mtimeSec && mtimeNsec == o.mtimeNsec; }
};

// An absent file (or a missing directory on the way) has the status of an absent file; other
// failures to take the status are passed on.
FileStatus statusOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        // ENOTDIR means that a part of the path is a file where a directory was expected, so
        // nothing can exist below it.
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        failFileSystem(QStringLiteral("无法读取文件状态"), path, errno);
    }
    return {true, st.st_mode & S_IFMT, qint64(st.st_size), qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec)};
}

// Opens a file that must be a regular one without blocking: a FIFO in its place would hang a
// blocking open until some writer came. Another kind of file is a database we cannot read.
int openRegular(const QString& path)
{
    // A failed open returns the negative value with errno untouched, because the callers tell a
    // missing file from other errors by it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fd;
    struct stat st {};
    // The check is made on the open descriptor, not on the path, so it holds for the very file
    // that will be read even if the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw StateError(kUnreadable);
    }
    return fd;
}

// A rollback journal counts as pending when any of its first 28 bytes is not zero. SQLite can
// finish a transaction by deleting the journal, cutting it to nothing or zeroing its header, and
// all three give false here.
bool hasPendingRollback(const QString& databasePath)
{
    const QString journal = databasePath + QStringLiteral("-journal");
    const int fd = openRegular(journal);
    if (fd < 0) {
        if (errno == ENOENT)
            return false;
        failFileSystem(QStringLiteral("无法读取旧数据库的回滚日志"), journal, errno);
    }
    unsigned char header[kJournalHeaderBytes];
    ssize_t have = 0;
    // Holds the read error across close(), which may overwrite errno.
    int err = 0;
    // One read may return fewer bytes than asked for, so this goes on until the header is full or
    // the file ends.
    while (have < kJournalHeaderBytes) {
        const ssize_t n = ::read(fd, header + have, size_t(kJournalHeaderBytes - have));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        if (n == 0)
            break;
        have += n;
    }
    ::close(fd);
    if (err)
        failFileSystem(QStringLiteral("无法读取旧数据库的回滚日志"), journal, err);
    // Only the bytes really read are looked at: an empty journal leaves `have` at 0 and is not
    // pending, and a shorter one is judged by what it has.
    for (ssize_t i = 0; i < have; ++i) {
        if (header[i] != 0)
            return true;
    }
    return false;
}

// Owns one descriptor and closes it on every way out, including exceptions. It cannot be copied,
// since two owners would close the same number twice.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Hands the descriptor to the caller, who must close it; the destructor then does nothing.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// Copies a file, keeping holes as holes so that a large sparse file costs only its data.
void copyFile(const QString& from, const QString& to)
{
    const QString what = QStringLiteral("无法复制旧数据库");
    Fd in(openRegular(from));
    if (in.get() < 0)
        failFileSystem(what, from, errno);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0)
        failFileSystem(what, from, errno);
    // O_EXCL refuses a target that already exists, and mode 0600 keeps the copy of the learner's
    // data readable by its owner only.
    Fd out(::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0)
        failFileSystem(what, to, errno);

    // The length is fixed here. Bytes added to the source later are not copied; the status
    // comparison in readSnapshot detects such growth.
    const off_t size = st.st_size;
    std::vector<char> buffer(1 << 20);
    off_t pos = 0;
    while (pos < size) {
        // Each round copies one stretch of data. With data at 0-1 MB and 9-10 MB of a 10 MB file,
        // the first round copies 0-1 and sets pos to 1; the second finds data at 9, copies up to
        // 10 and ends the loop. The gap is never written, so it stays a hole.
        off_t dataStart = ::lseek(in.get(), pos, SEEK_DATA);
        off_t dataEnd = size;
        if (dataStart < 0) {
            if (errno == ENXIO)
                break; // only a hole remains
            if (errno != EINVAL)
                failFileSystem(what, from, errno);
            dataStart = pos; // the file system cannot tell holes: copy everything
        } else {
            // The end of the file counts as a hole, so a last stretch reports `size`; then, or
            // when the call fails, dataEnd keeps its value of `size`.
            const off_t hole = ::lseek(in.get(), dataStart, SEEK_HOLE);
            if (hole >= 0 && hole < size)
                dataEnd = hole;
        }
        for (off_t at = dataStart; at < dataEnd;) {
            // Reading and writing at explicit offsets makes the file position moved by lseek
            // irrelevant and puts each byte at the same place in the copy.
            const ssize_t n = ::pread(in.get(), buffer.data(), size_t(std::min<off_t>(off_t(buffer.size()), dataEnd - at)), at);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                failFileSystem(what, from, errno);
            }
            if (n == 0) {
                dataEnd = at; // shorter than it was; the check after the copy notices
                break;
            }
            // A write may take only part of the buffer; the rest is written from where it stopped.
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::pwrite(out.get(), buffer.data() + done, size_t(n - done), at + done);
                if (w < 0) {
                    if (errno == EINTR)
                        continue;
                    failFileSystem(what, to, errno);
                }
                done += w;
            }
            at += n;
        }
        // When the source ended right at dataStart nothing was copied, and keeping pos there would
        // repeat the same round forever; jumping to `size` ends the loop.
        pos = dataEnd > dataStart ? dataEnd : size;
    }
    // A hole at the end was never written, so the copy would be too short without this.
    if (::ftruncate(out.get(), size) != 0)
        failFileSystem(what, to, errno);
    // Closed by hand because some file systems report a failed write only at close, and the
    // destructor ignores that result.
    if (::close(out.release()) != 0)
        failFileSystem(what, to, errno);
}

struct DbCloser {
    // sqlite3_close_v2 accepts null and, if a statement is still open, puts off the real closing
    // until that one is finalized.
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

void check(int rc)
{
    if (rc != SQLITE_OK)
        throw SqliteFailure{rc};
}

Stmt prepare(sqlite3* db, const QByteArray& sql)
{
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &raw, nullptr);
    // Ownership is taken before the result is checked, so no way out of this function can leak the
    // statement.
    Stmt stmt(raw);
    check(rc);
    // SQLite reports success with a null statement for text that holds no SQL; stepping that would
    // be a misuse of the library.
    if (!stmt)
        throw SqliteFailure{SQLITE_ERROR};
    return stmt;
}

// Steps once: true for a row, false at the end; anything else is a failure.
bool step(sqlite3_stmt* stmt)
{
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw SqliteFailure{rc};
}

void execute(sqlite3* db, const char* sql)
{
    Stmt stmt = prepare(db, sql);
    while (step(stmt.get())) {
    }
}

QString columnText(sqlite3_stmt* stmt, int i)
{
    // The text has to be fetched before its byte count: the first call may convert the value to
    // UTF-8, and the count then belongs to the converted form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, i));
}

// Appends the current row's value of result column `i` to `table`, exactly as stored.
void appendColumn(sqlite3_stmt* stmt, int i, LegacyTable& table)
{
    // SQLite stores a type with each value, not just with each column, so the type is asked for in
    // every row. It has to be read before any column call that could convert the value.
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        table.appendInteger(qint64(sqlite3_column_int64(stmt, i)));
        break;
    case SQLITE_FLOAT:
        table.appendReal(sqlite3_column_double(stmt, i));
        break;
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        table.appendText(text, sqlite3_column_bytes(stmt, i));
        break;
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, i));
        table.appendBytes(data, sqlite3_column_bytes(stmt, i));
        break;
    }
    default:
        table.appendNull();
        break;
    }
}

// Reads the columns of `wanted` that the table has (the names exactly as the table spells
// them), in the table's column order. The statement is built from `wanted`, never from names
// read from the file.
LegacyRows readTable(sqlite3* db, const QSet<QString>& tables, const char* table, int limit,
                     const QStringList& required, const QStringList& wanted)
{
    // Only the sentence records can be absent here, because readCopy has already insisted on the
    // other two tables; the result is then an empty LegacyRows.
    if (!tables.contains(QString::fromLatin1(table)))
        return {};

    QSet<QString> columns;
    {
        Stmt info = prepare(db, QByteArray("PRAGMA table_info(\"") + table + "\")");
        // Result column 1 of table_info is the column's name.
        while (step(info.get()))
            columns.insert(columnText(info.get(), 1));
    }
    // The comparison is case-sensitive, so a column spelled "ID" does not satisfy "id". Columns
    // that are wanted but not required may be missing and are simply left out of the result.
    for (const QString& name : required) {
        if (!columns.contains(name))
            throw StateError(kMissingColumns);
    }

    QStringList names;
    QByteArray list;
    {
        // The columns a whole-row query would give, in their order.
        Stmt all = prepare(db, QByteArray("SELECT * FROM \"") + table + '"');
        const int count = sqlite3_column_count(all.get());
        for (int i = 0; i < count; ++i) {
            // For table columns name, extra, id and a wanted list of id, name, the result is name,
            // id. Selecting only names found in the table also matters because SQLite may read an
            // unknown double-quoted name as a string literal and return that text in every row.
            const qsizetype w = wanted.indexOf(QString::fromUtf8(sqlite3_column_name(all.get(), i)));
            if (w < 0 || names.contains(wanted[w]))
                continue;
            names.append(wanted[w]);
            list += (list.isEmpty() ? "\"" : ", \"") + wanted[w].toLatin1() + '"';
        }
    }
    auto rows = std::make_shared<LegacyTable>(names);
    // One row more than allowed is requested, to tell a full table from an oversized one. With a
    // limit of 3, a table of 3 rows passes, while a table of 5 yields a fourth row and the read
    // fails instead of being cut short silently.
    Stmt select = prepare(db, "SELECT " + list + " FROM \"" + table + "\" LIMIT " + QByteArray::number(limit + 1));
    const int count = int(names.size());
    qsizetype read = 0;
    while (step(select.get())) {
        if (read >= limit)
            throw StateError(kTooManyRows);
        // Values go in row by row in the order of `names`, the same order as in the SELECT, so
        // each row must append exactly `count` of them.
        for (int i = 0; i < count; ++i)
            appendColumn(select.get(), i, *rows);
        ++read;
    }
    rows->finish();
    return LegacyRows(std::move(rows));
}

// Opens the copy and reads it in a fixed order: restrict the connection, check the file, confirm
// the tables, then load them. The damage check comes first so that no rows are taken from a broken
// file.
LegacyDatabaseSnapshot readCopy(const QString& copyPath)
{
    sqlite3* raw = nullptr;
    // One thread uses the connection: no per-call locking.
    const int rc = sqlite3_open_v2(QFile::encodeName(copyPath).constData(), &raw,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    Db db(raw); // closed on every way out, also when opening failed
    check(rc);
    execute(db.get(), "PRAGMA query_only = ON");
    // With this off, views and other schema expressions in the file may not call SQL functions
    // that are not marked as harmless.
    execute(db.get(), "PRAGMA trusted_schema = OFF");

    {
        Stmt quick = prepare(db.get(), "PRAGMA quick_check");
        // A sound database gives exactly one row, "ok"; a damaged one gives a row per problem. The
        // order of the conditions matters: the column may be read only after step has returned a
        // row, and the last step confirms that none follows.
        const bool ok = step(quick.get()) && sqlite3_column_type(quick.get(), 0) == SQLITE_TEXT
            && columnText(quick.get(), 0) == QLatin1String("ok") && !step(quick.get());
        if (!ok)
            throw StateError(kCheckFailed);
    }

    QSet<QString> tables;
    {
        // Views are left out, so a view bearing one of the expected names does not count as the
        // table.
        Stmt list = prepare(db.get(), "SELECT name FROM sqlite_master WHERE type = 'table'");
        while (step(list.get()))
            tables.insert(columnText(list.get(), 0));
    }
    if (!tables.contains(QString::fromLatin1(kMediaTable)) || !tables.contains(QString::fromLatin1(kAlbumTable)))
        throw StateError(kNoTables);

    LegacyDatabaseSnapshot snapshot;
    snapshot.albums = readTable(db.get(), tables, kAlbumTable, SqliteLegacyDatabaseReader::maxAlbumRows,
                                {QStringLiteral("id"), QStringLiteral("name")}, kAlbumColumns);
    snapshot.media = readTable(db.get(), tables, kMediaTable, SqliteLegacyDatabaseReader::maxMediaRows,
                               {QStringLiteral("id"), QStringLiteral("album_id"), QStringLiteral("file_name"),
                                QStringLiteral("file_path")},
                               kMediaColumns);
    snapshot.records = readTable(db.get(), tables, kRecordTable, SqliteLegacyDatabaseReader::maxRecordRows,
                                 {QStringLiteral("id"), QStringLiteral("media_id"), QStringLiteral("start_time"),
                                  QStringLiteral("end_time"), QStringLiteral("text"), QStringLiteral("status")},
                                 kRecordColumns);
    return snapshot;
}

} // namespace

SqliteLegacyDatabaseReader::SqliteLegacyDatabaseReader(QString tempDirectory, AfterCopyHook afterCopy)
    : m_tempDirectory(std::move(tempDirectory)), m_afterCopy(std::move(afterCopy))
{
}

QCoro::Task<LegacyDatabaseSnapshot> SqliteLegacyDatabaseReader::read(QString path)
{
    // The lambda holds its own copies of the path, directory and hook, so the work does not depend
    // on the reader object staying alive.
    return worker::run([path = std::move(path), temp = m_tempDirectory, afterCopy = m_afterCopy]() {
        return readSnapshot(path, temp, afterCopy);
    });
}

LegacyDatabaseSnapshot SqliteLegacyDatabaseReader::readSnapshot(const QString& path, const QString& tempDirectory,
                                                                 const AfterCopyHook& afterCopy)
{
    // A link to a regular file passes, because stat follows links; a relative path is refused
    // whatever it points to.
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || !statusOf(path).isRegular())
        throw StateError(kNoFile);
    if (statusOf(path).size > maxDatabaseBytes)
        throw StateError(kTooLarge);
    // Only the database and its write-ahead log are copied. With a rollback still pending, the
    // copy would hold half-finished changes and lack the journal needed to undo them.
    if (hasPendingRollback(path))
        throw StateError(kPendingRollback);

    // Removed with everything in it when this scope ends, whichever way it ends; the connection
    // inside readCopy is closed before that.
    QTemporaryDir temp(tempDirectory + QStringLiteral("/korrin-legacy-XXXXXX"));
    if (!temp.isValid())
        throw FileSystemError(QStringLiteral("无法创建临时目录：%1").arg(temp.errorString()));

    try {
        const QString logPath = path + QStringLiteral("-wal");
        // Both statuses are taken before the first byte is copied, so a change at any moment of
        // the copying shows up in the comparison below.
        const FileStatus dbBefore = statusOf(path);
        const FileStatus logBefore = statusOf(logPath);

        const QString copyPath = temp.filePath(QStringLiteral("legacy.db"));
        copyFile(path, copyPath);
        if (logBefore.isRegular()) {
            if (logBefore.size > maxLogBytes)
                throw StateError(kLogTooLarge);
            // SQLite looks for the log under the database's own name plus "-wal", so the copy must
            // follow that naming. Without it, transactions committed to the log but not yet moved
            // into the database would be missing.
            copyFile(logPath, copyPath + QStringLiteral("-wal"));
        }

        // The hook runs between the copying and the second look, so a change it makes to the
        // source is noticed like one from another program.
        if (afterCopy)
            afterCopy(path);

        const FileStatus dbAfter = statusOf(path);
        const FileStatus logAfter = statusOf(logPath);
        // The two files are copied one after the other and only fit together if neither changed.
        // Had the old program moved log pages into the database in between, the copy could hold
        // the old database with a newer log. A log that appeared or vanished meanwhile also counts
        // as a change.
        const bool same = dbAfter.size == dbBefore.size && dbAfter.sameTime(dbBefore)
            && logAfter.exists == logBefore.exists && logAfter.type == logBefore.type
            && logAfter.size == logBefore.size && logAfter.sameTime(logBefore);
        // The journal is checked again because a transaction may have begun during the copying
        // without having touched the database file yet.
        if (!same || hasPendingRollback(path))
            throw StateError(kChanging);

        return readCopy(copyPath);
    } catch (const SqliteFailure&) {
        throw StateError(kUnreadable);
    }
}
