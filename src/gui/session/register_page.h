#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

class FormField;
class QLabel;
class QPushButton;

// Creates an account from a user name and a password. Pushed with a result: pops with the
// created user name, or with nothing when the learner leaves.
class RegisterPage : public QWidget {
    Q_OBJECT
public:
    explicit RegisterPage(QWidget* parent = nullptr);

    bool busy() const { return m_state.busy; }
    QCoro::Task<void> submit();

private:
    struct State {
        bool busy = false;
        QString error;
    };
    void render();
    // Puts the focus in the first field with an error, or the first field when none has one.
    void focusFirstFault();

    State m_state;
    quint64 m_generation = 0;
    FormField* m_username;
    FormField* m_password;
    FormField* m_confirmation;
    QLabel* m_error;
    QPushButton* m_submit;
};
