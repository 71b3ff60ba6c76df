/*
 * Finds the appearance settings through the AppRoot above a widget; of and watch both go through
 * maybeOf and differ in how they treat null.
 */
#include "gui/appearance/appearance_scope.h"

#include "core/appearance/appearance_settings.h"
#include "gui/ui/app_root.h"

AppearanceSettings* AppearanceScope::maybeOf(const QWidget* widget)
{
    AppRoot* root = AppRoot::of(widget);
    return root ? root->lookup<AppearanceSettings>() : nullptr;
}

AppearanceSettings& AppearanceScope::of(const QWidget* widget)
{
    AppearanceSettings* settings = maybeOf(widget);
    if (!settings)
        qFatal("AppearanceScope::of: no appearance settings above this widget");
    return *settings;
}

// Looks up once, at the call: without settings nothing is connected and null is returned. The
// connection ends with `widget`.
AppearanceSettings* AppearanceScope::watch(QWidget* widget, std::function<void()> onChange)
{
    AppearanceSettings* settings = maybeOf(widget);
    if (settings)
        QObject::connect(settings, &AppearanceSettings::changed, widget, std::move(onChange));
    return settings;
}
