/*
 * Reduces an answer to a plain form in two passes: the first swaps characters one for one, the
 * second squeezes the blanks, including those the first made. "Don’t, stop!" becomes "don't stop".
 */
#include "core/courses/course_answer.h"

#include "core/base/text_util.h"

QString normalizeCourseAnswer(const QString& answer)
{
    QString s = answer.toLower();
    for (QChar& c : s) {
        switch (c.unicode()) {
        case 0x2019: case 0x2018: case 0x02BC: case 0xFF07:
            c = QLatin1Char('\'');
            break;
        case 0x2013: case 0x2014: case 0x2212: case 0xFF0D:
            c = QLatin1Char('-');
            break;
        case u'.': case u',': case u'!': case u'?': case u';': case u':': case u'"':
        case 0x3002: case 0xFF0C: case 0xFF01: case 0xFF1F: case 0xFF1B: case 0xFF1A: case 0x201C: case 0x201D:
            c = QLatin1Char(' ');
            break;
        default:
            break;
        }
    }
    // Every run of white space (U+FEFF included) becomes one blank.
    QString out;
    out.reserve(s.size());
    bool blank = false;
    // Trimming has to follow the replacement, since a final "!" is a blank only by now. With no
    // blank left at the end, none is ever pending when the loop stops.
    for (QChar c : text::trim(s)) {
        if (text::isTrimmable(c)) {
            blank = true;
            continue;
        }
        if (blank)
            out.append(QLatin1Char(' '));
        blank = false;
        out.append(c);
    }
    return out;
}
