/*
 * Keeps the whole text in m_text and hands QLabel only what fits, worked out again after a new
 * text, a resize or a font or style change. The size hints measure m_text or a lone "…", not the
 * shown text, so a shortened label still asks for its full width and can grow back.
 */
#include "gui/ui/elided_label.h"

#include "gui/ui/plain_label.h"

#include <QEvent>
#include <QFontMetrics>

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

void ElidedLabel::setFullText(const QString& text)
{
    if (m_text == text && !QLabel::text().isEmpty())
        return;
    m_text = text;
    updateGeometry();
    elide();
}

QSize ElidedLabel::sizeHint() const
{
    QSize hint = QLabel::sizeHint();
    // The part of the width that margins and frame take from the text.
    const int chrome = width() - contentsRect().width();
    hint.setWidth(fontMetrics().horizontalAdvance(m_text) + chrome);
    return hint;
}

QSize ElidedLabel::minimumSizeHint() const
{
    QSize hint = QLabel::minimumSizeHint();
    hint.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("…")) + width() - contentsRect().width());
    return hint;
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // The style sheet sets the font after the text was placed.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        elide();
    }
}

void ElidedLabel::elide()
{
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, contentsRect().width());
    // The tool tip appears only when something was cut off.
    setToolTip(shown == m_text ? QString() : plainToolTip(m_text));
    if (QLabel::text() != shown)
        QLabel::setText(shown);
}
