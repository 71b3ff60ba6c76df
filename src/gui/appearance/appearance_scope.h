#pragma once

#include <functional>

class AppearanceSettings;
class QWidget;

// Reaches the program's appearance settings from any widget placed under the window's root.
class AppearanceScope {
public:
    AppearanceScope() = delete;

    // The settings, or nullptr when the widget is not under a root that provides them.
    static AppearanceSettings* maybeOf(const QWidget* widget);
    // The settings; they must be provided (a programming error otherwise).
    static AppearanceSettings& of(const QWidget* widget);
    // maybeOf, and when found calls `onChange` on every change for as long as `widget` lives.
    static AppearanceSettings* watch(QWidget* widget, std::function<void()> onChange);
};
