/*
 * Reads subtitle files, pairs the cues of two subtitle lists by time, and turns exceptions into
 * text for the user. A read runs on a worker: the bytes are loaded under a size limit, decoded,
 * then parsed by the extension of the given file name. Its failures leave as exceptions, which
 * `localMediaError` can map to a message. Matching works on lists already in memory, and the only
 * state kept between calls is constant text.
 */
#include "core/local_media_importer.h"

#include "core/atomic_file.h"
#include "core/errors.h"
#include "core/local_subtitle_parser.h"
#include "core/worker.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <typeinfo>
#include <vector>

namespace {

QString typeName(const std::type_info& type)
{
    int status = 0;
    // `__cxa_demangle` returns a malloc'd buffer, so it must be released with `free`, not
    // `delete`. If it fails, the raw type name is used.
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

} // namespace

const QStringList& localSubtitleExtensions()
{
    static const QStringList extensions = {QStringLiteral("srt"), QStringLiteral("vtt"), QStringLiteral("ass"),
                                           QStringLiteral("ssa"), QStringLiteral("lrc")};
    return extensions;
}

// Cuts after the last separator of either kind, so C:\a\b.srt gives b.srt on every platform; a
// path ending in a separator gives an empty name.
QString localFileName(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// Lower-cases what follows the last dot: movie.en.SRT gives srt. A name without a dot is returned
// whole, so a bare SRT also gives srt.
QString localExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return (dot < 0 ? fileName : fileName.mid(dot + 1)).toLower();
}

QCoro::Task<QList<LocalSubtitle>> readLocalSubtitles(QString path, QString fileName)
{
    // Awaited through a named task: GCC 12 destroys temporaries inside co_await twice when the
    // awaited task throws.
    QCoro::Task<QList<LocalSubtitle>> task = worker::run([path, fileName] {
        const atomic_file::ReadResult file = atomic_file::read(path, kLocalSubtitleMaxBytes);
        if (file.status == atomic_file::ReadStatus::missing)
            throw FileSystemError(QStringLiteral("文件不存在：%1").arg(path));
        if (file.status == atomic_file::ReadStatus::tooLarge)
            throw FormatError(QStringLiteral("字幕超过 5 MB，请拆分后导入"));
        // The format comes from `fileName`, not `path`, so the stored file may have a different
        // name.
        return parseLocalSubtitles(decodeLocalSubtitleBytes(file.data), localExtension(fileName));
    });
    co_return co_await std::move(task);
}

// Sweeps both lists in time order and returns one subtitle per cue, with an empty translation
// where nothing fits. `cues` must be sorted by start, because the cursor does not go back.
// `matched` counts cues, not translations.
LocalTranslationMatch matchLocalTranslations(const QList<LocalSubtitle>& cues, const QList<LocalSubtitle>& translations)
{
    // Sorting pointers leaves the caller's list untouched; the stable sort keeps translations with
    // equal starts in their given order, which is also the order their texts are joined in.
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
        // Scans from the cursor without moving it, so one long translation can serve several cues.
        for (size_t i = cursor; i < sorted.size() && sorted[i]->startMs() < cue.endMs(); ++i) {
            const LocalSubtitle& t = *sorted[i];
            const qint64 overlap = std::min(cue.endMs(), t.endMs()) - std::max(cue.startMs(), t.startMs());
            // A cue at 1000-3000 and a translation at 2000-5000 overlap by 1000 of the shorter
            // 2000, which just passes; starting at 2001 it would give 1998 < 2000 and be skipped.
            // The wide type keeps the doubling from overflowing.
            const qint64 shorter = std::min(cue.endMs() - cue.startMs(), t.endMs() - t.startMs());
            // At least half the shorter duration, without rounding: 2 * overlap >= shorter.
            if (overlap <= 0 || __int128(overlap) * 2 < __int128(shorter))
                continue;
            // A bilingual translation file supplies its second-language text first, and its main
            // text only when that is empty.
            const QString& text = t.translation().isEmpty() ? t.text() : t.translation();
            if (!texts.contains(text))
                texts.append(text);
        }
        if (!texts.isEmpty())
            ++result.matched;
        result.subtitles.append(LocalSubtitle(cue.startMs(), cue.endMs(), cue.text(), texts.join(u'\n')));
    }
    return result;
}

QString localMediaError(const std::exception_ptr& failure)
{
    // Rethrowing a null pointer is undefined, so it is answered before the try.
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

// Format and state errors show their own message, file-system errors share one fixed text, and the
// rest name their dynamic type. The pointer casts give null on a mismatch instead of throwing.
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
