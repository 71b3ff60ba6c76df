/*
 * Looks up the sign-in state through the app root above a widget; a missing root or state gives
 * null from `maybeOf` and `watch`, while `of` ends the program.
 */
#include "gui/session/app_scope.h"

#include "core/session/app_state.h"
#include "gui/ui/app_root.h"

AppState* AppScope::maybeOf(const QWidget* widget)
{
    AppRoot* root = AppRoot::of(widget);
    return root ? root->lookup<AppState>() : nullptr;
}

AppState& AppScope::of(const QWidget* widget)
{
    AppState* state = maybeOf(widget);
    if (!state)
        qFatal("AppScope::of: no sign-in state above this widget");
    return *state;
}

AppState* AppScope::watch(QWidget* widget, std::function<void()> onChange)
{
    AppState* state = maybeOf(widget);
    // The widget is the connection's context, so the subscription ends with it; onChange is not
    // run for the current state.
    if (state)
        QObject::connect(state, &AppState::changed, widget, std::move(onChange));
    return state;
}
