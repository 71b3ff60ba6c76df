/*
 * Checks the parts an import is built from, each by itself: splitting names, decoding and parsing
 * subtitle files, matching translations to cues by time, and turning exceptions into messages.
 * Cues are written in the tables as "start-end|text|translation" and compared in that form, so a
 * failing row shows its difference as plain text. Files are real ones in temporary directories,
 * and asynchronous reads are run to their end with the helpers from test_support.
 */
#include "core/base/errors.h"
#include "core/local_media/local_media_importer.h"

#include "support/run_task.h"

#include <QtTest>

#include <filesystem>
#include <stdexcept>

using namespace Qt::StringLiterals;

using test_support::runTask;

// Lets QTest carry an exception pointer as a column of failureTexts_data.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// The reverse of cue(). A cue without a translation ends in a bare "|", which expected lines must
// include.
QStringList describe(const QList<LocalSubtitle>& cues)
{
    QStringList lines;
    for (const LocalSubtitle& cue : cues)
        lines << QStringLiteral("%1-%2|%3|%4").arg(cue.startMs()).arg(cue.endMs()).arg(cue.text(), cue.translation());
    return lines;
}

// "start-end|text|translation" back into a cue.
LocalSubtitle cue(const QString& line)
{
    // A line needs at least the times and the text, and the text cannot contain "|". A missing
    // third part gives an empty translation.
    const QStringList parts = line.split(u'|');
    const QStringList times = parts[0].split(u'-');
    return LocalSubtitle(times[0].toLongLong(), times[1].toLongLong(), parts[1], parts.value(2));
}

QList<LocalSubtitle> cues(const QStringList& lines)
{
    QList<LocalSubtitle> list;
    for (const QString& line : lines)
        list << cue(line);
    return list;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Starts with the byte order mark and writes each 16-bit unit in the chosen order: "H" becomes 48
// 00 in little endian and 00 48 in big endian.
QByteArray utf16(const QString& text, bool littleEndian)
{
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (QChar c : text) {
        const char lo = char(c.unicode() & 0xFF);
        const char hi = char(c.unicode() >> 8);
        out.append(littleEndian ? lo : hi).append(littleEndian ? hi : lo);
    }
    return out;
}

} // namespace

class TestLocalMediaImporter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Both "/" and "\" separate directories on every platform. The extension is the lower-cased
    // part after the last dot, or the whole name when there is no dot, so README gives "readme".
    void fileNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::newRow("windows path") << "C:\\Media\\clip.mp4" << "clip.mp4" << "mp4";
        QTest::newRow("mixed separators") << "/a\\b/Movie.ZH-CN.ASS" << "Movie.ZH-CN.ASS" << "ass";
        QTest::newRow("two dots") << "/x/archive.tar.gz" << "archive.tar.gz" << "gz";
        QTest::newRow("no dot") << "README" << "README" << "readme";
        QTest::newRow("hidden") << "/x/.srt" << ".srt" << "srt";
        QTest::newRow("trailing dot") << "x/name." << "name." << "";
        QTest::newRow("trailing separator") << "x/" << "" << "";
    }
    void fileNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QCOMPARE(localFileName(path), name);
        QCOMPARE(localExtension(localFileName(path)), extension);
    }

    void readsSubtitleFiles_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("cues");
        QTest::addColumn<QString>("failure");

        // Has CRLF line ends, a counter line and two text lines, the second of which becomes the
        // translation.
        const QString srt = QStringLiteral("1\r\n00:00:01,000 --> 00:00:02,000\r\nHello\r\n你好\r\n");
        const QStringList parsed = {u"1000-2000|Hello|你好"_s};
        QTest::newRow("utf-8") << "a.srt" << srt.toUtf8() << parsed << QString();
        QTest::newRow("utf-8 with bom") << "a.srt" << QByteArray("\xEF\xBB\xBF") + srt.toUtf8() << parsed << QString();
        QTest::newRow("utf-16 le") << "a.SRT" << utf16(srt, true) << parsed << QString();
        // utf16() adds a mark of its own, so the decoded text still begins with a second one. That
        // must not upset the parser either.
        QTest::newRow("utf-16 be with bom in text") << "a.srt" << utf16(QChar(0xFEFF) + srt, false) << parsed << QString();
        // Dropping one byte leaves an odd number, so the last 16-bit unit is incomplete.
        QTest::newRow("utf-16 cut short") << "a.srt" << utf16(srt, true).chopped(1) << QStringList()
                                          << "UTF-16 字幕内容不完整";
        QTest::newRow("gb18030") << "a.srt" << QByteArray("00:00:01,000 --> 00:00:02,000\n\xC4\xE3\xBA\xC3")
                                 << QStringList() << "字幕编码无法识别，请另存为 UTF-8 后导入";
        // The only line has no successor to end it, so it lasts five seconds: 1000 to 6000.
        QTest::newRow("format from the name") << "lyrics.lrc" << QByteArray("[00:01.00]la") << QStringList{u"1000-6000|la|"_s}
                                              << QString();
        QTest::newRow("parse failure") << "a.lrc" << srt.toUtf8() << QStringList()
                                       << "字幕无法读取：LRC 行缺少有效时间轴";

        // One cue padded with line breaks to the exact limit. The blank lines add no cues, so this
        // row and the next differ only in one byte of size.
        QByteArray exact = QByteArray("00:00:01,000 --> 00:00:02,000\nx\n");
        exact.append(QByteArray(kLocalSubtitleMaxBytes - exact.size(), '\n'));
        QTest::newRow("exactly 5 MiB") << "big.srt" << exact << QStringList{u"1000-2000|x|"_s} << QString();
        QTest::newRow("one byte more") << "big.srt" << exact + '\n' << QStringList() << "字幕超过 5 MB，请拆分后导入";
    }
    void readsSubtitleFiles()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, cues);
        QFETCH(QString, failure);
        QTemporaryDir dir;
        // The path's own extension does not matter; the name's does.
        const QString path = dir.filePath(QStringLiteral("upload.tmp"));
        writeFile(path, bytes);
        QStringList got;
        QString error;
        // Only FormatError is expected. Another exception type would leave the test function
        // instead of passing as a message. On failure got stays empty, as the rows require.
        try {
            got = describe(runTask(readLocalSubtitles(path, fileName)));
        } catch (const FormatError& e) {
            error = e.message();
        }
        QCOMPARE(error, failure);
        QCOMPARE(got, cues);
    }

    // One path does not exist and the other is a directory whose name looks like a subtitle file.
    // Both must fail as file system errors, not as bad content.
    void fileSystemFailures_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("missing") << "none.srt";
        QTest::newRow("directory") << "folder.srt";
    }
    void fileSystemFailures()
    {
        QFETCH(QString, relative);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.srt")));
        const std::exception_ptr error = test_support::runTaskError(readLocalSubtitles(dir.filePath(relative), relative));
        // Has to come first, because rethrowing a null exception pointer is undefined.
        QVERIFY(error);
        QVERIFY_THROWS_EXCEPTION(FileSystemError, std::rethrow_exception(error));
        QCOMPARE(localMediaError(error), QStringLiteral("文件读取或保存失败，请检查文件权限和可用空间"));
    }

    // The matched column counts cues that got a translation, not translations used, and merged is
    // the whole resulting cue list.
    void matchesTranslations_data()
    {
        QTest::addColumn<QStringList>("cues");
        QTest::addColumn<QStringList>("translations");
        QTest::addColumn<int>("matched");
        QTest::addColumn<QStringList>("merged");

        // The overlap is 500 to 1000, so 500 ms, and the shorter of the two lasts 1000 ms. Exactly
        // half is enough.
        QTest::newRow("exactly half of the shorter")
            << QStringList{u"0-1000|a|"_s} << QStringList{u"500-3000|甲|"_s} << 1 << QStringList{u"0-1000|a|甲"_s};
        // Starting 1 ms later leaves 499 of the 500 ms needed.
        QTest::newRow("just under half")
            << QStringList{u"0-1000|a|"_s} << QStringList{u"501-3000|甲|"_s} << 0 << QStringList{u"0-1000|a|"_s};
        // The translation lasts 1 ms, and half of that in whole numbers is 0. Zero overlap must
        // therefore be ruled out by itself.
        QTest::newRow("touching is no overlap")
            << QStringList{u"0-1000|a|"_s} << QStringList{u"1000-1001|甲|"_s} << 0 << QStringList{u"0-1000|a|"_s};
        // By start time the matches are 乙, taken from the translation field instead of x, then 甲
        // twice, joined once. The second cue shares only 100 ms with a translation of 600 ms,
        // below the 300 needed, so its old translation is cleared and only one cue counts.
        QTest::newRow("translation field wins, distinct texts joined, own translation replaced")
            << QStringList{u"0-4000|a|旧"_s, u"4000-5000|b|旧"_s}
            << QStringList{u"2000-4000|甲|"_s, u"0-2000|x|乙"_s, u"1000-3000|甲|"_s, u"4900-5500|丙|"_s} << 1
            << QStringList{u"0-4000|a|乙\n甲"_s, u"4000-5000|b|"_s};
        // The translation from 0 to 2000 covers the first two cues in full, so it must stay
        // available after its first match.
        QTest::newRow("one translation serves several cues, unsorted input")
            << QStringList{u"0-1000|a|"_s, u"1000-2000|b|"_s, u"2000-3000|c|"_s}
            << QStringList{u"2000-3000|丁|"_s, u"0-2000|甲|"_s} << 3
            << QStringList{u"0-1000|a|甲"_s, u"1000-2000|b|甲"_s, u"2000-3000|c|丁"_s};
        // The translation 全 spans all three cues, while 短 ends long before the second. Moving on
        // past 短 must not lose 全, and joined texts follow the start times.
        QTest::newRow("a long translation keeps the cursor back")
            << QStringList{u"0-1000|a|"_s, u"5000-6000|b|"_s, u"9000-10000|c|"_s}
            << QStringList{u"0-10000|全|"_s, u"500-900|短|"_s, u"9100-9900|尾|"_s} << 3
            << QStringList{u"0-1000|a|全\n短"_s, u"5000-6000|b|全"_s, u"9000-10000|c|全\n尾"_s};
        // Even an empty list clears the translation a cue already had.
        QTest::newRow("no translations") << QStringList{u"0-1000|a|x"_s} << QStringList() << 0 << QStringList{u"0-1000|a|"_s};
    }
    void matchesTranslations()
    {
        QFETCH(QStringList, cues);
        QFETCH(QStringList, translations);
        QFETCH(int, matched);
        QFETCH(QStringList, merged);
        const LocalTranslationMatch result = matchLocalTranslations(::cues(cues), ::cues(translations));
        QCOMPARE(result.matched, matched);
        QCOMPARE(describe(result.subtitles), merged);
    }

    // Format and state errors show their own text. File system errors of both types share one
    // fixed message that hides the technical detail, and other exceptions show their type name but
    // not what they say.
    void failureTexts_data()
    {
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<QString>("text");
        QTest::newRow("format") << std::make_exception_ptr(FormatError(QStringLiteral("字幕无法读取：文件内容为空")))
                                << "字幕无法读取：文件内容为空";
        QTest::newRow("state") << std::make_exception_ptr(StateError(QStringLiteral("专辑名称不能为空"))) << "专辑名称不能为空";
        const QString fileSystem = QStringLiteral("文件读取或保存失败，请检查文件权限和可用空间");
        QTest::newRow("file system") << std::make_exception_ptr(FileSystemError(QStringLiteral("rename failed"))) << fileSystem;
        QTest::newRow("std filesystem")
            << std::make_exception_ptr(std::filesystem::filesystem_error("copy", std::make_error_code(std::errc::no_space_on_device)))
            << fileSystem;
        QTest::newRow("other") << std::make_exception_ptr(std::runtime_error("x")) << "操作未完成，请重试（std::runtime_error）";
        // A thrown int has no exception class to name, so the text falls back to "unknown".
        QTest::newRow("not an exception class") << std::make_exception_ptr(42) << "操作未完成，请重试（unknown）";
    }
    void failureTexts()
    {
        QFETCH(std::exception_ptr, failure);
        QFETCH(QString, text);
        QCOMPARE(localMediaError(failure), text);
    }
};

QTEST_GUILESS_MAIN(TestLocalMediaImporter)
#include "tst_local_media_importer.moc"
