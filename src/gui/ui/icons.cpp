#include "gui/ui/icons.h"

#include <QPainter>
#include <QPixmap>

namespace icons {

QFont font(int pixelSize)
{
    QFont f(QStringLiteral("Material Icons"));
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

namespace {
QPixmap draw(const QString& name, const QColor& color, int pixelSize, qreal scale)
{
    QPixmap pixmap(QSize(pixelSize, pixelSize) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font(pixelSize));
    painter.setPen(color);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, name);
    return pixmap;
}
} // namespace

QIcon icon(const QString& name, const QColor& color, int pixelSize)
{
    QIcon result;
    QColor disabled = color;
    disabled.setAlphaF(color.alphaF() * 0.38f);
    for (qreal scale : {1.0, 2.0}) {
        result.addPixmap(draw(name, color, pixelSize, scale), QIcon::Normal);
        result.addPixmap(draw(name, disabled, pixelSize, scale), QIcon::Disabled);
    }
    return result;
}

} // namespace icons
