/*
 * Answers size questions from the button's layout when it has one, and from QPushButton otherwise.
 * The layout's total sizes include its margins, and an explicitly set minimum size acts as a floor
 * under the hints and the height for a width.
 */
#include "gui/ui/layout_button.h"

#include <QLayout>

#include <algorithm>

LayoutButton::LayoutButton(QWidget* parent) : QPushButton(parent) {}

QSize LayoutButton::sizeHint() const
{
    return layout() ? layout()->totalSizeHint().expandedTo(minimumSize()) : QPushButton::sizeHint();
}

QSize LayoutButton::minimumSizeHint() const
{
    return layout() ? layout()->totalMinimumSize().expandedTo(minimumSize()) : QPushButton::minimumSizeHint();
}

bool LayoutButton::hasHeightForWidth() const
{
    return layout() ? layout()->hasHeightForWidth() : QPushButton::hasHeightForWidth();
}

int LayoutButton::heightForWidth(int width) const
{
    if (!layout() || !layout()->hasHeightForWidth())
        return QPushButton::heightForWidth(width);
    return std::max(layout()->totalHeightForWidth(width), minimumHeight());
}
