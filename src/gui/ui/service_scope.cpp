/*
 * Finds the root above a widget and asks it for the services; of() and fileDialogs() both go
 * through maybeOf() and differ in what they do when it finds nothing.
 */
#include "gui/ui/service_scope.h"

#include "core/app/app_services.h"
#include "gui/ui/app_root.h"

AppServices* ServiceScope::maybeOf(const QWidget* widget)
{
    AppRoot* root = AppRoot::of(widget);
    return root ? root->lookup<AppServices>() : nullptr;
}

AppServices& ServiceScope::of(const QWidget* widget)
{
    AppServices* services = maybeOf(widget);
    if (!services)
        qFatal("ServiceScope::of: no services above this widget");
    return *services;
}

FileDialogs* ServiceScope::fileDialogs(const QWidget* widget)
{
    AppServices* services = maybeOf(widget);
    return services ? services->platform().fileDialogs() : nullptr;
}
