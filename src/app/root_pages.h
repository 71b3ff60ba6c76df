#pragma once

#include <functional>

class AppState;
class QWidget;

// The pages the root screen shows by sign-in phase. Simple stand-ins until the sign-in page and
// the home shell exist; swap the bodies in root_pages.cpp for the real pages.

// Shown while signed out. `onGuest` opens the home shell over it for a guest.
QWidget* createSignInPage(AppState& state, std::function<void()> onGuest);
// Shown while signed in, and pushed over the sign-in page for a guest.
QWidget* createHomeShell(AppState& state);
