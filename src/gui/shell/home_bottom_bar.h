#pragma once

#include "gui/shell/home_destinations.h"

#include <QFrame>

#include <array>

class NavigationItem;

// The bar of destinations at the bottom of narrow windows.
class HomeBottomBar : public QFrame {
    Q_OBJECT
public:
    explicit HomeBottomBar(QWidget* parent = nullptr);

    void render(HomeDestination selected);

Q_SIGNALS:
    void destinationClicked(HomeDestination destination);

private:
    std::array<NavigationItem*, homeDestinationCount> m_items{};
};
