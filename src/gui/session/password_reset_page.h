#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

class AccountService;
class FormField;
class QButtonGroup;
class QFrame;
class QLabel;
class QPushButton;

// Sets a new password in two steps: ask the service to send a reset token and a code over
// e-mail or SMS, then enter them with the new password.
class PasswordResetPage : public QWidget {
    Q_OBJECT
public:
    explicit PasswordResetPage(QWidget* parent = nullptr);

    bool busy() const { return m_state.busy; }
    bool requested() const { return m_state.requested; }
    QString channel() const { return m_state.channel; }

    QCoro::Task<void> request();
    QCoro::Task<void> confirm();

private:
    struct State {
        QString channel = QStringLiteral("email");
        bool requested = false;
        bool busy = false;
        QString message;
        bool messageIsError = false;
    };
    void render();
    void showMessage(const QString& message, bool error = false);
    // Runs one account call as the page's busy work; true when it succeeded and the page still
    // lives.
    QCoro::Task<bool> run(std::function<QCoro::Task<void>(AccountService&)> call);

    State m_state;
    FormField* m_identifier;
    FormField* m_token;
    FormField* m_code;
    FormField* m_newPassword;
    QPushButton* m_email;
    QPushButton* m_sms;
    QPushButton* m_send;
    QWidget* m_secondStep;
    QPushButton* m_confirm;
    QLabel* m_message;
};
