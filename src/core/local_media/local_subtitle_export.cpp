/*
 * Turns an item's cues into SubRip text and builds a file name for it. Each cue has its times
 * shifted by the item's offset if asked, its body picked by kind and cleaned of blank lines, and
 * is then either written as a numbered block or counted as skipped. The file name is made
 * separately from the title and the kind, and cut to a byte limit.
 */
#include "core/local_media/local_subtitle_export.h"

#include "core/base/saturating.h"
#include "core/base/text_util.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 maxStartMs = 2'147'483'647'000;
constexpr qsizetype kMaxFileNameBytes = 255;

bool blank(const QString& s)
{
    // True for an empty string too, which lets the callers use one test for missing and
    // white-space text.
    return std::all_of(s.cbegin(), s.cend(), text::isTrimmable);
}

QString body(const LocalSubtitle& cue, LocalSubtitleExportKind kind)
{
    switch (kind) {
    case LocalSubtitleExportKind::original:
        return cue.text();
    case LocalSubtitleExportKind::translation:
        return cue.translation();
    case LocalSubtitleExportKind::bilingual: {
        // Joining just the parts that hold text means a cue without a translation gives its
        // original alone, with no stray line break.
        QStringList parts;
        if (!blank(cue.text()))
            parts << cue.text();
        if (!blank(cue.translation()))
            parts << cue.translation();
        return parts.join(u'\n');
    }
    }
    return {};
}

// Line breaks made line feeds, and lines holding only white space dropped: readers (ours
// included) end a block at such a line, so keeping it would cut the cue and misread the rest.
QString srtBody(const QString& raw)
{
    QString s = text::trim(raw);
    s.replace(u"\r\n"_s, u"\n"_s);
    s.replace(u'\r', u'\n');
    if (!s.contains(u'\n'))
        return s;
    QStringList lines = s.split(u'\n');
    lines.removeIf([](const QString& line) { return blank(line); });
    return lines.join(u'\n');
}

} // namespace

QString localSubtitleExportKindName(LocalSubtitleExportKind kind)
{
    switch (kind) {
    case LocalSubtitleExportKind::original:
        return u"original"_s;
    case LocalSubtitleExportKind::translation:
        return u"translation"_s;
    case LocalSubtitleExportKind::bilingual:
        return u"bilingual"_s;
    }
    return {};
}

QString localSubtitleExportKindLabel(LocalSubtitleExportKind kind)
{
    switch (kind) {
    case LocalSubtitleExportKind::original:
        return u"原文"_s;
    case LocalSubtitleExportKind::translation:
        return u"译文"_s;
    case LocalSubtitleExportKind::bilingual:
        return u"双语"_s;
    }
    return {};
}

QString subtitleTimestamp(qint64 ms)
{
    // For example, 3725045 ms gives 01:02:05,045. Hours are padded to two digits but not limited
    // to them, so 100 hours prints as 100.
    return u"%1:%2:%3,%4"_s.arg(ms / 3'600'000, 2, 10, QLatin1Char('0'))
        .arg((ms / 60'000) % 60, 2, 10, QLatin1Char('0'))
        .arg((ms / 1'000) % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1'000, 3, 10, QLatin1Char('0'));
}

LocalSubtitleExport exportLocalSubtitles(const LocalMediaItem& item, bool applyOffset, LocalSubtitleExportKind kind)
{
    const qint64 offset = applyOffset ? item.subtitleOffsetMs() : 0;
    LocalSubtitleExport out;
    for (const LocalSubtitle& cue : item.subtitles()) {
        // Only the start is raised to 0. With an offset of -2000, a cue from 1000 to 3000 is
        // written as 0 to 1000, while one from 500 to 1500 ends at -500 and is skipped below.
        const qint64 start = std::clamp(saturatingAdd(offset, cue.startMs()), qint64(0), maxStartMs);
        const qint64 end = saturatingAdd(offset, cue.endMs());
        const QString text = srtBody(body(cue, kind));
        // Empty text is common when exporting translations of a partly translated item; such cues
        // count as skipped.
        if (start >= end || text.isEmpty()) {
            ++out.skipped;
            continue;
        }
        // Numbering follows the written cues, so skipped ones leave no gaps.
        ++out.written;
        out.text += QString::number(out.written) + u'\n' + subtitleTimestamp(start) + u" --> "_s
                  + subtitleTimestamp(end) + u'\n' + text + u"\n\n"_s;
    }
    return out;
}

QString localSubtitleExportFileName(const QString& title, LocalSubtitleExportKind kind)
{
    QString name = title;
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(c))
            c = u'_';
    }
    const QString suffix = u'.' + localSubtitleExportKindName(kind) + u".adjusted.srt"_s;
    // The limit counts UTF-8 bytes, suffix included. The translation suffix takes 25, leaving 230,
    // so a title of 100 three-byte characters is cut to 76 of them (228 bytes).
    const qsizetype room = kMaxFileNameBytes - suffix.toUtf8().size();
    if (name.toUtf8().size() > room) {
        // Cut between user-perceived characters, never inside a UTF-8 sequence or a sequence of
        // combining marks.
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, name);
        qsizetype cut = 0;
        qsizetype bytes = 0;
        // toNextBoundary gives -1 past the end, which stops the loop. Each step measures just the
        // newest character, and cut stays at the last boundary that fitted.
        for (qsizetype at = characters.toNextBoundary(); at > 0; at = characters.toNextBoundary()) {
            bytes += QStringView(name).sliced(cut, at - cut).toUtf8().size();
            if (bytes > room)
                break;
            cut = at;
        }
        name.truncate(cut);
    }
    return name + suffix;
}
