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
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <fts.h>
#include <sys/stat.h>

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
constexpr int kMaxAlbumName = 120;

// ---- value helpers ------------------------------------------------------------------------

QString plainText(const LegacyValue& v)
{
    if (v.isInteger())
        return QString::number(v.integer());
    if (v.isText())
        return v.text();
    if (v.isReal())
        return QString::number(v.real(), 'g', QLocale::FloatingPointShortest);
    if (v.isBytes())
        return QString::fromUtf8(v.bytes());
    return QStringLiteral("null");
}

// An integer, or a text (or any other value written as text) holding a decimal integer with
// optional surrounding white space and sign. Reals and null give none.
std::optional<qint64> integerOf(const LegacyValue& v)
{
    if (v.isInteger())
        return v.integer();
    if (v.isNull() || v.isReal())
        return std::nullopt;
    const QString t = text::trim(plainText(v));
    static const QRegularExpression decimal(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!decimal.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

QString stringOf(const LegacyValue& v)
{
    return v.isText() ? text::trim(v.text()) : QString();
}

bool isDeleted(const LegacyRow& row)
{
    const auto n = integerOf(row.value(QStringLiteral("is_deleted")));
    return n && *n != 0;
}

bool isInvalidAlbum(const QString& name)
{
    return name.size() > kMaxAlbumName || name.contains(QChar(u'\0'));
}

QString lastSegment(const QString& path)
{
    const int cut = int(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')));
    return path.mid(cut + 1);
}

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

QString sourceKeyOf(const LegacyRow& media)
{
    return QStringLiteral("k42v04:[%1,%2,%3,%4]")
        .arg(jsonValue(media.value(QStringLiteral("id"))), jsonValue(media.value(QStringLiteral("created_at"))),
             jsonString(stringOf(media.value(QStringLiteral("file_path")))),
             jsonValue(media.value(QStringLiteral("album_id"))));
}

QString exactKey(qint64 start, qint64 end, const QString& collapsed)
{
    return QString::number(start) + u':' + QString::number(end) + u':' + collapsed;
}

QString describe(const std::exception_ptr& failure)
{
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
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

bool within(const QString& path, const QString& root)
{
    return !root.isEmpty() && path.startsWith(root + u'/');
}

class LegacyPaths {
public:
    static LegacyPaths create(const QString& databasePath, const std::optional<QString>& mediaDirectory)
    {
        LegacyPaths paths;
        paths.m_databaseDirectory = QFileInfo(databasePath).absolutePath();
        paths.m_databaseRoot = canonicalOrEmpty(paths.m_databaseDirectory);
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

    Resolution resolve(const QString& storedPath, const QString& storedRoot, const QString& fileName, FileKind kind) const
    {
        static const QRegularExpression drive(QStringLiteral("\\A[a-zA-Z]:"));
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
            if (QDir::isAbsolutePath(storedPath)) {
                if (auto found = take(storedPath, false))
                    return {found, {}};
            } else if (!drive.match(storedPath).hasMatch()) {
                if (auto found = take(m_databaseDirectory + u'/' + storedPath, true))
                    return {found, {}};
            }
        }
        if (!m_mediaDirectory)
            return {std::nullopt, refusal};

        QString root = storedRoot;
        root.replace(u'\\', u'/');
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
        LegacyPaths none;
        const Resolution c = none.check(resolvedPath, FileKind::media, false);
        if (!c.path)
            return c.refusal;
        return *c.path == resolvedPath ? QString() : kNotRegular;
    }

private:
    // Every regular file under the media directory by its name; links are not followed.
    void index()
    {
        QByteArray root = QFile::encodeName(*m_mediaDirectory);
        char* roots[] = {root.data(), nullptr};
        FTS* fts = ::fts_open(roots, FTS_PHYSICAL | FTS_NOCHDIR, nullptr);
        if (!fts)
            failFileSystem(QStringLiteral("无法列出媒体目录"), *m_mediaDirectory, errno);
        int count = 0;
        auto stop = [&](auto&& failure) {
            ::fts_close(fts);
            throw failure;
        };
        while (FTSENT* entry = ::fts_read(fts)) {
            switch (entry->fts_info) {
            case FTS_F: {
                if (++count > kMaxIndexedFiles)
                    stop(StateError(kTooManyFiles));
                const QString path = QFile::decodeName(QByteArray(entry->fts_path, int(entry->fts_pathlen)));
                m_filesByName[lastSegment(path)].append(path);
                break;
            }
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
        if (real.isEmpty() || ::stat(QFile::encodeName(real).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            return {std::nullopt, kNotRegular};
        if (confined && !within(real, m_databaseRoot) && !within(real, m_mediaRoot))
            return {std::nullopt, kOutside};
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
    QHash<QString, QStringList> m_filesByName;
};

// ---- the preview ------------------------------------------------------------------------

struct RecordOrder {
    qint64 updatedAt;
    int index;
};

class PreviewBuilder {
public:
    PreviewBuilder(LegacyDatabaseSnapshot snapshot, const LegacyPaths& paths, const QSet<QString>& storeKeys)
        : m_snapshot(std::move(snapshot)), m_paths(paths), m_storeKeys(storeKeys)
    {
    }

    LegacyImportPreview build()
    {
        indexAlbums();
        groupRecords();
        for (const LegacyRow& media : m_snapshot.media) {
            if (isDeleted(media) || m_deletedAlbums.contains(media.value(QStringLiteral("album_id"))))
                continue;
            m_preview.media.append(previewOf(media));
        }
        listAlbums();
        return std::move(m_preview);
    }

private:
    void indexAlbums()
    {
        for (int i = 0; i < int(m_snapshot.albums.size()); ++i) {
            const LegacyRow& album = m_snapshot.albums[size_t(i)];
            const LegacyValue& id = album.value(QStringLiteral("id"));
            if (isDeleted(album))
                m_deletedAlbums.insert(id);
            else
                m_albums.insert(id, i);
        }
    }

    void groupRecords()
    {
        QHash<LegacyValue, int>& mediaIds = m_mediaIdCount;
        mediaIds.reserve(qsizetype(m_snapshot.media.size()));
        for (const LegacyRow& media : m_snapshot.media)
            ++mediaIds[media.value(QStringLiteral("id"))];
        for (int i = 0; i < int(m_snapshot.records.size()); ++i) {
            const LegacyRow& record = m_snapshot.records[size_t(i)];
            if (isDeleted(record))
                continue;
            const LegacyValue& mediaId = record.value(QStringLiteral("media_id"));
            if (!mediaIds.contains(mediaId)) {
                m_preview.orphanRecords.append(
                    {plainText(record.value(QStringLiteral("id"))), stringOf(record.value(QStringLiteral("text"))),
                     QStringLiteral("旧媒体 #%1 不存在，无法归入新媒体").arg(plainText(mediaId))});
                continue;
            }
            m_recordsByMedia[mediaId].push_back(i);
        }
    }

    LegacyMediaPreview previewOf(const LegacyRow& media)
    {
        LegacyMediaPreview p;
        const LegacyValue& albumId = media.value(QStringLiteral("album_id"));
        const LegacyRow* album = nullptr;
        if (auto it = m_albums.constFind(albumId); it != m_albums.cend())
            album = &m_snapshot.albums[size_t(*it)];
        if (album) {
            p.album = stringOf(album->value(QStringLiteral("name")));
            if (p.album.isEmpty())
                p.album = kDefaultAlbum;
        } else {
            p.notes.append(QStringLiteral("旧专辑 #%1 不存在，将放入「旧版未归属专辑」").arg(plainText(albumId)));
            p.album = kUnownedAlbum;
        }
        const QString root = album ? stringOf(album->value(QStringLiteral("directory_path"))) : QString();

        p.originalPath = stringOf(media.value(QStringLiteral("file_path")));
        const QString storedName = stringOf(media.value(QStringLiteral("file_name")));
        p.fileName = lastSegment(storedName.isEmpty() ? p.originalPath : storedName);
        p.title = p.fileName;
        p.sourceKey = sourceKeyOf(media);
        p.alreadyImported = m_storeKeys.contains(p.sourceKey);
        // A stored name that is no media is refused below whatever the file; only media are vetted.
        const FileKind kind = isLocalMediaExtension(localExtension(p.fileName)) ? FileKind::media : FileKind::any;
        const Resolution found = m_paths.resolve(p.originalPath, root, p.fileName, kind);
        p.resolvedPath = found.path;
        if (!found.refusal.isEmpty())
            p.notes.append(QStringLiteral("媒体文件缺失：%1（%2）").arg(p.fileName, found.refusal));
        p.blockReason = blockReasonOf(media, p);

        readSubtitles(media, root, p);
        const LegacyValue& id = media.value(QStringLiteral("id"));
        std::vector<int> records = orderedRecords(id);
        if (p.subtitles.isEmpty() && !records.empty())
            rebuildCues(records, p);
        readTranslation(media, root, p);
        tieRecords(records, m_mediaIdCount.value(id) > 1, p);
        return p;
    }

    std::optional<QString> blockReasonOf(const LegacyRow& media, const LegacyMediaPreview& p) const
    {
        const LegacyValue& id = media.value(QStringLiteral("id"));
        if (!id.isInteger() || id.integer() < 0 || p.originalPath.isEmpty())
            return kInvalidMedia;
        if (isInvalidAlbum(p.album))
            return kInvalidAlbumBlock;
        if (!isLocalMediaExtension(localExtension(p.fileName)))
            return kUnsupportedFormat;
        if (!p.resolvedPath)
            return std::nullopt;
        struct stat st {};
        if (::stat(QFile::encodeName(*p.resolvedPath).constData(), &st) != 0)
            failFileSystem(QStringLiteral("无法读取媒体文件"), *p.resolvedPath, errno);
        if (st.st_size == 0)
            return kEmptyFile;
        return std::nullopt;
    }

    static FileKind subtitleKind(const QString& name)
    {
        return localSubtitleExtensions().contains(localExtension(name)) ? FileKind::subtitle : FileKind::any;
    }

    static QString missingNote(const QString& kind, const QString& name, const QString& refusal)
    {
        if (refusal.isEmpty())
            return QStringLiteral("%1文件缺失：%2").arg(kind, name);
        return QStringLiteral("%1文件缺失：%2（%3）").arg(kind, name, refusal);
    }

    void readSubtitles(const LegacyRow& media, const QString& root, LegacyMediaPreview& p) const
    {
        const std::pair<const char*, QString> columns[] = {
            {"adjusted_subtitle_path", QStringLiteral("调整字幕")},
            {"subtitle_path", QStringLiteral("原字幕")},
        };
        for (const auto& [column, kind] : columns) {
            const QString stored = stringOf(media.value(QString::fromLatin1(column)));
            if (stored.isEmpty())
                continue;
            const QString name = lastSegment(stored);
            const Resolution found = m_paths.resolve(stored, root, name, subtitleKind(name));
            if (!found.path) {
                p.notes.append(missingNote(kind, name, found.refusal));
                continue;
            }
            try {
                p.subtitles = readLocalSubtitlesBlocking(*found.path, name);
                return;
            } catch (...) {
                p.notes.append(QStringLiteral("字幕未采用：%1（%2）").arg(name, describe(std::current_exception())));
            }
        }
    }

    // The media's records, newest first; equal times keep table order.
    std::vector<int> orderedRecords(const LegacyValue& mediaId) const
    {
        const auto it = m_recordsByMedia.constFind(mediaId);
        if (it == m_recordsByMedia.cend())
            return {};
        std::vector<RecordOrder> order;
        order.reserve(it->size());
        for (int index : *it)
            order.push_back({integerOf(m_snapshot.records[size_t(index)].value(QStringLiteral("updated_at"))).value_or(0),
                             index});
        std::stable_sort(order.begin(), order.end(),
                         [](const RecordOrder& a, const RecordOrder& b) { return a.updatedAt > b.updatedAt; });
        std::vector<int> out;
        out.reserve(order.size());
        for (const RecordOrder& o : order)
            out.push_back(o.index);
        return out;
    }

    void rebuildCues(const std::vector<int>& records, LegacyMediaPreview& p) const
    {
        QSet<QString> seen;
        QList<LocalSubtitle> cues;
        for (int index : records) {
            const LegacyRow& record = m_snapshot.records[size_t(index)];
            const auto start = integerOf(record.value(QStringLiteral("start_time")));
            const auto end = integerOf(record.value(QStringLiteral("end_time")));
            const QString text = stringOf(record.value(QStringLiteral("text")));
            if (!start || !end || *start < 0 || *start >= *end || text.isEmpty())
                continue;
            const QString key = exactKey(*start, *end, text::collapseWhitespace(text));
            if (seen.contains(key))
                continue;
            seen.insert(key);
            cues.append(LocalSubtitle(*start, *end, text, stringOf(record.value(QStringLiteral("translation")))));
        }
        std::stable_sort(cues.begin(), cues.end(),
                         [](const LocalSubtitle& a, const LocalSubtitle& b) { return a.startMs() < b.startMs(); });
        p.subtitles = cues;
        p.notes.append(QStringLiteral("未取得字幕文件，仅从学习记录恢复 %1 句；不保证包含整段媒体的全部字幕").arg(cues.size()));
    }

    void readTranslation(const LegacyRow& media, const QString& root, LegacyMediaPreview& p) const
    {
        const QString stored = stringOf(media.value(QStringLiteral("translated_subtitle_path")));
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
            for (qsizetype i = 0; i < p.subtitles.size() && i < match.subtitles.size(); ++i) {
                if (!match.subtitles[i].translation().isEmpty())
                    p.subtitles[i] = match.subtitles[i];
            }
            p.notes.append(QStringLiteral("译文时间轴匹配 %1/%2 句").arg(match.matched).arg(p.subtitles.size()));
        } catch (...) {
            p.notes.append(QStringLiteral("译文未采用：%1").arg(describe(std::current_exception())));
        }
    }

    // `shared`: another media row has the same id and gets the same records.
    void tieRecords(const std::vector<int>& records, bool shared, LegacyMediaPreview& p)
    {
        if (records.empty())
            return;
        QHash<QString, QList<int>> byKey;
        QHash<QString, QList<int>> byText;
        byKey.reserve(p.subtitles.size());
        byText.reserve(p.subtitles.size());
        for (int i = 0; i < int(p.subtitles.size()); ++i) {
            const LocalSubtitle& cue = p.subtitles[i];
            const QString collapsed = text::collapseWhitespace(cue.text());
            byKey[exactKey(cue.startMs(), cue.endMs(), collapsed)].append(i);
            byText[collapsed].append(i);
        }
        std::vector<bool> taken(size_t(p.subtitles.size()), false);
        int textMatches = 0;
        for (int index : records) {
            LegacyRow& record = m_snapshot.records[size_t(index)];
            const auto unmatched = [&](const QString& reason) {
                p.unmatched.append({plainText(record.value(QStringLiteral("id"))),
                                    stringOf(record.value(QStringLiteral("text"))), reason});
            };
            const QString collapsed = text::collapseWhitespace(stringOf(record.value(QStringLiteral("text"))));
            const auto start = integerOf(record.value(QStringLiteral("start_time")));
            const auto end = integerOf(record.value(QStringLiteral("end_time")));
            if (collapsed.isEmpty() || !start || !end || *start < 0 || *start >= *end) {
                unmatched(kInvalidRecord);
                continue;
            }
            bool fromText = false;
            const QList<int>* candidates = nullptr;
            if (auto it = byKey.constFind(exactKey(*start, *end, collapsed)); it != byKey.cend()) {
                candidates = &*it;
            } else if (auto t = byText.constFind(collapsed); t != byText.cend()) {
                candidates = &*t;
                fromText = true;
            }
            if (!candidates) {
                unmatched(kNoCue);
                continue;
            }
            if (candidates->size() != 1 || taken[size_t(candidates->first())]) {
                unmatched(kAmbiguousRecord);
                continue;
            }
            const int cueIndex = candidates->first();
            taken[size_t(cueIndex)] = true;
            if (fromText)
                ++textMatches;
            const LocalSubtitle& cue = p.subtitles[cueIndex];
            const QString translation = stringOf(record.value(QStringLiteral("translation")));
            if (cue.translation().isEmpty() && !translation.isEmpty())
                p.subtitles[cueIndex] = cue.copyWith({.translation = translation});
            // A record is tied at most once: the preview takes it over instead of copying it.
            if (shared)
                p.matched.emplace_back(cueIndex, record);
            else
                p.matched.emplace_back(cueIndex, std::move(record));
        }
        if (textMatches > 0)
            p.notes.append(QStringLiteral("%1 条记录按唯一相同文字匹配（时间轴已有调整）").arg(textMatches));
    }

    void listAlbums()
    {
        QSet<QString> seen;
        for (const LegacyRow& album : m_snapshot.albums) {
            if (isDeleted(album))
                continue;
            const QString name = stringOf(album.value(QStringLiteral("name")));
            if (name.isEmpty())
                continue;
            if (isInvalidAlbum(name)) {
                m_preview.invalidAlbums.append({name, kInvalidAlbumReason});
            } else if (!seen.contains(name)) {
                seen.insert(name);
                m_preview.albums.append(name);
            }
        }
    }

    LegacyDatabaseSnapshot m_snapshot;
    const LegacyPaths& m_paths;
    const QSet<QString>& m_storeKeys;
    QHash<LegacyValue, int> m_albums; // kept album rows by id
    QSet<LegacyValue> m_deletedAlbums;
    QHash<LegacyValue, std::vector<int>> m_recordsByMedia;
    QHash<LegacyValue, int> m_mediaIdCount; // every media row, deleted ones included
    LegacyImportPreview m_preview;
};

QSet<QString> sourceKeysOf(const QList<LocalMediaItem>& items)
{
    QSet<QString> keys;
    for (const LocalMediaItem& item : items) {
        if (item.legacySourceKey())
            keys.insert(*item.legacySourceKey());
    }
    return keys;
}

// Not coroutines: the coroutine rule in core/base/task.h.
QCoro::Task<LegacyPaths> indexPaths(QString database, std::optional<QString> directory)
{
    return worker::run([database, directory] { return LegacyPaths::create(database, directory); });
}

QCoro::Task<LegacyImportPreview> buildPreview(LegacyDatabaseSnapshot snapshot, LegacyPaths paths, QSet<QString> storeKeys)
{
    return worker::run([snapshot = std::move(snapshot), paths = std::move(paths), storeKeys = std::move(storeKeys)]() mutable {
        return PreviewBuilder(std::move(snapshot), paths, storeKeys).build();
    });
}

LocalMediaStore::Restore restoreFor(const LegacyMediaPreview& media)
{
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
    for (const auto& [cue, record] : matched) {
        switch (integerOf(record.value(QStringLiteral("status"))).value_or(0)) {
        case 1: wrong.insert(cue); break;
        case 2:
        case 3: mastered.insert(cue); break;
        case 4: ignored.insert(cue); break;
        default: break;
        }
        if (const auto at = integerOf(record.value(QStringLiteral("next_review"))); at && *at > 0)
            reviewAt.insert(cue, *at);
        if (const auto at = integerOf(record.value(QStringLiteral("start_review_time"))); at && *at > 0)
            reviewStartedAt.insert(cue, *at);
        if (const auto steps = integerOf(record.value(QStringLiteral("review_progress"))); steps && *steps >= 0)
            reviewProgress.insert(cue, *steps);
        LegacyValue note = record.value(QStringLiteral("note"));
        if (note.isNull())
            note = record.value(QStringLiteral("notes"));
        if (note.isText() && !text::trim(note.text()).isEmpty())
            cueNotes.insert(cue, note.text());
        const auto count = [&](const char* column) {
            return std::max<qint64>(0, integerOf(record.value(QString::fromLatin1(column))).value_or(0));
        };
        std::optional<qint64> lastReview = integerOf(record.value(QStringLiteral("last_review_time")));
        if (lastReview && *lastReview < 1)
            lastReview.reset();
        history.insert(cue, LocalSentenceHistory(count("attempt_count"), count("correct_count"), count("error_count"),
                                                 lastReview));
    }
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
    const QSet<QString> storeKeys = sourceKeysOf(items);

    QList<LegacyMediaPreview> todo;
    for (const LegacyMediaPreview& media : source.media) {
        if (media.importable() && !storeKeys.contains(media.sourceKey) && chosen.contains(media.sourceKey))
            todo.append(media);
    }

    LegacyImportResult result;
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
            ++result.imported;
        } catch (...) {
            result.messages.append(QStringLiteral("%1：%2").arg(media.title, describe(std::current_exception())));
        }
        if (report)
            report(i + 1, total);
    }
    co_return result;
}
