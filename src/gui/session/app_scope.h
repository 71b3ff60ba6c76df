#pragma once

#include "core/session/app_state.h"
#include "gui/ui/scope.h"

// Reaches the program's sign-in state from any widget placed under the window's root.
using AppScope = Scope<AppState>;
