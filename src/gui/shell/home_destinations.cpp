/*
 * Holds the fixed table of home destinations and looks entries up by the enum's value.
 */
#include "gui/shell/home_destinations.h"

// Rows must stay in enum order: HomeDestination::review has the value 4 and so reads the fifth
// row. A missing row would still compile and leave an empty last entry. The table is built on the
// first call and then shared by reference.
const std::array<HomeDestinationInfo, homeDestinationCount>& homeDestinations()
{
    static const std::array<HomeDestinationInfo, homeDestinationCount> list{{
        {QStringLiteral("概览"), QStringLiteral("home"), QStringLiteral("home"), false, PageSlot::dashboard},
        {QStringLiteral("课程"), QStringLiteral("school"), QStringLiteral("school"), false, PageSlot::courses},
        {QStringLiteral("查词"), QStringLiteral("search"), QStringLiteral("search"), false, PageSlot::dictionary},
        {QStringLiteral("单词本"), QStringLiteral("menu_book"), QStringLiteral("menu_book"), true, PageSlot::vocabulary},
        {QStringLiteral("复习"), QStringLiteral("psychology"), QStringLiteral("psychology"), true, PageSlot::review},
        {QStringLiteral("句子本"), QStringLiteral("format_quote"), QStringLiteral("format_quote"), true, PageSlot::sentences},
        {QStringLiteral("本地媒体"), QStringLiteral("video_library"), QStringLiteral("video_library"), false,
         PageSlot::localMediaEmbedded},
    }};
    return list;
}

// Does no range check, so the value must be one of the enumerators.
const HomeDestinationInfo& homeDestinationInfo(HomeDestination destination)
{
    return homeDestinations()[size_t(homeDestinationIndex(destination))];
}
