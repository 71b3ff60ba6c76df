#pragma once

#include "gui/shell/home_destinations.h"

#include <QScrollArea>

#include <array>
#include <optional>

class Monogram;
class NavigationItem;
class QFrame;
class QToolButton;

// The navigation rail of wide windows: the monogram, one item per destination and the settings
// button; scrolls when the window is too short for it.
class HomeRail : public QScrollArea {
    Q_OBJECT
public:
    explicit HomeRail(QWidget* parent = nullptr);

    // The height the rail needs before it has to scroll.
    static int need(bool extended, bool classicLayout, bool settingsShown);

    void render(HomeDestination selected, bool extended, bool classic, bool settingsShown);

Q_SIGNALS:
    void destinationClicked(HomeDestination destination);
    void settingsClicked();

private:
    QFrame* m_rail;
    Monogram* m_head;
    QWidget* m_headBox;
    std::array<NavigationItem*, homeDestinationCount> m_items{};
    QToolButton* m_settings;
    std::optional<bool> m_settingsIconClassic;
};
