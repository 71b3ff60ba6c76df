#pragma once

#include "core/appearance/appearance_settings.h"
#include "gui/ui/scope.h"

// Reaches the program's appearance settings from any widget placed under the window's root.
using AppearanceScope = Scope<AppearanceSettings>;
