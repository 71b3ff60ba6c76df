/*
 * Draws a 270-degree arc that a timer turns by 8 degrees every 16 ms, a full turn in 45 ticks or
 * about 0.72 s. The show and hide events start and stop the timer, so it does not tick while the
 * widget is hidden.
 */
#include "gui/ui/busy_indicator.h"

#include "gui/ui/theme.h"

#include <QPainter>

BusyIndicator::BusyIndicator(int size, QWidget* parent) : QWidget(parent), m_color(KorrinTheme::current().onPrimary)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 8) % 360;
        update();
    });
}

void BusyIndicator::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, m_stroke, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    const qreal inset = m_stroke / 2 + 1;
    // Qt counts arc angles counter-clockwise in sixteenths of a degree, so the negated start turns
    // the arc clockwise.
    p.drawArc(QRectF(rect()).adjusted(inset, inset, -inset, -inset), -m_angle * 16, 270 * 16);
}

void BusyIndicator::showEvent(QShowEvent* event)
{
    m_timer.start();
    QWidget::showEvent(event);
}

void BusyIndicator::hideEvent(QHideEvent* event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}
