/*
 * Builds the sign-in form and runs the sign-in and registration flows behind it. The constructor
 * creates the widgets once, and `render` then brings them in line with `m_state`, the page width
 * and the appearance layout, so code that changes the state calls it afterwards. `submit` and
 * `openRegister` are coroutines that suspend while the page stays usable or may even be deleted,
 * which is why both hold a guarded pointer and test it before touching members again. The account
 * field is the link between them: a finished registration fills it for the next `submit`.
 */
#include "gui/session/login_page.h"

#include "core/base/task.h"
#include "gui/session/app_scope.h"
#include "core/session/app_state.h"
#include "gui/appearance/appearance_scope.h"
#include "core/platform/platform_services.h"
#include "core/session/api_exception.h"
#include "core/appearance/appearance_settings.h"
#include "core/session/account_rules.h"
#include "gui/ui/page_factories.h"
#include "gui/ui/app_root.h"
#include "gui/session/password_reset_page.h"
#include "gui/session/register_page.h"
#include "gui/appearance/settings_page.h"
#include "gui/ui/theme.h"
#include "gui/ui/busy_indicator.h"
#include "gui/ui/centered_column.h"
#include "gui/ui/form_field.h"
#include "gui/ui/icons.h"
#include "gui/ui/monogram.h"
#include "gui/ui/navigator.h"
#include "gui/ui/notice.h"
#include "gui/ui/page_top_bar.h"
#include "gui/ui/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

AppTheme::SignIn signInColors(bool classic)
{
    return KorrinTheme::forLayout(classic ? LocalMediaLayout::classic : LocalMediaLayout::cards).signIn;
}

void applyFont(QWidget* w, int px, QFont::Weight weight, qreal letterSpacing = 0)
{
    QFont f = w->font();
    f.setPixelSize(px);
    f.setWeight(weight);
    // Spacing is in pixels, so 1.6 adds 1.6 px after each letter; zero leaves the widget's
    // inherited spacing alone.
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    w->setFont(f);
}

// The dark promotional panel beside the form on wide windows.
QWidget* makeVisual(QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("login-visual"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(64, 64, 64, 64);
    column->setSpacing(0);
    column->addStretch(1);
    auto* eyebrow = plainLabel(QStringLiteral("LEARN · REVIEW · REMEMBER"), panel, {.wrap = true});
    applyFont(eyebrow, 10, QFont::DemiBold, 1.6);
    eyebrow->setObjectName(QStringLiteral("login-visual-eyebrow"));
    column->addWidget(eyebrow);
    column->addSpacing(24);
    auto* headline = new QLabel(panel);
    // Own static text; rich text only for the line height. The font comes first: a rich text is
    // laid out again for every new font.
    headline->setTextFormat(Qt::RichText);
    applyFont(headline, 48, QFont::ExtraBold);
    headline->setText(QStringLiteral("<div style=\"line-height:115%\">每一次复习，<br>都算数。</div>"));
    headline->setObjectName(QStringLiteral("login-visual-headline"));
    column->addWidget(headline);
    column->addSpacing(20);
    auto* text = new QLabel(panel);
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    applyFont(text, 15, QFont::Normal);
    text->setText(QStringLiteral(
        "<div style=\"line-height:170%\">新版直接连接统一主 API，学习进度和作答由服务端事务安全保存。</div>"));
    text->setObjectName(QStringLiteral("login-visual-text"));
    column->addWidget(text);
    return panel;
}

QPushButton* textButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setProperty("variant", QStringLiteral("text"));
    button->setCursor(Qt::PointingHandCursor);
    // Inside a dialog, an auto-default button could be pressed by Enter in a text field; these
    // secondary links must not react to that.
    button->setAutoDefault(false);
    return button;
}

} // namespace

LoginPage::LoginPage(LoggedIn onLoggedIn, Guest onGuest, QWidget* parent)
    : QWidget(parent), m_onLoggedIn(std::move(onLoggedIn)), m_onGuest(std::move(onGuest))
{
    setObjectName(QStringLiteral("login-page"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    // Kept so that `render` can insert the panel later, to the left of the form.
    m_body = body;

    auto* formArea = new QWidget(this);
    auto* formColumn = new QVBoxLayout(formArea);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(0);
    // The top bar sits over the form, so the panel reaches the top of the window.
    m_topBar = new PageTopBar(QString(), bool(m_onLoggedIn), formArea);
    m_topBar->setProperty("transparent", true);
    auto* settings = PageTopBar::iconButton(QStringLiteral("settings"), QStringLiteral("设置"),
                                            QStringLiteral("open-settings"),
                                            KorrinTheme::current().signIn.settingsIcon, m_topBar);
    connect(settings, &QToolButton::clicked, this, [this] { openSettingsPage(this); });
    m_topBar->addTrailing(settings);
    formColumn->addWidget(m_topBar);

    auto* scroll = new CenteredColumn(420, true, formArea);
    formColumn->addWidget(scroll, 1);
    body->addWidget(formArea, 1);
    page->addLayout(body, 1);

    QWidget* column = scroll->column();
    QVBoxLayout* form = scroll->columnLayout();

    // Brand row.
    auto* brand = new QWidget(column);
    brand->setObjectName(QStringLiteral("login-brand"));
    auto* brandRow = new QHBoxLayout(brand);
    brandRow->setContentsMargins(0, 0, 0, 0);
    brandRow->setSpacing(11);
    // These colours are only a start: the `render` call at the end of the constructor replaces
    // them with those of the actual layout.
    auto* badge = new Monogram(42, signInColors(false).badge, signInColors(false).onBadge, brand);
    badge->setObjectName(QStringLiteral("login-brand-badge"));
    badge->setFontPixelSize(20);
    m_brandBadge = badge;
    brandRow->addWidget(badge);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    auto* product = plainLabel(QStringLiteral("Veldmark"), brand, {.wrap = true});
    applyFont(product, 17, QFont::ExtraBold);
    auto* tagline = plainLabel(QStringLiteral("LEARNING APP"), brand, {.role = QStringLiteral("secondary"), .wrap = true});
    applyFont(tagline, 9, QFont::DemiBold, 1.4);
    names->addStretch();
    names->addWidget(product);
    names->addWidget(tagline);
    names->addStretch();
    brandRow->addLayout(names);
    brandRow->addStretch();
    form->addWidget(brand);
    form->addSpacing(36);

    auto* heading = plainLabel(QStringLiteral("继续你的学习"), column, {.role = QStringLiteral("headline"), .wrap = true});
    heading->setObjectName(QStringLiteral("login-heading"));
    applyFont(heading, 32, QFont::ExtraBold);
    form->addWidget(heading);
    form->addSpacing(10);
    auto* intro = plainLabel(QStringLiteral("使用用户名、邮箱或手机号登录。旧版账号和密码仍可使用。"), column, {.role = QStringLiteral("secondary"), .wrap = true});
    applyFont(intro, 15, QFont::Normal);
    form->addWidget(intro);
    form->addSpacing(28);

    m_account = new FormField(QStringLiteral("login-account"), QStringLiteral("账号"), column);
    m_account->setHint(QStringLiteral("用户名 / 邮箱 / 手机号"));
    m_account->setLeadingIcon(QStringLiteral("person_outline"));
    form->addWidget(m_account);
    form->addSpacing(16);

    m_password = new FormField(QStringLiteral("login-password"), QStringLiteral("密码"), column);
    m_password->setLeadingIcon(QStringLiteral("lock_outline"));
    m_passwordToggle = new QToolButton(m_password->edit());
    m_passwordToggle->setObjectName(QStringLiteral("login-password-visibility"));
    m_passwordToggle->setCursor(Qt::PointingHandCursor);
    m_passwordToggle->setIconSize(QSize(20, 20));
    connect(m_passwordToggle, &QToolButton::clicked, this, [this] {
        m_state.passwordHidden = !m_state.passwordHidden;
        render();
    });
    auto* toggleRow = new QHBoxLayout(m_password->edit());
    toggleRow->setContentsMargins(0, 0, 8, 0);
    toggleRow->addStretch();
    toggleRow->addWidget(m_passwordToggle);
    // The toggle lies inside the line edit, so the text needs its own margin to avoid running
    // under it: the 20 px icon and the row's 8 px right margin take 28 of the 32 px.
    m_password->edit()->setTextMargins(0, 0, 32, 0);
    form->addWidget(m_password);
    form->addSpacing(18);

    // Enter walks through the form: from the account to the password, and from there it submits.
    connect(m_account->edit(), &QLineEdit::returnPressed, this, [this] { m_password->edit()->setFocus(); });
    connect(m_password->edit(), &QLineEdit::returnPressed, this, [this] { startTask(this, submit()); });

    m_error = plainLabel(QString(), column, {.wrap = true});
    m_error->setObjectName(QStringLiteral("login-error"));
    form->addWidget(m_error);
    form->addSpacing(14);

    m_submit = new QPushButton(QStringLiteral("登录"), column);
    m_submit->setObjectName(QStringLiteral("login-submit"));
    m_submit->setProperty("variant", QStringLiteral("filled"));
    m_submit->setCursor(Qt::PointingHandCursor);
    m_submit->setMinimumHeight(50);
    m_submit->setAutoDefault(false);
    // The spinner is laid out inside the button, in the place of the caption, which `render`
    // empties while busy. The fixed minimum height keeps the button from shrinking when its text
    // goes.
    auto* spinnerRow = new QHBoxLayout(m_submit);
    spinnerRow->setContentsMargins(0, 0, 0, 0);
    m_spinner = new BusyIndicator(22, m_submit);
    m_spinner->setObjectName(QStringLiteral("login-progress"));
    spinnerRow->addWidget(m_spinner, 0, Qt::AlignCenter);
    connect(m_submit, &QPushButton::clicked, this, [this] { startTask(this, submit()); });
    form->addWidget(m_submit);
    form->addSpacing(10);

    if (m_onGuest) {
        m_guest = textButton(QStringLiteral("先逛逛，游客体验课程"), QStringLiteral("login-guest"), column);
        connect(m_guest, &QPushButton::clicked, this, [this] {
            if (m_onGuest)
                m_onGuest(this);
        });
        form->addWidget(m_guest);
    }
    auto* localMedia = textButton(QStringLiteral("本地媒体学习（无需登录）"), QStringLiteral("login-local-media"), column);
    localMedia->setIcon(KorrinTheme::icon(QStringLiteral("video_library"), ThemeColor::primary));
    // The navigator is looked up at the click, not at construction, when the page may not have
    // been placed in a window yet. Without one the click does nothing.
    connect(localMedia, &QPushButton::clicked, this, [this] {
        if (auto* navigator = Navigator::of(this))
            navigator->push(AppRoot::of(this)->pages().createPushed(PageSlot::localMediaPushed));
    });
    form->addWidget(localMedia);
    auto* forgot = textButton(QStringLiteral("忘记密码？通过邮箱或短信找回"), QStringLiteral("login-forgot-password"), column);
    connect(forgot, &QPushButton::clicked, this, [this] {
        if (auto* navigator = Navigator::of(this))
            navigator->push(new PasswordResetPage);
    });
    form->addWidget(forgot);
    m_register = textButton(QStringLiteral("没有账号？创建账号"), QStringLiteral("login-register"), column);
    connect(m_register, &QPushButton::clicked, this, [this] { startTask(this, openRegister()); });
    form->addWidget(m_register);

    // Giving focus to the page itself puts the cursor in the account field.
    setFocusProxy(m_account->edit());
    AppearanceScope::watch(this, [this] { render(); });
    // A new widget still has Qt's default width here (640 px, or 100 px with a parent), below the
    // 850 px limit, so the panel is not made in this call but by a later resize or show.
    render();
}

// Without appearance settings in reach the page counts as not classic.
bool LoginPage::classicLayout() const
{
    const AppearanceSettings* appearance = AppearanceScope::maybeOf(this);
    return appearance && appearance->layout() == LocalMediaLayout::classic;
}

// Can be called at any time and repeatedly: it reads the state and writes it to the widgets,
// without changing `m_state`. A new field in the state needs its line here to become visible.
void LoginPage::render()
{
    const bool classic = classicLayout();
    const bool appearanceReachable = AppearanceScope::maybeOf(this) != nullptr;
    m_topBar->setVisible(appearanceReachable);
    // In the cards layout a width of 850 shows the panel and 849 hides it; in the classic layout
    // even 1200 hides it.
    const bool visual = showsVisual(width(), classic);
    // The classic layout never shows the panel, and its large texts take a while to lay out.
    if (visual && !m_visual) {
        m_visual = makeVisual(this);
        m_body->insertWidget(0, m_visual, 1);
    }
    // Once made, the panel is only hidden or shown, so crossing the width limit again does not lay
    // out its texts anew.
    if (m_visual)
        m_visual->setVisible(visual);
    const AppTheme::SignIn colors = signInColors(classic);
    // The member is declared as a plain widget, but the constructor stores a Monogram in it, which
    // the static cast relies on. Storing another type there would break this line without a
    // compile error.
    static_cast<Monogram*>(m_brandBadge)->setColors(colors.badge, colors.onBadge);

    m_password->setPassword(m_state.passwordHidden);
    m_passwordToggle->setIcon(icons::icon(m_state.passwordHidden ? QStringLiteral("visibility")
                                                                 : QStringLiteral("visibility_off"),
                                          KorrinTheme::current().signIn.passwordIcon, 20));
    m_passwordToggle->setToolTip(m_state.passwordHidden ? QStringLiteral("显示密码") : QStringLiteral("隐藏密码"));
    m_passwordToggle->setAccessibleName(m_passwordToggle->toolTip());

    m_error->setText(m_state.error);
    m_error->setVisible(!m_state.error.isEmpty());

    // Disabling the button does not stop Enter in the password field; the busy test in `submit`
    // covers that path.
    m_submit->setEnabled(!m_state.busy);
    m_submit->setText(m_state.busy ? QString() : QStringLiteral("登录"));
    m_spinner->setVisible(m_state.busy);
    // Null when the page was built without a guest callback.
    if (m_guest)
        m_guest->setEnabled(!m_state.busy);
    m_register->setEnabled(!m_state.busy);
}

void LoginPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The new width may have crossed the limit for the panel.
    render();
}

void LoginPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Renders again because the page now sits in its window, where a scope that was out of reach
    // in the constructor can be found.
    render();
    // Only the first show takes the focus; coming back from a pushed page leaves it where it was.
    if (!m_focused) {
        m_focused = true;
        m_account->edit()->setFocus();
    }
}

// Checks the input, signs in and shows the outcome. Everything up to the `co_await` runs in the
// caller's turn of the event loop, so `busy` is set before a second click or Enter can arrive.
QCoro::Task<void> LoginPage::submit()
{
    if (m_state.busy)
        co_return;
    const QString accountError = account_rules::signInAccountError(m_account->text());
    const QString passwordError = account_rules::signInPasswordError(m_password->text());
    // Both fields are written on each attempt, even with an empty text, so that an error from the
    // last attempt disappears once its field is right.
    m_account->setError(accountError);
    m_password->setError(passwordError);
    if (!accountError.isEmpty() || !passwordError.isEmpty())
        co_return;

    m_state.busy = true;
    m_state.error.clear();
    render();
    // Numbers this attempt. After the wait, a result whose number is no longer the current one is
    // dropped rather than shown over a later attempt.
    const quint64 generation = ++m_generation;
    QPointer<LoginPage> self(this);
    // Ends the program if no sign-in state lies above the page, so the page must be placed under
    // the app root before a valid form is submitted.
    AppState& state = AppScope::of(this);
    QString failure;
    try {
        co_await state.login(m_account->text(), m_password->text());
    } catch (const ApiException& e) {
        // A 401 here means the credentials were refused, so it gets a fixed text; other statuses
        // use the exception's own message.
        failure = e.statusCode() == 401 ? QStringLiteral("账号或密码错误") : e.userMessage();
    } catch (const PlatformError& e) {
        // The service accepted the password and the key store could not keep the tokens: the
        // learner is told so, not sent to check a network that works.
        failure = e.message();
    } catch (const std::exception& e) {
        failure = errorMessage(e);
    }
    // The page may have been deleted during the wait. `self` is a local of the coroutine and not a
    // member, so it can still be read then, and it has to be tested before `m_generation`.
    if (!self || generation != m_generation)
        co_return;
    if (failure.isEmpty() && m_onLoggedIn) {
        // Cleared before the callback, because the callback may remove the page and nothing of it
        // may be touched afterwards.
        m_state.busy = false;
        m_onLoggedIn();
        // If the page survived its callback, the code goes on to the common ending below.
        if (!self)
            co_return;
    }
    // After a success `failure` is empty, so the same lines clear the error text. Without a
    // callback this is all that a success does to the page.
    m_state.error = failure;
    m_state.busy = false;
    render();
}

// Opens the registration page and waits for its result, which becomes the account name to sign in
// with. Without a navigator it does nothing.
QCoro::Task<void> LoginPage::openRegister()
{
    auto* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<LoginPage> self(this);
    const QVariant result = co_await navigator->pushAndWait(new RegisterPage);
    // An invalid or empty result means there is no new account to take over; what the learner had
    // already typed then stays as it was.
    if (!self || !result.isValid() || result.toString().isEmpty())
        co_return;
    // The name is filled in, but the password has to be typed again: only the account comes back
    // from the registration page.
    m_account->edit()->setText(result.toString());
    m_password->edit()->clear();
    // Errors left from an earlier attempt belong to the old input and would be misleading beside
    // the new account.
    m_account->setError({});
    m_password->setError({});
    m_state.error.clear();
    render();
    showNotice(this, QStringLiteral("账号已创建，请登录"));
}
