#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

#include <functional>
#include <optional>

// Icons drawn from the icon font by ligature name ("home", "settings"), each time they are shown:
// a page that makes many of them draws only those it shows, at the size and mode they are shown.
namespace icons {

QFont font(int pixelSize);
// An icon of the glyph in `color` (faded when disabled), drawn at most `pixelSize` pixels tall.
QIcon icon(const QString& name, const QColor& color, int pixelSize = 24);
// The colour asked for each time the icon is drawn (faded when disabled), so it can follow a
// change of look; with no limit, the glyph fills what it is drawn in.
using GlyphColour = std::function<QColor(QIcon::State)>;
QIcon icon(const QString& name, GlyphColour color, std::optional<int> pixelSize = std::nullopt);

} // namespace icons
