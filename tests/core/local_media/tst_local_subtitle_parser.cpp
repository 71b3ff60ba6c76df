/*
 * Runs the local subtitle parser and the byte decoder over tables of input and expected result.
 * Each data method fills the rows that its matching test method reads back with QFETCH, once per
 * row. Parsed cues are flattened to one string each and a FormatError to its message, so rows
 * compare as plain strings. The expected messages are complete texts, so a change of wording in
 * the parser needs the same change here.
 */
#include "core/base/errors.h"
#include "core/local_media/local_subtitle_parser.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// One line per cue: "start-end|text|translation".
QStringList describe(const QList<LocalSubtitle>& cues)
{
    QStringList lines;
    // Text and translation go into one arg call, so a "%4" inside a cue's text is not taken for a
    // placeholder; the two numbers before them cannot contain one.
    for (const LocalSubtitle& cue : cues)
        lines << QStringLiteral("%1-%2|%3|%4").arg(cue.startMs()).arg(cue.endMs()).arg(cue.text(), cue.translation());
    return lines;
}

// Turns the outcome of a parse into a string that a table row can hold. Just FormatError is
// caught; an exception of another type leaves the function and ends the test run.
QString failureOf(const QString& content, const QString& extension)
{
    try {
        parseLocalSubtitles(content, extension);
    } catch (const FormatError& e) {
        return e.message();
    }
    // A parse that succeeds yields this marker, which no row expects, so unwanted success shows up
    // as a readable mismatch.
    return QStringLiteral("(no failure)");
}

// Two cues among blocks that must be skipped: header lines, NOTE, STYLE and REGION. The first cue
// has an identifier, times without hours, settings after the end time and a voice tag, and still
// has to read as 1000-2500 with the text Hello. The same text serves as a failing input when it is
// read as SRT.
const QString kVtt = QStringLiteral(
    "WEBVTT - title\nKind: captions\n\n"
    "NOTE a comment\nover two lines\n\n"
    "STYLE\n::cue { color: red }\n\n"
    "REGION\nid:r1\n\n"
    "intro\n00:01.000 --> 00:02.500 align:start position:10%\n<v Anna>Hello</v>\n\n"
    "00:00:03.000 --> 00:00:04.000\nSecond\n");

// Just the two dialogue lines under [Events] count; those under [Script Info] and [Fonts] and the
// Comment line must vanish. The second one starts at 370 ms, so it comes out first. A closed brace
// group is removed and an unclosed one stays as text, \N becomes a line break and \h a space.
const QString kAss = QStringLiteral(
    "[Script Info]\nTitle: x\nDialogue: 0,0:00:09.00,0:00:10.00,Default,,0,0,0,,not an event\n\n"
    "[V4+ Styles]\nFormat: Name, Fontname\nStyle: Default,Arial\n\n"
    "[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Comment: 0,0:00:00.00,0:00:01.00,Default,,0,0,0,,ignored\n"
    "Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,{\\i1}Hello, world\\Nsecond line\n"
    "dialogue: 0,0:00:00.37,0:00:01.00,Default,,0,0,0,,a\\hb {unclosed\n"
    "[Fonts]\nDialogue: 0,0:00:05.00,0:00:06.00,Default,,0,0,0,,after the events\n");

} // namespace

// Holds no fields and needs no setup, so every row stands alone and can be run by its name.
class TestLocalSubtitleParser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parses_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("cues");

        // Four rows share this result: line endings, a leading byte order mark, missing cue
        // numbers and the case or dot of the extension must not change the cues.
        const QStringList srtCues = {u"1000-2000|Hello|"_s, u"3000-4500|Two\nlines|"_s};
        const QString srt = QStringLiteral("1\n00:00:01,000 --> 00:00:02,000\nHello\n\n2\n00:00:03,000 --> 00:00:04,500\nTwo\nlines\n");
        QTest::newRow("srt") << "srt" << srt << srtCues;
        // The copy made by QString(srt) is what gets changed, since replace works in place and srt
        // is const.
        QTest::newRow("srt bom crlf") << ".SRT" << QString(QChar(0xFEFF) + QString(srt).replace(u"\n"_s, u"\r\n"_s)) << srtCues;
        QTest::newRow("srt cr only") << "Srt" << QString(srt).replace(u"\n"_s, u"\r"_s) << srtCues;
        QTest::newRow("srt blank line of spaces and tabs")
            << "srt" << QStringLiteral("00:00:01,000 --> 00:00:02,000\nHello\n \t\n00:00:03,000 --> 00:00:04,500\nTwo\nlines")
            << srtCues;
        // Cues are ordered by start alone. c and d both start at 5000 and keep their file order
        // although d ends earlier, so the sort has to be stable; a overlaps the others and is left
        // uncut.
        QTest::newRow("srt unsorted and overlapping, equal starts keep file order")
            << "srt"
            << QStringLiteral("00:00:05,000 --> 00:00:06,000\nc\n\n00:00:01,000 --> 00:00:09,000\na\n\n"
                              "00:00:05,000 --> 00:00:05,500\nd\n\n00:00:02,000 --> 00:00:03,000\nb\n")
            << QStringList{u"1000-9000|a|"_s, u"2000-3000|b|"_s, u"5000-6000|c|"_s, u"5000-5500|d|"_s};
        // A fraction is read as decimal places: .5 is 500 ms, ,05 is 50 ms and ,051 is 51 ms.
        // Without hours, 01:02.5 is 62500 ms. Hours may have three digits, the arrow needs no
        // spaces, and text after the end time is ignored.
        QTest::newRow("srt time forms")
            << "srt"
            << QStringLiteral("0:00:01.5 --> 01:02.5 X1:10 Y1:20\na\n\n"
                              "00:00:03,05-->00:00:03,051\nb\n\n"
                              "100:00:00,000 --> 100:00:00,001\nc\n")
            << QStringList{u"1500-62500|a|"_s, u"3050-3051|b|"_s, u"360000000-360000001|c|"_s};
        // Tags go before entities are decoded, so &lt;b&gt; survives as a visible <b>. Decoding
        // happens once: &amp;lt; becomes &lt; and not <. The unknown &copy; stays as written.
        QTest::newRow("srt tags and entities")
            << "srt"
            << QStringLiteral("00:00:01,000 --> 00:00:02,000\n<i>Hi</i> &amp; bye\n\n"
                              "00:00:03,000 --> 00:00:04,000\n&lt;b&gt; &amp;lt; &quot;q&quot; it&#39;s&nbsp;x &copy;\n")
            << QStringList{u"1000-2000|Hi & bye|"_s, u"3000-4000|<b> &lt; \"q\" it's x &copy;|"_s};
        // Lines are split only when some are in an East Asian script and others have letters of
        // another one. Two Chinese lines, one mixed line, or Chinese beside "123 !" stay together
        // as text. In the last cue École becomes the text, and the lines around it are joined in
        // order as the translation.
        QTest::newRow("bilingual split")
            << "srt"
            << QStringLiteral("00:00:01,000 --> 00:00:02,000\nHello there\n你好\n\n"
                              "00:00:03,000 --> 00:00:04,000\n你好\n世界\n\n"
                              "00:00:05,000 --> 00:00:06,000\nHello 你好\n\n"
                              "00:00:07,000 --> 00:00:08,000\n你好\n123 !\n\n"
                              "00:00:09,000 --> 00:00:10,000\nこんにちは\nÉcole\n안녕\n")
            << QStringList{u"1000-2000|Hello there|你好"_s, u"3000-4000|你好\n世界|"_s, u"5000-6000|Hello 你好|"_s,
                           u"7000-8000|你好\n123 !|"_s, u"9000-10000|École|こんにちは\n안녕"_s};
        QTest::newRow("vtt") << "vtt" << kVtt << QStringList{u"1000-2500|Hello|"_s, u"3000-4000|Second|"_s};
        QTest::newRow("ass") << "ass" << kAss
                             << QStringList{u"370-1000|a b {unclosed|"_s, u"1000-2500|Hello, world\nsecond line|"_s};
        // A later Format line replaces the earlier one for the lines below it, here with End
        // before Start: 0:59:59.99 gives 3599990 and 1:00:00.00 gives 3600000. Text is the last
        // field, so it keeps its commas.
        QTest::newRow("ssa own field order")
            << "ssa"
            << QStringLiteral("[Events]\nFormat: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
                              "Dialogue: Marked=0,0:00:01.00,0:00:02.00,Default,NTP,0000,0000,0000,!Effect,Hi there\n"
                              "Format: End, Start, Text\n"
                              "Dialogue: 1:00:00.00,0:59:59.99,late, with commas\n")
            << QStringList{u"1000-2000|Hi there|"_s, u"3599990-3600000|late, with commas|"_s};
        // LRC lines carry no end time, so each ends where the next tag starts. The empty line at
        // 3500 makes no cue but still ends a; the last line gets 5000 ms.
        QTest::newRow("lrc successors and empty lines")
            << "lrc" << QStringLiteral("[ti:x]\n[ar:y]\n[00:01.00]a\n[00:03.50]\n\n[00:05.00]b")
            << QStringList{u"1000-3500|a|"_s, u"5000-10000|b|"_s};
        // Each tag on a line yields its own cue with the same text, and ends are worked out after
        // sorting: the first chorus ends at 15000, where verse starts.
        QTest::newRow("lrc several tags per line")
            << "lrc" << QStringLiteral("[00:10.00][00:20.00]chorus\n[00:15.00]verse")
            << QStringList{u"10000-15000|chorus|"_s, u"15000-20000|verse|"_s, u"20000-25000|chorus|"_s};
        // x and y share the start 5000, so both end at the next later start, 62050; taking merely
        // the next entry would give x no length. A colon may stand before the fraction: 00:01:5 is
        // 1500.
        QTest::newRow("lrc shared last start, fraction forms")
            << "lrc" << QStringLiteral("[00:05]x\n[00:05.000]y\n[00:01:5]z\n[1:02.05]w")
            << QStringList{u"1500-5000|z|"_s, u"5000-62050|x|"_s, u"5000-62050|y|"_s, u"62050-67050|w|"_s};
        QTest::newRow("lrc offset at the end applies to all")
            << "lrc" << QStringLiteral("[00:01.00]a\n[00:02.00]b\n[offset:+500]")
            << QStringList{u"1500-2500|a|"_s, u"2500-7500|b|"_s};
        // The last offset wins instead of adding up: b is 4000 - 2000 = 2000, where a sum would
        // give 1900. a would be -1000 and is held at 0.
        QTest::newRow("lrc negative offset clamps at zero")
            << "lrc" << QStringLiteral("[OFFSET:-100]\n[00:01.00]a\n[00:04.00]b\n[Offset:-2000]")
            << QStringList{u"0-2000|a|"_s, u"2000-7000|b|"_s};
        // The shifted start is capped at 4503599627370496, which is 2 to the power of 52, without
        // the line's own 1000 on top. The closing 5000 ms may still go past that cap.
        QTest::newRow("lrc offsets beyond 64 bits clamp")
            << "lrc" << QStringLiteral("[offset:99999999999999999999999]\n[00:01.00]a\n[ar:x]")
            << QStringList{u"4503599627370496-4503599627375496|a|"_s};
        // Both starts clamp to 0, so a would end where it starts; it gets 1 ms to keep the end
        // above the start.
        QTest::newRow("lrc negative offset beyond 64 bits")
            << "lrc" << QStringLiteral("[00:01.00]a\n[00:02.00]b\n[offset:-99999999999999999999999]")
            << QStringList{u"0-1|a|"_s, u"0-5000|b|"_s};
        // Only what follows the last square-bracket tag is text, so x, y and the ar tag are
        // dropped. An offset that is no number changes nothing.
        QTest::newRow("lrc text after the last tag, word tags removed")
            << "lrc" << QStringLiteral("x[00:01.00]y [ar:q] [00:02.00] <00:02.10>Hello <00:02.50>world\n[offset:abc]")
            << QStringList{u"1000-2000|Hello world|"_s, u"2000-7000|Hello world|"_s};
        // The doubled CR adds an empty line after each line. LRC and ASS are read line by line and
        // do not mind; SRT, where an empty line ends a block, fails on the same input in
        // fails_data.
        QTest::newRow("lrc cr cr lf") << "lrc" << QStringLiteral("[00:01.00]a\r\r\n[00:02.00]b\r\r\n")
                                      << QStringList{u"1000-2000|a|"_s, u"2000-7000|b|"_s};
        QTest::newRow("ass cr cr lf")
            << "ass" << QStringLiteral("[Events]\r\r\nDialogue: 0,0:00:01.00,0:00:02.00,D,,0,0,0,,x\r\r\n")
            << QStringList{u"1000-2000|x|"_s};
    }
    void parses()
    {
        QFETCH(QString, extension);
        QFETCH(QString, content);
        QFETCH(QStringList, cues);
        // An unexpected FormatError is not caught here, so such a row ends with an uncaught
        // exception and not with a mismatch.
        QCOMPARE(describe(parseLocalSubtitles(content, extension)), cues);
    }

    void fails_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("message");

        const QString ass = QStringLiteral("[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n");
        // Emptiness is checked before the extension: blank content named txt reports empty
        // content, while "hello" under the same extension reports the unsupported type. A byte
        // order mark counts as blank.
        QTest::newRow("blank, whatever the extension") << "txt" << QStringLiteral(" \n\t\r\n\uFEFF") << "字幕无法读取：文件内容为空";
        QTest::newRow("blank srt") << "srt" << QString() << "字幕无法读取：文件内容为空";
        QTest::newRow("unknown extension") << "txt" << QStringLiteral("hello") << "字幕无法读取：请使用 SRT、VTT、ASS、SSA 或 LRC 文件";
        // The timing may stand on the first or second line of a block; the extra line pushes it to
        // the third.
        QTest::newRow("timing on the third line")
            << "srt" << QStringLiteral("1\nid\n00:00:01,000 --> 00:00:02,000\nx") << "字幕无法读取：字幕块缺少有效时间轴";
        QTest::newRow("block without timing") << "srt" << QStringLiteral("1\nhello") << "字幕无法读取：字幕块缺少有效时间轴";
        QTest::newRow("vtt header read as srt") << "srt" << kVtt << "字幕无法读取：字幕块缺少有效时间轴";
        QTest::newRow("vtt keywords are case-sensitive")
            << "vtt" << QStringLiteral("WEBVTT\n\nnote x\n\n00:01.000 --> 00:02.000\nHi") << "字幕无法读取：字幕块缺少有效时间轴";
        // Each CR CR LF counts as two line breaks, so the "1" becomes a block of its own without
        // timing.
        QTest::newRow("srt cr cr lf splits every line")
            << "srt" << QStringLiteral("1\r\r\n00:00:01,000 --> 00:00:02,000\r\r\nHello\r\r\n") << "字幕无法读取：字幕块缺少有效时间轴";
        // From here the messages tell apart a timing line with a side missing, a time of the wrong
        // shape, and a well-formed time whose value is out of range.
        QTest::newRow("missing end time") << "srt" << QStringLiteral("00:00:01,000 -->\nx") << "字幕无法读取：时间轴格式不正确";
        QTest::newRow("missing start time") << "srt" << QStringLiteral("--> 00:00:02,000\nx") << "字幕无法读取：时间轴格式不正确";
        QTest::newRow("no fraction") << "srt" << QStringLiteral("00:00:01 --> 00:00:02\nx") << "字幕无法读取：时间格式不正确";
        QTest::newRow("four fraction digits") << "srt" << QStringLiteral("00:00:01,0000 --> 00:00:02,000\nx") << "字幕无法读取：时间格式不正确";
        QTest::newRow("three-digit minutes") << "srt" << QStringLiteral("100:01,000 --> 100:02,000\nx") << "字幕无法读取：时间格式不正确";
        QTest::newRow("minutes above 59") << "srt" << QStringLiteral("00:60:00,000 --> 01:00:00,000\nx") << "字幕无法读取：时间范围不正确";
        // Digits that do not fit 64 bits must end as a range error and not wrap around into a
        // plausible time.
        QTest::newRow("hours beyond 64 bits")
            << "srt" << QStringLiteral("99999999999999999999:00:00,000 --> 99999999999999999999:00:01,000\nx") << "字幕无法读取：时间范围不正确";
        QTest::newRow("equal start and end") << "srt" << QStringLiteral("00:00:05,000 --> 00:00:05,000\nx") << "字幕无法读取：字幕时间顺序或文字无效";
        QTest::newRow("timing without text")
            << "srt" << QStringLiteral("00:00:01,000 --> 00:00:02,000\nok\n\n00:00:03,000 --> 00:00:04,000\n")
            << "字幕无法读取：字幕时间顺序或文字无效";
        // The text is checked for emptiness after tags are removed, so markup alone counts as no
        // text.
        QTest::newRow("text of tags only") << "srt" << QStringLiteral("00:00:01,000 --> 00:00:02,000\n<b></b>") << "字幕无法读取：字幕时间顺序或文字无效";
        QTest::newRow("vtt of header only") << "vtt" << QStringLiteral("WEBVTT\n\nNOTE x") << "字幕无法读取：未找到有效的时间轴和字幕文字";
        // Text has to be the last field because it takes the rest of the line, commas included.
        QTest::newRow("ass text not last")
            << "ass" << QStringLiteral("[Events]\nFormat: Start, End, Text, Style\nDialogue: 0:00:01.00,0:00:02.00,x,D")
            << "字幕无法读取：ASS 字幕字段不完整";
        QTest::newRow("ass without end")
            << "ass" << QStringLiteral("[Events]\nFormat: Start, Text\nDialogue: 0:00:01.00,x") << "字幕无法读取：ASS 字幕字段不完整";
        // The header names ten fields and this line gives four.
        QTest::newRow("ass too few values") << "ass" << ass + u"Dialogue: 0,0:00:01.00,0:00:02.00,Default"_s << "字幕无法读取：ASS 字幕内容不完整";
        QTest::newRow("ass bad time") << "ass" << ass + u"Dialogue: 0,0:00:01,0:00:02.00,D,,0,0,0,,x"_s << "字幕无法读取：时间格式不正确";
        QTest::newRow("ass seconds above 59") << "ass" << ass + u"Dialogue: 0,0:00:60.00,0:01:02.00,D,,0,0,0,,x"_s << "字幕无法读取：时间范围不正确";
        QTest::newRow("ass empty event") << "ass" << ass + u"Dialogue: 0,0:00:01.00,0:00:02.00,D,,0,0,0,,{\\p1}"_s << "字幕无法读取：字幕时间顺序或文字无效";
        QTest::newRow("ass without events") << "ass" << QStringLiteral("[Script Info]\nDialogue: 0,0:00:01.00,0:00:02.00,D,,0,0,0,,x") << "字幕无法读取：未找到有效的时间轴和字幕文字";
        QTest::newRow("lrc plain line") << "lrc" << QStringLiteral("[00:01.00]a\njust words") << "字幕无法读取：LRC 行缺少有效时间轴";
        QTest::newRow("lrc seconds above 59") << "lrc" << QStringLiteral("[00:75.00]x") << "字幕无法读取：LRC 时间范围不正确";
        QTest::newRow("lrc information tags only") << "lrc" << QStringLiteral("[ti:x]\n[ar:y]") << "字幕无法读取：未找到有效的时间轴和字幕文字";
        // Empty timed lines only mark where others end, so a file of nothing else has no cue.
        QTest::newRow("lrc empty timed lines only") << "lrc" << QStringLiteral("[00:01.00]\n[00:02.00]") << "字幕无法读取：未找到有效的时间轴和字幕文字";
    }
    void fails()
    {
        QFETCH(QString, extension);
        QFETCH(QString, content);
        QFETCH(QString, message);
        QCOMPARE(failureOf(content, extension), message);
    }

    // A row expects either a text or a message. Failing rows have an empty text, so nothing of a
    // partly decoded input may come back.
    void decodes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");

        // The emoji lies outside the 16-bit range, so the UTF-16 rows contain a surrogate pair.
        const QString hello = QStringLiteral("Hi 你好 😀");
        QTest::newRow("utf-8") << hello.toUtf8() << hello << QString();
        // The decoder leaves a UTF-8 byte order mark in the text, while the one of UTF-16 is used
        // up in choosing the byte order.
        QTest::newRow("utf-8 bom kept") << QByteArray("\xEF\xBB\xBF") + hello.toUtf8() << QString(QChar(0xFEFF) + hello) << QString();
        QTest::newRow("noncharacter") << QByteArray("\xEF\xBF\xBE") << QString(QChar(0xFFFE)) << QString();
        QByteArray le("\xFF\xFE");
        QByteArray be("\xFE\xFF");
        // Goes over UTF-16 code units, not characters, so both halves of the emoji are written in
        // turn. U+4F60 becomes 60 4F in le and 4F 60 in be.
        for (QChar c : hello) {
            le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
            be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
        }
        QTest::newRow("utf-16 le") << le << hello << QString();
        QTest::newRow("utf-16 be") << be << hello << QString();
        // 3D D8 read low byte first is 0xD83D, half a pair. It passes through in UTF-16, while a
        // surrogate encoded in UTF-8 is refused below.
        QTest::newRow("utf-16 lone surrogate kept") << QByteArray("\xFF\xFE\x3D\xD8", 4) << QString(QChar(0xD83D)) << QString();
        QTest::newRow("utf-16 bom only") << QByteArray("\xFF\xFE") << QString() << QString();
        const QString cut = QStringLiteral("UTF-16 字幕内容不完整");
        // Dropping one byte leaves half a code unit at the end, which has its own message since
        // the encoding itself was recognised.
        QTest::newRow("utf-16 odd length") << le.left(le.size() - 1) << QString() << cut;
        const QString unknown = QStringLiteral("字幕编码无法识别，请另存为 UTF-8 后导入");
        // Bytes that are not valid UTF-8 are refused without trying a regional encoding.
        QTest::newRow("gb18030") << QByteArray("\xC4\xE3\xBA\xC3") << QString() << unknown;
        QTest::newRow("overlong") << QByteArray("\xC0\xAF") << QString() << unknown;
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << QString() << unknown;
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << QString() << unknown;
        // The readable "ok " before the cut character is not returned either.
        QTest::newRow("truncated") << QByteArray("ok \xE4\xBD") << QString() << unknown;
        QTest::newRow("stray continuation") << QByteArray("\x80") << QString() << unknown;
    }
    void decodes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QString decoded;
        QString failure;
        try {
            decoded = decodeLocalSubtitleBytes(bytes);
        } catch (const FormatError& e) {
            failure = e.message();
        }
        // The failure is compared first, so a row that throws unexpectedly shows the message
        // rather than just an empty text.
        QCOMPARE(failure, message);
        QCOMPARE(decoded, text);
    }
};

QTEST_GUILESS_MAIN(TestLocalSubtitleParser)
#include "tst_local_subtitle_parser.moc"
