/*
 * Cleans up text and formats ratios in whole-number arithmetic. Trimming and collapsing share one
 * test for blanks, so they agree on what goes at the ends of a text. Collapsing first checks
 * whether the text already has its final form and then returns it unchanged; otherwise it trims
 * and rebuilds it. U+FEFF is a blank at the ends but an ordinary character inside.
 */
#include "core/base/text_util.h"

#include <QStringDecoder>

#include <cstring>

namespace text {

bool isTrimmable(QChar c)
{
    const char16_t u = c.unicode();
    if (u == 0xFEFF)
        return true;
    switch (u) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        return u >= 0x2000 && u <= 0x200A;
    }
}

QString fromUtf8(QByteArrayView utf8)
{
    if (utf8.size() >= 3 && std::memcmp(utf8.data(), "\xEF\xBB\xBF", 3) == 0) {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(utf8);
    }
    return QString::fromUtf8(utf8);
}

QString trim(const QString& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isTrimmable(s.at(begin)))
        ++begin;
    while (end > begin && isTrimmable(s.at(end - 1)))
        --end;
    return s.mid(begin, end - begin);
}

namespace {

// Nothing to trim and every blank a single space between two other characters.
bool isCollapsed(const QString& s)
{
    const qsizetype n = s.size();
    if (n == 0 || isTrimmable(s.at(0)) || isTrimmable(s.at(n - 1)))
        return false;
    bool previousBlank = false;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u > u' ' && u < 0x7F) { // the common case, without a call
            previousBlank = false;
            continue;
        }
        // Must match the test in the loop of collapseWhitespace: if they differed, the shortcut
        // would return text that the loop would have changed.
        const bool blank = u != 0xFEFF && isTrimmable(c);
        if (blank && (previousBlank || u != u' '))
            return false;
        previousBlank = blank;
    }
    return true;
}

} // namespace

QString collapseWhitespace(const QString& input)
{
    // Most texts are already collapsed: share them instead of building a copy.
    if (isCollapsed(input))
        return input;
    const QString s = trim(input);
    QString out;
    out.reserve(s.size());
    bool pendingBlank = false;
    for (QChar c : s) {
        if (c.unicode() != 0xFEFF && isTrimmable(c)) {
            pendingBlank = !out.isEmpty();
            continue;
        }
        if (pendingBlank)
            out.append(QLatin1Char(' '));
        pendingBlank = false;
        out.append(c);
    }
    return out;
}

QString oneDecimal(qint64 numerator, qint64 denominator)
{
    // Tenths as floor((20 n + d) / (2 d)): whole numbers only, so no binary fraction decides a tie.
    const qint64 twice = 20 * numerator + denominator;
    // For 25 / 4 this is 504 / 8 = 63, read as 6.3.
    qint64 tenths = twice / (2 * denominator);
    // Division truncates toward zero, so a negative quotient with a remainder steps down to the
    // floor: -1 / 3 gives -17 / 6 = -2, then -3, read as -0.3.
    if (twice % (2 * denominator) != 0 && twice < 0)
        --tenths;
    // A zero has no sign of its own, so the numerator supplies it: -1 / 100 gives 80 / 200 = 0.
    const bool negative = tenths < 0 || (tenths == 0 && numerator < 0);
    const qint64 magnitude = tenths < 0 ? -tenths : tenths;
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 10) + QLatin1Char('.')
        + QString::number(magnitude % 10);
}

} // namespace text
