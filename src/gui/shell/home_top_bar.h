#pragma once

#include <QFrame>

class Monogram;
class QLabel;
class QPushButton;
class QToolButton;

// The shell's top bar: back to the sign-in page (guests), the destination's title, the tools and
// settings buttons and the account button.
class HomeTopBar : public QFrame {
    Q_OBJECT
public:
    explicit HomeTopBar(QWidget* parent = nullptr);

    void render(const QString& title, bool classic, bool signedIn, bool backShown, bool settingsShown);

Q_SIGNALS:
    void accountClicked();

private:
    QToolButton* m_back;
    QLabel* m_eyebrow;
    QLabel* m_title;
    QToolButton* m_tools;
    QToolButton* m_settings;
    QPushButton* m_account;
    Monogram* m_avatar;
    QLabel* m_accountLabel;
};
