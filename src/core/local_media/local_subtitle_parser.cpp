/*
 * Turns the contents of an SRT, WebVTT, ASS/SSA or LRC subtitle into a list of timed cues sorted
 * by start. decodeLocalSubtitleBytes makes text from raw bytes; parseLocalSubtitles normalises
 * line breaks and picks a parser by extension. The parsers append to one shared vector of Cue,
 * cleaning text through plainText and building each entry with makeCue, which checks the times and
 * splits bilingual text. Problems are thrown as FormatError, so a single malformed cue rejects the
 * whole input instead of being skipped. The parsers split at line feeds alone and therefore depend
 * on normalised having run first.
 */
#include "core/local_media/local_subtitle_parser.h"

#include "core/base/errors.h"
#include "core/base/saturating.h"
#include "core/base/text_util.h"

#include <QStringDecoder>
#include <QStringView>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using Ms = qint64;

// LRC starts and ends are clamped to 2^52 ms, which every JSON reader holds exactly.
constexpr Ms kLrcLimit = Ms(1) << 52;
constexpr Ms kLrcLastCueMs = 5000;

// Being noreturn, it lets callers use it as a guard: code after a failed check can rely on the
// condition without a return statement.
[[noreturn]] void fail(const char* reason)
{
    throw FormatError(QStringLiteral("字幕无法读取：") + QString::fromUtf8(reason));
}

// A cue built by makeCue has 0 <= start < end and a text that was not blank before splitting;
// translation stays empty unless the text was split by language.
struct Cue {
    Ms start;
    Ms end;
    QString text;
    QString translation;
};

// ASCII digits only. QChar::isDigit would also accept digits of other scripts, and the arithmetic
// that subtracts u'0' would then give wrong values.
bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Trimmable white space, with a fast answer for printable ASCII.
inline bool isTrimmable(QChar c)
{
    const char16_t u = c.unicode();
    return u <= 0x20 || u >= 0x7F ? text::isTrimmable(c) : false;
}

// The white space of `\s` in the file patterns: Unicode White_Space and U+FEFF, without U+0085.
inline bool isPatternSpace(QChar c)
{
    return c.unicode() != 0x85 && isTrimmable(c);
}

// Plain loops: QStringView::indexOf costs more in call overhead than a short line costs to scan.
inline qsizetype indexOf(QStringView s, char16_t c, qsizetype from = 0)
{
    // `from` must lie within 0 and s.size(): a larger value would start the search past its own
    // end pointer. A `from` equal to the size is fine and gives -1, which lets callers pass "hit +
    // 1" unchecked.
    const char16_t* p = s.utf16();
    const char16_t* hit = std::find(p + from, p + s.size(), c);
    return hit == p + s.size() ? -1 : hit - p;
}

// A cheap test that tells a timing line from an identifier line; it accepts an arrow anywhere, and
// matchTimingLine later checks what stands around it.
bool containsArrow(QStringView s)
{
    for (qsizetype i = indexOf(s, u'-'); i >= 0 && i + 2 < s.size(); i = indexOf(s, u'-', i + 1)) {
        if (s[i + 1] == u'-' && s[i + 2] == u'>')
            return true;
    }
    return false;
}

// Characters that `.` does not match in the file patterns.
bool isLineTerminator(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x2028 || u == 0x2029;
}

// Returns a view into the same characters, so the result is valid only as long as the string
// behind `s`. Input of nothing but white space gives an empty view.
QStringView trimmed(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isTrimmable(s[begin]))
        ++begin;
    while (end > begin && isTrimmable(s[end - 1]))
        --end;
    return s.sliced(begin, end - begin);
}

// Letter case folded for ASCII letters only: "ſ" or the Kelvin sign must not pass for "s" or "k".
bool equalsAsciiNoCase(QStringView s, QLatin1StringView lower)
{
    // `lower` must itself be in lower case, because folding is applied to `s` alone.
    if (s.size() != lower.size())
        return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        char16_t c = s[i].unicode();
        if (c >= u'A' && c <= u'Z')
            c += u'a' - u'A';
        if (c != char16_t(uchar(lower[i].toLatin1())))
            return false;
    }
    return true;
}

bool startsWithAsciiNoCase(QStringView s, QLatin1StringView lower)
{
    return s.size() >= lower.size() && equalsAsciiNoCase(s.first(lower.size()), lower);
}

// Reads a run of ASCII digits; false when the value leaves a 64-bit integer.
bool readNumber(QStringView digits, Ms& value)
{
    // The caller must have checked that the run holds digits only. An empty run gives 0, which
    // timestamp uses for a time without hours. After a false return `value` is not meaningful.
    value = 0;
    for (QChar c : digits) {
        if (__builtin_mul_overflow(value, Ms(10), &value) || __builtin_add_overflow(value, Ms(c.unicode() - u'0'), &value))
            return false;
    }
    return true;
}

// One to three fraction digits, padded on the right: "5" is 500 ms, "05" is 50 ms.
Ms fractionMs(QStringView digits)
{
    Ms value = 0;
    for (qsizetype i = 0; i < 3; ++i)
        value = value * 10 + (i < digits.size() ? digits[i].unicode() - u'0' : 0);
    return value;
}

// Returns `from` itself when no digit stands there, so callers detect an empty run by comparing
// the two positions.
qsizetype digitsEnd(QStringView s, qsizetype from)
{
    while (from < s.size() && isDigit(s[from]))
        ++from;
    return from;
}

// Markup removal: tags first, then the six entities, then trimming. Tags go first and "&amp;"
// last, so an escaped tag survives as literal text.
QString plainText(QStringView in)
{
    QString noTags;
    if (indexOf(in, u'<') >= 0) {
        noTags.reserve(in.size());
        qsizetype i = 0;
        while (i < in.size()) {
            const qsizetype open = indexOf(in, u'<', i);
            if (open < 0)
                break;
            // A "<" with no ">" after it is ordinary text: the loop stops and the rest is appended
            // as it is, so "a < b" comes through whole.
            const qsizetype close = indexOf(in, u'>', open + 1);
            if (close < 0)
                break;
            noTags.append(in.sliced(i, open - i));
            i = close + 1;
        }
        noTags.append(in.sliced(i));
    } else {
        noTags = in.toString();
    }
    // The text is already final apart from trimming when it has no "&", so the entity pass and its
    // second buffer are skipped.
    if (indexOf(noTags, u'&') < 0)
        return text::trim(noTags);

    // The six replacements cannot produce or overlap one another, so one pass equals six.
    static const struct {
        QLatin1StringView entity;
        char16_t replacement;
    } entities[] = {
        {QLatin1StringView("&nbsp;"), u' '}, {QLatin1StringView("&lt;"), u'<'},
        {QLatin1StringView("&gt;"), u'>'},   {QLatin1StringView("&quot;"), u'"'},
        {QLatin1StringView("&#39;"), u'\''}, {QLatin1StringView("&amp;"), u'&'},
    };
    QString out;
    out.reserve(noTags.size());
    const QStringView view(noTags);
    qsizetype i = 0;
    while (i < view.size()) {
        const qsizetype amp = indexOf(view, u'&', i);
        if (amp < 0)
            break;
        out.append(view.sliced(i, amp - i));
        // Moves past the "&" by default; a matching entity below moves `i` further, to its own
        // end. Output is never scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
        i = amp + 1;
        bool replaced = false;
        for (const auto& e : entities) {
            if (view.sliced(amp).startsWith(e.entity)) {
                out.append(QChar(e.replacement));
                i = amp + e.entity.size();
                replaced = true;
                break;
            }
        }
        // An "&" that starts none of the listed entities is kept, so "R&B" and unlisted entities
        // such as "&copy;" stay as written.
        if (!replaced)
            out.append(u'&');
    }
    out.append(view.sliced(i));
    return text::trim(out);
}

// Covers kana and Hangul as well as Han characters, so Japanese and Korean lines count too. It
// looks at single UTF-16 units, so ideographs beyond U+FFFF, stored as surrogate pairs, do not
// count. The first comparison settles Latin text at once.
inline bool isCjk(char16_t u)
{
    return u >= 0x3040
        && ((u <= 0x30FF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF)
            || (u >= 0xAC00 && u <= 0xD7AF) || (u >= 0xF900 && u <= 0xFAFF));
}

// The gaps at 0xD7 and 0xF7 leave out the multiplication and division signs, which sit among the
// accented letters.
inline bool isLatinLetter(char16_t u)
{
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= 0xC0 && u <= 0xD6)
        || (u >= 0xD8 && u <= 0xF6) || (u >= 0xF8 && u <= 0x24F);
}

bool hasCjk(QStringView s)
{
    const char16_t* p = s.utf16();
    return std::any_of(p, p + s.size(), [](char16_t u) { return isCjk(u); });
}

bool hasLatinLetter(QStringView s)
{
    const char16_t* p = s.utf16();
    return std::any_of(p, p + s.size(), [](char16_t u) { return isLatinLetter(u); });
}

// Validates one cue and splits a bilingual one: Chinese (CJK) lines become the translation when
// another line holds a Latin letter.
Cue makeCue(Ms start, Ms end, const QString& rawText)
{
    // Trimming comes before the blank check, so text that held nothing but tags or spaces is
    // refused here. The checks throw, which ends the whole parse; a cue whose end equals its start
    // is refused as well.
    const QString whole = text::trim(rawText);
    if (start < 0 || start >= end || whole.isEmpty())
        fail("字幕时间顺序或文字无效");
    if (!hasCjk(whole))
        return {start, end, whole, QString()};

    // Lines are sorted into two groups, each keeping its own order, so it does not matter which
    // language comes first or whether they alternate. A line with even one CJK character goes to
    // the CJK group: "OK 你好" counts as CJK.
    QString cjkLines;
    QString otherLines;
    bool anyCjkLine = false;
    bool anyOtherLine = false;
    bool otherHasLatin = false;
    const QStringView view(whole);
    for (qsizetype begin = 0; begin <= view.size();) {
        qsizetype lf = indexOf(view, u'\n', begin);
        if (lf < 0)
            lf = view.size();
        const QStringView line = view.sliced(begin, lf - begin);
        const bool cjk = hasCjk(line);
        QString& lines = cjk ? cjkLines : otherLines;
        bool& seen = cjk ? anyCjkLine : anyOtherLine;
        // The flags, not the emptiness of the group, decide whether a separator is due, because a
        // group's first line can itself be empty.
        if (seen)
            lines.append(u'\n');
        lines.append(line);
        seen = true;
        if (!cjk)
            otherHasLatin = otherHasLatin || hasLatinLetter(line);
        begin = lf + 1;
    }
    // Without a Latin letter in the other lines the text is not taken as bilingual and stays
    // whole: "你好\n123" is kept as one text, while "Hello\n你好" gives the text "Hello" and the
    // translation "你好".
    if (!anyCjkLine || !otherHasLatin)
        return {start, end, whole, QString()};
    return {start, end, text::trim(otherLines), text::trim(cjkLines)};
}

// [hours:]mm:ss(.|,)f{1,3}; minutes and seconds at most 59, hours unbounded.
Ms timestamp(QStringView raw)
{
    const QStringView v = trimmed(raw);
    const qsizetype n = v.size();
    const qsizetype firstEnd = digitsEnd(v, 0);
    // The bounds test has to come before v[firstEnd] is read, since the digits may run to the end
    // of the string.
    if (firstEnd == 0 || firstEnd >= n || v[firstEnd] != u':')
        fail("时间格式不正确");
    const qsizetype secondEnd = digitsEnd(v, firstEnd + 1);
    if (secondEnd == firstEnd + 1 || secondEnd >= n)
        fail("时间格式不正确");

    QStringView hours;
    QStringView minutes;
    QStringView seconds;
    qsizetype separator;
    // A second colon decides the form. With it the first group is hours and the seconds are still
    // to be read; without it the first two groups are minutes and seconds, and hours stay an empty
    // view.
    if (v[secondEnd] == u':') {
        hours = v.first(firstEnd);
        minutes = v.sliced(firstEnd + 1, secondEnd - firstEnd - 1);
        separator = digitsEnd(v, secondEnd + 1);
        seconds = v.sliced(secondEnd + 1, separator - secondEnd - 1);
    } else {
        minutes = v.first(firstEnd);
        seconds = v.sliced(firstEnd + 1, secondEnd - firstEnd - 1);
        separator = secondEnd;
    }
    if (minutes.size() > 2 || seconds.size() != 2 || separator >= n
        || (v[separator] != u'.' && v[separator] != u','))
        fail("时间格式不正确");
    const QStringView fraction = v.sliced(separator + 1);
    // digitsEnd must reach the end of the fraction, so trailing characters after the digits make
    // the time invalid, as in "00:01.5x".
    if (fraction.isEmpty() || fraction.size() > 3 || digitsEnd(fraction, 0) != fraction.size())
        fail("时间格式不正确");

    Ms h = 0;
    Ms m = 0;
    Ms s = 0;
    // The results can be ignored: both runs hold at most two digits by now, so they cannot
    // overflow. Hours have no length limit and are checked below.
    readNumber(minutes, m);
    readNumber(seconds, s);
    if (m > 59 || s > 59)
        fail("时间范围不正确");
    Ms total;
    // Each step is overflow-checked because hours are unbounded. "1:02:03,5" gives 1 * 3600 =
    // 3600, plus 2 * 60 + 3 = 3723 seconds, times 1000 plus 500 = 3723500 ms.
    if (!readNumber(hours, h) || __builtin_mul_overflow(h, Ms(3600), &total)
        || __builtin_add_overflow(total, m * 60 + s, &total) || __builtin_mul_overflow(total, Ms(1000), &total)
        || __builtin_add_overflow(total, fractionMs(fraction), &total))
        fail("时间范围不正确");
    return total;
}

// Skips a run of pattern white space from `i`.
qsizetype skipSpace(QStringView s, qsizetype i)
{
    while (i < s.size() && isPatternSpace(s[i]))
        ++i;
    return i;
}

qsizetype skipNonSpace(QStringView s, qsizetype i)
{
    while (i < s.size() && !isPatternSpace(s[i]))
        ++i;
    return i;
}

// After the end time: nothing, or white space followed by text on the same line.
bool tailAllowed(QStringView line, qsizetype from)
{
    if (from == line.size())
        return true;
    // `from` is the end of a non-space run, so the character there is white space. Line feeds and
    // carriage returns are gone by this point, which leaves U+2028 and U+2029 as the terminators
    // that can still make the tail unacceptable.
    const qsizetype rest = skipSpace(line, from);
    return std::none_of(line.begin() + rest, line.end(), isLineTerminator);
}

// The timing line: "start --> end" with optional settings after white space. Matches what a
// backtracking matcher finds for `^\s*(\S+)\s*-->\s*(\S+)(?:\s+.*)?$`, including its preference
// for the longest start, in linear time.
bool matchTimingLine(QStringView line, QStringView& start, QStringView& end)
{
    static const QLatin1StringView arrow("-->");
    const qsizetype runBegin = skipSpace(line, 0);
    const qsizetype runEnd = skipNonSpace(line, runBegin);
    if (runEnd == runBegin)
        return false;

    // The end time is the non-space run from `from`; the tail after it must be allowed.
    auto endFrom = [&](qsizetype from) {
        // `end` is written only on success, so a failed attempt leaves nothing behind for the next
        // one.
        const qsizetype endBegin = skipSpace(line, from);
        const qsizetype endEnd = skipNonSpace(line, endBegin);
        if (endEnd == endBegin || !tailAllowed(line, endEnd))
            return false;
        end = line.sliced(endBegin, endEnd - endBegin);
        return true;
    };

    // The whole first run as the start, the arrow after white space.
    const qsizetype afterRun = skipSpace(line, runEnd);
    // Handles the usual "00:01.000 --> 00:02.000". The arrow must directly follow the white space
    // after the first run; anything else there leads to the search inside the run.
    if (line.sliced(afterRun).startsWith(arrow) && endFrom(afterRun + 3)) {
        start = line.sliced(runBegin, runEnd - runBegin);
        return true;
    }
    // Otherwise the arrow inside the first run, rightmost first.
    std::optional<bool> tailAtRunEnd;
    // Reached for lines written without a space before the arrow. `k` stays above runBegin so that
    // the start is never empty, and going from right to left gives the longest start.
    for (qsizetype k = runEnd - 3; k > runBegin; --k) {
        if (!line.sliced(k).startsWith(arrow))
            continue;
        bool matched;
        // An arrow that closes the run, as in "00:01.000--> 00:02.000", has its end time after the
        // white space. Otherwise, as in "00:01.000-->00:02.000", the end time is the rest of this
        // run.
        if (k + 3 == runEnd) {
            matched = endFrom(runEnd);
        } else {
            // For arrows inside the run the tail begins at runEnd whatever `k` is, so it is
            // checked once and remembered. Checking it again for each arrow would lose the linear
            // time.
            if (!tailAtRunEnd)
                tailAtRunEnd = tailAllowed(line, runEnd);
            matched = *tailAtRunEnd;
            if (matched)
                end = line.sliced(k + 3, runEnd - k - 3);
        }
        if (matched) {
            start = line.sliced(runBegin, k - runBegin);
            return true;
        }
    }
    return false;
}

bool isVttSkippedBlock(QStringView firstLine)
{
    if (firstLine.startsWith(QLatin1StringView("WEBVTT")))
        return true;
    for (const char* keyword : {"NOTE", "STYLE", "REGION"}) {
        const QLatin1StringView k(keyword);
        // The keyword must stand alone or be followed by white space, so a cue identifier such as
        // "NOTES" is not mistaken for a comment block.
        if (firstLine.startsWith(k) && (firstLine.size() == k.size() || isPatternSpace(firstLine[k.size()])))
            return true;
    }
    return false;
}

void parseBlock(QStringView raw, bool vtt, std::vector<Cue>& cues)
{
    // Trimming removes the extra line breaks left over when blocks are separated by more than one
    // blank line; a block that is empty afterwards is ignored.
    const QStringView block = trimmed(raw);
    if (block.isEmpty())
        return;
    const qsizetype firstBreak = indexOf(block, u'\n');
    const QStringView firstLine = firstBreak < 0 ? block : block.first(firstBreak);
    if (vtt && isVttSkippedBlock(firstLine))
        return;

    QStringView timing;
    qsizetype textBegin;
    // The timing is on the first line, or on the second when the first is a cue number or
    // identifier. The identifier is not used, so numbering may have gaps or repeat. No arrow in
    // either place is an error.
    if (containsArrow(firstLine)) {
        timing = firstLine;
        textBegin = firstBreak < 0 ? block.size() : firstBreak + 1;
    } else {
        if (firstBreak < 0)
            fail("字幕块缺少有效时间轴");
        const qsizetype secondBreak = indexOf(block, u'\n', firstBreak + 1);
        timing = secondBreak < 0 ? block.sliced(firstBreak + 1)
                                 : block.sliced(firstBreak + 1, secondBreak - firstBreak - 1);
        if (!containsArrow(timing))
            fail("字幕块缺少有效时间轴");
        // A timing line with nothing below it gives an empty text here, which makeCue then
        // refuses.
        textBegin = secondBreak < 0 ? block.size() : secondBreak + 1;
    }
    QStringView startText;
    QStringView endText;
    if (!matchTimingLine(timing, startText, endText))
        fail("时间轴格式不正确");
    const QString cueText = plainText(block.sliced(textBegin));
    const Ms start = timestamp(startText);
    const Ms end = timestamp(endText);
    cues.push_back(makeCue(start, end, cueText));
}

// SRT, or WebVTT when `vtt` is set: blocks separated by a line holding only spaces and tabs.
void parseTimedBlocks(QStringView text, bool vtt, std::vector<Cue>& cues)
{
    const qsizetype n = text.size();
    qsizetype blockBegin = 0;
    qsizetype search = 0;
    while (true) {
        const qsizetype lf = indexOf(text, u'\n', search);
        if (lf < 0)
            break;
        qsizetype j = lf + 1;
        // Looks past spaces and tabs after the line feed; another line feed there means the line
        // between is blank and ends the block. At "a\n \nb" the block is "a" and the next one
        // starts at "b".
        while (j < n && (text[j] == u' ' || text[j] == u'\t'))
            ++j;
        if (j < n && text[j] == u'\n') {
            parseBlock(text.sliced(blockBegin, lf - blockBegin), vtt, cues);
            blockBegin = search = j + 1;
        } else {
            search = lf + 1;
        }
    }
    // The last block needs no blank line after it. When the text ends in a separator this is an
    // empty view, which parseBlock ignores.
    parseBlock(text.sliced(blockBegin), vtt, cues);
}

// Removes override blocks and turns \N, \n into line breaks and \h into a space.
QString assEventText(QStringView in)
{
    // The input length is enough room, because each step writes at most as many characters as it
    // reads; the string is cut to the written length at the end.
    QString out(in.size(), Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* dst = begin;
    const char16_t* src = in.utf16();
    const qsizetype n = in.size();
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = src[i];
        if (c == u'{') {
            // A "{" that is never closed falls through to the copy below and stays in the text as
            // a literal brace.
            const qsizetype close = indexOf(in, u'}', i + 1);
            if (close >= 0) {
                i = close + 1;
                continue;
            }
        } else if (c == u'\\' && i + 1 < n) {
            const char16_t next = src[i + 1];
            if (next == u'N' || next == u'n' || next == u'h') {
                *dst++ = next == u'h' ? u' ' : u'\n';
                i += 2;
                continue;
            }
        }
        *dst++ = c;
        ++i;
    }
    out.truncate(dst - begin);
    return plainText(out);
}

void parseAss(QStringView text, std::vector<Cue>& cues)
{
    // The field order in force until a "Format:" line in the events section replaces it. Names are
    // kept in lower case so that the lookups below match whatever case the file uses.
    QStringList fields = {QStringLiteral("layer"),   QStringLiteral("start"),   QStringLiteral("end"),
                          QStringLiteral("style"),   QStringLiteral("name"),    QStringLiteral("marginl"),
                          QStringLiteral("marginr"), QStringLiteral("marginv"), QStringLiteral("effect"),
                          QStringLiteral("text")};
    bool inEvents = false;
    for (QStringView rawLine : text.tokenize(u'\n')) {
        const QStringView line = trimmed(rawLine);
        if (line.startsWith(u'[')) {
            // Any line starting with "[" is taken as a section header, so a following section ends
            // the events and its own "Format:" line cannot replace the event fields.
            inEvents = equalsAsciiNoCase(line, QLatin1StringView("[events]"));
            continue;
        }
        if (!inEvents)
            continue;
        if (startsWithAsciiNoCase(line, QLatin1StringView("format:"))) {
            fields.clear();
            for (QStringView part : line.sliced(7).tokenize(u','))
                fields.append(trimmed(part).toString().toLower());
            continue;
        }
        if (!startsWithAsciiNoCase(line, QLatin1StringView("dialogue:")))
            continue;

        const qsizetype startField = fields.indexOf(QLatin1StringView("start"));
        const qsizetype endField = fields.indexOf(QLatin1StringView("end"));
        const qsizetype textField = fields.indexOf(QLatin1StringView("text"));
        // The text field must come last, since it is the one value that may contain commas. With
        // that order, start and end are always found before the loop below reaches the text.
        if (startField < 0 || endField < 0 || textField != fields.size() - 1)
            fail("ASS 字幕字段不完整");

        // Values before the text field are split at commas; the text keeps its own commas.
        const QStringView values = line.sliced(indexOf(line, u':') + 1);
        QStringView startValue;
        QStringView endValue;
        qsizetype valueBegin = 0;
        for (qsizetype index = 0; index < textField; ++index) {
            const qsizetype comma = indexOf(values, u',', valueBegin);
            // Running out of commas before the text field means the line has fewer values than the
            // format names.
            if (comma < 0)
                fail("ASS 字幕内容不完整");
            if (index == startField)
                startValue = values.sliced(valueBegin, comma - valueBegin);
            if (index == endField)
                endValue = values.sliced(valueBegin, comma - valueBegin);
            valueBegin = comma + 1;
        }
        const QString cueText = assEventText(values.sliced(valueBegin));
        const Ms start = timestamp(startValue);
        const Ms end = timestamp(endValue);
        cues.push_back(makeCue(start, end, cueText));
    }
}

// "[offset:+500]" in any letter case; the value saturates far beyond the clamp bounds.
bool lrcOffset(QStringView line, Ms& offset)
{
    if (!startsWithAsciiNoCase(line, QLatin1StringView("[offset:")) || !line.endsWith(u']'))
        return false;
    // 8 is the length of "[offset:" and 9 adds the closing "]"; the check above ensures both are
    // there. "[offset:+500]" leaves "+500".
    QStringView value = line.sliced(8, line.size() - 9);
    bool negative = false;
    if (!value.isEmpty() && (value[0] == u'+' || value[0] == u'-')) {
        negative = value[0] == u'-';
        value = value.sliced(1);
    }
    if (value.isEmpty() || digitsEnd(value, 0) != value.size())
        return false;
    constexpr Ms cap = Ms(1) << 60;
    Ms magnitude = 0;
    // Testing against cap / 10 before multiplying keeps the product within 64 bits, so any number
    // of digits is accepted and ends at the cap.
    for (QChar c : value)
        magnitude = magnitude > cap / 10 ? cap : std::min(cap, magnitude * 10 + (c.unicode() - u'0'));
    offset = negative ? -magnitude : magnitude;
    return true;
}

// One "[mm:ss]", "[mm:ss.f]" or "[mm:ss:f]" tag at `i`; returns the position after it, or -1.
qsizetype lrcTag(QStringView line, qsizetype i, QStringView& minutes, QStringView& seconds, QStringView& fraction)
{
    const qsizetype n = line.size();
    const qsizetype minutesEnd = digitsEnd(line, i + 1);
    if (minutesEnd == i + 1 || minutesEnd >= n || line[minutesEnd] != u':')
        return -1;
    // Seconds are exactly two digits, so their end is fixed. For "[01:02.5]" at 0, minutesEnd is
    // 3, secondsEnd is 6, the closing bracket is at 8 and 9 is returned.
    const qsizetype secondsEnd = minutesEnd + 3;
    if (secondsEnd > n || !isDigit(line[minutesEnd + 1]) || !isDigit(line[minutesEnd + 2]))
        return -1;
    minutes = line.sliced(i + 1, minutesEnd - i - 1);
    seconds = line.sliced(minutesEnd + 1, 2);
    fraction = QStringView();
    if (secondsEnd < n && line[secondsEnd] == u']')
        return secondsEnd + 1;
    if (secondsEnd >= n || (line[secondsEnd] != u'.' && line[secondsEnd] != u':'))
        return -1;
    const qsizetype fractionEnd = digitsEnd(line, secondsEnd + 1);
    const qsizetype digits = fractionEnd - secondsEnd - 1;
    if (digits < 1 || digits > 3 || fractionEnd >= n || line[fractionEnd] != u']')
        return -1;
    fraction = line.sliced(secondsEnd + 1, digits);
    return fractionEnd + 1;
}

// "[ti:x]", "[ar:y]": a bracketed name of ASCII letters, a colon and anything up to the last "]".
bool isLrcInformationTag(QStringView line)
{
    if (line.size() < 4 || line[0] != u'[' || line.back() != u']')
        return false;
    qsizetype i = 1;
    while (i < line.size() && ((line[i] >= u'a' && line[i] <= u'z') || (line[i] >= u'A' && line[i] <= u'Z')))
        ++i;
    if (i == 1 || i + 1 >= line.size() || line[i] != u':')
        return false;
    return std::none_of(line.begin() + i + 1, line.end() - 1, isLineTerminator);
}

void parseLrc(QStringView text, std::vector<Cue>& cues)
{
    struct TimedLine {
        Ms start;
        QString text;
    };
    std::vector<TimedLine> timed;
    Ms offset = 0;
    for (QStringView rawLine : text.tokenize(u'\n')) {
        const QStringView line = trimmed(rawLine);
        // A malformed offset returns false and leaves `offset` alone; as in "[offset:abc]", it is
        // then passed over as an information tag. With several valid offsets the last one applies
        // to all lines, since it is added after the loop.
        if (lrcOffset(line, offset))
            continue;
        const size_t firstOfLine = timed.size();
        qsizetype textBegin = -1;
        qsizetype i = 0;
        // Collects the time tags of the line; "[00:12.00][00:45.00]la" gives two entries. A "["
        // that opens no valid tag is stepped over, so bracketed words are allowed. The text starts
        // after the last tag found, and anything before or between tags is dropped.
        while ((i = indexOf(line, u'[', i)) >= 0) {
            QStringView minutes;
            QStringView seconds;
            QStringView fraction;
            const qsizetype after = lrcTag(line, i, minutes, seconds, fraction);
            if (after < 0) {
                ++i;
                continue;
            }
            Ms m;
            Ms s;
            Ms start;
            readNumber(seconds, s);
            if (s > 59 || !readNumber(minutes, m) || __builtin_mul_overflow(m, Ms(60000), &start)
                || __builtin_add_overflow(start, s * 1000 + (fraction.isEmpty() ? 0 : fractionMs(fraction)), &start))
                fail("LRC 时间范围不正确");
            timed.push_back({start, QString()});
            textBegin = i = after;
        }
        // A line without a time may be blank or an information tag. Other untimed text is an
        // error, because there is no start to give it.
        if (timed.size() == firstOfLine) {
            if (line.isEmpty() || isLrcInformationTag(line))
                continue;
            fail("LRC 行缺少有效时间轴");
        }
        const QString lineText = plainText(line.sliced(textBegin));
        for (size_t k = firstOfLine; k < timed.size(); ++k)
            timed[k].text = lineText;
    }

    // Repeated tags put entries out of time order, and the grouping below needs equal starts side
    // by side. The stable sort keeps lines with the same start in file order.
    std::stable_sort(timed.begin(), timed.end(), [](const TimedLine& a, const TimedLine& b) { return a.start < b.start; });
    // Each line ends where the next greater start begins; lines sharing the greatest start last
    // five seconds. Empty lines only end the one before them.
    size_t groupEnd = 0;
    for (size_t i = 0; i < timed.size(); ++i) {
        // Moves groupEnd to the first entry with a greater start. For starts 1000, 1000 and 4000
        // the first two both end at 4000, and the last ends at 9000.
        if (i == groupEnd) {
            while (groupEnd < timed.size() && timed[groupEnd].start == timed[i].start)
                ++groupEnd;
        }
        if (timed[i].text.isEmpty())
            continue;
        // The offset is added with saturation because a start can lie close to the 64-bit limit,
        // and only then clamped.
        const Ms start = std::clamp(saturatingAdd(timed[i].start, offset), Ms(0), kLrcLimit);
        Ms end;
        // The end is kept at least 1 ms after the start, since a negative offset can push both to
        // 0 or below. Starts 100 and 300 with offset -500 give a first cue from 0 to 1.
        if (groupEnd < timed.size())
            end = std::min(std::max(saturatingAdd(timed[groupEnd].start, offset), start + 1), kLrcLimit);
        else
            end = start + kLrcLastCueMs;
        cues.push_back(makeCue(start, end, timed[i].text));
    }
}

// Drops the first byte-order mark and turns CR LF and lone CR into LF.
QString normalised(const QString& content)
{
    QString text = content;
    const qsizetype bom = text.indexOf(QChar(0xFEFF));
    if (bom >= 0)
        text.remove(bom, 1);
    const QStringView in(text);
    qsizetype cr = in.indexOf(u'\r');
    if (cr < 0)
        return text;
    // Replacing CR LF by one character can only shorten the text, so the input length is enough
    // room. `in` views `text`, which must not change while the copy runs.
    QString out(in.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const char16_t* src = in.utf16();
    qsizetype i = 0;
    do {
        dst = std::copy(src + i, src + cr, dst);
        *dst++ = u'\n';
        i = cr + 1;
        // Skips the line feed of a CR LF pair, so the pair gives one break and not two, which
        // would look like a blank line and split a subtitle block.
        if (i < in.size() && src[i] == u'\n')
            ++i;
    } while ((cr = in.indexOf(u'\r', i)) >= 0);
    dst = std::copy(src + i, src + in.size(), dst);
    out.truncate(dst - reinterpret_cast<const char16_t*>(out.constData()));
    return out;
}

// Unlike fail, it adds no prefix, so the message has to be a complete sentence for the user.
[[noreturn]] void failDecoding(const char* message)
{
    throw FormatError(QString::fromUtf8(message));
}

// Length of the well-formed UTF-8 sequence at `i` (no overlongs, surrogates or values past
// U+10FFFF), or 0.
int utf8SequenceLength(const unsigned char* p, qsizetype i, qsizetype n)
{
    const unsigned char b = p[i];
    auto continuation = [&](qsizetype k, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
        return k < n && p[k] >= lo && p[k] <= hi;
    };
    if (b < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII characters.
    if (b >= 0xC2 && b <= 0xDF)
        return continuation(i + 1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        // The second byte carries the special limits: after 0xE0 it must be at least 0xA0 to
        // exclude overlong forms, and after 0xED at most 0x9F to exclude surrogates. ED A0 80,
        // which would be U+D800, gives 0.
        const unsigned char lo = b == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = b == 0xED ? 0x9F : 0xBF;
        return continuation(i + 1, lo, hi) && continuation(i + 2) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        const unsigned char lo = b == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = b == 0xF4 ? 0x8F : 0xBF;
        return continuation(i + 1, lo, hi) && continuation(i + 2) && continuation(i + 3) ? 4 : 0;
    }
    return 0;
}

} // namespace

QList<LocalSubtitle> parseLocalSubtitles(const QString& content, const QString& extension)
{
    // Accepts the extension with or without its dot and in any case: ".SRT" and "srt" are the
    // same.
    QString ext = extension.toLower();
    if (ext.startsWith(u'.'))
        ext.remove(0, 1);
    const QString text = normalised(content);
    if (trimmed(text).isEmpty())
        fail("文件内容为空");

    std::vector<Cue> cues;
    if (ext == QLatin1StringView("srt"))
        parseTimedBlocks(text, false, cues);
    else if (ext == QLatin1StringView("vtt"))
        parseTimedBlocks(text, true, cues);
    else if (ext == QLatin1StringView("ass") || ext == QLatin1StringView("ssa"))
        parseAss(text, cues);
    else if (ext == QLatin1StringView("lrc"))
        parseLrc(text, cues);
    else
        fail("请使用 SRT、VTT、ASS、SSA 或 LRC 文件");
    // Reached when the format was understood but held no cues, for example a WebVTT header alone
    // or an LRC file with nothing but information tags.
    if (cues.empty())
        fail("未找到有效的时间轴和字幕文字");

    const auto byStart = [](const Cue& a, const Cue& b) { return a.start < b.start; };
    // Files are usually in order already, so the sort is run only when needed. It is stable, so
    // cues with the same start keep their file order.
    if (!std::is_sorted(cues.begin(), cues.end(), byStart))
        std::stable_sort(cues.begin(), cues.end(), byStart);
    QList<LocalSubtitle> result;
    result.reserve(qsizetype(cues.size()));
    for (Cue& cue : cues)
        result.append(LocalSubtitle(cue.start, cue.end, std::move(cue.text), std::move(cue.translation)));
    return result;
}

QString decodeLocalSubtitleBytes(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    const bool littleEndian = n >= 2 && p[0] == 0xFF && p[1] == 0xFE;
    const bool bigEndian = n >= 2 && p[0] == 0xFE && p[1] == 0xFF;
    if (littleEndian || bigEndian) {
        // Two bytes make one code unit, so an odd length means the last unit is cut off.
        if (n % 2 != 0)
            failDecoding("UTF-16 字幕内容不完整");
        // Code units are taken as they stand: unpaired surrogates are kept, not rejected.
        QString text(n / 2 - 1, Qt::Uninitialized);
        char16_t* out = reinterpret_cast<char16_t*>(text.data());
        for (qsizetype i = 2; i < n; i += 2)
            *out++ = littleEndian ? char16_t(p[i] | (p[i + 1] << 8)) : char16_t((p[i] << 8) | p[i + 1]);
        // The byte-order mark is not part of this text: copying starts at byte 2 and the length is
        // n / 2 - 1, so 6 bytes give 2 code units.
        return text;
    }
    // The whole input is checked before decoding, because the decoder would replace bad bytes with
    // U+FFFD instead of reporting them, and text in another encoding would be imported garbled.
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const int length = utf8SequenceLength(p, i, n);
        if (length == 0)
            failDecoding("字幕编码无法识别，请另存为 UTF-8 后导入");
        i += length;
    }
    // QString::fromUtf8 drops a leading byte-order mark; keep it as part of the text.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}
