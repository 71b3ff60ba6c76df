#pragma once

#include <QWidget>

class QAbstractButton;
class QLabel;

// The placeholder of an empty list: an icon, what is empty, what the learner can do about it,
// and optionally a filled button, centred in the space given. `icon` is an icon-font name
// ("inbox", "menu_book" ...); colours come from the theme in force.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(const QString& icon, const QString& title, const QString& message,
               QAbstractButton* action = nullptr, QWidget* parent = nullptr);

    QLabel* iconLabel() const { return m_icon; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* messageLabel() const { return m_message; }
    QAbstractButton* action() const { return m_action; }

private:
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_message;
    QAbstractButton* m_action;
};
