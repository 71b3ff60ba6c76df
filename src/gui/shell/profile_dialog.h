#pragma once

#include <QCoro/QCoroTask>

#include <functional>

class QWidget;

// The signed-in learner's profile (account, e-mail, phone, role) with a sign-out button, which
// runs `onSignOut` for as long as `context` lives.
void showProfileDialog(QWidget* context, std::function<void()> onSignOut);

// Signs out; when answers wait to be synchronised, asks first over `from`'s window.
QCoro::Task<void> signOutFrom(QWidget* from);
