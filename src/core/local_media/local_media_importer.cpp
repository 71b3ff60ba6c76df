/*
 * Finds media and subtitle files, pairs them by name and hands them to the store in batches. A
 * scan lists a directory on a worker thread; the import then splits a file list into media and
 * subtitles, picks a primary subtitle and a Chinese translation for each media file, merges the
 * translation into the cues by time, and queues a request. The queue is flushed when a limit is
 * reached and after the last file. Trouble with a single file becomes a message through
 * localMediaError, so the rest of the batch goes on.
 */
#include "core/local_media/local_media_importer.h"

#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/local_media/local_subtitle_parser.h"
#include "core/base/worker.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>

#include <cxxabi.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <typeinfo>
#include <vector>

namespace {

QString typeName(const std::type_info& type)
{
    // __cxa_demangle returns a malloc'd buffer that the caller must release with free, hence the
    // deleter. On a nonzero status the raw type name is used instead.
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                         &std::free);
    return QString::fromUtf8(status == 0 && demangled ? demangled.get() : type.name());
}

QString otherFailure(const QString& type)
{
    return QStringLiteral("操作未完成，请重试（%1）").arg(type);
}

const QString& fileSystemFailure()
{
    static const QString text = QStringLiteral("文件读取或保存失败，请检查文件权限和可用空间");
    return text;
}

// Counts each entry the walk meets, folders and unrelated files too, so a huge tree is given up
// early even when it holds little media.
constexpr int kMaxScanEntries = 10000;
constexpr int kMaxScanFiles = 2000;
// A batch of an import goes to the store when it holds a scan's worth of files or this many cues
// (what waits in memory), or has waited this long, whichever first. The store stops a batch after
// the same time, so a folder of small files costs one index write and one sync every half second.
constexpr qsizetype kImportBatchFiles = kMaxScanFiles;
constexpr qsizetype kImportBatchCues = 50000;
constexpr std::chrono::milliseconds kImportBatchTime{500};

// Compared with lower-cased stems, so the entries must be lower case too: "Lesson.EN.srt" has the
// stem "lesson.en" and belongs to "Lesson.mp3".
const QStringList& englishSuffixes()
{
    static const QStringList suffixes = {QStringLiteral(".en"), QStringLiteral("_en"), QStringLiteral(".eng"),
                                         QStringLiteral("_eng")};
    return suffixes;
}

const QStringList& chineseSuffixes()
{
    static const QStringList suffixes = {QStringLiteral(".zh"),    QStringLiteral("_zh"),    QStringLiteral(".zh_cn"),
                                         QStringLiteral("_zh_cn"), QStringLiteral(".zh-cn"), QStringLiteral("_zh-cn"),
                                         QStringLiteral(".chs"),   QStringLiteral("_chs")};
    return suffixes;
}

// The file name without its last "." and what follows, lower-cased.
QString stem(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return (dot < 0 ? fileName : fileName.left(dot)).toLower();
}

// The path before its last separator, with the same separators as localFileName.
QString parentPath(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return slash < 0 ? QString() : path.left(slash);
}

QString absolutePath(const QString& path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

bool isSubtitleExtension(const QString& extension)
{
    return localSubtitleExtensions().contains(extension);
}

struct Subtitle {
    LocalImportFile file;
    QString stem;
    QString parent;
};

using Subtitles = std::vector<const Subtitle*>;

Subtitles withStem(const Subtitles& from, const QString& wanted)
{
    Subtitles out;
    for (const Subtitle* s : from)
        if (s->stem == wanted)
            out.push_back(s);
    return out;
}

Subtitles withSuffixedStem(const Subtitles& from, const QString& mediaStem, const QStringList& suffixes)
{
    Subtitles out;
    for (const Subtitle* s : from) {
        if (std::any_of(suffixes.begin(), suffixes.end(), [&](const QString& suffix) { return s->stem == mediaStem + suffix; }))
            out.push_back(s);
    }
    return out;
}

// The exact stem first, then the stem with an English suffix.
Subtitles primaryIn(const Subtitles& from, const QString& mediaStem)
{
    // Suffixed names count only when no exact one exists: with "a.srt" and "a.en.srt" beside
    // "a.mp3" the result is "a.srt" alone. Two exact matches, such as "a.srt" and "a.vtt", both
    // come back, and the caller reports the ambiguity.
    Subtitles exact = withStem(from, mediaStem);
    return exact.empty() ? withSuffixedStem(from, mediaStem, englishSuffixes()) : exact;
}

// The album of a media file below a split import directory: "{album} / {relative path}".
QString splitAlbum(const QString& album, const QString& directory, const QString& mediaPath)
{
    const QString base = absolutePath(directory);
    const QString parent = absolutePath(parentPath(mediaPath).isEmpty() ? QStringLiteral(".") : parentPath(mediaPath));
    // The closing slash keeps "/music2" from passing as a folder below "/music"; the root already
    // ends with one.
    const QString prefix = base.endsWith(u'/') ? base : base + u'/';
    // For directory "/music" and file "/music/en/unit1/a.mp3" the prefix is "/music/" and the
    // album becomes "{album} / en/unit1". A file directly in "/music" has the parent "/music",
    // which lacks the prefix, and keeps the plain album.
    if (!parent.startsWith(prefix) || parent.size() == prefix.size())
        return album;
    return album + QStringLiteral(" / ") + parent.mid(prefix.size());
}

LocalDirectoryScan listDirectory(const QString& directory)
{
    namespace fs = std::filesystem;
    LocalDirectoryScan scan;
    QList<LocalImportFile>& files = scan.files;
    int entries = 0;
    // Without follow_directory_symlink the iterator lists links but never enters them; a
    // directory it cannot open throws filesystem_error.
    for (auto it = fs::recursive_directory_iterator(fs::path(QFile::encodeName(directory).toStdString()));
         it != fs::recursive_directory_iterator(); ++it) {
        // Tested before the filters, and fails the scan rather than returning a partial list.
        if (++entries > kMaxScanEntries)
            throw StateError(QStringLiteral("目录内容过多，请选择更小的子目录"));
        // symlink_status describes the link itself, so a link to a media file is no regular file
        // here and is left out.
        if (!fs::is_regular_file(it->symlink_status()))
            continue;
        const QByteArray bytes = QByteArray::fromStdString(it->path().native());
        const QString path = QFile::decodeName(bytes);
        const QString name = localFileName(path);
        const QString extension = localExtension(name);
        if (!isLocalMediaExtension(extension) && !isSubtitleExtension(extension))
            continue;
        // A name that is not UTF-8 decodes with replacement characters and would name no file.
        if (QFile::encodeName(path) != bytes) {
            ++scan.unreadableNames;
            continue;
        }
        files.append({path, name});
        if (files.size() > kMaxScanFiles)
            throw StateError(QStringLiteral("一次最多扫描 2000 个媒体和字幕文件"));
    }
    // QString compares UTF-16 code units.
    std::sort(files.begin(), files.end(), [](const LocalImportFile& a, const LocalImportFile& b) { return a.path < b.path; });
    return scan;
}

} // namespace

const QStringList& localSubtitleExtensions()
{
    static const QStringList extensions = {QStringLiteral("srt"), QStringLiteral("vtt"), QStringLiteral("ass"),
                                           QStringLiteral("ssa"), QStringLiteral("lrc")};
    return extensions;
}

QString localFileName(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QString localExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return (dot < 0 ? fileName : fileName.mid(dot + 1)).toLower();
}

QList<LocalSubtitle> readLocalSubtitlesBlocking(const QString& path, const QString& fileName)
{
    const atomic_file::ReadResult file = atomic_file::read(path, kLocalSubtitleMaxBytes);
    if (file.status == atomic_file::ReadStatus::missing)
        throw FileSystemError(QStringLiteral("文件不存在：%1").arg(path));
    if (file.status == atomic_file::ReadStatus::tooLarge)
        throw FormatError(QStringLiteral("字幕超过 5 MB，请拆分后导入"));
    return parseLocalSubtitles(decodeLocalSubtitleBytes(file.data), localExtension(fileName));
}

QCoro::Task<QList<LocalSubtitle>> readLocalSubtitles(QString path, QString fileName)
{
    // Not a coroutine: the coroutine rule in core/base/task.h.
    return worker::run([path = std::move(path), fileName = std::move(fileName)] {
        return readLocalSubtitlesBlocking(path, fileName);
    });
}

// Walks cues and sorted translations side by side. A translation stays available after a match, so
// a long one can serve several cues, and one cue can collect several translations.
LocalTranslationMatch matchLocalTranslations(const QList<LocalSubtitle>& cues, const QList<LocalSubtitle>& translations)
{
    // Sorts pointers, so the caller's list keeps its order and no cue is copied; the stable sort
    // keeps file order for equal starts.
    std::vector<const LocalSubtitle*> sorted;
    sorted.reserve(size_t(translations.size()));
    for (const LocalSubtitle& t : translations)
        sorted.push_back(&t);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const LocalSubtitle* a, const LocalSubtitle* b) { return a->startMs() < b->startMs(); });

    LocalTranslationMatch result;
    result.subtitles.reserve(cues.size());
    size_t cursor = 0;
    for (const LocalSubtitle& cue : cues) {
        // Forward only: translations that ended before this cue cannot serve a later one.
        while (cursor < sorted.size() && sorted[cursor]->endMs() <= cue.startMs())
            ++cursor;
        QStringList texts;
        // When a long translation holds the cursor back, shorter ones after it may already have
        // ended before this cue; their overlap is then not positive and they are skipped.
        for (size_t i = cursor; i < sorted.size() && sorted[i]->startMs() < cue.endMs(); ++i) {
            const LocalSubtitle& t = *sorted[i];
            // Cue 1000-3000 and translation 2000-6000 overlap by 1000; the shorter duration is
            // 2000 and 2 * 1000 >= 2000, so they match. If the translation starts at 2100, the
            // overlap is 900, and 1800 < 2000 rejects it. The doubling is done in 128 bits because
            // it could overflow qint64 for extreme times.
            const qint64 overlap = std::min(cue.endMs(), t.endMs()) - std::max(cue.startMs(), t.startMs());
            const qint64 shorter = std::min(cue.endMs() - cue.startMs(), t.endMs() - t.startMs());
            // At least half the shorter duration, without rounding: 2 * overlap >= shorter.
            if (overlap <= 0 || __int128(overlap) * 2 < __int128(shorter))
                continue;
            // A translation file may itself be bilingual; its translation then wins over its text.
            // The same wording from two translations is added once.
            const QString& text = t.translation().isEmpty() ? t.text() : t.translation();
            if (!texts.contains(text))
                texts.append(text);
        }
        if (!texts.isEmpty())
            ++result.matched;
        // With no texts the join is empty: a cue without a match loses any translation it had.
        result.subtitles.append(LocalSubtitle(cue.startMs(), cue.endMs(), cue.text(), texts.join(u'\n')));
    }
    return result;
}

QString localMediaError(const std::exception_ptr& failure)
{
    if (!failure)
        return otherFailure(QStringLiteral("unknown"));
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return localMediaError(e);
    } catch (...) {
        return otherFailure(QStringLiteral("unknown"));
    }
}

// Messages of FormatError and StateError are shown as written. File system errors get one fixed
// text, so the path in a FileSystemError from readLocalSubtitlesBlocking is not shown. Other
// exceptions show their type name.
QString localMediaError(const std::exception& failure)
{
    if (const auto* format = dynamic_cast<const FormatError*>(&failure))
        return format->message();
    if (const auto* state = dynamic_cast<const StateError*>(&failure))
        return state->message();
    if (dynamic_cast<const FileSystemError*>(&failure) || dynamic_cast<const std::filesystem::filesystem_error*>(&failure))
        return fileSystemFailure();
    return otherFailure(typeName(typeid(failure)));
}

QString localUnreadableNamesMessage(int count)
{
    return QStringLiteral("%1 个文件的名称不是 UTF-8 编码，未能导入，请重命名后再导入").arg(count);
}

QCoro::Task<LocalDirectoryScan> LocalMediaImporter::scanDirectory(QString directory)
{
    // The job holds its own copy of the path and touches no member, so it does not depend on the
    // importer's lifetime.
    QCoro::Task<LocalDirectoryScan> task = worker::run([directory] { return listDirectory(directory); });
    co_return co_await std::move(task);
}

QCoro::Task<LocalImportResult> LocalMediaImporter::import(QList<LocalImportFile> files, QString album,
                                                          std::optional<QString> directory, Progress progress,
                                                          bool splitSubdirectories)
{
    // The importer may go away while the batch runs; the store may not.
    LocalMediaStore* const store = m_store;

    QList<LocalImportFile> media;
    std::vector<Subtitle> subtitleFiles;
    for (const LocalImportFile& file : files) {
        const QString extension = localExtension(file.name);
        if (isLocalMediaExtension(extension))
            media.append(file);
        else if (isSubtitleExtension(extension))
            subtitleFiles.push_back({file, stem(file.name), parentPath(file.path)});
    }
    if (media.isEmpty())
        throw StateError(QStringLiteral("请选择音频或视频；已有媒体请通过菜单添加字幕"));

    Subtitles allSubtitles;
    // These pointers lead into subtitleFiles, which must not grow or move from here on.
    for (const Subtitle& s : subtitleFiles)
        allSubtitles.push_back(&s);
    // A subtitle is matched by stem across directories only when a single media file has that
    // stem: with "a/01.mp3", "b/01.mp3" and "subs/01.srt" the count for "01" is 2, and neither
    // file gets the subtitle.
    QHash<QString, int> stemCount;
    for (const LocalImportFile& file : media)
        ++stemCount[stem(file.name)];

    LocalImportResult result;
    const int total = int(media.size());
    // Files wait with their subtitles read until a batch is due, and the store names a batch's
    // copies in one index write: the index is written a few times a second at most, not once
    // per file. Messages keep the files' order.
    struct Pending {
        LocalImportRequest request;
        QStringList messages;
    };
    QList<Pending> pending;
    qsizetype pendingCues = 0;
    int done = 0;
    QElapsedTimer waiting;
    // Sends pending to the store until nothing is left. The lambda captures by reference and is
    // itself a coroutine, so it and the locals it uses must outlive its task; the call below is
    // awaited in this same frame.
    auto flush = [&]() -> QCoro::Task<void> {
        while (!pending.isEmpty()) {
            QList<LocalImportRequest> requests;
            requests.reserve(pending.size());
            for (const Pending& p : std::as_const(pending))
                requests.append(p.request);
            QList<LocalImportAttempt> attempts;
            try {
                QCoro::Task<QList<LocalImportAttempt>> importing = store->importFiles(std::move(requests), kImportBatchTime);
                attempts = co_await std::move(importing);
            } catch (...) {
                // The store could not take the batch at all: every file of it says why.
                attempts.fill(LocalImportAttempt{std::nullopt, std::current_exception()}, pending.size());
            }
            // Attempts answer the requests by position and may be fewer than them: what the store
            // did not reach stays in pending for the next round.
            for (qsizetype a = 0; a < attempts.size(); ++a) {
                const Pending& p = pending[a];
                const LocalImportAttempt& attempt = attempts[a];
                if (progress)
                    progress(done, total);
                result.messages.append(p.messages);
                // Three results: imported; already present, where the outcome's item names the
                // album that holds it; or no outcome, where the failure says why.
                if (attempt.outcome && attempt.outcome->imported) {
                    ++result.imported;
                } else if (attempt.outcome) {
                    ++result.skipped;
                    result.messages.append(QStringLiteral("%1：已在「%2」，保留原学习记录，跳过重复文件")
                                               .arg(p.request.fileName, attempt.outcome->item.album()));
                } else {
                    result.messages.append(QStringLiteral("%1：%2").arg(p.request.fileName, localMediaError(attempt.failure)));
                }
                if (progress)
                    progress(++done, total);
            }
            const qsizetype taken = std::min(std::max<qsizetype>(attempts.size(), 1), pending.size());
            // Subtract before removing, while the entries still hold their cue counts.
            for (qsizetype a = 0; a < taken; ++a)
                pendingCues -= pending[a].request.subtitles.size();
            pending.remove(0, taken);
        }
    };
    for (int i = 0; i < total; ++i) {
        const LocalImportFile& file = media[i];
        const QString mediaStem = stem(file.name);
        const bool uniqueStem = stemCount.value(mediaStem) == 1;
        const QString parent = parentPath(file.path);
        Subtitles local;
        for (const Subtitle* s : allSubtitles)
            if (s->parent == parent)
                local.push_back(s);

        // The search widens in steps: the media file's own directory, then the whole batch if the
        // stem is unique, then, for one media file with one subtitle, that subtitle whatever its
        // name. A later step runs only if nothing was found, so an ambiguity near the file is not
        // settled from afar.
        Subtitles primary = primaryIn(local, mediaStem);
        if (primary.empty() && uniqueStem)
            primary = primaryIn(allSubtitles, mediaStem);
        if (primary.empty() && total == 1 && allSubtitles.size() == 1)
            primary = allSubtitles;

        QStringList messages;
        QList<LocalSubtitle> cues;
        // A subtitle that cannot be read costs the cues, not the media file, which is still queued
        // with a message.
        if (primary.size() == 1) {
            try {
                QCoro::Task<QList<LocalSubtitle>> read = readLocalSubtitles(primary[0]->file.path, primary[0]->file.name);
                cues = co_await std::move(read);
            } catch (...) {
                messages.append(QStringLiteral("%1：字幕未导入，%2").arg(file.name, localMediaError(std::current_exception())));
            }
        } else if (primary.size() > 1) {
            messages.append(QStringLiteral("%1：找到多个字幕，请在媒体菜单中选择").arg(file.name));
        }

        Subtitles translations = withSuffixedStem(local, mediaStem, chineseSuffixes());
        if (translations.empty() && uniqueStem)
            translations = withSuffixedStem(allSubtitles, mediaStem, chineseSuffixes());
        if (translations.size() > 1) {
            messages.append(QStringLiteral("%1：找到多个译文，请在媒体菜单中选择").arg(file.name));
        } else if (translations.size() == 1 && !cues.isEmpty() && primary.size() == 1 && translations[0] != primary[0]) {
            // The comparison with primary[0] matters for "a.mp3" with "a.zh.srt" alone: the
            // one-to-one fallback makes that file the primary, and it would otherwise also be
            // merged into itself as its translation.
            try {
                QCoro::Task<QList<LocalSubtitle>> read =
                    readLocalSubtitles(translations[0]->file.path, translations[0]->file.name);
                const QList<LocalSubtitle> translationCues = co_await std::move(read);
                LocalTranslationMatch match = matchLocalTranslations(cues, translationCues);
                if (match.matched < cues.size())
                    messages.append(QStringLiteral("%1：译文匹配 %2 / %3 句，请检查字幕时间")
                                        .arg(file.name, QString::number(match.matched), QString::number(cues.size())));
                cues = std::move(match.subtitles);
            } catch (...) {
                messages.append(QStringLiteral("%1：译文未导入，%2").arg(file.name, localMediaError(std::current_exception())));
            }
        }

        const QString itemAlbum = directory && splitSubdirectories ? splitAlbum(album, *directory, file.path) : album;
        if (pending.isEmpty())
            waiting.start();
        // Must come before cues is moved into the request.
        pendingCues += cues.size();
        pending.append({LocalImportRequest{itemAlbum, file.name, file.path, std::move(cues)}, std::move(messages)});
        // Checked after the file is added, so a batch may pass the cue limit by one file's cues:
        // 49,900 waiting and 300 new make 50,200 and flush. The last file forces a flush, so
        // nothing stays pending after the loop.
        if (pending.size() >= kImportBatchFiles || pendingCues >= kImportBatchCues || waiting.elapsed() >= kImportBatchTime.count()
            || i + 1 == total) {
            QCoro::Task<void> flushing = flush();
            co_await std::move(flushing);
        }
    }

    // Stored as an absolute path, so it keeps its meaning when the current directory changes.
    // Files that failed above do not prevent it.
    if (directory) {
        QCoro::Task<void> remembering =
            store->rememberDirectory(LocalScanDirectory(absolutePath(*directory), album, splitSubdirectories));
        co_await std::move(remembering);
    }
    co_return result;
}
