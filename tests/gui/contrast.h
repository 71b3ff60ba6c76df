#pragma once

// Contrast as the web's accessibility guidelines measure it (1 to 21; text wants 4.5, a control
// 3), of two colours or of what a widget drew.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace test_support {

// `over` laid on `under` by its alpha.
inline QColor composed(const QColor& over, const QColor& under)
{
    const double a = over.alphaF();
    return QColor::fromRgbF(float(over.redF() * a + under.redF() * (1 - a)), float(over.greenF() * a + under.greenF() * (1 - a)),
                            float(over.blueF() * a + under.blueF() * (1 - a)));
}

inline double luminance(const QColor& c)
{
    const auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

inline double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour most pixels of `area` have: what the text there stands on.
inline QColor ground(const QImage& shot, const QRect& area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[shot.pixel(x, y)];
    return QColor(std::max_element(counts.cbegin(), counts.cend()).key());
}

// The strongest contrast a pixel of `area` makes with the ground there: the full ink of a glyph's
// stroke, or 1 where nothing is drawn.
inline double strongestContrast(const QImage& shot, const QRect& area)
{
    const QColor base = ground(shot, area);
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, contrast(QColor(shot.pixel(x, y)), base));
    return best;
}

} // namespace test_support
