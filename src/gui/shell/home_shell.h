#pragma once

#include "gui/shell/home_destinations.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class HomeBottomBar;
class HomeRail;
class HomeTopBar;
class OfflineBanner;
class QFrame;
class QVBoxLayout;

// The main window content for signed-in learners and guests: seven destinations behind a
// navigation rail (wide windows) or a bottom bar (narrow ones), a top bar, the offline banner,
// the sign-in prompt for guests and the profile dialog with sign-out.
class HomeShell : public QWidget {
    Q_OBJECT
public:
    struct Navigation {
        bool rail = false;
        bool extended = false;
        bool operator==(const Navigation&) const = default;
    };
    // Rail or bottom bar for the width available to the shell and the layout in force.
    static Navigation navigationFor(int width, bool classicLayout);
    // The height the rail needs before it has to scroll.
    static int railNeed(bool extended, bool classicLayout, bool settingsShown);

    explicit HomeShell(QWidget* parent = nullptr);

    HomeDestination selected() const { return m_state.destination; }
    void selectDestination(HomeDestination destination);
    Navigation navigation() const { return m_state.navigation; }
    // The page of the selected destination (or the sign-in prompt).
    QWidget* currentPage() const { return m_page; }

    // Profile dialog and sign-out; public so tests can drive them.
    void showProfile();
    QCoro::Task<void> signOut();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct State {
        HomeDestination destination = HomeDestination::overview;
        Navigation navigation;
    };
    struct PageKey {
        int index = -1;
        bool prompt = false;
        bool operator==(const PageKey&) const = default;
    };

    void render();
    void replacePage(const PageKey& key);
    void openLogin();
    bool pushedOverSignIn() const;

    State m_state;
    PageKey m_pageKey;

    HomeRail* m_rail;
    QFrame* m_railDivider;
    QWidget* m_content;
    HomeTopBar* m_topBar;
    OfflineBanner* m_banner;
    QVBoxLayout* m_pageHost;
    QWidget* m_page = nullptr;
    HomeBottomBar* m_bottomBar;
};
