#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

// Icons of one fixed colour, drawn from the icon font by ligature name ("home", "settings").
namespace icons {

QFont font(int pixelSize);
// An icon of the glyph in `color` (faded when disabled).
QIcon icon(const QString& name, const QColor& color, int pixelSize = 24);

} // namespace icons
