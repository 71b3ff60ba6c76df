/*
 * Places the layout menu in the page's top bar and passes the learner's choice to the engine,
 * which the menu's handler holds by reference.
 */
#include "gui/local_learning/learning_view.h"

#include "gui/ui/layout_menu.h"
#include "gui/ui/page_top_bar.h"

#include <QBoxLayout>
#include <QToolButton>

LocalMediaLayoutMenu* LocalLearningView::addLayoutMenu(PageTopBar* bar, LocalMediaLearningState& state)
{
    auto* menu = new LocalMediaLayoutMenu(state.fields().layout, [&state](LocalMediaLayout layout) {
        state.changeLayout(layout);
    }, bar);
    menu->setFocusPolicy(Qt::NoFocus);
    auto* row = qobject_cast<QBoxLayout*>(bar->layout());
    QToolButton* settings = bar->findChild<QToolButton*>(QStringLiteral("open-settings"));
    // Stays -1 without a box layout or settings button, or when the button sits outside this row;
    // the menu then goes in as a trailing item.
    const int at = row && settings ? row->indexOf(settings) : -1;
    if (row && at >= 0)
        row->insertWidget(at, menu);
    else
        bar->addTrailing(menu);
    return menu;
}
