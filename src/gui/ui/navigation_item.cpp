/*
 * Paints a checkable navigation button entirely by hand in one of three shapes. The checked state
 * comes from QAbstractButton and the hover flag from the enter and leave events. Each paint
 * derives font, colours and geometry afresh from the shape, the state and the current size, so a
 * setter only has to store its value and ask for a repaint.
 */
#include "gui/ui/navigation_item.h"

#include "gui/ui/icons.h"

#include <QPainter>
#include <QPainterPath>

NavigationItem::NavigationItem(const QString& label, const QString& glyph, const QString& selectedGlyph, QWidget* parent)
    : QAbstractButton(parent), m_glyph(glyph), m_selectedGlyph(selectedGlyph)
{
    setText(label);
    setAccessibleName(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // A mouse click does not take the focus, so the focus tint appears for keyboard users and does
    // not linger after a click.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void NavigationItem::setShape(Shape shape)
{
    if (m_shape == shape)
        return;
    m_shape = shape;
    // The size hints depend on the shape, so the surrounding layout has to ask for them again; a
    // repaint alone would keep the old size.
    updateGeometry();
    update();
}

void NavigationItem::setColors(const NavigationColors& colors)
{
    m_colors = colors;
    update();
}

QSize NavigationItem::sizeHint() const
{
    switch (m_shape) {
    case Shape::rail:
        return {80, 72};
    case Shape::extendedRail:
        return {232, 56};
    case Shape::bottomBar:
        break;
    }
    return {72, 80};
}

QSize NavigationItem::minimumSizeHint() const
{
    // Bottom bar items may shrink to 48 wide to share a narrow window; the rail shapes keep their
    // full hint as the minimum.
    return m_shape == Shape::bottomBar ? QSize(48, 80) : sizeHint();
}

void NavigationItem::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NavigationItem::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void NavigationItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    const QColor iconColor = selected ? m_colors.selectedIcon : m_colors.icon;
    const QColor labelColor = selected ? m_colors.selectedLabel : m_colors.label;

    QFont labelFont = font();
    labelFont.setPixelSize(m_shape == Shape::extendedRail ? 14 : 12);
    labelFont.setWeight(selected && m_colors.boldSelectedLabel ? QFont::Bold : QFont::DemiBold);

    QRectF pill;
    QRectF iconRect;
    QRectF labelRect;
    int labelAlign = Qt::AlignHCenter | Qt::AlignTop;
    if (m_shape == Shape::extendedRail) {
        // At the hinted 232 by 56, the pill spans x 12 to 220 and y 4 to 52, the icon x 28 to 52,
        // and the label x 66 to 210, which leaves 10 before the pill's end.
        pill = QRectF(12, (height() - 48) / 2.0, width() - 24, 48);
        iconRect = QRectF(pill.left() + 16, pill.center().y() - 12, 24, 24);
        labelRect = QRectF(iconRect.right() + 14, pill.top(), pill.right() - iconRect.right() - 24, pill.height());
        labelAlign = Qt::AlignLeft | Qt::AlignVCenter;
    } else {
        // The label goes under the pill here. A rail item of 80 by 72 has its pill at y 6 to 38
        // and its label at y 42 to 60; a bottom bar item of 72 by 80 has them at 12 to 44 and 48
        // to 66.
        const qreal pillWidth = m_shape == Shape::bottomBar ? 64 : 56;
        const qreal top = m_shape == Shape::bottomBar ? 12 : 6;
        pill = QRectF((width() - pillWidth) / 2.0, top, pillWidth, 32);
        iconRect = QRectF(pill.center().x() - 12, pill.center().y() - 12, 24, 24);
        labelRect = QRectF(2, pill.bottom() + 4, width() - 4, 18);
    }

    QColor fill = Qt::transparent;
    // Selection wins over hover and focus, so a selected item looks the same under the pointer.
    if (selected)
        fill = m_colors.indicator;
    else if (m_hovered || hasFocus()) {
        fill = m_colors.icon;
        fill.setAlphaF(0.10);
    }
    if (fill.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        p.fillPath(path, fill);
    }

    p.setFont(icons::font(24));
    p.setPen(iconColor);
    p.drawText(iconRect, Qt::AlignCenter, selected ? m_selectedGlyph : m_glyph);

    p.setFont(labelFont);
    p.setPen(labelColor);
    // Measured with the label font set above, since the widget's own font has another size and
    // would cut the text at the wrong place.
    const QString label = QFontMetrics(labelFont).elidedText(text(), Qt::ElideRight, int(labelRect.width()));
    p.drawText(labelRect, labelAlign, label);
}
