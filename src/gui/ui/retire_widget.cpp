#include "gui/ui/retire_widget.h"

#include <QWidget>

void retireLater(QWidget* widget)
{
    widget->hide();
    // Hiding moves the focus on when the window is active; clearing it then walks the whole chain
    // of ancestors, which a reparent no longer can.
    if (QWidget* remembered = widget->focusWidget())
        remembered->clearFocus();
    widget->setParent(nullptr);
    widget->deleteLater();
}
