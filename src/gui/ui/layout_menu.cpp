/*
 * Fills a menu with one checkable entry per layout, of which the group keeps one checked, and
 * opens it below the button on a click. A choice goes to the callback and leaves m_layout alone,
 * so layout() keeps returning the value given at construction.
 */
#include "gui/ui/layout_menu.h"

#include "gui/ui/theme.h"

#include <QActionGroup>
#include <QMenu>

LocalMediaLayoutMenu::LocalMediaLayoutMenu(LocalMediaLayout layout,
                                           std::function<void(LocalMediaLayout)> onSelected, QWidget* parent)
    : QToolButton(parent), m_layout(layout), m_onSelected(std::move(onSelected)), m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("local-layout-menu"));
    setProperty("variant", QStringLiteral("icon"));
    setIcon(KorrinTheme::icon(QStringLiteral("dashboard_customize")));
    setIconSize(QSize(20, 20));
    setToolTip(QStringLiteral("界面布局"));
    setAutoRaise(true);

    auto* group = new QActionGroup(m_menu);
    group->setExclusive(true);
    for (LocalMediaLayout value : localMediaLayouts) {
        QAction* action = m_menu->addAction(localMediaLayoutLabel(value));
        action->setObjectName(QStringLiteral("local-layout-") + localMediaLayoutName(value));
        action->setCheckable(true);
        action->setChecked(value == m_layout);
        group->addAction(action);
        // Choosing the current layout reports it too.
        connect(action, &QAction::triggered, this, [this, value] {
            // Calling an empty std::function throws, so a null callback is skipped.
            if (m_onSelected)
                m_onSelected(value);
        });
    }
    connect(this, &QToolButton::clicked, this, &LocalMediaLayoutMenu::openMenu);
}

void LocalMediaLayoutMenu::openMenu()
{
    // Keyboard navigation then starts from the checked entry.
    for (QAction* action : m_menu->actions())
        if (action->isChecked())
            m_menu->setActiveAction(action);
    // popup() returns at once; the choice arrives later through the action's triggered signal.
    m_menu->popup(mapToGlobal(QPoint(0, height())));
}
