/*
 * Paints a short text centred in a filled circle of fixed diameter, and cuts a one-character text
 * for such a circle from a longer string.
 */
#include "gui/ui/monogram.h"

#include <QPainter>
#include <QTextBoundaryFinder>

QString avatarLetter(const QString& text)
{
    // One visible character can take several QChars, as an emoji or a letter with a combining mark
    // does, so cutting after the first unit could split it.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    const qsizetype end = finder.toNextBoundary();
    return end <= 0 ? QStringLiteral("?") : text.left(end).toUpper();
}

// The font size starts at 45% of the diameter, rounded down: 40 gives 18, 36 gives 16.
Monogram::Monogram(int diameter, const QColor& background, const QColor& foreground, QWidget* parent)
    : QWidget(parent), m_background(background), m_foreground(foreground), m_fontPx(diameter * 9 / 20)
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Monogram::setText(const QString& text)
{
    m_text = text;
    setAccessibleName(text);
    update();
}

void Monogram::setColors(const QColor& background, const QColor& foreground)
{
    m_background = background;
    m_foreground = foreground;
    update();
}

void Monogram::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_background);
    p.drawEllipse(rect());
    QFont f = font();
    f.setPixelSize(m_fontPx);
    f.setWeight(m_weight);
    p.setFont(f);
    p.setPen(m_foreground);
    p.drawText(rect(), Qt::AlignCenter, m_text);
}
