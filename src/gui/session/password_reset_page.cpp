/*
 * Drives the recovery of a forgotten password as two guarded account calls on one form. Buttons
 * and the Enter key start request() or confirm(), which check the input, copy it and hand the
 * account call to run(). run() holds the busy flag around that call, and both steps turn back
 * while it is set, so one call is in flight at a time. What the page shows follows m_state: code
 * changes the state, then calls render(). The page may be gone after a wait, so a QPointer is
 * tested before members are used again.
 */
#include "gui/session/password_reset_page.h"

#include "core/base/task.h"
#include "gui/session/app_scope.h"
#include "core/session/app_state.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"
#include "core/session/account_service.h"
#include "core/base/text_util.h"
#include "core/session/account_rules.h"
#include "gui/ui/theme.h"
#include "gui/ui/centered_column.h"
#include "gui/ui/form_field.h"
#include "gui/ui/navigator.h"
#include "gui/ui/notice.h"
#include "gui/ui/page_top_bar.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Builds one checkable half of the channel switch. Being checkable only lets the button hold a
// state; the either-or behaviour comes from the button group the caller adds it to.
QPushButton* segment(const QString& text, const QString& glyph, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setCheckable(true);
    button->setProperty("segment", true);
    button->setIcon(KorrinTheme::icon(glyph, ThemeColor::onSurfaceVariant, ThemeColor::onSecondaryContainer));
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(42);
    button->setAutoDefault(false);
    return button;
}
} // namespace

PasswordResetPage::PasswordResetPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("password-reset-page"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new PageTopBar(QStringLiteral("找回密码"), true, this));
    auto* scroll = new CenteredColumn(520, false, this);
    page->addWidget(scroll, 1);

    auto* card = new QFrame(scroll->column());
    card->setObjectName(QStringLiteral("password-reset-card"));
    card->setProperty("surface", QStringLiteral("card"));
    scroll->columnLayout()->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(0);

    auto* heading = new QLabel(QStringLiteral("验证已有账号"), card);
    heading->setProperty("role", QStringLiteral("headline"));
    QFont hf = heading->font();
    hf.setPixelSize(24);
    hf.setWeight(QFont::ExtraBold);
    heading->setFont(hf);
    column->addWidget(heading);
    column->addSpacing(8);
    auto* intro = new QLabel(card);
    intro->setProperty("role", QStringLiteral("secondary"));
    intro->setTextFormat(Qt::RichText);
    intro->setWordWrap(true);
    intro->setText(QStringLiteral("<div style=\"line-height:160%\">选择账号已绑定的邮箱或手机。"
                                  "为保护账号，无论账号是否存在，请求结果都保持一致。</div>"));
    column->addWidget(intro);
    column->addSpacing(20);

    // One segmented control: the two channels share one exclusive group, so exactly one is
    // selected, and the theme fills the selected segment.
    auto* segments = new QHBoxLayout;
    segments->setSpacing(0);
    m_email = segment(QStringLiteral("邮箱"), QStringLiteral("mail_outline"), QStringLiteral("reset-channel-email"), card);
    m_email->setProperty("position", QStringLiteral("first"));
    m_sms = segment(QStringLiteral("短信"), QStringLiteral("sms"), QStringLiteral("reset-channel-sms"), card);
    m_sms->setProperty("position", QStringLiteral("last"));
    // The page owns the group as its QObject parent, so the group outlives this constructor
    // without a member. Being exclusive, it also keeps a click on the selected segment from
    // unchecking it.
    auto* channels = new QButtonGroup(this);
    channels->setExclusive(true);
    channels->addButton(m_email);
    channels->addButton(m_sms);
    segments->addWidget(m_email);
    segments->addWidget(m_sms);
    column->addLayout(segments);
    // clicked fires for user clicks but not for setChecked(), so render() can check a segment
    // without ending up here again.
    connect(m_email, &QPushButton::clicked, this, [this] {
        m_state.channel = QStringLiteral("email");
        render();
    });
    connect(m_sms, &QPushButton::clicked, this, [this] {
        m_state.channel = QStringLiteral("sms");
        render();
    });
    column->addSpacing(18);

    m_identifier = new FormField(QStringLiteral("reset-identifier"), QStringLiteral("账号"), card);
    m_identifier->setHint(QStringLiteral("用户名 / 邮箱 / 手机号"));
    // Enter reaches request() even while a call runs, since render() leaves this field enabled;
    // the busy test at the top of request() turns it away.
    connect(m_identifier->edit(), &QLineEdit::returnPressed, this, [this] { startTask(this, request()); });
    column->addWidget(m_identifier);
    column->addSpacing(18);

    m_send = new QPushButton(QStringLiteral("发送重置信息"), card);
    m_send->setObjectName(QStringLiteral("reset-send"));
    m_send->setProperty("variant", QStringLiteral("tonal"));
    m_send->setCursor(Qt::PointingHandCursor);
    m_send->setMinimumHeight(46);
    m_send->setAutoDefault(false);
    connect(m_send, &QPushButton::clicked, this, [this] { startTask(this, request()); });
    column->addWidget(m_send);

    // The 22 pixel gap above the divider is a margin inside this widget, so hiding the step takes
    // the gap away with it.
    m_secondStep = new QWidget(card);
    m_secondStep->setObjectName(QStringLiteral("reset-second-step"));
    auto* second = new QVBoxLayout(m_secondStep);
    second->setContentsMargins(0, 22, 0, 0);
    second->setSpacing(0);
    auto* divider = new QFrame(m_secondStep);
    divider->setFrameShape(QFrame::HLine);
    divider->setProperty("divider", QStringLiteral("horizontal"));
    second->addWidget(divider);
    second->addSpacing(22);
    m_token = new FormField(QStringLiteral("reset-token"), QStringLiteral("重置凭据"), m_secondStep);
    m_token->setHint(QStringLiteral("粘贴邮件或短信中的 challenge token"));
    second->addWidget(m_token);
    second->addSpacing(16);
    m_code = new FormField(QStringLiteral("reset-code"), QStringLiteral("6 位验证码"), m_secondStep);
    m_code->edit()->setMaxLength(account_rules::resetCodeLength);
    // A hint for on-screen keyboards, not a filter; confirm() has the input checked by
    // resetInputComplete().
    m_code->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    m_code->setHelper(QStringLiteral("0/6"));
    // Counts characters as typed, spaces included, so "12 4" shows 4/6.
    connect(m_code->edit(), &QLineEdit::textChanged, this,
            [this](const QString& t) { m_code->setHelper(QStringLiteral("%1/6").arg(t.size())); });
    second->addWidget(m_code);
    second->addSpacing(16);
    m_newPassword = new FormField(QStringLiteral("reset-new-password"), QStringLiteral("新密码（至少 8 位）"), m_secondStep);
    m_newPassword->setPassword(true);
    second->addWidget(m_newPassword);
    second->addSpacing(20);
    m_confirm = new QPushButton(QStringLiteral("确认修改密码"), m_secondStep);
    m_confirm->setObjectName(QStringLiteral("reset-confirm"));
    m_confirm->setProperty("variant", QStringLiteral("filled"));
    m_confirm->setCursor(Qt::PointingHandCursor);
    m_confirm->setMinimumHeight(48);
    m_confirm->setAutoDefault(false);
    connect(m_confirm, &QPushButton::clicked, this, [this] { startTask(this, confirm()); });
    second->addWidget(m_confirm);
    column->addWidget(m_secondStep);

    m_message = new QLabel(card);
    m_message->setObjectName(QStringLiteral("reset-message"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    column->addSpacing(16);
    column->addWidget(m_message);

    setFocusProxy(m_identifier->edit());
    render();
}

// Brings the state-driven widgets in line with m_state; a repeat with an unchanged state changes
// nothing. The input fields are left alone, so typed text survives a redraw.
void PasswordResetPage::render()
{
    // The group unchecks the other segment.
    (m_state.channel == QStringLiteral("email") ? m_email : m_sms)->setChecked(true);
    m_email->setEnabled(!m_state.busy);
    m_sms->setEnabled(!m_state.busy);
    m_send->setEnabled(!m_state.busy);
    m_confirm->setEnabled(!m_state.busy);
    m_secondStep->setVisible(m_state.requested);
    m_message->setText(m_state.message);
    m_message->setVisible(!m_state.message.isEmpty());
    // On the first call the property is unset and reads as an empty string, which differs from
    // both tones, so the label is polished once even for the default "success".
    const QString tone = m_state.messageIsError ? QStringLiteral("error") : QStringLiteral("success");
    if (m_message->property("tone").toString() != tone) {
        // The theme colours the message by its tone; a changed property needs a new polish.
        m_message->setProperty("tone", tone);
        m_message->style()->unpolish(m_message);
        m_message->style()->polish(m_message);
    }
}

// Text and tone change together before the redraw, so a message is not drawn in the tone of the
// one before it. An empty text hides the label.
void PasswordResetPage::showMessage(const QString& message, bool error)
{
    m_state.message = message;
    m_state.messageIsError = error;
    render();
}

// QCoro tasks start at once, so busy is already set when run() first hands control back, and a
// second click finds it set. The call parameter lives in the coroutine frame, which keeps the
// values captured by its lambda alive until the call is over. A standard exception ends here as a
// message, and the caller just sees false.
QCoro::Task<bool> PasswordResetPage::run(std::function<QCoro::Task<void>(AccountService&)> call)
{
    m_state.busy = true;
    render();
    // Taken before the wait, because afterwards this may point to a deleted page and only self can
    // tell.
    QPointer<PasswordResetPage> self(this);
    bool ok = true;
    QString failure;
    try {
        AccountService accounts(AppScope::of(this).api());
        auto calling = call(accounts);
        co_await std::move(calling);
    } catch (const std::exception& e) {
        // The text is built while e still exists. ok is kept apart from it, so a failure counts as
        // one even with an empty text.
        ok = false;
        failure = errorMessage(e);
    }
    if (!self)
        co_return false;
    // Cleared before either branch redraws, so the buttons come back together with the result. On
    // success the old message stays until the caller replaces it.
    m_state.busy = false;
    if (!ok)
        showMessage(failure, true);
    else
        render();
    co_return ok;
}

// First step. A refused identifier ends with a message and no call, and busy stays untouched.
QCoro::Task<void> PasswordResetPage::request()
{
    if (m_state.busy)
        co_return;
    const QString missing = account_rules::resetIdentifierError(m_identifier->text());
    if (!missing.isEmpty()) {
        showMessage(missing, true);
        co_return;
    }
    // The identifier field can still be edited during the call, so the request works on this copy,
    // trimmed from " ann " to "ann".
    const PasswordResetRequest request{m_state.channel, text::trim(m_identifier->text())};
    QPointer<PasswordResetPage> self(this);
    auto running = run([request](AccountService& accounts) { return accounts.requestPasswordReset(request); });
    const bool ok = co_await std::move(running);
    if (!self || !ok)
        co_return;
    // Nothing here sets this back to false, so a failed resend leaves the second step and its
    // typed text in place.
    m_state.requested = true;
    showMessage(QStringLiteral("如果账号支持该方式，重置凭据和验证码已发送。"));
}

// Second step, built like request(). It does not test requested itself: its button sits in the
// second step, which stays hidden until a request has succeeded.
QCoro::Task<void> PasswordResetPage::confirm()
{
    if (m_state.busy)
        co_return;
    if (!account_rules::resetInputComplete(m_token->text(), m_code->text(), m_newPassword->text())) {
        showMessage(QStringLiteral("请填写重置凭据、6 位验证码和至少 8 位的新密码"), true);
        co_return;
    }
    // Token and code are trimmed because pasted text often brings spaces along; the password goes
    // out as typed, since a space can be part of it.
    const PasswordResetConfirmation confirmation{text::trim(m_token->text()), text::trim(m_code->text()),
                                                 m_newPassword->text()};
    QPointer<PasswordResetPage> self(this);
    auto running = run([confirmation](AccountService& accounts) { return accounts.confirmPasswordReset(confirmation); });
    const bool ok = co_await std::move(running);
    if (!self || !ok)
        co_return;
    // Looked up while the page is still in place; after popPage() only this local pointer is used,
    // not the page.
    auto* navigator = Navigator::of(this);
    if (navigator && navigator->popPage(this)) {
        // The notice belongs to the page the learner returns to.
        if (QWidget* below = navigator->top())
            showNotice(below, QStringLiteral("密码已更新，请使用新密码登录"));
    }
}
