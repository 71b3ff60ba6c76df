#pragma once

#include <functional>

#include <QObject>
#include <QWidget>

#include "gui/ui/app_root.h"

// Reaches one of the long-lived objects the window's root provides (see AppRoot::provide) from
// any widget placed under that root. T is a QObject with a `changed()` signal.
template <typename T>
class Scope {
public:
    Scope() = delete;

    // The object, or nullptr when the widget is not under a root that provides it.
    static T* maybeOf(const QWidget* widget)
    {
        AppRoot* root = AppRoot::of(widget);
        return root ? root->lookup<T>() : nullptr;
    }

    // The object; it must be provided (a programming error otherwise).
    static T& of(const QWidget* widget)
    {
        T* object = maybeOf(widget);
        if (!object)
            qFatal("Scope::of: no %s above this widget", T::staticMetaObject.className());
        return *object;
    }

    // Calls `onChange` on every change of the object for as long as `widget` lives, and returns
    // the object. A widget not under a root yet gets nullptr: it is watched from the moment it is
    // placed under one that provides the object, and `onChange` runs once then. Ask once.
    static T* watch(QWidget* widget, std::function<void()> onChange)
    {
        if (AppRoot* root = AppRoot::of(widget)) {
            T* object = root->lookup<T>();
            if (object)
                QObject::connect(object, &T::changed, widget, std::move(onChange));
            return object;
        }
        AppRoot::whenPlaced(widget, [widget, onChange = std::move(onChange)](AppRoot& root) {
            if (T* object = root.lookup<T>()) {
                QObject::connect(object, &T::changed, widget, onChange);
                onChange();
            }
        });
        return nullptr;
    }
};
