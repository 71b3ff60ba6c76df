#pragma once

// What a screen reader would read on a page: every visible button has a name, and no icon glyph
// reads as its ligature ("format_quote", "refresh").

#include "gui/ui/theme.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace test_support {

inline QString accessibleName(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// How a control is told apart in a failure: its object name, else its class and its parent's name.
inline QString controlName(QWidget* widget)
{
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    const QWidget* parent = widget->parentWidget();
    return QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" in ")
        + (parent ? parent->objectName() : QString());
}

// The visible controls of `page` that read out wrongly.
inline QStringList misreadControls(QWidget* page)
{
    const QString glyphFamily = KorrinTheme::iconFont(20).family();
    QStringList wrong;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        if (!widget->isVisible())
            continue;
        const QString name = accessibleName(widget);
        if (qobject_cast<QAbstractButton*>(widget) && name.trimmed().isEmpty())
            wrong.append(controlName(widget) + QStringLiteral(" (no name)"));
        auto* label = qobject_cast<QLabel*>(widget);
        if (label && label->font().family() == glyphFamily && name == label->text())
            wrong.append(controlName(widget) + QStringLiteral(" reads ") + name);
    }
    return wrong;
}

} // namespace test_support
