#pragma once

#include <functional>

class AppState;
class QWidget;

// Reaches the program's sign-in state from any widget placed under the window's root.
class AppScope {
public:
    AppScope() = delete;

    // The state, or nullptr when the widget is not under a root that provides it.
    static AppState* maybeOf(const QWidget* widget);
    // The state; it must be provided (a programming error otherwise).
    static AppState& of(const QWidget* widget);
    // maybeOf, and when found calls `onChange` on every change for as long as `widget` lives.
    static AppState* watch(QWidget* widget, std::function<void()> onChange);
};
