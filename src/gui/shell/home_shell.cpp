#include "gui/shell/home_shell.h"

#include "gui/session/app_scope.h"
#include "core/session/app_state.h"
#include "gui/appearance/appearance_scope.h"
#include "core/appearance/appearance_settings.h"
#include "core/base/json.h"
#include "core/courses/offline_learning_store.h"
#include "gui/session/login_page.h"
#include "gui/shell/page_factories.h"
#include "gui/appearance/settings_page.h"
#include "gui/ui/theme.h"
#include "gui/ui/icons.h"
#include "gui/ui/message_dialog.h"
#include "gui/ui/monogram.h"
#include "gui/ui/navigation_item.h"
#include "gui/ui/navigator.h"
#include "gui/ui/page_top_bar.h"
#include "gui/ui/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr QRgb dark = 0xFF18231E;
constexpr QRgb lime = 0xFFDAF36F;
constexpr QRgb blue = 0xFF2F80ED;
constexpr QRgb green = 0xFF287757;
constexpr QRgb muted = 0xFFB9C2BD;

NavigationColors railColors(bool classic)
{
    if (classic) {
        const AppTheme& t = KorrinTheme::current();
        return {Qt::white, t.railIndicator, t.railIconSelected, t.railIcon, t.railLabelSelected, t.railLabel, true};
    }
    return {QColor(dark), QColor(lime), QColor(dark), QColor(muted), Qt::white, QColor(muted), true};
}

NavigationColors barColors()
{
    const AppTheme& t = KorrinTheme::current();
    return {t.barBackground, t.barIndicator, t.barIconSelected, t.barIcon, t.barLabelSelected, t.barLabel, true};
}

// A field of the user record as text; empty when the record lacks it or holds null.
QString userText(const AppState& state, std::string_view key)
{
    const json::Value* user = state.user();
    const json::Value* value = user ? json::member(*user, key) : nullptr;
    if (!value || value->IsNull())
        return {};
    if (value->IsString())
        return json::toQString(*value);
    return QString::fromUtf8(json::serialize(*value));
}

} // namespace

const std::array<HomeShell::Destination, 7>& HomeShell::destinations()
{
    static const std::array<Destination, 7> list{{
        {QStringLiteral("概览"), QStringLiteral("home"), QStringLiteral("home"), false},
        {QStringLiteral("课程"), QStringLiteral("school"), QStringLiteral("school"), false},
        {QStringLiteral("查词"), QStringLiteral("search"), QStringLiteral("search"), false},
        {QStringLiteral("单词本"), QStringLiteral("menu_book"), QStringLiteral("menu_book"), true},
        {QStringLiteral("复习"), QStringLiteral("psychology"), QStringLiteral("psychology"), true},
        {QStringLiteral("句子本"), QStringLiteral("format_quote"), QStringLiteral("format_quote"), true},
        {QStringLiteral("本地媒体"), QStringLiteral("video_library"), QStringLiteral("video_library"), false},
    }};
    return list;
}

HomeShell::Navigation HomeShell::navigationFor(int width, bool classicLayout)
{
    if (classicLayout)
        return {width >= 600, width >= 1200};
    return {width >= 900, false};
}

int HomeShell::railNeed(bool extended, bool classicLayout, bool settingsShown)
{
    return (extended ? 56 : 72) * 7 + (classicLayout ? 16 : 100) + (settingsShown ? 64 : 0);
}

QString HomeShell::avatarLetter(const QString& name)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = finder.toNextBoundary();
    return end <= 0 ? QString() : name.left(end).toUpper();
}

HomeShell::HomeShell(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("home-shell"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* main = new QHBoxLayout;
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    outer->addLayout(main, 1);

    buildRail();
    main->addWidget(m_railArea);
    m_railDivider = new QFrame(this);
    m_railDivider->setObjectName(QStringLiteral("home-rail-divider"));
    m_railDivider->setFixedWidth(1);
    main->addWidget(m_railDivider);

    // The content keeps its widgets (and the page's own state) when the rail comes or goes.
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("home-content"));
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    buildTopBar();
    content->addWidget(m_topBar);
    buildBanner();
    content->addWidget(m_banner);
    m_pageHost = new QVBoxLayout;
    m_pageHost->setContentsMargins(0, 0, 0, 0);
    content->addLayout(m_pageHost, 1);
    main->addWidget(m_content, 1);

    buildBottomBar();
    outer->addWidget(m_bottomBar);

    AppScope::watch(this, [this] { render(); });
    AppearanceScope::watch(this, [this] { render(); });
    connect(KorrinTheme::notifier(), &ThemeNotifier::changed, this, [this] { render(); });
    render();
}

void HomeShell::buildRail()
{
    m_railArea = new QScrollArea(this);
    m_railArea->setObjectName(QStringLiteral("home-rail-area"));
    m_railArea->setWidgetResizable(true);
    m_railArea->setFrameShape(QFrame::NoFrame);
    m_railArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_railArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    m_rail = new QFrame;
    m_rail->setObjectName(QStringLiteral("home-navigation-rail"));
    m_rail->setAccessibleName(QStringLiteral("导航"));
    auto* column = new QVBoxLayout(m_rail);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);

    m_railHeadBox = new QWidget(m_rail);
    auto* head = new QVBoxLayout(m_railHeadBox);
    head->setContentsMargins(0, 14 - 8, 0, 28);
    m_railHead = new Monogram(40, QColor(lime), QColor(dark), m_railHeadBox);
    m_railHead->setObjectName(QStringLiteral("home-rail-monogram"));
    m_railHead->setFontPixelSize(18);
    head->addWidget(m_railHead, 0, Qt::AlignHCenter);
    column->addWidget(m_railHeadBox);

    for (int i = 0; i < 7; ++i) {
        const Destination& d = destinations()[size_t(i)];
        auto* item = new NavigationItem(d.label, d.icon, d.selectedIcon, m_rail);
        item->setObjectName(QStringLiteral("home-rail-destination-%1").arg(i));
        connect(item, &NavigationItem::clicked, this, [this, i] { selectDestination(i); });
        m_railItems[size_t(i)] = item;
        column->addWidget(item);
    }
    column->addStretch(1);
    m_railSettings = PageTopBar::iconButton(QStringLiteral("settings"), QStringLiteral("设置"),
                                            QStringLiteral("open-settings-rail"), QColor(blue), m_rail);
    connect(m_railSettings, &QToolButton::clicked, this, [this] { openSettingsPage(this); });
    column->addSpacing(8);
    column->addWidget(m_railSettings, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    m_railArea->setWidget(m_rail);
}

void HomeShell::buildBottomBar()
{
    m_bottomBar = new QFrame(this);
    m_bottomBar->setObjectName(QStringLiteral("home-bottom-bar"));
    m_bottomBar->setFixedHeight(80);
    auto* row = new QHBoxLayout(m_bottomBar);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(0);
    for (int i = 0; i < 7; ++i) {
        const Destination& d = destinations()[size_t(i)];
        auto* item = new NavigationItem(d.label, d.icon, d.selectedIcon, m_bottomBar);
        item->setObjectName(QStringLiteral("home-bar-destination-%1").arg(i));
        item->setShape(NavigationItem::Shape::bottomBar);
        connect(item, &NavigationItem::clicked, this, [this, i] { selectDestination(i); });
        m_barItems[size_t(i)] = item;
        row->addWidget(item, 1);
    }
}

void HomeShell::buildTopBar()
{
    m_topBar = new QFrame(m_content);
    m_topBar->setObjectName(QStringLiteral("home-top-bar"));
    auto* row = new QHBoxLayout(m_topBar);
    row->setContentsMargins(12, 0, 16, 0);
    row->setSpacing(6);

    // A guest's shell is pushed over the sign-in page; this leads back to it.
    m_back = PageTopBar::iconButton(QStringLiteral("arrow_back"), QStringLiteral("返回登录"),
                                    QStringLiteral("home-back"), QColor(0xFF1F2937), m_topBar);
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (auto* navigator = Navigator::of(this))
            navigator->back();
    });
    row->addWidget(m_back);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->setContentsMargins(8, 0, 0, 0);
    m_eyebrow = plainLabel(QStringLiteral("MY LEARNING"), m_topBar, {.pixelSize = 9, .weight = QFont::ExtraBold});
    m_eyebrow->setObjectName(QStringLiteral("home-eyebrow"));
    QFont ef = m_eyebrow->font();
    ef.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    m_eyebrow->setFont(ef);
    m_title = plainLabel(QString(), m_topBar, {.pixelSize = 22, .weight = QFont::ExtraBold});
    m_title->setObjectName(QStringLiteral("home-title"));
    titles->addStretch();
    titles->addWidget(m_eyebrow);
    titles->addWidget(m_title);
    titles->addStretch();
    row->addLayout(titles, 1);

    m_tools = PageTopBar::iconButton(QStringLiteral("apps"), QStringLiteral("学习工具"), QStringLiteral("open-tools"),
                                     QColor(0xFF475569), m_topBar);
    connect(m_tools, &QToolButton::clicked, this, [this] {
        if (auto* navigator = Navigator::of(this))
            navigator->push(page_factories::createPushed(PageSlot::learningTools));
    });
    row->addWidget(m_tools);
    m_settings = PageTopBar::iconButton(QStringLiteral("settings"), QStringLiteral("设置"), QStringLiteral("open-settings"),
                                        QColor(0xFF475569), m_topBar);
    connect(m_settings, &QToolButton::clicked, this, [this] { openSettingsPage(this); });
    row->addWidget(m_settings);

    m_account = new QPushButton(m_topBar);
    m_account->setObjectName(QStringLiteral("open-account"));
    m_account->setCursor(Qt::PointingHandCursor);
    m_account->setAutoDefault(false);
    m_account->setMinimumHeight(40);
    auto* accountRow = new QHBoxLayout(m_account);
    accountRow->setContentsMargins(6, 4, 12, 4);
    accountRow->setSpacing(8);
    m_avatar = new Monogram(30, QColor(blue), Qt::white, m_account);
    m_avatar->setObjectName(QStringLiteral("home-avatar"));
    m_avatar->setFontPixelSize(14);
    m_avatar->setFontWeight(QFont::Bold);
    accountRow->addWidget(m_avatar);
    m_accountLabel = plainLabel(QString(), m_account, {.pixelSize = 14, .weight = QFont::DemiBold});
    m_accountLabel->setObjectName(QStringLiteral("home-account-label"));
    m_accountLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    accountRow->addWidget(m_accountLabel);
    connect(m_account, &QPushButton::clicked, this, [this] {
        if (AppScope::of(this).phase() == SessionPhase::signedIn)
            showProfile();
        else
            openLogin();
    });
    row->addSpacing(4);
    row->addWidget(m_account);
}

void HomeShell::buildBanner()
{
    m_banner = new QFrame(m_content);
    m_banner->setObjectName(QStringLiteral("offline-banner"));
    auto* row = new QHBoxLayout(m_banner);
    row->setContentsMargins(20, 10, 12, 10);
    row->setSpacing(10);
    auto* icon = new QLabel(m_banner);
    icon->setPixmap(icons::icon(QStringLiteral("cloud_off"), QColor(0xFF8A5A00), 20).pixmap(20, 20));
    row->addWidget(icon);
    auto* text = plainLabel(QStringLiteral("已恢复本机账号记录，可继续练习下载的文字课程。"), m_banner, {.pixelSize = 14, .weight = QFont::Medium});
    text->setObjectName(QStringLiteral("offline-banner-text"));
    text->setWordWrap(true);
    row->addWidget(text, 1);
    auto* courses = new QPushButton(QStringLiteral("打开离线课程"), m_banner);
    courses->setObjectName(QStringLiteral("offline-open-courses"));
    auto* restore = new QPushButton(QStringLiteral("联网恢复"), m_banner);
    restore->setObjectName(QStringLiteral("offline-restore"));
    for (auto* button : {courses, restore}) {
        button->setProperty("variant", QStringLiteral("text"));
        button->setCursor(Qt::PointingHandCursor);
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    connect(courses, &QPushButton::clicked, this, [this] {
        if (auto* navigator = Navigator::of(this))
            navigator->push(page_factories::createPushed(PageSlot::offlineCourses));
    });
    connect(restore, &QPushButton::clicked, this, [this] {
        // The outcome shows through the sign-in state; the shell adds no message of its own.
        [](QPointer<AppState> state) -> QCoro::Task<void> {
            try {
                if (state)
                    co_await state->restore();
            } catch (const std::exception&) {
            }
        }(&AppScope::of(this));
    });
}

void HomeShell::selectDestination(int index)
{
    if (index < 0 || index >= 7)
        return;
    m_state.index = index;
    render();
}

void HomeShell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    render();
}

void HomeShell::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    render();
}

bool HomeShell::pushedOverSignIn() const
{
    const Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return false;
    for (const QWidget* w = this; w; w = w->parentWidget()) {
        if (w->parentWidget() == navigator)
            return w != navigator->root();
    }
    return false;
}

void HomeShell::render()
{
    const AppState& state = AppScope::of(this);
    const AppearanceSettings* appearance = AppearanceScope::maybeOf(this);
    const bool classic = appearance && appearance->layout() == LocalMediaLayout::classic;
    const bool signedIn = state.phase() == SessionPhase::signedIn;
    const bool settingsShown = appearance != nullptr;

    // Style sheets are set only when the look changes: setting one re-polishes and resizes.
    const int look = (classic ? 1 : 0) | (int(KorrinTheme::current().layout) << 1);
    const bool restyle = look != m_look;
    m_look = look;

    m_state.navigation = navigationFor(width(), classic);
    const bool rail = m_state.navigation.rail;
    m_railArea->setVisible(rail);
    m_railDivider->setVisible(rail);
    m_bottomBar->setVisible(!rail);
    if (rail)
        renderRail(classic, settingsShown, restyle);
    else {
        const NavigationColors colors = barColors();
        if (restyle || m_bottomBar->styleSheet().isEmpty())
            m_bottomBar->setStyleSheet(QStringLiteral("QFrame#home-bottom-bar { background: %1; border-top: 1px solid %2; }")
                                       .arg(colors.background.name(QColor::HexArgb),
                                            KorrinTheme::current().divider.name(QColor::HexArgb)));
        for (int i = 0; i < 7; ++i) {
            m_barItems[size_t(i)]->setColors(colors);
            m_barItems[size_t(i)]->setChecked(i == m_state.index);
        }
    }

    m_topBar->setVisible(m_state.index != localMediaIndex);
    renderTopBar(classic, signedIn, settingsShown, restyle);
    m_banner->setVisible(state.offline());
    if (m_banner->styleSheet().isEmpty())
        m_banner->setStyleSheet(QStringLiteral("QFrame#offline-banner { background: #FFF4DC; border-bottom: 1px solid #F1DDB0; }"
                                           "QLabel { color: #5B4300; }"));

    const bool prompt = !signedIn && destinations()[size_t(m_state.index)].needsAccount;
    const PageKey key{m_state.index, prompt};
    if (!(key == m_pageKey))
        replacePage(key, signedIn);
}

void HomeShell::renderRail(bool classic, bool settingsShown, bool restyle)
{
    const Navigation nav = m_state.navigation;
    const NavigationColors colors = railColors(classic);
    if (restyle || m_rail->styleSheet().isEmpty()) {
    m_rail->setStyleSheet(QStringLiteral("QFrame#home-navigation-rail { background: %1; }")
                              .arg(colors.background.name(QColor::HexArgb)));
    m_railArea->setStyleSheet(QStringLiteral("QScrollArea#home-rail-area { background: %1; border: none; }")
                                  .arg(colors.background.name(QColor::HexArgb)));
    m_railDivider->setStyleSheet(QStringLiteral("background: %1;").arg(classic ? QStringLiteral("#E5E7EB")
                                                                                : QStringLiteral("#2A3731")));
        m_railSettings->setIcon(icons::icon(QStringLiteral("settings"), classic ? QColor(blue) : QColor(muted), 24));
    }
    m_railHeadBox->setVisible(!classic);
    const int width = nav.extended ? 256 : 80;
    m_railArea->setFixedWidth(width);
    m_rail->setMinimumHeight(railNeed(nav.extended, classic, settingsShown));
    for (int i = 0; i < 7; ++i) {
        NavigationItem* item = m_railItems[size_t(i)];
        item->setShape(nav.extended ? NavigationItem::Shape::extendedRail : NavigationItem::Shape::rail);
        item->setColors(colors);
        item->setChecked(i == m_state.index);
    }
    m_railSettings->setVisible(settingsShown);
}

void HomeShell::renderTopBar(bool classic, bool signedIn, bool settingsShown, bool restyle)
{
    const AppState& state = AppScope::of(this);
    m_topBar->setFixedHeight(classic ? 64 : 76);
    if (restyle) {
    m_topBar->setStyleSheet(classic ? QStringLiteral("QFrame#home-top-bar { background: white; border-bottom: 1px solid #EEEEEE; }"
                                                     "QLabel#home-title { color: #1F2937; }")
                                    : QStringLiteral("QFrame#home-top-bar { background: rgba(245,245,239,245);"
                                                     " border-bottom: 1px solid #E2E5DF; }"
                                                     "QLabel#home-title { color: #18231E; }"
                                                     "QLabel#home-eyebrow { color: #287757; }"));
    m_account->setStyleSheet(QStringLiteral("QPushButton#open-account { border: none; background: transparent;"
                                            " border-radius: 20px; }"
                                            "QPushButton#open-account:hover { background: rgba(0,0,0,0.05); }"
                                            "QLabel#home-account-label { color: %1; }")
                                 .arg(classic ? QStringLiteral("#2F80ED") : QStringLiteral("#287757")));
    }
    m_eyebrow->setVisible(!classic);
    m_title->setText(destinations()[size_t(m_state.index)].label);
    m_back->setVisible(!signedIn && pushedOverSignIn());
    m_settings->setVisible(settingsShown);

    const QString name = signedIn ? state.displayName() : QStringLiteral("游客");
    const QString letter = avatarLetter(name);
    m_avatar->setText(letter.isEmpty() ? QStringLiteral("?") : letter);
    m_avatar->setColors(classic ? QColor(blue) : QColor(green), Qt::white);
    const QString label = signedIn ? state.displayName() : QStringLiteral("登录");
    m_accountLabel->setText(QFontMetrics(m_accountLabel->font()).elidedText(label, Qt::ElideRight, 96));
    // The button's own size hint knows nothing of the label inside it.
    m_accountLabel->setMinimumWidth(m_accountLabel->sizeHint().width());
    m_accountLabel->setToolTip(label);
    m_account->setAccessibleName(label);
}

void HomeShell::replacePage(const PageKey& key, bool signedIn)
{
    Q_UNUSED(signedIn);
    m_pageKey = key;
    if (m_page) {
        m_pageHost->removeWidget(m_page);
        m_page->hide();
        m_page->deleteLater();
        m_page = nullptr;
    }
    static constexpr PageSlot destinationSlots[7] = {PageSlot::dashboard, PageSlot::courses,   PageSlot::dictionary,
                                          PageSlot::vocabulary, PageSlot::review,   PageSlot::sentences,
                                          PageSlot::localMediaEmbedded};
    if (key.prompt) {
        m_page = makeSignInPrompt(destinations()[size_t(key.index)].label);
    } else {
        PageContext context;
        if (key.index == 0) {
            // The dashboard lives across sign-in changes, so its callbacks check the state when run.
            QPointer<HomeShell> self(this);
            context.onOpenVocabulary = [self] {
                if (self && AppScope::of(self).phase() == SessionPhase::signedIn)
                    self->selectDestination(3);
            };
            context.onOpenCourses = [self] {
                if (self && AppScope::of(self).phase() != SessionPhase::signedIn)
                    self->selectDestination(1);
            };
        }
        m_page = page_factories::create(destinationSlots[key.index], context);
        if (!m_page)
            m_page = page_factories::placeholder(destinationSlots[key.index]);
    }
    m_page->setParent(m_content);
    m_pageHost->addWidget(m_page, 1);
    m_page->show();
}

QWidget* HomeShell::makeSignInPrompt(const QString& title)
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
    connect(button, &QPushButton::clicked, this, [this] { openLogin(); });
    column->addWidget(button, 0, Qt::AlignHCenter);
    outer->addWidget(box, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    return prompt;
}

void HomeShell::openLogin()
{
    auto* navigator = Navigator::of(this);
    if (!navigator)
        return;
    QPointer<Navigator> nav(navigator);
    auto* login = new LoginPage([nav] {
        if (nav)
            nav->pop();
    });
    navigator->push(login);
}

void HomeShell::showProfile()
{
    const AppState& state = AppScope::of(this);
    const QString displayName = state.displayName();
    const QString email = userText(state, "email");
    const QString phone = userText(state, "phone");
    const QString role = userText(state, "role");
    auto* dialog = new MessageDialog(QStringLiteral("个人资料"), window());
    dialog->setObjectName(QStringLiteral("profile-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->addLine(QStringLiteral("账号：") + displayName, QStringLiteral("profile-account"));
    dialog->addLine(QStringLiteral("邮箱：") + (email.isEmpty() ? QStringLiteral("未绑定") : email), QStringLiteral("profile-email"));
    dialog->addLine(QStringLiteral("手机：") + (phone.isEmpty() ? QStringLiteral("未绑定") : phone), QStringLiteral("profile-phone"));
    dialog->addLine(QStringLiteral("角色：") + (role.isEmpty() ? QStringLiteral("user") : role), QStringLiteral("profile-role"));
    dialog->addButton(QStringLiteral("关闭"), 0, QStringLiteral("profile-close"));
    dialog->addButton(QStringLiteral("退出登录"), 1, QStringLiteral("profile-sign-out"), MessageDialog::Variant::tonal,
                      QStringLiteral("logout"));
    QPointer<HomeShell> self(this);
    connect(dialog, &QDialog::finished, this, [self](int answer) {
        if (self && answer == 1)
            self->signOut();
    });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

QCoro::Task<void> HomeShell::signOut()
{
    QPointer<HomeShell> self(this);
    QPointer<AppState> state(&AppScope::of(this));
    const std::optional<qint64> id = state->userId();
    auto logout = [](QPointer<AppState> s) -> QCoro::Task<void> {
        try {
            if (s)
                co_await s->logout();
        } catch (const std::exception&) {
            // Signed out locally all the same; the sign-in page follows from the state.
        }
    };
    if (!id) {
        co_await logout(state);
        co_return;
    }
    bool queued = false;
    try {
        auto task = state->offlineLearning().queue(*id);
        queued = !(co_await std::move(task)).isEmpty();
    } catch (const std::exception&) {
        // An unreadable queue counts as empty.
    }
    if (!state)
        co_return;
    if (!queued) {
        co_await logout(state);
        co_return;
    }
    if (!self || !self->isVisible())
        co_return;
    auto* dialog = new MessageDialog(QStringLiteral("还有待同步练习"), window());
    dialog->setObjectName(QStringLiteral("sign-out-dialog"));
    dialog->addLine(QStringLiteral("退出将清理当前账号的本机下载与尚未同步的作答，是否退出？"));
    dialog->addButton(QStringLiteral("保留记录"), 0, QStringLiteral("sign-out-keep"));
    dialog->addButton(QStringLiteral("退出并清理"), 1, QStringLiteral("sign-out-confirm"));
    QPointer<MessageDialog> asked(dialog);
    const int answer = co_await dialog->ask();
    if (asked)
        asked->deleteLater();
    if (answer != 1 || !state || state->userId() != id)
        co_return;
    co_await logout(state);
}
