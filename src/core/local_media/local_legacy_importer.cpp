/*
 * Turns a snapshot of the older database into a preview of what can be migrated, then imports the
 * media chosen from it. The preview awaits the database read, the file index, the store's listing
 * and the builder in that order, because the builder needs the results of the other three. Inside
 * the builder, albums and records are indexed first; the threads that preview the media then only
 * read those indexes. The import creates albums before media, and each media carries a callback
 * that puts its old learning state on the new item.
 */
#include "core/local_media/local_legacy_importer.h"

#include "core/base/errors.h"
#include "core/local_media/local_media_importer.h"
#include "core/local_media/local_media_store.h"
#include "core/base/text_util.h"
#include "core/base/worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <fts.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>

namespace {

const QString kNoMediaDirectory = QStringLiteral("重新定位的媒体目录不存在");
const QString kTooManyFiles = QStringLiteral("目录文件过多，请选择更具体的媒体目录");
const QString kUnownedAlbum = QStringLiteral("旧版未归属专辑");
const QString kDefaultAlbum = QStringLiteral("默认专辑");
const QString kInvalidMedia = QStringLiteral("旧媒体编号或原始路径无效");
const QString kInvalidAlbumBlock = QStringLiteral("旧专辑名称超过 120 个字符或含无效字符，请在旧版修改后重试");
const QString kUnsupportedFormat = QStringLiteral("媒体格式暂不支持");
const QString kEmptyFile = QStringLiteral("媒体文件为空");
const QString kInvalidRecord = QStringLiteral("旧记录的时间或文字无效");
const QString kNoCue = QStringLiteral("没有文字及时间可对应的字幕");
const QString kAmbiguousRecord = QStringLiteral("重复文字或重复记录，无法唯一对应");
const QString kInvalidAlbumReason = QStringLiteral("名称超过 120 个字符或含无效字符，请在旧版修改后重试");
constexpr int kMaxIndexedFiles = 100000;
// The two album messages above name this limit in their text, so the number has to change in all
// three places.
constexpr int kMaxAlbumName = 120;

// ---- value helpers ------------------------------------------------------------------------

QString plainText(const LegacyValue& v)
{
    // Writes any kind of value as text for messages and ids. Null becomes the word "null", so a
    // message still shows something where the id was absent.
    if (v.isInteger())
        return QString::number(v.integer());
    if (v.isText())
        return v.text();
    // The shortest form that reads back as the same double, so 0.1 is written as 0.1 and not with
    // 17 digits.
    if (v.isReal())
        return QString::number(v.real(), 'g', QLocale::FloatingPointShortest);
    if (v.isBytes())
        return QString::fromUtf8(v.bytes());
    return QStringLiteral("null");
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// An optional sign and one or more ASCII digits. (No shared regular expression: previews of
// many media run on several threads.)
bool isDecimal(QStringView t)
{
    // A sign alone is no number: "-" becomes empty here and fails the test below, while "-12" goes
    // on as "12".
    if (!t.isEmpty() && (t.front() == u'+' || t.front() == u'-'))
        t = t.sliced(1);
    return !t.isEmpty() && std::all_of(t.begin(), t.end(), isAsciiDigit);
}

// A Windows drive letter and its colon at the start ("D:").
bool hasDrive(const QString& path)
{
    return path.size() >= 2 && path[1] == u':'
        && ((path[0] >= u'a' && path[0] <= u'z') || (path[0] >= u'A' && path[0] <= u'Z'));
}

// An integer, or a text (or any other value written as text) holding a decimal integer with
// optional surrounding white space and sign. Reals and null give none.
std::optional<qint64> integerOf(const LegacyValue& v)
{
    if (v.isInteger())
        return v.integer();
    if (v.isNull() || v.isReal())
        return std::nullopt;
    // A byte string gets here too and is read as UTF-8, so the bytes of "42" count as 42.
    const QString t = text::trim(plainText(v));
    if (!isDecimal(t))
        return std::nullopt;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    // A run of digits can still be too large: "9223372036854775808" passes the digit test but
    // overflows 64 bits, and gives none instead of a wrapped number.
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

QString stringOf(const LegacyValue& v)
{
    // Only a stored text counts. An integer or a byte string in a text column reads as empty, so
    // callers treat it just like a value that is absent.
    return v.isText() ? text::trim(v.text()) : QString();
}

// `flag`: a row's is_deleted value.
bool isDeleted(const LegacyValue& flag)
{
    // A null, a real or an unreadable text means not deleted, and so does a table without the
    // column. An integer 1 and a text "1" both mean deleted.
    const auto n = integerOf(flag);
    return n && *n != 0;
}

bool isInvalidAlbum(const QString& name)
{
    // The length is counted in UTF-16 units, so a character outside the basic plane counts as two.
    // A name of exactly 120 units is accepted.
    return name.size() > kMaxAlbumName || name.contains(QChar(u'\0'));
}

QString lastSegment(const QString& path)
{
    // Both separators count, since stored paths may come from Windows: "D:\\a\\b.mp4" gives
    // "b.mp4". With no separator both searches return -1 and the whole path is kept; a path ending
    // in a separator gives an empty name.
    const int cut = int(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')));
    return path.mid(cut + 1);
}

// The result becomes part of the source key, which is compared with keys already kept in the
// store. Any change to the escaping would make media with such characters look as if they had
// never been imported.
QString jsonString(const QString& s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += u'"';
    for (QChar c : s) {
        switch (c.unicode()) {
        case u'"': out += QLatin1String("\\\""); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\b': out += QLatin1String("\\b"); break;
        case u'\f': out += QLatin1String("\\f"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

// Like the string form above, this feeds the source key and must stay stable. A byte string is
// written as a quoted hex text, and an infinite real as null because JSON has no number for it.
QString jsonValue(const LegacyValue& v)
{
    if (v.isInteger())
        return QString::number(v.integer());
    if (v.isText())
        return jsonString(v.text());
    if (v.isReal())
        return std::isfinite(v.real()) ? QString::number(v.real(), 'g', QLocale::FloatingPointShortest)
                                        : QStringLiteral("null");
    if (v.isBytes())
        return jsonString(QString::fromLatin1(v.bytes().toHex()));
    return QStringLiteral("null");
}

QString describe(const std::exception_ptr& failure)
{
    // Rethrows to find out the type, so one `catch (...)` can turn every failure into a message.
    // The pointer must not be null; callers pass the current exception from inside a handler.
    try {
        std::rethrow_exception(failure);
    } catch (const VeldmarkError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("未知错误");
    }
}

[[noreturn]] void failFileSystem(const QString& what, const QString& path, int err)
{
    // The error number is handed in by the caller and not read from errno here, where building the
    // strings could already have changed it.
    throw FileSystemError(
        QStringLiteral("%1：%2（%3）").arg(what, path, QString::fromLocal8Bit(std::strerror(err))));
}

// ---- locating old files -----------------------------------------------------------------

// What a stored path led to: the file to read, or none with the reason a file that was there
// may not be taken (empty when nothing was there at all).
struct Resolution {
    std::optional<QString> path;
    QString refusal;
};

// Which files a stored path may lead to.
enum class FileKind { media, subtitle, any };

const QString kNotRegular = QStringLiteral("不是普通文件");
const QString kOutside = QStringLiteral("路径超出旧数据库所在目录及所选媒体目录");
const QString kNotMedia = QStringLiteral("实际文件不是支持的媒体格式");
const QString kNotSubtitle = QStringLiteral("实际文件不是支持的字幕格式");

QString canonicalOrEmpty(const QString& path)
{
    // A path that does not exist has no canonical form and gives an empty text too. `within` then
    // rejects everything for that root.
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

bool within(const QString& path, const QString& root)
{
    // The added slash keeps siblings out: with root "/a/old", the path "/a/older/x.mp4" is not
    // inside. The comparison is purely textual, so both sides must be canonical, with links and
    // ".." already resolved.
    return !root.isEmpty() && path.startsWith(root + u'/');
}

// Finds the file an old stored path means today. `create` does the one walk of the media
// directory; afterwards `resolve` is const and changes nothing shared, which lets the preview
// threads use one instance at the same time.
class LegacyPaths {
public:
    static LegacyPaths create(const QString& databasePath, const std::optional<QString>& mediaDirectory)
    {
        LegacyPaths paths;
        paths.m_databaseDirectory = QFileInfo(databasePath).absolutePath();
        paths.m_databaseRoot = canonicalOrEmpty(paths.m_databaseDirectory);
        // Without a chosen directory the media root stays empty and nothing is indexed, so
        // relative paths can only lead into the database's directory.
        if (!mediaDirectory)
            return paths;
        const QFileInfo dir(*mediaDirectory);
        if (!dir.isDir())
            throw StateError(kNoMediaDirectory);
        paths.m_mediaDirectory = dir.absoluteFilePath();
        paths.m_mediaRoot = canonicalOrEmpty(*paths.m_mediaDirectory);
        paths.index();
        return paths;
    }

    // Tries the stored path itself, then the same place under the chosen media directory, and last
    // a unique file name there. The first candidate that passes `check` wins and any refusal noted
    // before it is dropped; if none passes, the first refusal is returned as the reason.
    Resolution resolve(const QString& storedPath, const QString& storedRoot, const QString& fileName, FileKind kind) const
    {
        QString refusal;
        // A candidate that is there but may not be read counts as missing; the first reason stays.
        auto take = [&](const QString& candidate, bool confined) -> std::optional<QString> {
            const Resolution c = check(candidate, kind, confined);
            if (c.path)
                return c.path;
            if (refusal.isEmpty())
                refusal = c.refusal;
            return std::nullopt;
        };
        if (!storedPath.isEmpty()) {
            // An absolute path is taken wherever it leads. A relative one is confined, because
            // ".." or a link could take it out of the database's directory. A path with a drive
            // letter is not relative and is never joined to that directory.
            if (QDir::isAbsolutePath(storedPath)) {
                if (auto found = take(storedPath, false))
                    return {found, {}};
            } else if (!hasDrive(storedPath)) {
                if (auto found = take(m_databaseDirectory + u'/' + storedPath, true))
                    return {found, {}};
            }
        }
        if (!m_mediaDirectory)
            return {std::nullopt, refusal};

        QString root = storedRoot;
        root.replace(u'\\', u'/');
        // Trailing slashes have to go, or the prefix test would look for two in a row and the last
        // segment of the root would be empty.
        while (root.endsWith(u'/'))
            root.chop(1);
        QString stored = storedPath;
        stored.replace(u'\\', u'/');
        if (!root.isEmpty() && stored.startsWith(root + u'/')) {
            const QString relative = stored.mid(root.size() + 1);
            if (!relative.split(u'/').contains(QStringLiteral(".."))) {
                const auto a = take(*m_mediaDirectory + u'/' + relative, true);
                const auto b = take(*m_mediaDirectory + u'/' + lastSegment(root) + u'/' + relative, true);
                if (a && b)
                    return {std::nullopt, refusal}; // either could be meant: better missing than wrong
                if (a)
                    return {a, {}};
                if (b)
                    return {b, {}};
            }
        }
        // The last resort ignores folders, so it only counts when the name occurs once in the
        // whole directory. Two files called "01.mp4" leave the media missing. The lookup is
        // case-sensitive.
        const auto it = m_filesByName.constFind(fileName);
        if (it != m_filesByName.cend() && it->size() == 1) {
            if (auto found = take(it->first(), true))
                return {found, {}};
        }
        return {std::nullopt, refusal};
    }

    // Checks a file chosen in the preview again just before it is copied: it must still be the
    // regular media file the preview resolved. Returns the reason when it is not; an empty text
    // when it is, or when it has gone (the copy then reports that itself).
    static QString recheck(const QString& resolvedPath)
    {
        if (!QFileInfo::exists(resolvedPath))
            return {};
        // An instance without roots is enough here, because the check is not confined and never
        // looks at them.
        LegacyPaths none;
        const Resolution c = none.check(resolvedPath, FileKind::media, false);
        if (!c.path)
            return c.refusal;
        // The preview stored a canonical path. If a link has taken the file's place since, the
        // canonical path now differs and the file is refused, even when the link leads to another
        // valid media file.
        return *c.path == resolvedPath ? QString() : kNotRegular;
    }

private:
    // Every regular file under the media directory by its name; links are not followed.
    void index()
    {
        QByteArray root = QFile::encodeName(*m_mediaDirectory);
        char* roots[] = {root.data(), nullptr};
        // Physical mode reports links as links, and those fall into the default case below. The
        // no-chdir flag matters because the working directory belongs to the whole process and
        // this runs on a worker thread.
        FTS* fts = ::fts_open(roots, FTS_PHYSICAL | FTS_NOCHDIR, nullptr);
        if (!fts)
            failFileSystem(QStringLiteral("无法列出媒体目录"), *m_mediaDirectory, errno);
        int count = 0;
        // Closes the walk before throwing so the handle is not leaked. The exception is built
        // before this is called, which is needed because the entry its message is made from is
        // freed by the close.
        auto stop = [&](auto&& failure) {
            ::fts_close(fts);
            throw failure;
        };
        while (FTSENT* entry = ::fts_read(fts)) {
            switch (entry->fts_info) {
            case FTS_F: {
                // Exactly 100000 files are accepted; the next one ends the walk with an error.
                // Directories and links do not count.
                if (++count > kMaxIndexedFiles)
                    stop(StateError(kTooManyFiles));
                const QString path = QFile::decodeName(QByteArray(entry->fts_path, int(entry->fts_pathlen)));
                m_filesByName[lastSegment(path)].append(path);
                break;
            }
            // One unreadable directory or entry fails the whole index. A partial index could make
            // a name look unique when a second file of that name was merely not seen.
            case FTS_DNR:
            case FTS_ERR:
            case FTS_NS:
                stop(FileSystemError(QStringLiteral("无法列出媒体目录：%1（%2）")
                                         .arg(QFile::decodeName(entry->fts_path),
                                              QString::fromLocal8Bit(std::strerror(entry->fts_errno)))));
                break;
            default:
                break;
            }
        }
        // A null entry means either the end, with errno 0, or a failure. The value is saved at
        // once because the close may change errno.
        const int err = errno;
        ::fts_close(fts);
        if (err != 0)
            failFileSystem(QStringLiteral("无法列出媒体目录"), *m_mediaDirectory, err);
    }

    // The file a candidate path stands for, links followed, when it may be read: a regular file
    // of the wanted kind, and for a relative stored path one inside the database's directory or
    // the chosen media directory. A candidate that is not there gives neither path nor reason.
    Resolution check(const QString& candidate, FileKind kind, bool confined) const
    {
        const QFileInfo info(candidate);
        if (!info.exists())
            return {};
        const QString real = info.canonicalFilePath();
        struct stat st {};
        // The file type is read from the link's target, so a link to a directory, a pipe or a
        // device is refused like the thing itself.
        if (real.isEmpty() || ::stat(QFile::encodeName(real).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            return {std::nullopt, kNotRegular};
        if (confined && !within(real, m_databaseRoot) && !within(real, m_mediaRoot))
            return {std::nullopt, kOutside};
        // The extension comes from the real file, not from the link: "a.mp4" linking to
        // "notes.txt" is refused as media. The kind `any` accepts every extension.
        const QString extension = localExtension(lastSegment(real));
        if (kind == FileKind::media && !isLocalMediaExtension(extension))
            return {std::nullopt, kNotMedia};
        if (kind == FileKind::subtitle && !localSubtitleExtensions().contains(extension))
            return {std::nullopt, kNotSubtitle};
        return {real, {}};
    }

    QString m_databaseDirectory;
    QString m_databaseRoot; // canonical
    std::optional<QString> m_mediaDirectory;
    QString m_mediaRoot;    // canonical
    // A bare file name and every indexed path that ends in it; more than one path makes the name
    // useless for a lookup.
    QHash<QString, QStringList> m_filesByName;
};

// ---- the preview ------------------------------------------------------------------------

// Where a table keeps the columns the preview reads; -1 for one it lacks (its cells read null).
struct AlbumColumns {
    // Column positions are looked up once per table, so reading a cell in the loops costs no
    // search by name.
    explicit AlbumColumns(const LegacyColumns& c)
        : id(c.indexOf(QStringLiteral("id"))), name(c.indexOf(QStringLiteral("name"))),
          isDeleted(c.indexOf(QStringLiteral("is_deleted"))), directoryPath(c.indexOf(QStringLiteral("directory_path")))
    {
    }
    int id, name, isDeleted, directoryPath;
};

struct MediaColumns {
    explicit MediaColumns(const LegacyColumns& c)
        : id(c.indexOf(QStringLiteral("id"))), albumId(c.indexOf(QStringLiteral("album_id"))),
          fileName(c.indexOf(QStringLiteral("file_name"))), filePath(c.indexOf(QStringLiteral("file_path"))),
          createdAt(c.indexOf(QStringLiteral("created_at"))), isDeleted(c.indexOf(QStringLiteral("is_deleted"))),
          adjustedSubtitlePath(c.indexOf(QStringLiteral("adjusted_subtitle_path"))),
          subtitlePath(c.indexOf(QStringLiteral("subtitle_path"))),
          translatedSubtitlePath(c.indexOf(QStringLiteral("translated_subtitle_path")))
    {
    }
    int id, albumId, fileName, filePath, createdAt, isDeleted, adjustedSubtitlePath, subtitlePath,
        translatedSubtitlePath;
};

struct RecordColumns {
    explicit RecordColumns(const LegacyColumns& c)
        : id(c.indexOf(QStringLiteral("id"))), mediaId(c.indexOf(QStringLiteral("media_id"))),
          startTime(c.indexOf(QStringLiteral("start_time"))), endTime(c.indexOf(QStringLiteral("end_time"))),
          text(c.indexOf(QStringLiteral("text"))), translation(c.indexOf(QStringLiteral("translation"))),
          isDeleted(c.indexOf(QStringLiteral("is_deleted"))), updatedAt(c.indexOf(QStringLiteral("updated_at")))
    {
    }
    int id, mediaId, startTime, endTime, text, translation, isDeleted, updatedAt;
};

// Orders cues (or records) by times, then collapsed text; equal ones stay in their order.
template <typename T>
bool keyLess(qint64 startA, qint64 endA, const QString& textA, T orderA, qint64 startB, qint64 endB,
             const QString& textB, T orderB)
{
    // Compares the times first and the text only when both are equal, so the costlier string
    // comparison is seldom reached.
    if (startA != startB)
        return startA < startB;
    if (endA != endB)
        return endA < endB;
    if (const int c = QString::compare(textA, textB, Qt::CaseSensitive); c != 0)
        return c < 0;
    // Callers that sort pass the index here, which makes the result of an unstable sort fixed. The
    // search in `tieRecords` passes 0 on both sides, so that all cues with equal times and text
    // count as equal.
    return orderA < orderB;
}

// One of a media's records, read once for both the rebuilding of cues and the matching.
struct RecordFacts {
    qsizetype row;
    std::optional<qint64> start;
    std::optional<qint64> end;
    QString text;      // trimmed
    QString collapsed; // white space collapsed
    // A start of 0 is allowed, but the span may not be empty: 0 to 1500 is timed, 1500 to 1500 is
    // not. The times may be dereferenced only after this has returned true.
    bool timed() const { return start && end && *start >= 0 && *start < *end; }
};

// A live record tied to a media id, in the order the media's records are taken.
struct GroupedRecord {
    int group;
    qint64 updatedAt;
    qsizetype row;
};

std::shared_ptr<const LegacyTable> tableOf(const LegacyRows& rows)
{
    // A table the database lacks becomes one with no columns and no rows. Every column lookup then
    // gives -1 and every loop runs zero times, so the builder needs no null checks.
    return rows.table() ? rows.table() : std::make_shared<const LegacyTable>(QStringList());
}

// Builds one preview from one snapshot. It is used once, since `build` moves the result out, and
// it keeps references to the paths and store keys, which must outlive it.
class PreviewBuilder {
public:
    PreviewBuilder(const LegacyDatabaseSnapshot& snapshot, const LegacyPaths& paths, const QSet<QString>& storeKeys)
        : m_albumTable(tableOf(snapshot.albums)), m_mediaTable(tableOf(snapshot.media)),
          m_recordTable(tableOf(snapshot.records)), m_albumColumns(m_albumTable->columns()),
          m_mediaColumns(m_mediaTable->columns()), m_recordColumns(m_recordTable->columns()), m_paths(paths),
          m_storeKeys(storeKeys)
    {
    }

    LegacyImportPreview build()
    {
        // The album index must exist before the rows are filtered, and the record groups before
        // the media are previewed, because the preview threads read both without locks.
        indexAlbums();
        groupRecords();
        std::vector<qsizetype> rows;
        const LegacyTable& media = *m_mediaTable;
        for (qsizetype row = 0; row < media.rowCount(); ++row) {
            // Media of a deleted album are left out as well, even when their own row is not marked
            // deleted.
            if (!isDeleted(media.value(row, m_mediaColumns.isDeleted))
                && !m_deletedAlbums.contains(media.value(row, m_mediaColumns.albumId)))
                rows.push_back(row);
        }
        m_preview.media = previewAll(rows);
        listAlbums();
        return std::move(m_preview);
    }

private:
    // Working lists of one thread, kept from media to media to spare allocations.
    struct Scratch {
        std::vector<RecordFacts> facts; // the current media's records
        std::vector<int> order;
        std::vector<char> keep;
        std::vector<QString> cueTexts;
        std::vector<int> byKey;
        std::vector<int> byText;
        std::vector<char> taken;
        std::vector<std::pair<int, qsizetype>> matched;
    };

    // The media previews in row order. Each looks at its files on disk, which costs more than
    // the rest together on a large library: consecutive parts run on threads of their own.
    // The first failure in row order is the one reported, as if they had run one by one.
    QList<LegacyMediaPreview> previewAll(const std::vector<qsizetype>& rows) const
    {
        constexpr size_t kMinPerPart = 256;
        // One part for every full 256 rows, at most 4 and at most the number of cores. With 1000
        // rows and 8 cores that makes 3 parts: rows 0 to 332, 333 to 665 and 666 to 999. Below 512
        // rows no thread is started.
        const size_t parts = std::clamp<size_t>(rows.size() / kMinPerPart, 1,
                                                size_t(std::clamp(QThread::idealThreadCount(), 1, 4)));
        std::vector<QList<LegacyMediaPreview>> results(parts);
        std::vector<std::exception_ptr> failures(parts);
        const auto run = [&](size_t part) {
            // An exception that left a thread's function would end the process, so it is kept for
            // the caller. Each part writes only to its own slot of the two lists, which is why no
            // lock is needed.
            try {
                Scratch scratch;
                const size_t from = rows.size() * part / parts;
                const size_t to = rows.size() * (part + 1) / parts;
                results[part].reserve(qsizetype(to - from));
                for (size_t i = from; i < to; ++i)
                    results[part].append(previewOf(rows[i], scratch));
            } catch (...) {
                failures[part] = std::current_exception();
            }
        };
        std::vector<std::thread> threads;
        // Part 0 is kept for the calling thread. If a thread cannot be started, this still holds
        // the first part without one, and the loop after `run(0)` takes over from there.
        size_t started = 1;
        try {
            for (; started < parts; ++started)
                threads.emplace_back(run, started);
        } catch (const std::system_error&) {
            // No more threads to be had: this one does the rest.
        }
        run(0);
        for (size_t part = started; part < parts; ++part)
            run(part);
        // All threads must be joined before the failures are looked at: the threads use lists on
        // this stack frame, and destroying a running `std::thread` would end the process.
        for (std::thread& thread : threads)
            thread.join();
        for (const std::exception_ptr& failure : failures) {
            if (failure)
                std::rethrow_exception(failure);
        }
        if (parts == 1)
            return std::move(results.front());
        QList<LegacyMediaPreview> all;
        all.reserve(qsizetype(rows.size()));
        for (QList<LegacyMediaPreview>& part : results) {
            for (LegacyMediaPreview& p : part)
                all.append(std::move(p));
            part = {};
        }
        return all;
    }

    LegacyValue media(qsizetype row, int column) const { return m_mediaTable->value(row, column); }
    LegacyValue record(qsizetype row, int column) const { return m_recordTable->value(row, column); }

    void indexAlbums()
    {
        const LegacyTable& albums = *m_albumTable;
        for (qsizetype i = 0; i < albums.rowCount(); ++i) {
            // Ids keep their stored kind, so an album with integer id 3 is not found by media
            // whose album id is the text "3". When two kept rows share an id, the later one is
            // used.
            LegacyValue id = albums.value(i, m_albumColumns.id);
            if (isDeleted(albums.value(i, m_albumColumns.isDeleted)))
                m_deletedAlbums.insert(std::move(id));
            else
                m_albums.insert(std::move(id), i);
        }
    }

    // Ties every live record to its media id in one pass and orders each media's records
    // newest first, equal times in table order; the others become orphans in table order.
    void groupRecords()
    {
        const LegacyTable& mediaTable = *m_mediaTable;
        m_groups.reserve(mediaTable.rowCount());
        for (qsizetype row = 0; row < mediaTable.rowCount(); ++row) {
            LegacyValue id = media(row, m_mediaColumns.id);
            // Groups are numbered 0, 1, 2 in order of first appearance, and a repeated id keeps
            // its first number, so media rows with one id share their records.
            if (!m_groups.contains(id))
                m_groups.insert(std::move(id), int(m_groups.size()));
        }
        const RecordColumns& c = m_recordColumns;
        std::vector<GroupedRecord> grouped;
        grouped.reserve(size_t(m_recordTable->rowCount()));
        for (qsizetype row = 0; row < m_recordTable->rowCount(); ++row) {
            if (isDeleted(record(row, c.isDeleted)))
                continue;
            // Deleted media have groups too, so a record of such media is not reported as an
            // orphan; its group is simply not previewed unless a kept row has the same id.
            const LegacyValue mediaId = record(row, c.mediaId);
            const auto group = m_groups.constFind(mediaId);
            if (group == m_groups.cend()) {
                m_preview.orphanRecords.append(
                    {plainText(record(row, c.id)), stringOf(record(row, c.text)),
                     QStringLiteral("旧媒体 #%1 不存在，无法归入新媒体").arg(plainText(mediaId))});
                continue;
            }
            // A record without a readable update time counts as 0 and so comes after every record
            // with a positive one.
            grouped.push_back({*group, integerOf(record(row, c.updatedAt)).value_or(0), row});
        }
        std::stable_sort(grouped.begin(), grouped.end(), [](const GroupedRecord& a, const GroupedRecord& b) {
            return a.group != b.group ? a.group < b.group : a.updatedAt > b.updatedAt;
        });
        // Turns counts into start positions. Groups with 2, 0 and 3 records first give 0, 2, 0, 3
        // and then the running sums 0, 2, 2, 5: group 1 spans 2 to 2 and is empty, group 2 spans 2
        // to 5. The extra last entry lets the final group find its end.
        m_groupStart.assign(size_t(m_groups.size()) + 1, 0);
        for (const GroupedRecord& r : grouped)
            ++m_groupStart[size_t(r.group) + 1];
        for (size_t g = 1; g < m_groupStart.size(); ++g)
            m_groupStart[g] += m_groupStart[g - 1];
        m_orderedRecords.clear();
        m_orderedRecords.reserve(grouped.size());
        for (const GroupedRecord& r : grouped)
            m_orderedRecords.push_back(r.row);
    }

    // Works out one media's preview. The order matters: cues come from a subtitle file or else
    // from the records, translations need cues to match, and the records are tied last, once the
    // cues are final in number and order.
    LegacyMediaPreview previewOf(qsizetype row, Scratch& s) const
    {
        const MediaColumns& c = m_mediaColumns;
        LegacyMediaPreview p;
        const LegacyValue albumId = media(row, c.albumId);
        qsizetype album = -1;
        if (auto it = m_albums.constFind(albumId); it != m_albums.cend())
            album = *it;
        if (album >= 0) {
            // An album that exists but has no readable name leads to the default album, while an
            // album that does not exist leads to the unowned one with a note.
            p.album = stringOf(m_albumTable->value(album, m_albumColumns.name));
            if (p.album.isEmpty())
                p.album = kDefaultAlbum;
        } else {
            p.notes.append(QStringLiteral("旧专辑 #%1 不存在，将放入「旧版未归属专辑」").arg(plainText(albumId)));
            p.album = kUnownedAlbum;
        }
        const QString root = album >= 0 ? stringOf(m_albumTable->value(album, m_albumColumns.directoryPath)) : QString();

        const LegacyValue id = media(row, c.id);
        p.originalPath = stringOf(media(row, c.filePath));
        const QString storedName = stringOf(media(row, c.fileName));
        // The stored name may itself be a path, so only its last segment is used. It is also the
        // key for the lookup by name.
        p.fileName = lastSegment(storedName.isEmpty() ? p.originalPath : storedName);
        p.title = p.fileName;
        // Integer id 7, creation value 5, path "/a/b.mp4" and album id 2 give
        // k42v04:[7,5,"/a/b.mp4",2]. The key uses the stored path and not the resolved one, so
        // choosing another media directory does not change it. All parts go in through one `arg`
        // call, so a "%1" inside a path is not taken for a placeholder.
        p.sourceKey = QStringLiteral("k42v04:[%1,%2,%3,%4]")
                          .arg(jsonValue(id), jsonValue(media(row, c.createdAt)), jsonString(p.originalPath),
                               jsonValue(albumId));
        p.alreadyImported = m_storeKeys.contains(p.sourceKey);
        // A stored name that is no media is refused below whatever the file; only media are vetted.
        const FileKind kind = isLocalMediaExtension(localExtension(p.fileName)) ? FileKind::media : FileKind::any;
        const Resolution found = m_paths.resolve(p.originalPath, root, p.fileName, kind);
        p.resolvedPath = found.path;
        if (!found.refusal.isEmpty())
            p.notes.append(QStringLiteral("媒体文件缺失：%1（%2）").arg(p.fileName, found.refusal));
        p.blockReason = blockReasonOf(id, p);

        readSubtitles(row, root, p);
        const auto group = m_groups.constFind(id);
        readFacts(group == m_groups.cend() ? -1 : *group, s);
        // Records stand in only when no subtitle file gave any cue; cues from a file are never
        // mixed with rebuilt ones.
        if (p.subtitles.isEmpty() && !s.facts.empty())
            rebuildCues(p, s);
        readTranslation(row, root, p);
        tieRecords(p, s);
        return p;
    }

    std::optional<QString> blockReasonOf(const LegacyValue& id, const LegacyMediaPreview& p) const
    {
        // The first reason found is the one shown. The id must be stored as an integer: a text "7"
        // is refused here although other columns accept numbers written as text.
        if (!id.isInteger() || id.integer() < 0 || p.originalPath.isEmpty())
            return kInvalidMedia;
        if (isInvalidAlbum(p.album))
            return kInvalidAlbumBlock;
        if (!isLocalMediaExtension(localExtension(p.fileName)))
            return kUnsupportedFormat;
        // A missing file is no block reason, because `importable` tests the resolved path
        // separately and the preview counts missing media on their own.
        if (!p.resolvedPath)
            return std::nullopt;
        // The file was there a moment ago, so a failure here is thrown and ends the whole preview
        // instead of becoming a note on this media.
        struct stat st {};
        if (::stat(QFile::encodeName(*p.resolvedPath).constData(), &st) != 0)
            failFileSystem(QStringLiteral("无法读取媒体文件"), *p.resolvedPath, errno);
        if (st.st_size == 0)
            return kEmptyFile;
        return std::nullopt;
    }

    static FileKind subtitleKind(const QString& name)
    {
        // If the stored name has no known subtitle extension, nothing is demanded of the real
        // file's extension either, and the attempt to read it decides.
        return localSubtitleExtensions().contains(localExtension(name)) ? FileKind::subtitle : FileKind::any;
    }

    static QString missingNote(const QString& kind, const QString& name, const QString& refusal)
    {
        if (refusal.isEmpty())
            return QStringLiteral("%1文件缺失：%2").arg(kind, name);
        return QStringLiteral("%1文件缺失：%2（%3）").arg(kind, name, refusal);
    }

    void readSubtitles(qsizetype row, const QString& root, LegacyMediaPreview& p) const
    {
        // The adjusted subtitles are tried first, so the learner's corrected version wins over the
        // original. The names only serve the notes.
        const std::pair<int, QString> columns[] = {
            {m_mediaColumns.adjustedSubtitlePath, QStringLiteral("调整字幕")},
            {m_mediaColumns.subtitlePath, QStringLiteral("原字幕")},
        };
        for (const auto& [column, kind] : columns) {
            const QString stored = stringOf(media(row, column));
            if (stored.isEmpty())
                continue;
            const QString name = lastSegment(stored);
            const Resolution found = m_paths.resolve(stored, root, name, subtitleKind(name));
            if (!found.path) {
                p.notes.append(missingNote(kind, name, found.refusal));
                continue;
            }
            try {
                // The first file that can be read ends the search, even if it holds no cues. A
                // file that is missing or fails to read leaves a note, and the next column is
                // tried.
                p.subtitles = readLocalSubtitlesBlocking(*found.path, name);
                return;
            } catch (...) {
                p.notes.append(QStringLiteral("字幕未采用：%1（%2）").arg(name, describe(std::current_exception())));
            }
        }
    }

    // The records of a media id, newest first, each read once.
    void readFacts(int group, Scratch& s) const
    {
        // The list is reused from media to media, so it has to be emptied before the early return,
        // or the previous media's records would be tied to this one.
        s.facts.clear();
        if (group < 0)
            return;
        const RecordColumns& c = m_recordColumns;
        for (size_t i = m_groupStart[size_t(group)]; i < m_groupStart[size_t(group) + 1]; ++i) {
            // The facts keep the group's order, so a smaller index means a newer record. The
            // sorting and matching that follow rely on this.
            const qsizetype row = m_orderedRecords[i];
            RecordFacts f{row, integerOf(record(row, c.startTime)), integerOf(record(row, c.endTime)),
                          stringOf(record(row, c.text)), {}};
            f.collapsed = text::collapseWhitespace(f.text);
            s.facts.push_back(std::move(f));
        }
    }

    // Cues from the records, newest first, one per time and text, ordered by start.
    void rebuildCues(LegacyMediaPreview& p, Scratch& s) const
    {
        // Sorts once to find duplicates and once for the final order. Take record 0 as 1000 to
        // 2000 "hi", record 1 as the same, and record 2 as 0 to 900 "go". The first sort gives 2,
        // 0, 1; record 1 equals its neighbour and is dropped, and the second sort gives the cues
        // "go" and "hi".
        s.order.clear();
        for (int i = 0; i < int(s.facts.size()); ++i) {
            if (s.facts[size_t(i)].timed() && !s.facts[size_t(i)].text.isEmpty())
                s.order.push_back(i);
        }
        std::sort(s.order.begin(), s.order.end(), [&s](int a, int b) {
            const RecordFacts& x = s.facts[size_t(a)];
            const RecordFacts& y = s.facts[size_t(b)];
            return keyLess(*x.start, *x.end, x.collapsed, a, *y.start, *y.end, y.collapsed, b);
        });
        // Of records with the same times and text, the newest makes the cue.
        s.keep.assign(s.facts.size(), 0);
        for (size_t i = 0; i < s.order.size(); ++i) {
            const RecordFacts& f = s.facts[size_t(s.order[i])];
            // Comparing with the direct neighbour is enough even if that one was dropped itself,
            // since equal records stand in one run and its first, the newest, is kept.
            const RecordFacts* previous = i > 0 ? &s.facts[size_t(s.order[i - 1])] : nullptr;
            if (previous && *previous->start == *f.start && *previous->end == *f.end
                && previous->collapsed == f.collapsed)
                continue;
            s.keep[size_t(s.order[i])] = 1;
        }
        // Ordered by start; of equal starts, the newer record first.
        s.order.clear();
        for (int i = 0; i < int(s.facts.size()); ++i) {
            if (s.keep[size_t(i)])
                s.order.push_back(i);
        }
        std::sort(s.order.begin(), s.order.end(), [&s](int a, int b) {
            const qint64 x = *s.facts[size_t(a)].start;
            const qint64 y = *s.facts[size_t(b)].start;
            return x != y ? x < y : a < b;
        });
        QList<LocalSubtitle> cues;
        cues.reserve(qsizetype(s.order.size()));
        for (int i : s.order) {
            const RecordFacts& f = s.facts[size_t(i)];
            // The cue gets the trimmed text with its inner white space as stored; the collapsed
            // form serves only for comparing.
            cues.append(LocalSubtitle(*f.start, *f.end, f.text, stringOf(record(f.row, m_recordColumns.translation))));
        }
        p.subtitles = cues;
        p.notes.append(QStringLiteral("未取得字幕文件，仅从学习记录恢复 %1 句；不保证包含整段媒体的全部字幕").arg(cues.size()));
    }

    void readTranslation(qsizetype row, const QString& root, LegacyMediaPreview& p) const
    {
        const QString stored = stringOf(media(row, m_mediaColumns.translatedSubtitlePath));
        // Without cues there is nothing to match, so the translation file is not even looked for
        // and no note is made.
        if (stored.isEmpty() || p.subtitles.isEmpty())
            return;
        const QString name = lastSegment(stored);
        const Resolution found = m_paths.resolve(stored, root, name, subtitleKind(name));
        if (!found.path) {
            p.notes.append(missingNote(QStringLiteral("译文字幕"), name, found.refusal));
            return;
        }
        try {
            const LocalTranslationMatch match =
                matchLocalTranslations(p.subtitles, readLocalSubtitlesBlocking(*found.path, name));
            // Only cues that received a translation are replaced. The others keep what they have,
            // and `tieRecords` may still fill them from a record.
            for (qsizetype i = 0; i < p.subtitles.size() && i < match.subtitles.size(); ++i) {
                if (!match.subtitles[i].translation().isEmpty())
                    p.subtitles[i] = match.subtitles[i];
            }
            p.notes.append(QStringLiteral("译文时间轴匹配 %1/%2 句").arg(match.matched).arg(p.subtitles.size()));
        } catch (...) {
            p.notes.append(QStringLiteral("译文未采用：%1").arg(describe(std::current_exception())));
        }
    }

    // Ties each record to the one cue of the same times and text, else to the one cue of the
    // same text; a record leads to at most one cue and a cue takes at most one record. Sorted
    // lists instead of hash tables: nothing is allocated per media but the result.
    void tieRecords(LegacyMediaPreview& p, Scratch& s) const
    {
        if (s.facts.empty())
            return;
        // A reference to the preview's own list, so translations filled in below are seen through
        // it at once.
        const QList<LocalSubtitle>& cues = p.subtitles;
        const int count = int(cues.size());
        s.cueTexts.clear();
        s.byKey.clear();
        s.byText.clear();
        // Both index lists refer to positions in `cueTexts`, which runs parallel to the cues, so
        // sorting them leaves the cues in their order.
        for (int i = 0; i < count; ++i) {
            s.cueTexts.push_back(text::collapseWhitespace(cues[i].text()));
            s.byKey.push_back(i);
            s.byText.push_back(i);
        }
        std::sort(s.byKey.begin(), s.byKey.end(), [&](int a, int b) {
            return keyLess(cues[a].startMs(), cues[a].endMs(), s.cueTexts[size_t(a)], a, cues[b].startMs(),
                           cues[b].endMs(), s.cueTexts[size_t(b)], b);
        });
        std::sort(s.byText.begin(), s.byText.end(), [&](int a, int b) {
            const int c = QString::compare(s.cueTexts[size_t(a)], s.cueTexts[size_t(b)], Qt::CaseSensitive);
            return c != 0 ? c < 0 : a < b;
        });
        s.taken.assign(size_t(count), 0);
        s.matched.clear();
        int textMatches = 0;
        const RecordColumns& c = m_recordColumns;
        // The records come newest first. When two of them fit the same cue, the newer one gets it
        // and the older is reported as ambiguous.
        for (const RecordFacts& f : s.facts) {
            const auto unmatched = [&](const QString& reason) {
                p.unmatched.append({plainText(record(f.row, c.id)), f.text, reason});
            };
            if (f.collapsed.isEmpty() || !f.timed()) {
                unmatched(kInvalidRecord);
                continue;
            }
            // The cues of the same times and text, the first of them first.
            auto [from, to] = std::equal_range(s.byKey.begin(), s.byKey.end(), -1, [&](int a, int b) {
                // The index -1 stands for the record being looked up and may appear on either side
                // of the comparison. The key order must match the one `byKey` was sorted with, or
                // the binary search would miss cues.
                const bool recordA = a < 0;
                const qint64 startA = recordA ? *f.start : cues[a].startMs();
                const qint64 endA = recordA ? *f.end : cues[a].endMs();
                const QString& textA = recordA ? f.collapsed : s.cueTexts[size_t(a)];
                const qint64 startB = b < 0 ? *f.start : cues[b].startMs();
                const qint64 endB = b < 0 ? *f.end : cues[b].endMs();
                const QString& textB = b < 0 ? f.collapsed : s.cueTexts[size_t(b)];
                return keyLess(startA, endA, textA, 0, startB, endB, textB, 0);
            });
            bool fromText = false;
            // The text alone is tried only when no cue has the same times and text. A record of
            // 1000 to 2000 "hello" then still finds its cue after that was moved to 1200 to 2200.
            // If the exact cue exists but is taken, there is no second try.
            if (from == to) {
                std::tie(from, to) = std::equal_range(s.byText.begin(), s.byText.end(), -1, [&](int a, int b) {
                    const QString& textA = a < 0 ? f.collapsed : s.cueTexts[size_t(a)];
                    const QString& textB = b < 0 ? f.collapsed : s.cueTexts[size_t(b)];
                    return QString::compare(textA, textB, Qt::CaseSensitive) < 0;
                });
                fromText = true;
            }
            if (from == to) {
                unmatched(kNoCue);
                continue;
            }
            // Two cues with the text "yes" leave a record that fits both by text unmatched,
            // because a wrong tie would put learning progress on the wrong sentence.
            if (to - from != 1 || s.taken[size_t(*from)]) {
                unmatched(kAmbiguousRecord);
                continue;
            }
            const int cueIndex = *from;
            s.taken[size_t(cueIndex)] = 1;
            if (fromText)
                ++textMatches;
            const QString translation = stringOf(record(f.row, c.translation));
            // The record's translation only fills a gap, so one from the translation file wins.
            // Times and text are not changed, which keeps both sorted lists valid for the records
            // that follow.
            if (cues[cueIndex].translation().isEmpty() && !translation.isEmpty())
                p.subtitles[cueIndex] = cues[cueIndex].copyWith({.translation = translation});
            s.matched.emplace_back(cueIndex, f.row);
        }
        p.matched.reserve(s.matched.size());
        // Each tied row holds a share of the record table, which keeps that table alive after the
        // builder and the snapshot are gone.
        for (const auto& [cue, row] : s.matched)
            p.matched.emplace_back(cue, LegacyRow(m_recordTable, row));
        if (textMatches > 0)
            p.notes.append(QStringLiteral("%1 条记录按唯一相同文字匹配（时间轴已有调整）").arg(textMatches));
    }

    void listAlbums()
    {
        QSet<QString> seen;
        const LegacyTable& albums = *m_albumTable;
        for (qsizetype i = 0; i < albums.rowCount(); ++i) {
            if (isDeleted(albums.value(i, m_albumColumns.isDeleted)))
                continue;
            const QString name = stringOf(albums.value(i, m_albumColumns.name));
            if (name.isEmpty())
                continue;
            // Every invalid album is listed, even if two have the same name, while valid names are
            // listed once. Names are compared after trimming and case-sensitively.
            if (isInvalidAlbum(name)) {
                m_preview.invalidAlbums.append({name, kInvalidAlbumReason});
            } else if (!seen.contains(name)) {
                seen.insert(name);
                m_preview.albums.append(name);
            }
        }
    }

    std::shared_ptr<const LegacyTable> m_albumTable;
    std::shared_ptr<const LegacyTable> m_mediaTable;
    std::shared_ptr<const LegacyTable> m_recordTable; // the matched rows keep it
    AlbumColumns m_albumColumns;
    MediaColumns m_mediaColumns;
    RecordColumns m_recordColumns;
    const LegacyPaths& m_paths;
    const QSet<QString>& m_storeKeys;
    QHash<LegacyValue, qsizetype> m_albums; // kept album rows by id
    QSet<LegacyValue> m_deletedAlbums;
    // The id of every media row (deleted ones included) and the group of records it has.
    QHash<LegacyValue, int> m_groups;
    std::vector<size_t> m_groupStart;        // a group's records begin here in m_orderedRecords
    std::vector<qsizetype> m_orderedRecords; // record rows, by group, newest first
    LegacyImportPreview m_preview;
};

QSet<QString> sourceKeysOf(const QList<LocalMediaItem>& items)
{
    QSet<QString> keys;
    for (const LocalMediaItem& item : items) {
        // Items without a key did not come from a migration and are passed over.
        if (item.legacySourceKey())
            keys.insert(*item.legacySourceKey());
    }
    return keys;
}

// Not coroutines: the coroutine rule in core/base/task.h.
QCoro::Task<LegacyPaths> indexPaths(QString database, std::optional<QString> directory)
{
    // The lambda takes copies, because the worker may run it after this function has returned and
    // its parameters are gone.
    return worker::run([database, directory] { return LegacyPaths::create(database, directory); });
}

QCoro::Task<LegacyImportPreview> buildPreview(LegacyDatabaseSnapshot snapshot, LegacyPaths paths, QSet<QString> storeKeys)
{
    return worker::run([snapshot = std::move(snapshot), paths = std::move(paths), storeKeys = std::move(storeKeys)]() mutable {
        // The builder is a temporary, so its own shares of the tables are released at the end of
        // this statement. Clearing the snapshot afterwards can then free the album and media
        // tables while still on the worker.
        LegacyImportPreview preview = PreviewBuilder(snapshot, paths, storeKeys).build();
        // Only the rows the preview ties to cues live on, in the record table they share.
        snapshot = {};
        return preview;
    });
}

LocalMediaStore::Restore restoreFor(const LegacyMediaPreview& media)
{
    // The callback owns a copy of the media, so it stays valid however long the store keeps it.
    return [media](const LocalMediaItem& item) { return media.restore(item); };
}

} // namespace

// ---- records ----------------------------------------------------------------------------

LocalMediaItem LegacyMediaPreview::restore(const LocalMediaItem& item) const
{
    LocalCueSet mastered, wrong, ignored;
    LocalCueTimes reviewAt, reviewStartedAt, reviewProgress;
    LocalCueTexts cueNotes;
    LocalCueHistories history;
    // `tieRecords` lets a cue take at most one record, so a cue ends up in at most one of the
    // three sets and no entry below overwrites another.
    for (const auto& [cue, record] : matched) {
        // Status 1 marks the cue wrong, 2 and 3 mastered, and 4 ignored. Any other number, null or
        // an unreadable value leaves it in none of the sets.
        switch (integerOf(record.value(QStringLiteral("status"))).value_or(0)) {
        case 1: wrong.insert(cue); break;
        case 2:
        case 3: mastered.insert(cue); break;
        case 4: ignored.insert(cue); break;
        default: break;
        }
        // Zero and negative times mean that none was set and are left out. For the review progress
        // below, 0 is a real value and is kept.
        if (const auto at = integerOf(record.value(QStringLiteral("next_review"))); at && *at > 0)
            reviewAt.insert(cue, *at);
        if (const auto at = integerOf(record.value(QStringLiteral("start_review_time"))); at && *at > 0)
            reviewStartedAt.insert(cue, *at);
        if (const auto steps = integerOf(record.value(QStringLiteral("review_progress"))); steps && *steps >= 0)
            reviewProgress.insert(cue, *steps);
        LegacyValue note = record.value(QStringLiteral("note"));
        // The second column is read only when the first is null or absent. An empty text in the
        // first one counts as the answer, and no note is kept.
        if (note.isNull())
            note = record.value(QStringLiteral("notes"));
        // Trimming only decides whether there is a note at all; the note itself is stored with its
        // white space.
        if (note.isText() && !text::trim(note.text()).isEmpty())
            cueNotes.insert(cue, note.text());
        const auto count = [&](const char* column) {
            // A missing or unreadable count becomes 0, and so does a negative one.
            return std::max<qint64>(0, integerOf(record.value(QString::fromLatin1(column))).value_or(0));
        };
        std::optional<qint64> lastReview = integerOf(record.value(QStringLiteral("last_review_time")));
        if (lastReview && *lastReview < 1)
            lastReview.reset();
        // Every tied cue gets a history entry, even when all its counts are 0 and no review time
        // is known.
        history.insert(cue, LocalSentenceHistory(count("attempt_count"), count("correct_count"), count("error_count"),
                                                 lastReview));
    }
    // The cues are set together with the states because these refer to cues by index. The source
    // key is what lets a later preview or import recognise this item as already migrated.
    return item.copyWith({.subtitles = subtitles,
                          .mastered = mastered,
                          .ignored = ignored,
                          .wrong = wrong,
                          .reviewAt = reviewAt,
                          .reviewStartedAt = reviewStartedAt,
                          .reviewProgress = reviewProgress,
                          .notes = cueNotes,
                          .history = history,
                          .legacySourceKey = sourceKey});
}

int LegacyImportPreview::matchedRecords() const
{
    int n = 0;
    for (const auto& m : media)
        n += int(m.matched.size());
    return n;
}

int LegacyImportPreview::unmatchedRecords() const
{
    // Orphans belong to no media, so they are added to the records each media could not tie to a
    // cue.
    int n = int(orphanRecords.size());
    for (const auto& m : media)
        n += int(m.unmatched.size());
    return n;
}

int LegacyImportPreview::missing() const
{
    return int(std::count_if(media.begin(), media.end(), [](const auto& m) { return !m.resolvedPath; }));
}

int LegacyImportPreview::alreadyImported() const
{
    return int(std::count_if(media.begin(), media.end(), [](const auto& m) { return m.alreadyImported; }));
}

int LegacyImportPreview::importable() const
{
    // Media can be missing and already imported at once, so these three counts may overlap and
    // need not add up to the number of media.
    return int(std::count_if(media.begin(), media.end(), [](const auto& m) { return m.importable(); }));
}

// ---- importer ---------------------------------------------------------------------------

LocalLegacyImporter::LocalLegacyImporter(LocalMediaStore& store, std::shared_ptr<LegacyDatabaseReader> reader)
    : m_store(store), m_reader(std::move(reader))
{
}

QCoro::Task<LegacyImportPreview> LocalLegacyImporter::preview(QString databasePath, std::optional<QString> mediaDirectory)
{
    const QString database = databasePath;
    const std::optional<QString> directory = mediaDirectory;
    // The database is read first, so a bad one fails before the media directory is walked. A
    // failure in any of the four steps ends the preview and reaches whoever awaits it.
    auto reading = m_reader->read(database);
    LegacyDatabaseSnapshot snapshot = co_await std::move(reading);

    auto indexing = indexPaths(database, directory);
    LegacyPaths paths = co_await std::move(indexing);

    auto listing = m_store.list();
    const QList<LocalMediaItem> items = co_await std::move(listing);

    auto building = buildPreview(std::move(snapshot), std::move(paths), sourceKeysOf(items));
    LegacyImportPreview result = co_await std::move(building);
    co_return result;
}

QCoro::Task<LegacyImportResult> LocalLegacyImporter::import(LegacyImportPreview preview, Progress progress,
                                                            QStringList selected)
{
    const LegacyImportPreview source = preview;
    const QSet<QString> chosen(selected.cbegin(), selected.cend());
    const Progress report = progress;

    auto listing = m_store.list();
    const QList<LocalMediaItem> items = co_await std::move(listing);
    // The store is listed anew, because items may have been added since the preview was made.
    // Importing the same preview a second time then skips what the first run brought in.
    const QSet<QString> storeKeys = sourceKeysOf(items);

    QList<LegacyMediaPreview> todo;
    for (const LegacyMediaPreview& media : source.media) {
        if (media.importable() && !storeKeys.contains(media.sourceKey) && chosen.contains(media.sourceKey))
            todo.append(media);
    }

    LegacyImportResult result;
    // All albums of the preview are created, whichever media were chosen. A failure is recorded
    // and the loop goes on, so one bad album does not stop the others or the media.
    for (const QString& album : source.albums) {
        try {
            auto creating = m_store.createAlbum(album);
            co_await std::move(creating);
        } catch (...) {
            result.messages.append(QStringLiteral("专辑「%1」：%2").arg(album, describe(std::current_exception())));
        }
    }
    const int total = int(todo.size());
    for (int i = 0; i < total; ++i) {
        const LegacyMediaPreview& media = todo[i];
        try {
            // The file may have been swapped for a link or another kind of file since the preview.
            const QString refusal = LegacyPaths::recheck(*media.resolvedPath);
            if (!refusal.isEmpty())
                throw StateError(refusal);
            auto importing = m_store.importLegacy(media.album, media.fileName, *media.resolvedPath, restoreFor(media),
                                                  media.sourceKey);
            co_await std::move(importing);
            // Reached only after the store has finished without an error, so failed media add a
            // message but are not counted.
            ++result.imported;
        } catch (...) {
            result.messages.append(QStringLiteral("%1：%2").arg(media.title, describe(std::current_exception())));
        }
        // Called after failures too, so the progress runs from 1 to the total without gaps. With
        // nothing to import it is not called at all.
        if (report)
            report(i + 1, total);
    }
    co_return result;
}
