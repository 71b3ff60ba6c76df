/*
 * Shows the home destinations as a scrollable column with a monogram on top and a settings button
 * at the bottom. The constructor builds the widgets once; render() then sets shape, colours,
 * selection and visibility for the layout in use. Clicks only emit signals, so the selection moves
 * when the owner renders again. need() gives the height at which scrolling starts.
 */
#include "gui/shell/home_rail.h"

#include "gui/ui/icons.h"
#include "gui/ui/monogram.h"
#include "gui/ui/navigation_item.h"
#include "gui/ui/page_top_bar.h"
#include "gui/ui/theme.h"

#include <QFrame>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

AppTheme::Shell shellColors(bool classic)
{
    return KorrinTheme::forLayout(classic ? LocalMediaLayout::classic : LocalMediaLayout::cards).shell;
}

// Colours follow the layout passed in, not a stored one, and go by position.
NavigationColors railColors(bool classic)
{
    const AppTheme::Shell s = shellColors(classic);
    return {s.railBackground, s.railIndicator, s.railIconSelected, s.railIcon, s.railLabelSelected, s.railLabel, true};
}

} // namespace

HomeRail::HomeRail(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("home-rail-area"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    m_rail = new QFrame;
    m_rail->setObjectName(QStringLiteral("home-navigation-rail"));
    m_rail->setAccessibleName(QStringLiteral("导航"));
    auto* column = new QVBoxLayout(m_rail);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);

    m_headBox = new QWidget(m_rail);
    auto* head = new QVBoxLayout(m_headBox);
    // The column already adds 8 pixels at the top, so the 6 left here put the monogram 14 below
    // the rail's edge.
    head->setContentsMargins(0, 14 - 8, 0, 28);
    // The monogram is hidden in the classic layout, so it only needs the colours of the other one.
    const AppTheme::Shell colors = shellColors(false);
    m_head = new Monogram(40, colors.monogram, colors.onMonogram, m_headBox);
    m_head->setObjectName(QStringLiteral("home-rail-monogram"));
    m_head->setFontPixelSize(18);
    head->addWidget(m_head, 0, Qt::AlignHCenter);
    column->addWidget(m_headBox);

    for (int i = 0; i < homeDestinationCount; ++i) {
        const HomeDestinationInfo& d = homeDestinations()[size_t(i)];
        auto* item = new NavigationItem(d.label, d.icon, d.selectedIcon, m_rail);
        item->setObjectName(QStringLiteral("home-rail-destination-%1").arg(i));
        connect(item, &NavigationItem::clicked, this, [this, i] { Q_EMIT destinationClicked(HomeDestination(i)); });
        m_items[size_t(i)] = item;
        column->addWidget(item);
    }
    column->addStretch(1);
    m_settings = PageTopBar::iconButton(QStringLiteral("settings"), QStringLiteral("设置"),
                                        QStringLiteral("open-settings-rail"), shellColors(true).railSettingsIcon, m_rail);
    connect(m_settings, &QToolButton::clicked, this, &HomeRail::settingsClicked);
    column->addSpacing(8);
    column->addWidget(m_settings, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    // The rail was created without a parent; the scroll area takes ownership here. The layout has
    // to be in place before this call for the content to show.
    setWidget(m_rail);
}

// A compact rail with monogram and settings needs 72 * 7 + 100 + 64 = 668 pixels; an extended
// classic one without settings needs 56 * 7 + 16 = 408.
int HomeRail::need(bool extended, bool classicLayout, bool settingsShown)
{
    return (extended ? 56 : 72) * homeDestinationCount + (classicLayout ? 16 : 100) + (settingsShown ? 64 : 0);
}

void HomeRail::render(HomeDestination selected, bool extended, bool classic, bool settingsShown)
{
    const NavigationColors colors = railColors(classic);
    // The optional starts empty and so differs from both values, which makes the first call set
    // the icon. Later calls rebuild it only when the layout changes.
    if (m_settingsIconClassic != classic) {
        m_settingsIconClassic = classic;
        m_settings->setIcon(icons::icon(QStringLiteral("settings"), shellColors(classic).railSettingsIcon, 24));
    }
    m_headBox->setVisible(!classic);
    const int width = extended ? 256 : 80;
    setFixedWidth(width);
    // The scroll area stretches the rail to its viewport but not below this minimum: with 668
    // needed and 600 visible, 68 pixels scroll. Spare height goes to the stretch above the
    // settings button.
    m_rail->setMinimumHeight(need(extended, classic, settingsShown));
    for (int i = 0; i < homeDestinationCount; ++i) {
        NavigationItem* item = m_items[size_t(i)];
        item->setShape(extended ? NavigationItem::Shape::extendedRail : NavigationItem::Shape::rail);
        item->setColors(colors);
        item->setChecked(i == homeDestinationIndex(selected));
    }
    m_settings->setVisible(settingsShown);
}
