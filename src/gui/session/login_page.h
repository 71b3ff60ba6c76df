#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

class BusyIndicator;
class FormField;
class QHBoxLayout;
class PageTopBar;
class QLabel;
class QPushButton;
class QToolButton;

// The sign-in page: the root page while signed out, and pushed where an action needs an account.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    // Called after a successful sign-in; when set, the top bar offers a back button.
    using LoggedIn = std::function<void()>;
    // When set, the guest entry is shown; it receives the page.
    using Guest = std::function<void(QWidget* page)>;

    explicit LoginPage(LoggedIn onLoggedIn = {}, Guest onGuest = {}, QWidget* parent = nullptr);

    // The promotional panel shows beside the form from this width on, except in the classic layout.
    static constexpr int visualMinWidth = 850;
    static bool showsVisual(int width, bool classicLayout) { return width >= visualMinWidth && !classicLayout; }

    bool busy() const { return m_state.busy; }

    // Validates and signs in; does nothing while a sign-in runs.
    QCoro::Task<void> submit();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct State {
        bool busy = false;
        bool passwordHidden = true;
        QString error;
    };

    void render();
    bool classicLayout() const;
    QCoro::Task<void> openRegister();

    State m_state;
    LoggedIn m_onLoggedIn;
    Guest m_onGuest;
    quint64 m_generation = 0;

    PageTopBar* m_topBar = nullptr;
    QHBoxLayout* m_body;
    QWidget* m_visual = nullptr;   // made the first time it shows
    QWidget* m_brandBadge;
    FormField* m_account;
    FormField* m_password;
    QToolButton* m_passwordToggle;
    QLabel* m_error;
    QPushButton* m_submit;
    BusyIndicator* m_spinner;
    QPushButton* m_guest = nullptr;
    QPushButton* m_register;
    bool m_focused = false;
};
