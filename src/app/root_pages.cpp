#include "root_pages.h"

#include "pages/home_shell.h"
#include "pages/login_page.h"

QWidget* createSignInPage(AppState&, std::function<void()> onGuest)
{
    // The root sign-in page: a successful sign-in swaps the root through the sign-in state.
    return new LoginPage({}, [onGuest = std::move(onGuest)](QWidget*) { onGuest(); });
}

QWidget* createHomeShell(AppState&)
{
    return new HomeShell;
}
