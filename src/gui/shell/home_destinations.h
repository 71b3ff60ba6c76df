#pragma once

#include "gui/ui/page_factories.h"

#include <QString>

#include <array>

// The seven places of the home shell, in the order the rail and the bottom bar show them. The
// underlying value is the destination's stable index in object names ("home-rail-destination-6").
enum class HomeDestination {
    overview,
    courses,
    dictionary,
    vocabulary,
    review,
    sentences,
    localMedia,
};

inline constexpr int homeDestinationCount = 7;

struct HomeDestinationInfo {
    QString label;
    QString icon;
    QString selectedIcon;
    bool needsAccount;
    PageSlot slot;
};

const std::array<HomeDestinationInfo, homeDestinationCount>& homeDestinations();
const HomeDestinationInfo& homeDestinationInfo(HomeDestination destination);
inline int homeDestinationIndex(HomeDestination destination) { return int(destination); }
