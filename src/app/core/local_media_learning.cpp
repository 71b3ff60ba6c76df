#include "core/local_media_learning.h"

#include <algorithm>

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isApostrophe(QChar c)
{
    return c == u'\'' || c == u'\u2019' || c == u'\u2018';
}

bool isWordChar(QChar c)
{
    return isAsciiLetter(c) || isApostrophe(c);
}

bool hasLetter(const QString& s)
{
    return std::any_of(s.begin(), s.end(), isAsciiLetter);
}

// Calls `word(start, length)` for every run of ASCII letters and apostrophes in `text`.
template <typename F>
void forEachWord(const QString& text, F word)
{
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isWordChar(text[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && isWordChar(text[i]))
            ++i;
        word(start, i - start);
    }
}

} // namespace

QString localLearningInput(const QString& word)
{
    QString out;
    out.reserve(word.size());
    for (QChar c : word) {
        if (isApostrophe(c))
            out += u'\'';
        else if (isAsciiLetter(c))
            out += c.toLower();
        else if (c >= u'0' && c <= u'9')
            out += c;
    }
    return out;
}

QStringList localLearningWords(const QString& cueText)
{
    QStringList words;
    QSet<QString> seen;
    forEachWord(cueText, [&](qsizetype start, qsizetype length) {
        const QString word = localLearningInput(cueText.mid(start, length));
        if (word.size() >= 2 && hasLetter(word) && !seen.contains(word)) {
            seen.insert(word);
            words.append(word);
        }
    });
    return words;
}

QString localMaskedSentence(const QString& cueText, const QSet<QString>& revealed)
{
    QString out = cueText;
    forEachWord(cueText, [&](qsizetype start, qsizetype length) {
        const QString match = cueText.mid(start, length);
        if (length == 1 || !hasLetter(match) || revealed.contains(localLearningInput(match)))
            return;
        out.replace(start, length, QString(length, u'_'));
    });
    return out;
}
