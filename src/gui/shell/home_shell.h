#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <array>
#include <functional>

class AppState;

class NavigationItem;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class Monogram;

// The main window content for signed-in learners and guests: seven destinations behind a
// navigation rail (wide windows) or a bottom bar (narrow ones), a top bar, the offline banner,
// the sign-in prompt for guests and the profile dialog with sign-out.
class HomeShell : public QWidget {
    Q_OBJECT
public:
    struct Destination {
        QString label;
        QString icon;
        QString selectedIcon;
        bool needsAccount;
    };
    static const std::array<Destination, 7>& destinations();
    static constexpr int localMediaIndex = 6;

    struct Navigation {
        bool rail = false;
        bool extended = false;
        bool operator==(const Navigation&) const = default;
    };
    // Rail or bottom bar for the width available to the shell and the layout in force.
    static Navigation navigationFor(int width, bool classicLayout);
    // The height the rail needs before it has to scroll.
    static int railNeed(bool extended, bool classicLayout, bool settingsShown);

    // The first user-perceived character of the name, in upper case.
    static QString avatarLetter(const QString& name);

    explicit HomeShell(QWidget* parent = nullptr);

    int selectedIndex() const { return m_state.index; }
    void selectDestination(int index);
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
        int index = 0;
        Navigation navigation;
    };
    struct PageKey {
        int index = -1;
        bool prompt = false;
        bool operator==(const PageKey&) const = default;
    };

    void buildRail();
    void buildBottomBar();
    void buildTopBar();
    void buildBanner();
    void render();
    void renderRail(bool classic, bool settingsShown, bool restyle);
    void renderTopBar(bool classic, bool signedIn, bool settingsShown, bool restyle);
    void replacePage(const PageKey& key, bool signedIn);
    QWidget* makeSignInPrompt(const QString& title);
    void openLogin();
    bool pushedOverSignIn() const;

    State m_state;
    PageKey m_pageKey;
    int m_look = -1;

    QScrollArea* m_railArea;
    QFrame* m_rail;
    Monogram* m_railHead;
    QWidget* m_railHeadBox;
    std::array<NavigationItem*, 7> m_railItems{};
    QToolButton* m_railSettings;
    QFrame* m_railDivider;

    QWidget* m_content;
    QFrame* m_topBar;
    QToolButton* m_back;
    QLabel* m_eyebrow;
    QLabel* m_title;
    QToolButton* m_tools;
    QToolButton* m_settings;
    QPushButton* m_account;
    Monogram* m_avatar;
    QLabel* m_accountLabel;
    QFrame* m_banner;
    QVBoxLayout* m_pageHost;
    QWidget* m_page = nullptr;

    QFrame* m_bottomBar;
    std::array<NavigationItem*, 7> m_barItems{};
};
