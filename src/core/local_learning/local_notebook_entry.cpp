/*
 * Builds the text records that a subtitle cue contributes to the notebook. Both the sentence and
 * the word entry get their origin line from localNotebookSource, which formats the start time
 * through localNotebookSeconds.
 */
#include "core/local_learning/local_notebook_entry.h"

#include "core/base/text_util.h"

QString localNotebookSeconds(qint64 startMs)
{
    const qint64 whole = startMs / 1000;
    const qint64 millis = startMs % 1000;
    if (millis == 0)
        return QString::number(whole) + QStringLiteral(".0");
    // Padding to three digits keeps the place value: 12050 ms leaves 50, which becomes "050", then
    // "05", and reads "12.05". The loop stops because a non-zero remainder has a non-zero digit.
    QString fraction = QStringLiteral("%1").arg(millis, 3, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return QString::number(whole) + QLatin1Char('.') + fraction;
}

QString localNotebookSource(const LocalMediaItem& item, int index)
{
    // Cue indexes start at 0, the shown sentence number at 1.
    return item.title() + QStringLiteral(" · 第 ") + QString::number(index + 1) + QStringLiteral(" 句 · ")
           + localNotebookSeconds(item.subtitles().at(index).startMs()) + QStringLiteral(" 秒");
}

NotebookSentence localNotebookSentence(const LocalMediaItem& item, int index, const QString& note)
{
    const LocalSubtitle& cue = item.subtitles().at(index);
    const QString trimmedNote = text::trim(note);
    NotebookSentence sentence;
    sentence.sentence = cue.text();
    if (!cue.translation().isEmpty())
        sentence.translation = cue.translation();
    sentence.langCode = QStringLiteral("en");
    // Set even for a blank note, when sentence.note keeps its default.
    sentence.withNote = true;
    if (!trimmedNote.isEmpty())
        sentence.note = trimmedNote;
    sentence.source = localNotebookSource(item, index);
    sentence.context = cue.text();
    sentence.status = 0;
    return sentence;
}

NotebookWord localNotebookWord(const LocalMediaItem& item, int index, const QString& word, const QString& note)
{
    const QString trimmedNote = text::trim(note);
    // Line breaks separate the parts, with the origin first.
    QString where = localNotebookSource(item, index) + QLatin1Char('\n') + item.subtitles().at(index).text();
    if (!trimmedNote.isEmpty())
        where += QLatin1Char('\n') + trimmedNote;
    NotebookWord entry;
    entry.word = word;
    entry.langCode = QStringLiteral("en");
    entry.targetLang = QStringLiteral("zh");
    entry.note = where;
    return entry;
}
