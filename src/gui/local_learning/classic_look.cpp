/*
 * Provides the icons and the style sheet of a dark look. Icons are assembled from pixmaps on first
 * request and then served from a cache that lives as long as the process and is never trimmed, so
 * it suits a small, fixed set of glyphs, colours and sizes. The style sheet is one literal whose
 * rules find widgets by object name: renaming a widget without its selector here silently drops
 * its styling. The cache has no lock, so requests belong on the GUI thread.
 */
#include "gui/local_learning/classic_look.h"

#include "gui/ui/icons.h"

#include <QHash>

namespace classic_look {

QIcon icon(const QString& glyph, const QColor& color, int size)
{
    // Drawn once per look: the bar asks again on every render.
    static QHash<QString, QIcon> drawn;
    // HexArgb keeps the alpha in the key, so two colours that differ only in opacity get separate
    // entries. The glyph "search" in opaque white at 20 gives "search|#ffffffff|20".
    const QString key = glyph + QLatin1Char('|') + color.name(QColor::HexArgb) + QLatin1Char('|') + QString::number(size);
    if (const auto it = drawn.constFind(key); it != drawn.cend())
        return *it;
    const QIcon on = icons::icon(glyph, color, size);
    const QIcon off = icons::icon(glyph, white(0.24), size);
    QIcon result;
    // For size 20 the two passes ask for 20 x 20 and 40 x 40, so a screen at double scale need not
    // enlarge the small pixmap.
    for (const qreal scale : {1.0, 2.0}) {
        const QSize px = QSize(size, size) * scale;
        result.addPixmap(on.pixmap(px, QIcon::Normal), QIcon::Normal);
        // Set explicitly so that hovering shows the same pixmap, not one the style derives.
        result.addPixmap(on.pixmap(px, QIcon::Normal), QIcon::Active);
        // The disabled pixmap of `off` would fade it once more.
        result.addPixmap(off.pixmap(px, QIcon::Normal), QIcon::Disabled);
    }
    drawn.insert(key, result);
    return result;
}

// Where two rules match, the more specific one wins property by property: the submit key takes
// #2196F3 from its own rule but keeps the radius and font size of the other keyboard buttons.
// Colours are repeated here as literals, so a change to blue() or green() in the header does not
// reach them; the translation's rgba(76,175,80,40), for one, is green() at about 16 %.
QString styleSheet()
{
    return QStringLiteral(
        "QWidget#local-classic-view { background: #000000; color: #ffffff; }"
        "QWidget#local-classic-view QLabel { color: #ffffff; background: transparent; }"
        "QWidget#local-classic-view QToolButton { background: transparent; border: none; padding: 0; }"
        "QWidget#local-classic-view QToolButton:hover { background: rgba(255,255,255,20); border-radius: 4px; }"
        "QWidget#local-classic-view QScrollArea { background: transparent; border: none; }"
        "QWidget#local-classic-view QScrollArea > QWidget > QWidget { background: transparent; }"
        "QWidget#local-player-column { background: #000000; }"
        "QWidget#local-controls { background: #1A1A1A; }"
        "QWidget#local-player-column QPushButton { background: #2A2A2A; color: #ffffff; border: 1px solid #444444;"
        "  border-radius: 8px; padding: 4px 12px; }"
        "QWidget#local-player-column QComboBox#local-media-speed { background: #2A2A2A; color: #ffffff;"
        "  border: 1px solid #444444; border-radius: 8px; padding: 4px 8px; }"
        "QWidget#local-player-column QComboBox#local-media-speed QAbstractItemView { background: #3A3A3A;"
        "  color: #ffffff; }"
        "QComboBox#local-repeat-delay { background: transparent; border: none; color: #ffffff; font-size: 12px;"
        "  padding: 0 2px; min-height: 0; }"
        "QComboBox#local-repeat-delay QAbstractItemView { background: #3A3A3A; color: #ffffff;"
        "  selection-background-color: #2196F3; }"
        "QComboBox#local-repeat-delay::drop-down { border: none; width: 0; }"
        "QFrame#local-sidebar { background: #121212; }"
        "QFrame#local-sidebar QLineEdit { background: #2A2A2A; color: #ffffff; border: 1px solid #444444;"
        "  border-radius: 8px; padding: 6px 8px; }"
        "QFrame#local-sidebar QPushButton { background: #2A2A2A; color: #ffffff; border: 1px solid #444444;"
        "  border-radius: 8px; padding: 6px 12px; }"
        "QFrame#local-sidebar QPushButton:disabled { color: rgba(255,255,255,80); border-color: #333333; }"
        "QFrame#local-sidebar QPushButton:hover:enabled { background: #353535; }"
        "QFrame#local-sidebar QListWidget { background: transparent; color: #ffffff; border: none; }"
        "QFrame#local-sidebar QListWidget::item { padding: 6px 4px; border-bottom: 1px solid #2A2A2A; }"
        "QFrame#local-sidebar QListWidget::item:hover { background: #222222; }"
        "QFrame#local-sidebar QProgressBar { background: #333333; border: none; border-radius: 3px; max-height: 6px; }"
        "QFrame#local-sidebar QProgressBar::chunk { background: #4CAF50; border-radius: 3px; }"
        "QLineEdit#local-word-input { background: transparent; border: none; color: #ffffff; }"
        "QWidget#local-soft-keyboard { background: #111111; }"
        "QWidget#local-soft-keyboard QToolButton { background: #333333; color: #ffffff; border-radius: 4px;"
        "  font-size: 16px; }"
        "QWidget#local-soft-keyboard QToolButton#local-word-submit { background: #2196F3; }"
        "QWidget#local-subtitle-band QToolButton { color: #ffffff; text-decoration: underline; font-size: 18px;"
        "  padding: 0 1px; }"
        "QLabel#local-translation { background: rgba(76,175,80,40); color: #ffffff; padding: 2px 8px; }");
}

} // namespace classic_look
