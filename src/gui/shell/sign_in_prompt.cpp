#include "gui/shell/sign_in_prompt.h"

#include "gui/ui/plain_label.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QWidget* makeSignInPrompt(const QString& title, std::function<void()> onLogin)
{
    auto* prompt = new QWidget;
    prompt->setObjectName(QStringLiteral("sign-in-prompt"));
    auto* outer = new QVBoxLayout(prompt);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    auto* box = new QWidget(prompt);
    box->setMaximumWidth(420);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* heading = plainLabel(title, box, {.pixelSize = 24, .weight = QFont::Bold});
    heading->setObjectName(QStringLiteral("sign-in-prompt-title"));
    heading->setProperty("role", QStringLiteral("headline"));
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    column->addSpacing(12);
    auto* text = plainLabel(QStringLiteral("登录后会保存到你的账号。课程、查词和本地媒体可以先用。"), box, {.pixelSize = 14, .weight = QFont::Normal});
    text->setProperty("role", QStringLiteral("secondary"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(20);
    auto* button = new QPushButton(QStringLiteral("登录"), box);
    button->setObjectName(QStringLiteral("sign-in-prompt-login"));
    button->setProperty("variant", QStringLiteral("filled"));
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, prompt, std::move(onLogin));
    column->addWidget(button, 0, Qt::AlignHCenter);
    outer->addWidget(box, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    return prompt;
}
