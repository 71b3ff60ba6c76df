/*
 * Checks that a media item's subtitles turn into exact SRT text, that the suggested file name can
 * really be created on disk, and how study durations are worded. Most tests are data driven: Qt
 * Test runs the function ending in _data first, then calls the matching test once per row, and
 * QFETCH picks up that row's columns by name and type. The export test goes both ways, comparing
 * the text itself and then feeding it to the subtitle parser to compare the cues that come back.
 * The rows build their items with small helpers and share two constant cue lists, which must stay
 * unchanged for the expected strings to hold.
 */
#include "core/base/atomic_file.h"
#include "core/local_learning/local_study_stats.h"
#include "core/local_media/local_subtitle_export.h"
#include "core/local_media/local_subtitle_parser.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Only the cues and the offset vary between rows; the id and title are fixed and appear in no
// expected SRT text.
LocalMediaItem itemWith(const QList<LocalSubtitle>& cues, qint64 offsetMs)
{
    LocalMediaItem::Fields f;
    f.id = u"m1"_s;
    f.title = u"Lesson"_s;
    f.subtitles = cues;
    f.subtitleOffsetMs = offsetMs;
    return LocalMediaItem(f);
}

// "start-end|text|translation" per cue, as the parser reads them back.
QStringList describe(const QList<LocalSubtitle>& cues)
{
    // The text and translation go through one two-argument arg() call, so a "%4" inside a cue's
    // text would not be taken for a placeholder. Chaining them one by one would replace it.
    QStringList lines;
    for (const LocalSubtitle& cue : cues)
        lines << u"%1-%2|%3|%4"_s.arg(cue.startMs()).arg(cue.endMs()).arg(cue.text(), cue.translation());
    return lines;
}

// Shifted by -2000 ms, the three cues cover three cases: the first ends at -500 and drops out, the
// second straddles zero (-1000 to 1000) and starts at 0 instead, and the third simply moves to
// 2000-3000.
const QList<LocalSubtitle> kShifted{
    LocalSubtitle(500, 1500, u"Gone"_s),
    LocalSubtitle(1000, 3000, u"Early"_s),
    LocalSubtitle(4000, 5000, u"Late"_s),
};
// The second translation is only spaces, so it counts as missing: a translation export skips that
// cue, while a bilingual one still writes its original text.
const QList<LocalSubtitle> kHalfTranslated{
    LocalSubtitle(0, 1000, u"Hello"_s, u"你好"_s),
    LocalSubtitle(1000, 2000, u"Bye"_s, u"  "_s),
};

} // namespace

// QTest::addColumn and QFETCH store values by meta type, so both types have to be declared before
// the class uses them as columns.
Q_DECLARE_METATYPE(LocalSubtitleExportKind)
Q_DECLARE_METATYPE(LocalMediaItem)

class TestLocalSubtitleExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The exact text, the counts, and what our own parser reads back from it.
    void exports_data()
    {
        QTest::addColumn<LocalMediaItem>("item");
        QTest::addColumn<bool>("applyOffset");
        QTest::addColumn<LocalSubtitleExportKind>("kind");
        QTest::addColumn<QString>("srt");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<QStringList>("readBack");
        using K = LocalSubtitleExportKind;

        QTest::newRow("one cue") << itemWith({LocalSubtitle(1000, 2500, u"Excuse me!"_s)}, 0) << true << K::original
                                 << u"1\n00:00:01,000 --> 00:00:02,500\nExcuse me!\n\n"_s << 0
                                 << QStringList{u"1000-2500|Excuse me!|"_s};
        QTest::newRow("negative offset") << itemWith(kShifted, -2000) << true << K::original
                                         << u"1\n00:00:00,000 --> 00:00:01,000\nEarly\n\n"
                                            u"2\n00:00:02,000 --> 00:00:03,000\nLate\n\n"_s
                                         << 1 << QStringList{u"0-1000|Early|"_s, u"2000-3000|Late|"_s};
        // The item still carries -2000, but with applyOffset false the stored times are written as
        // they are, so the cue that the shift would drop stays and the numbering runs to 3.
        QTest::newRow("offset off") << itemWith(kShifted, -2000) << false << K::original
                                    << u"1\n00:00:00,500 --> 00:00:01,500\nGone\n\n"
                                       u"2\n00:00:01,000 --> 00:00:03,000\nEarly\n\n"
                                       u"3\n00:00:04,000 --> 00:00:05,000\nLate\n\n"_s
                                    << 0 << QStringList{u"500-1500|Gone|"_s, u"1000-3000|Early|"_s, u"4000-5000|Late|"_s};
        // 1000 + 61,500 = 62,500 ms, which carries into the minutes as 00:01:02,500.
        QTest::newRow("positive offset") << itemWith({LocalSubtitle(1000, 2000, u"Hi"_s)}, 61'500) << true << K::original
                                         << u"1\n00:01:02,500 --> 00:01:03,500\nHi\n\n"_s << 0
                                         << QStringList{u"62500-63500|Hi|"_s};
        QTest::newRow("translation") << itemWith(kHalfTranslated, 1000) << true << K::translation
                                     << u"1\n00:00:01,000 --> 00:00:02,000\n你好\n\n"_s << 1
                                     << QStringList{u"1000-2000|你好|"_s};
        QTest::newRow("translation, offset off") << itemWith(kHalfTranslated, 1000) << false << K::translation
                                                 << u"1\n00:00:00,000 --> 00:00:01,000\n你好\n\n"_s << 1
                                                 << QStringList{u"0-1000|你好|"_s};
        QTest::newRow("bilingual") << itemWith(kHalfTranslated, 0) << true << K::bilingual
                                   << u"1\n00:00:00,000 --> 00:00:01,000\nHello\n你好\n\n"
                                      u"2\n00:00:01,000 --> 00:00:02,000\nBye\n\n"_s
                                   << 0 << QStringList{u"0-1000|Hello|你好"_s, u"1000-2000|Bye|"_s};
        QTest::newRow("bilingual, offset") << itemWith(kHalfTranslated, 250) << true << K::bilingual
                                           << u"1\n00:00:00,250 --> 00:00:01,250\nHello\n你好\n\n"
                                              u"2\n00:00:01,250 --> 00:00:02,250\nBye\n\n"_s
                                           << 0 << QStringList{u"250-1250|Hello|你好"_s, u"1250-2250|Bye|"_s};
        // A blank line would end the block early; the next cue must keep its number and time.
        QTest::newRow("blank lines in a cue")
            << itemWith({LocalSubtitle(0, 1000, u"First\r\n\r\nSecond\n \t\nThird\rFourth"_s),
                         LocalSubtitle(2000, 3000, u"Next"_s)}, 0)
            << true << K::original
            << u"1\n00:00:00,000 --> 00:00:01,000\nFirst\nSecond\nThird\nFourth\n\n"
               u"2\n00:00:02,000 --> 00:00:03,000\nNext\n\n"_s
            << 0 << QStringList{u"0-1000|First\nSecond\nThird\nFourth|"_s, u"2000-3000|Next|"_s};
        // A cue whose text is only whitespace and one whose end equals its start are both skipped.
        // The survivor is numbered 1, so numbers follow the cues written, not their position in
        // the item.
        QTest::newRow("blank or reversed cues") << itemWith({LocalSubtitle(0, 1000, u" \n "_s), LocalSubtitle(3000, 3000, u"Zero"_s),
                                                             LocalSubtitle(4000, 5000, u"Kept"_s)}, 0)
                                                << true << K::original
                                                << u"1\n00:00:04,000 --> 00:00:05,000\nKept\n\n"_s << 2
                                                << QStringList{u"4000-5000|Kept|"_s};
        // 1500 - 1500 leaves an end of exactly 0, which is already too early to keep. With no cue
        // left the text is empty.
        QTest::newRow("nothing left") << itemWith({LocalSubtitle(500, 1500, u"Gone"_s)}, -1500) << true << K::original
                                      << QString() << 1 << QStringList{};
        // The hours field grows to three digits past 99:59:59 instead of wrapping, and the parser
        // has to accept that width.
        QTest::newRow("hundred hours") << itemWith({LocalSubtitle(359'999'000, 360'000'500, u"Late"_s)}, 0) << true << K::original
                                       << u"1\n99:59:59,000 --> 100:00:00,500\nLate\n\n"_s << 0
                                       << QStringList{u"359999000-360000500|Late|"_s};
        // The start is clamped to 2,147,483,647 seconds, not milliseconds.
        QTest::newRow("start clamped") << itemWith({LocalSubtitle(2'147'483'648'000, 2'147'483'649'000, u"Far"_s)}, 0)
                                       << true << K::original
                                       << u"1\n596523:14:07,000 --> 596523:14:09,000\nFar\n\n"_s << 0
                                       << QStringList{u"2147483647000-2147483649000|Far|"_s};
    }
    void exports()
    {
        QFETCH(LocalMediaItem, item);
        QFETCH(bool, applyOffset);
        QFETCH(LocalSubtitleExportKind, kind);
        QFETCH(QString, srt);
        QFETCH(int, skipped);
        QFETCH(QStringList, readBack);

        const LocalSubtitleExport out = exportLocalSubtitles(item, applyOffset, kind);
        QCOMPARE(out.text, srt);
        // There is no column for the written count; it must equal the number of cues expected back
        // from the parser.
        QCOMPARE(out.written, readBack.size());
        QCOMPARE(out.skipped, skipped);
        // Line ends are plain \n even when the cue text came in with \r\n or a lone \r.
        QVERIFY(!out.text.contains(u'\r'));
        if (!readBack.isEmpty())
            QCOMPARE(describe(parseLocalSubtitles(out.text, u"srt"_s)), readBack);
    }

    void suggestsAFileName()
    {
        QCOMPARE(localSubtitleExportFileName(u"Lesson 1: Why?"_s, LocalSubtitleExportKind::original),
                 u"Lesson 1_ Why_.original.adjusted.srt"_s);
        // Each forbidden character, the tab included, becomes its own underscore, so neighbours
        // such as *" give two and are not merged.
        QCOMPARE(localSubtitleExportFileName(u"a\\b/c*\"d<e>|f\tg"_s, LocalSubtitleExportKind::bilingual),
                 u"a_b_c__d_e__f_g.bilingual.adjusted.srt"_s);
    }

    void longTitlesAreCutToFitAFileName_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("100 Chinese characters") << QString(100, QChar(0x4E2D));
        QTest::newRow("300 ASCII letters") << QString(300, u'a');
        QTest::newRow("emoji, four bytes each") << QString(u"x"_s + u"\U0001F600"_s.repeated(80));
        QTest::newRow("letters with combining accents") << u"e\u0301"_s.repeated(90);
        // The suffix takes 22 bytes, and 233 + 22 is exactly the 255 allowed.
        QTest::newRow("title that just fits") << QString(233, u'b');
    }
    void longTitlesAreCutToFitAFileName()
    {
        QFETCH(QString, title);
        const QString suffix = u".original.adjusted.srt"_s;
        const QString name = localSubtitleExportFileName(title, LocalSubtitleExportKind::original);
        // The limit is counted in UTF-8 bytes, not characters: 100 Chinese characters take 300
        // bytes, so 77 of them (231 bytes) fit beside the suffix.
        QVERIFY2(name.toUtf8().size() <= 255, qPrintable(QString::number(name.toUtf8().size())));
        QVERIFY(name.endsWith(suffix));
        const QString kept = name.chopped(suffix.size());
        QVERIFY(title.startsWith(kept));
        QVERIFY(!kept.isEmpty());
        if (kept.size() < title.size()) {
            // Cut at a whole character, and no shorter than needed.
            QVERIFY(!title.at(kept.size()).isLowSurrogate());
            // The first dropped character must not be a combining accent, or the kept part would
            // end in a bare "e" that has lost its mark.
            QVERIFY(title.at(kept.size()).category() != QChar::Mark_NonSpacing);
            QVERIFY(name.toUtf8().size() > 255 - 8);
        }

        // The learner takes the suggestion as it is, and the export is written.
        QTemporaryDir dir;
        // Creating the file for real shows that the file system accepts the name, which the length
        // check alone cannot.
        const QString path = dir.filePath(name);
        atomic_file::writeExport(path, "1\n");
        QCOMPARE(atomic_file::read(path, 100).data, QByteArray("1\n"));
    }

    void formatsStudyDurations_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << u"0 小时 0 分 0 秒"_s;
        // 3,725,999 ms is 3,725 whole seconds, or 1 h 2 min 5 s; the remaining 999 ms are cut off,
        // not rounded up.
        QTest::newRow("1h 2m 5s") << qint64(3'725'999) << u"1 小时 2 分 5 秒"_s;
        // Hours are the largest unit, so 25 hours do not turn into a day and an hour.
        QTest::newRow("25 hours") << qint64(90'000'000) << u"25 小时 0 分 0 秒"_s;
    }
    void formatsStudyDurations()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(localStudyDuration(ms), text);
    }
};

QTEST_GUILESS_MAIN(TestLocalSubtitleExport)
#include "tst_local_subtitle_export.moc"
