#include "root_pages.h"

#include "app_state.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QWidget* placeholder(const QString& objectName, const QString& title, const QString& line)
{
    auto* page = new QWidget;
    page->setObjectName(objectName);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    auto* heading = new QLabel(title, page);
    heading->setAlignment(Qt::AlignCenter);
    QFont f = heading->font();
    f.setPixelSize(24);
    f.setBold(true);
    heading->setFont(f);
    layout->addWidget(heading);
    auto* text = new QLabel(line, page);
    text->setObjectName(objectName + QStringLiteral("-text"));
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addStretch();
    return page;
}

} // namespace

QWidget* createSignInPage(AppState&, std::function<void()> onGuest)
{
    QWidget* page = placeholder(QStringLiteral("sign-in-placeholder"), QStringLiteral("登录"),
                                QStringLiteral("登录页面即将推出"));
    auto* guest = new QPushButton(QStringLiteral("先随便看看"), page);
    guest->setObjectName(QStringLiteral("continue-as-guest"));
    QObject::connect(guest, &QPushButton::clicked, page, [onGuest] { onGuest(); });
    static_cast<QVBoxLayout*>(page->layout())->insertWidget(3, guest, 0, Qt::AlignHCenter);
    return page;
}

QWidget* createHomeShell(AppState& state)
{
    return placeholder(QStringLiteral("home-shell-placeholder"), QStringLiteral("Veldmark"),
                       state.phase() == SessionPhase::signedIn ? state.displayName() : QStringLiteral("游客"));
}
