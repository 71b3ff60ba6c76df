#pragma once

#include <functional>

class AppState;
class QWidget;

// The pages the root screen shows by sign-in phase.

// Shown while signed out. `onGuest` opens the home shell over it for a guest.
QWidget* createSignInPage(AppState& state, std::function<void()> onGuest);
// Shown while signed in, and pushed over the sign-in page for a guest.
QWidget* createHomeShell(AppState& state);
