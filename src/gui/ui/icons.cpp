/*
 * Turns a ligature name into a QIcon whose engine draws the name as text in the icon font whenever
 * Qt asks for it. The colour comes from a function called at each paint, and the fixed-colour
 * overload wraps its colour in such a function. Pixmap requests go through the same paint routine
 * as direct drawing.
 */
#include "gui/ui/icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

namespace icons {

QFont font(int pixelSize)
{
    QFont f(QStringLiteral("Material Icons"));
    // Qt rejects a pixel size of zero or less, which an empty rectangle would otherwise produce.
    f.setPixelSize(std::max(1, pixelSize));
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

namespace {

class GlyphIconEngine : public QIconEngine {
public:
    GlyphIconEngine(QString name, GlyphColour color, std::optional<int> pixelSize)
        : m_name(std::move(name)), m_color(std::move(color)), m_pixelSize(pixelSize)
    {
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        QColor c = m_color(state);
        // The fade multiplies the colour's own alpha, so 0.5 becomes 0.19 and a translucent colour
        // stays fainter than an opaque one.
        if (mode == QIcon::Disabled)
            c.setAlphaF(c.alphaF() * 0.38f);
        QRect glyph = rect;
        if (m_pixelSize) {
            // With a limit of 24, a 40 by 30 rectangle gives a centred 24 by 24 glyph, while a 16
            // by 16 one stays 16.
            glyph.setSize(rect.size().boundedTo(QSize(*m_pixelSize, *m_pixelSize)));
            glyph.moveCenter(rect.center());
        }
        painter->save();
        painter->setRenderHint(QPainter::TextAntialiasing);
        painter->setPen(c);
        painter->setFont(font(std::min(glyph.width(), glyph.height())));
        painter->drawText(glyph, Qt::AlignCenter, m_name);
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        const QSize drawn = actualSize(size, mode, state);
        // At scale 2 a 24-pixel icon gets a 48-pixel pixmap. The device pixel ratio makes the
        // painter work in unscaled units, so paint is given the 24-pixel rectangle.
        QPixmap pm(drawn * scale);
        pm.setDevicePixelRatio(scale);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), drawn), mode, state);
        return pm;
    }
    // Like an icon of pixmaps drawn at the limit: shown smaller when asked, never larger.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        return m_pixelSize ? size.boundedTo(QSize(*m_pixelSize, *m_pixelSize)) : size;
    }
    QIconEngine* clone() const override { return new GlyphIconEngine(m_name, m_color, m_pixelSize); }
    QString key() const override { return QStringLiteral("veldmark-glyph"); }
    QString iconName() override { return m_name; }

private:
    QString m_name;
    GlyphColour m_color;
    std::optional<int> m_pixelSize;
};

} // namespace

QIcon icon(const QString& name, const QColor& color, int pixelSize)
{
    return icon(name, [color](QIcon::State) { return color; }, pixelSize);
}

QIcon icon(const QString& name, GlyphColour color, std::optional<int> pixelSize)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new GlyphIconEngine(name, std::move(color), pixelSize));
}

} // namespace icons
