#pragma once

// For screenshots: a grab taken after this shows the settled screen. A repaint is requested at
// low priority, so the layout requests posted before it (and by them) run first, and item views
// lay out their items before they paint.

#include "support/run_task.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <QWidget>

namespace test_support {

// Asks the widget to repaint and spins until it or a child has painted (opaque children take
// their parent's paint). False when nothing painted in time: a hidden widget never paints.
inline bool waitPainted(QWidget* widget, int timeoutMs = 10000)
{
    struct PaintWatch : QObject {
        QWidget* target = nullptr;
        bool painted = false;
        bool eventFilter(QObject* object, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && object->isWidgetType()) {
                auto* w = static_cast<QWidget*>(object);
                painted = painted || w == target || target->isAncestorOf(w);
            }
            return false;
        }
    } watch;
    watch.target = widget;
    QCoreApplication::instance()->installEventFilter(&watch);
    widget->update();
    const bool painted = spinUntil([&] { return watch.painted; }, timeoutMs);
    QCoreApplication::instance()->removeEventFilter(&watch);
    return painted;
}

// Of the widgets of `window` with these object names, each one that a grab of the window would
// not show whole: missing, hidden, or reaching past the window's edge. A screenshot test asserts
// with it that the picture shows what it was taken for.
inline QStringList notFullyShown(QWidget* window, const QStringList& names)
{
    QStringList wrong;
    for (const QString& name : names) {
        const QList<QWidget*> found = window->findChildren<QWidget*>(name);
        QWidget* shown = nullptr;
        for (QWidget* w : found) {
            if (w->isVisible())
                shown = w;
        }
        if (found.isEmpty())
            wrong << name + QStringLiteral(" (missing)");
        else if (!shown)
            wrong << name + QStringLiteral(" (hidden)");
        else if (!window->rect().contains(QRect(shown->mapTo(window, QPoint(0, 0)), shown->size())))
            wrong << name + QStringLiteral(" (cut off)");
    }
    return wrong;
}

} // namespace test_support
