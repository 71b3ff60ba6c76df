#pragma once

#include "core/app/app_services.h"

class QWidget;

// Reaches the program's services from any widget placed under the window's root, the same way
// AppScope reaches the sign-in state. Pages ask when they use a service, not when they are built.
class ServiceScope {
public:
    ServiceScope() = delete;

    // The services, or nullptr when the widget is not under a root that provides them.
    static AppServices* maybeOf(const QWidget* widget);
    // The services; they must be provided (a programming error otherwise).
    static AppServices& of(const QWidget* widget);
    // The registered file dialogs, or nullptr (no services above the widget, or none registered).
    static FileDialogs* fileDialogs(const QWidget* widget);
};
