/*
 * Builds the bar once in the constructor and fills it with state in render(). The constructor
 * creates the widgets and wires their clicks; render() then sets the title, height, visibility,
 * avatar and account text from its arguments and the current sign-in state. Navigation goes
 * through the Navigator found from the bar at click time, while the account button just emits
 * accountClicked() and leaves the response to whoever is connected.
 */
#include "gui/shell/home_top_bar.h"

#include "gui/ui/app_root.h"
#include "gui/ui/layout_button.h"
#include "core/session/app_state.h"
#include "gui/appearance/settings_page.h"
#include "gui/session/app_scope.h"
#include "gui/ui/page_factories.h"
#include "gui/ui/monogram.h"
#include "gui/ui/navigator.h"
#include "gui/ui/page_top_bar.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Returns the shell colours by value, so a caller can take one member from the temporary or keep
// the whole set as a local.
AppTheme::Shell shellColors(bool classic)
{
    return KorrinTheme::forLayout(classic ? LocalMediaLayout::classic : LocalMediaLayout::cards).shell;
}

} // namespace

HomeTopBar::HomeTopBar(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("home-top-bar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 16, 0);
    row->setSpacing(6);

    // A guest's shell is pushed over the sign-in page; this leads back to it.
    m_back = PageTopBar::iconButton(QStringLiteral("arrow_back"), QStringLiteral("返回登录"),
                                    QStringLiteral("home-back"), shellColors(true).backIcon, this);
    // The navigator is looked up on click, so the bar can be built before it sits under one;
    // without a navigator the click does nothing.
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (auto* navigator = Navigator::of(this))
            navigator->back();
    });
    row->addWidget(m_back);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->setContentsMargins(8, 0, 0, 0);
    m_eyebrow = plainLabel(QStringLiteral("MY LEARNING"), this, {.pixelSize = 9, .weight = QFont::ExtraBold});
    m_eyebrow->setObjectName(QStringLiteral("home-eyebrow"));
    // The letter spacing is set on a copy of the label's font, so it takes effect only through the
    // setFont() call below.
    QFont ef = m_eyebrow->font();
    ef.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    m_eyebrow->setFont(ef);
    m_title = plainLabel(QString(), this, {.pixelSize = 22, .weight = QFont::ExtraBold});
    m_title->setObjectName(QStringLiteral("home-title"));
    // Equal stretches above and below keep the titles vertically centred, also when render() hides
    // the eyebrow and the title stands alone.
    titles->addStretch();
    titles->addWidget(m_eyebrow);
    titles->addWidget(m_title);
    titles->addStretch();
    // The stretch factor gives the titles the spare width, which pushes the buttons to the right
    // edge.
    row->addLayout(titles, 1);

    m_tools = PageTopBar::iconButton(QStringLiteral("apps"), QStringLiteral("学习工具"), QStringLiteral("open-tools"),
                                     shellColors(true).topBarIcon, this);
    connect(m_tools, &QToolButton::clicked, this, [this] {
        if (auto* navigator = Navigator::of(this))
            navigator->push(AppRoot::of(this)->pages().createPushed(PageSlot::learningTools));
    });
    row->addWidget(m_tools);
    m_settings = PageTopBar::iconButton(QStringLiteral("settings"), QStringLiteral("设置"), QStringLiteral("open-settings"),
                                        shellColors(true).topBarIcon, this);
    connect(m_settings, &QToolButton::clicked, this, [this] { openSettingsPage(this); });
    row->addWidget(m_settings);

    // Sized by its avatar and name: the name shows whole (elided past 96 px).
    m_account = new LayoutButton(this);
    m_account->setObjectName(QStringLiteral("open-account"));
    m_account->setCursor(Qt::PointingHandCursor);
    m_account->setAutoDefault(false);
    m_account->setMinimumHeight(40);
    auto* accountRow = new QHBoxLayout(m_account);
    accountRow->setContentsMargins(6, 4, 12, 4);
    accountRow->setSpacing(8);
    // The layout in force is not known here, so the avatar starts with the classic colours;
    // render() replaces them.
    m_avatar = new Monogram(30, shellColors(true).avatar, shellColors(true).onAvatar, m_account);
    m_avatar->setObjectName(QStringLiteral("home-avatar"));
    m_avatar->setFontPixelSize(14);
    m_avatar->setFontWeight(QFont::Bold);
    accountRow->addWidget(m_avatar);
    m_accountLabel = plainLabel(QString(), m_account, {.pixelSize = 14, .weight = QFont::DemiBold});
    m_accountLabel->setObjectName(QStringLiteral("home-account-label"));
    // Lets presses on the name reach the button underneath.
    m_accountLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    accountRow->addWidget(m_accountLabel);
    connect(m_account, &QPushButton::clicked, this, &HomeTopBar::accountClicked);
    row->addSpacing(4);
    row->addWidget(m_account);
}

// The display name is read anew at each call and not observed, so a changed name or sign-in state
// shows only after the next call.
void HomeTopBar::render(const QString& title, bool classic, bool signedIn, bool backShown, bool settingsShown)
{
    const AppState& state = AppScope::of(this);
    setFixedHeight(classic ? 64 : 76);
    m_eyebrow->setVisible(!classic);
    m_title->setText(title);
    m_back->setVisible(backShown);
    m_settings->setVisible(settingsShown);

    // A guest gets two different texts: the avatar takes its letter from 游客, while the button
    // reads 登录.
    const QString name = signedIn ? state.displayName() : QStringLiteral("游客");
    m_avatar->setText(avatarLetter(name));
    const AppTheme::Shell colors = shellColors(classic);
    m_avatar->setColors(colors.avatar, colors.onAvatar);
    const QString label = signedIn ? state.displayName() : QStringLiteral("登录");
    // Measured with the label's own font, so the 96 px limit matches what is drawn; a shorter name
    // stays whole.
    m_accountLabel->setText(QFontMetrics(m_accountLabel->font()).elidedText(label, Qt::ElideRight, 96));
    m_accountLabel->setToolTip(plainToolTip(label));
    // Assistive tools get the full text even when the visible one is elided.
    m_account->setAccessibleName(label);
}
