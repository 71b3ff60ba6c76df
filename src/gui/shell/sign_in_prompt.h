#pragma once

#include <QString>

#include <functional>

class QWidget;

// Stands in for a destination that needs an account while a guest uses the shell.
QWidget* makeSignInPrompt(const QString& title, std::function<void()> onLogin);
