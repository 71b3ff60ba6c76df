#include "gui/ui/layout_button.h"

#include <QLayout>

LayoutButton::LayoutButton(QWidget* parent) : QPushButton(parent) {}

QSize LayoutButton::sizeHint() const
{
    return layout() ? layout()->totalSizeHint().expandedTo(minimumSize()) : QPushButton::sizeHint();
}

QSize LayoutButton::minimumSizeHint() const
{
    return layout() ? layout()->totalMinimumSize().expandedTo(minimumSize()) : QPushButton::minimumSizeHint();
}
