/*
 * Frames the home pages with navigation, a top bar and an offline banner, and swaps the page as
 * the selection or the session changes. Session, appearance and theme changes, resizing, showing
 * and selecting all lead to render(), which works out the whole view anew from the current state.
 * render() replaces the page only when its PageKey differs, so other redraws keep the page and
 * what it holds. Login and profile open on top of the shell, and a sign-in or sign-out comes back
 * through the session watch.
 */
#include "gui/shell/home_shell.h"

#include "core/base/task.h"
#include "gui/session/app_scope.h"
#include "core/session/app_state.h"
#include "gui/appearance/appearance_scope.h"
#include "core/appearance/appearance_settings.h"
#include "gui/session/login_page.h"
#include "gui/shell/home_bottom_bar.h"
#include "gui/shell/home_rail.h"
#include "gui/shell/home_top_bar.h"
#include "gui/shell/offline_banner.h"
#include "gui/ui/page_factories.h"
#include "gui/shell/profile_dialog.h"
#include "gui/shell/sign_in_prompt.h"
#include "gui/ui/app_root.h"
#include "gui/appearance/settings_page.h"
#include "gui/ui/theme.h"
#include "gui/ui/navigator.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

// The classic layout has a rail from 600 pixels and an extended one from 1200, so 700 gives a
// compact rail. Otherwise the rail starts at 900 and is not extended; 899 still gets the bottom
// bar.
HomeShell::Navigation HomeShell::navigationFor(int width, bool classicLayout)
{
    if (classicLayout)
        return {width >= 600, width >= 1200};
    return {width >= 900, false};
}

int HomeShell::railNeed(bool extended, bool classicLayout, bool settingsShown)
{
    return HomeRail::need(extended, classicLayout, settingsShown);
}

HomeShell::HomeShell(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("home-shell"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* main = new QHBoxLayout;
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    outer->addLayout(main, 1);

    m_rail = new HomeRail(this);
    connect(m_rail, &HomeRail::destinationClicked, this, &HomeShell::selectDestination);
    connect(m_rail, &HomeRail::settingsClicked, this, [this] { openSettingsPage(this); });
    main->addWidget(m_rail);
    m_railDivider = new QFrame(this);
    m_railDivider->setObjectName(QStringLiteral("home-rail-divider"));
    m_railDivider->setFixedWidth(1);
    main->addWidget(m_railDivider);

    // The content keeps its widgets (and the page's own state) when the rail comes or goes.
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("home-content"));
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    m_topBar = new HomeTopBar(m_content);
    // The phase is read at the click, so the button acts on the session as it is then, not as it
    // was last drawn.
    connect(m_topBar, &HomeTopBar::accountClicked, this, [this] {
        if (AppScope::of(this).phase() == SessionPhase::signedIn)
            showProfile();
        else
            openLogin();
    });
    content->addWidget(m_topBar);
    m_banner = new OfflineBanner(m_content);
    content->addWidget(m_banner);
    m_pageHost = new QVBoxLayout;
    m_pageHost->setContentsMargins(0, 0, 0, 0);
    content->addLayout(m_pageHost, 1);
    main->addWidget(m_content, 1);

    m_bottomBar = new HomeBottomBar(this);
    connect(m_bottomBar, &HomeBottomBar::destinationClicked, this, &HomeShell::selectDestination);
    outer->addWidget(m_bottomBar);

    // All three sources share one full redraw, so there is no partial update to keep in step.
    AppScope::watch(this, [this] { render(); });
    AppearanceScope::watch(this, [this] { render(); });
    connect(KorrinTheme::notifier(), &ThemeNotifier::changed, this, [this] { render(); });
    render();
}

// An enum class can hold any int through a cast, so the range is checked before the value is
// stored and used as a table index. Choosing the current destination again redraws but keeps its
// page.
void HomeShell::selectDestination(HomeDestination destination)
{
    const int index = homeDestinationIndex(destination);
    if (index < 0 || index >= homeDestinationCount)
        return;
    m_state.destination = destination;
    render();
}

// The choice between rail and bottom bar depends on the width, so it is made again on each resize.
void HomeShell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    render();
}

// The answer of pushedOverSignIn() depends on the shell's ancestors, so the view is brought up to
// date when it is shown.
void HomeShell::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    render();
}

// Climbs from the shell to the ancestor that is a direct child of the navigator and compares it
// with the navigator's root page. A shell inside the root page gives false, one inside a page
// pushed later gives true, and no navigator gives false.
bool HomeShell::pushedOverSignIn() const
{
    const Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return false;
    for (const QWidget* w = this; w; w = w->parentWidget()) {
        if (w->parentWidget() == navigator)
            return w != navigator->root();
    }
    return false;
}

void HomeShell::render()
{
    // Drawn once under the window's root: the watches call back when the shell is placed.
    if (!AppScope::maybeOf(this))
        return;
    const AppState& state = AppScope::of(this);
    const AppearanceSettings* appearance = AppearanceScope::maybeOf(this);
    // Without an appearance scope the layout counts as not classic and the settings button is
    // hidden.
    const bool classic = appearance && appearance->layout() == LocalMediaLayout::classic;
    const bool signedIn = state.phase() == SessionPhase::signedIn;
    const bool settingsShown = appearance != nullptr;

    m_state.navigation = navigationFor(width(), classic);
    const bool rail = m_state.navigation.rail;
    m_rail->setVisible(rail);
    m_railDivider->setVisible(rail);
    m_bottomBar->setVisible(!rail);
    // Only the visible navigation is updated. The other may hold an old selection, but it is
    // rendered in the same pass that shows it.
    if (rail) {
        m_rail->render(m_state.destination, m_state.navigation.extended, classic, settingsShown);
    } else {
        m_bottomBar->render(m_state.destination);
    }

    const HomeDestinationInfo& destination = homeDestinationInfo(m_state.destination);
    m_topBar->setVisible(m_state.destination != HomeDestination::localMedia);
    m_topBar->render(destination.label, classic, signedIn, !signedIn && pushedOverSignIn(), settingsShown);
    m_banner->setVisible(state.offline());

    // The prompt flag is part of the key, so signing in on the vocabulary page changes {3, true}
    // to {3, false} and brings in the real page. Courses stay {1, false} either way, and their
    // page is kept.
    const bool prompt = !signedIn && destination.needsAccount;
    const PageKey key{homeDestinationIndex(m_state.destination), prompt};
    if (!(key == m_pageKey))
        replacePage(key);
}

void HomeShell::replacePage(const PageKey& key)
{
    // Stored before the new page is built, so a render() triggered meanwhile sees a matching key
    // and does not start a second replacement.
    m_pageKey = key;
    if (m_page) {
        m_pageHost->removeWidget(m_page);
        m_page->hide();
        // A page's own callback can lead here through selectDestination(), so the page must not be
        // deleted while its code is still running. It is hidden now because the deletion waits for
        // the event loop.
        m_page->deleteLater();
        m_page = nullptr;
    }
    const HomeDestination destination = HomeDestination(key.index);
    const HomeDestinationInfo& info = homeDestinationInfo(destination);
    if (key.prompt) {
        m_page = makeSignInPrompt(info.label, [this] { openLogin(); });
    } else {
        PageContext context;
        if (destination == HomeDestination::overview) {
            // The dashboard lives across sign-in changes, so its callbacks check the state when run.
            QPointer<HomeShell> self(this);
            // Acts only while signed in, whereas the courses callback below acts only while not
            // signed in.
            context.onOpenVocabulary = [self] {
                if (self && AppScope::of(self).phase() == SessionPhase::signedIn)
                    self->selectDestination(HomeDestination::vocabulary);
            };
            context.onOpenCourses = [self] {
                if (self && AppScope::of(self).phase() != SessionPhase::signedIn)
                    self->selectDestination(HomeDestination::courses);
            };
        }
        const AppRoot* root = AppRoot::of(this);
        m_page = root ? root->pages().create(info.slot, context) : nullptr;
        // Covers both a missing root and a factory that returns nothing, since the lines below use
        // m_page without a test.
        if (!m_page)
            m_page = PageFactories::placeholder(info.slot);
    }
    // setParent() hides a widget, which is why show() follows.
    m_page->setParent(m_content);
    m_pageHost->addWidget(m_page, 1);
    m_page->show();
}

// Does nothing outside a navigator. The callback holds the navigator rather than the shell and
// checks that it still exists before popping the login page.
void HomeShell::openLogin()
{
    auto* navigator = Navigator::of(this);
    if (!navigator)
        return;
    QPointer<Navigator> nav(navigator);
    auto* login = new LoginPage([nav] {
        if (nav)
            nav->pop();
    });
    navigator->push(login);
}

// The callback may run after the shell is gone, so it checks self before starting the sign-out.
void HomeShell::showProfile()
{
    QPointer<HomeShell> self(this);
    showProfileDialog(this, [self] {
        if (self)
            startTask(self, self->signOut());
    });
}

// Not a coroutine itself: it passes on the task of signOutFrom() and touches no member after a
// wait.
QCoro::Task<void> HomeShell::signOut()
{
    return signOutFrom(this);
}
