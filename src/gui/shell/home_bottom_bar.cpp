/*
 * Lays out one equally wide item per home destination and reports clicks as a signal, leaving it
 * to the owner to call render() with the new selection.
 */
#include "gui/shell/home_bottom_bar.h"

#include "gui/ui/navigation_item.h"
#include "gui/ui/theme.h"

#include <QHBoxLayout>

namespace {

// Read from the current theme on each render(), so a redraw picks up a theme change. The values go
// by position, so their order matters.
NavigationColors barColors()
{
    const AppTheme& t = KorrinTheme::current();
    return {t.barBackground, t.barIndicator, t.barIconSelected, t.barIcon, t.barLabelSelected, t.barLabel, true};
}

} // namespace

HomeBottomBar::HomeBottomBar(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("home-bottom-bar"));
    setFixedHeight(80);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(0);
    for (int i = 0; i < homeDestinationCount; ++i) {
        const HomeDestinationInfo& d = homeDestinations()[size_t(i)];
        auto* item = new NavigationItem(d.label, d.icon, d.selectedIcon, this);
        item->setObjectName(QStringLiteral("home-bar-destination-%1").arg(i));
        item->setShape(NavigationItem::Shape::bottomBar);
        connect(item, &NavigationItem::clicked, this, [this, i] { Q_EMIT destinationClicked(HomeDestination(i)); });
        // The position in m_items equals the destination's index, which render() relies on.
        m_items[size_t(i)] = item;
        row->addWidget(item, 1);
    }
}

void HomeBottomBar::render(HomeDestination selected)
{
    const NavigationColors colors = barColors();
    for (int i = 0; i < homeDestinationCount; ++i) {
        m_items[size_t(i)]->setColors(colors);
        m_items[size_t(i)]->setChecked(i == homeDestinationIndex(selected));
    }
}
