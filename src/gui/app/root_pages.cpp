#include "gui/app/root_pages.h"

#include "gui/shell/home_shell.h"
#include "gui/session/login_page.h"

QWidget* createSignInPage(AppState&, std::function<void()> onGuest)
{
    // The root sign-in page: a successful sign-in swaps the root through the sign-in state.
    return new LoginPage({}, [onGuest = std::move(onGuest)](QWidget*) { onGuest(); });
}

QWidget* createHomeShell(AppState&)
{
    return new HomeShell;
}
