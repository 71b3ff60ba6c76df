#include "gui/shell/sign_in_prompt.h"

#include "gui/ui/centered_column.h"
#include "gui/ui/plain_label.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QWidget* makeSignInPrompt(const QString& title, std::function<void()> onLogin)
{
    // A column as wide as the page allows (up to 420), in the middle of the page: its wrapped
    // text and the button below take the height they need, and a short window scrolls.
    auto* prompt = new CenteredColumn(420, true);
    prompt->setObjectName(QStringLiteral("sign-in-prompt"));
    QWidget* box = prompt->column();
    QVBoxLayout* column = prompt->columnLayout();
    auto* heading = plainLabel(title, box, {.wrap = true, .pixelSize = 24, .weight = QFont::Bold});
    heading->setObjectName(QStringLiteral("sign-in-prompt-title"));
    heading->setProperty("role", QStringLiteral("headline"));
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    column->addSpacing(12);
    auto* text = plainLabel(QStringLiteral("登录后会保存到你的账号。课程、查词和本地媒体可以先用。"), box,
                            {.objectName = QStringLiteral("sign-in-prompt-text"), .wrap = true, .pixelSize = 14,
                             .weight = QFont::Normal});
    text->setProperty("role", QStringLiteral("secondary"));
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addSpacing(20);
    auto* button = new QPushButton(QStringLiteral("登录"), box);
    button->setObjectName(QStringLiteral("sign-in-prompt-login"));
    button->setProperty("variant", QStringLiteral("filled"));
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, prompt, std::move(onLogin));
    column->addWidget(button, 0, Qt::AlignHCenter);
    return prompt;
}
