/*
 * Checks what a cue of a media item becomes when it goes into a notebook: the seconds text, the
 * source line, and the sentence and word entries. The two entry tests build an item with four cues
 * and ask for index 3, which the source line shows as cue 4, so the shown number is the index plus
 * one. JSON is compared as one whole string, which fixes the key order and the writing of null
 * along with the values.
 */
#include "core/local_learning/local_notebook_entry.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Puts filler cues at 0, 1000 and 2000 ms, each 900 ms long, ahead of the cue under test, which
// lands at index 3. Both callers start that cue later than 2900 ms, so the cues stay in time order
// without overlap.
LocalMediaItem lesson(qint64 fourthStartMs, const QString& translation)
{
    LocalMediaItem::Fields f;
    f.id = u"item-1"_s;
    f.title = u"Lesson 3"_s;
    f.path = u"/media/lesson3.mp4"_s;
    for (int i = 0; i < 3; ++i)
        f.subtitles.append(LocalSubtitle(i * 1000, i * 1000 + 900, u"Cue %1."_s.arg(i)));
    f.subtitles.append(LocalSubtitle(fourthStartMs, fourthStartMs + 2000, u"Where are you going?"_s, translation));
    return LocalMediaItem(f);
}

} // namespace

class TestLocalNotebookEntry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondsAlwaysShowAFraction_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        // Trailing zeros are dropped, but one decimal stays: 3050 ms gives 3.05, while 12000 ms
        // gives 12.0 and not 12.
        QTest::newRow("half") << qint64(12500) << u"12.5"_s;
        QTest::newRow("whole") << qint64(12000) << u"12.0"_s;
        QTest::newRow("zero") << qint64(0) << u"0.0"_s;
        QTest::newRow("one ms") << qint64(1) << u"0.001"_s;
        QTest::newRow("tens of ms") << qint64(3050) << u"3.05"_s;
        QTest::newRow("long") << qint64(7265123) << u"7265.123"_s;
    }
    void secondsAlwaysShowAFraction()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(localNotebookSeconds(ms), text);
    }

    // The fourth cue of "Lesson 3" starting at 12.5 s, without translation, with a note of blanks:
    // null translation and note, and the words carry no note line.
    void blankNoteAndMissingTranslationAreNull()
    {
        const LocalMediaItem item = lesson(12500, QString());
        QCOMPARE(localNotebookSource(item, 3), u"Lesson 3 · 第 4 句 · 12.5 秒"_s);
        const NotebookSentence sentence = localNotebookSentence(item, 3, u"  \n "_s);
        QCOMPARE(QString::fromUtf8(sentence.toJson()),
                 uR"({"sentence":"Where are you going?","translation":null,"lang_code":"en","note":null,"source":"Lesson 3 · 第 4 句 · 12.5 秒","context":"Where are you going?","status":0})"_s);
        const NotebookWord word = localNotebookWord(item, 3, u"going"_s, u"  "_s);
        QCOMPARE(word.note, std::optional<QString>(u"Lesson 3 · 第 4 句 · 12.5 秒\nWhere are you going?"_s));
    }

    void noteIsTrimmedAndAddedToWords()
    {
        const LocalMediaItem item = lesson(12000, u"你要去哪里？"_s);
        const NotebookSentence sentence = localNotebookSentence(item, 3, u"  ask the way \n"_s);
        QCOMPARE(sentence.translation, std::optional<QString>(u"你要去哪里？"_s));
        QCOMPARE(sentence.note, std::optional<QString>(u"ask the way"_s));
        QCOMPARE(sentence.source, u"Lesson 3 · 第 4 句 · 12.0 秒"_s);
        // The note is passed untrimmed here too, so the word entry has to trim it by itself before
        // adding it as the last line.
        const NotebookWord word = localNotebookWord(item, 3, u"where"_s, u"  ask the way \n"_s);
        QCOMPARE(QString::fromUtf8(word.toJson()),
                 uR"({"word":"where","lang_code":"en","target_lang":"zh","note":"Lesson 3 · 第 4 句 · 12.0 秒\nWhere are you going?\nask the way"})"_s);
    }
};

QTEST_GUILESS_MAIN(TestLocalNotebookEntry)
#include "tst_local_notebook_entry.moc"
