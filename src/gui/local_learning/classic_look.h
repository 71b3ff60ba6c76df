#pragma once

// The classic layout's dark look: its named colours, icons and the style sheet of its widgets.

#include <QColor>
#include <QIcon>
#include <QString>

namespace classic_look {

inline QColor white(double opacity = 1.0)
{
    QColor c(Qt::white);
    c.setAlphaF(float(opacity));
    return c;
}
inline QColor black(double opacity = 1.0)
{
    QColor c(Qt::black);
    c.setAlphaF(float(opacity));
    return c;
}
inline QColor blue() { return QColor(0x21, 0x96, 0xF3); }
inline QColor green() { return QColor(0x4C, 0xAF, 0x50); }
inline QColor red() { return QColor(0xF4, 0x43, 0x36); }
inline QColor orange() { return QColor(0xFF, 0x98, 0x00); }
inline QColor amber() { return QColor(0xFF, 0xC1, 0x07); }
inline QColor grey() { return QColor(0x9E, 0x9E, 0x9E); }
inline QColor darkGrey() { return QColor(0x61, 0x61, 0x61); }
inline QColor lightGrey() { return QColor(0xBD, 0xBD, 0xBD); }
inline QColor surface() { return QColor(0x12, 0x12, 0x12); }
inline QColor controlBar() { return QColor(0x1A, 0x1A, 0x1A); }
inline QColor rail() { return QColor(0x2E, 0x2E, 0x2E); }
inline QColor menu() { return QColor(0x3A, 0x3A, 0x3A); }
inline QColor error() { return QColor(0xCF, 0x66, 0x79); }

// An icon of the glyph in `color`; disabled it is white at 24 %.
QIcon icon(const QString& glyph, const QColor& color, int size);

// The style sheet of the classic body and its panel (dark surfaces, white text).
QString styleSheet();

} // namespace classic_look
