/*
 * Collects a user name and a password typed twice, creates the account and leaves with the new
 * name. Enter walks down the fields and, in the last one, runs the same submit() as the button.
 * submit() checks the input, locks the form through m_state.busy and render(), awaits the service,
 * then either pops the page or unlocks it with an error. Input faults are kept in the form fields,
 * while a failed call is shown through m_state.error.
 */
#include "gui/session/register_page.h"

#include "core/base/task.h"
#include "gui/session/app_scope.h"
#include "core/session/app_state.h"
#include "core/session/account_service.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"
#include "core/base/text_util.h"
#include "core/session/account_rules.h"
#include "gui/ui/centered_column.h"
#include "gui/ui/form_field.h"
#include "gui/ui/navigator.h"
#include "gui/ui/page_top_bar.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

RegisterPage::RegisterPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("register-page"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new PageTopBar(QStringLiteral("创建学习账号"), true, this));
    auto* scroll = new CenteredColumn(420, false, this);
    page->addWidget(scroll, 1);
    QWidget* column = scroll->column();
    QVBoxLayout* form = scroll->columnLayout();
    form->addSpacing(12);

    m_username = new FormField(QStringLiteral("register-username"), QStringLiteral("用户名"), column);
    m_username->setHelper(QStringLiteral("3\u201432 位小写字母、数字、下划线或连字符，以字母开头"));
    form->addWidget(m_username);
    form->addSpacing(16);
    m_password = new FormField(QStringLiteral("register-password"), QStringLiteral("密码"), column);
    m_password->setHelper(QStringLiteral("8\u201472 字节，中文通常占 3 字节"));
    m_password->setPassword(true);
    form->addWidget(m_password);
    form->addSpacing(16);
    m_confirmation = new FormField(QStringLiteral("register-confirmation"), QStringLiteral("确认密码"), column);
    m_confirmation->setPassword(true);
    form->addWidget(m_confirmation);
    form->addSpacing(18);

    // Enter in the first two fields only moves the focus, whatever they hold; checking waits for
    // submit().
    connect(m_username->edit(), &QLineEdit::returnPressed, this, [this] { m_password->edit()->setFocus(); });
    connect(m_password->edit(), &QLineEdit::returnPressed, this, [this] { m_confirmation->edit()->setFocus(); });
    connect(m_confirmation->edit(), &QLineEdit::returnPressed, this, [this] { startTask(this, submit()); });

    m_error = new QLabel(column);
    m_error->setObjectName(QStringLiteral("register-error"));
    m_error->setProperty("role", QStringLiteral("error"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    form->addWidget(m_error);
    form->addSpacing(12);

    // Created without a text, because render() gives it the label that fits the busy state.
    m_submit = new QPushButton(column);
    m_submit->setObjectName(QStringLiteral("register-submit"));
    m_submit->setProperty("variant", QStringLiteral("filled"));
    m_submit->setCursor(Qt::PointingHandCursor);
    m_submit->setMinimumHeight(50);
    m_submit->setAutoDefault(false);
    connect(m_submit, &QPushButton::clicked, this, [this] { startTask(this, submit()); });
    form->addWidget(m_submit);
    form->addSpacing(8);

    auto* toLogin = new QPushButton(QStringLiteral("已有账号或刚提交过注册？前往登录"), column);
    toLogin->setObjectName(QStringLiteral("register-to-login"));
    toLogin->setProperty("variant", QStringLiteral("text"));
    toLogin->setCursor(Qt::PointingHandCursor);
    toLogin->setAutoDefault(false);
    // This button stays enabled during a registration, so the page can be left while submit() is
    // waiting. Popping here passes no user name.
    connect(toLogin, &QPushButton::clicked, this, [this] {
        if (auto* navigator = Navigator::of(this))
            navigator->popPage(this);
    });
    form->addWidget(toLogin);
    form->addSpacing(16);

    auto* note = new QLabel(QStringLiteral("请妥善保管密码。当前用户名账号尚未绑定邮箱或手机号，暂不能自助找回密码。"), column);
    note->setObjectName(QStringLiteral("register-note"));
    note->setProperty("role", QStringLiteral("body"));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    form->addWidget(note);

    setFocusProxy(m_username->edit());
    render();
}

// Locks the edits as well as the button while busy, so the form keeps showing the values that were
// sent.
void RegisterPage::render()
{
    m_username->edit()->setEnabled(!m_state.busy);
    m_password->edit()->setEnabled(!m_state.busy);
    m_confirmation->edit()->setEnabled(!m_state.busy);
    m_error->setText(m_state.error);
    m_error->setVisible(!m_state.error.isEmpty());
    m_submit->setEnabled(!m_state.busy);
    m_submit->setText(m_state.busy ? QStringLiteral("正在创建\u2026") : QStringLiteral("创建账号"));
}

QCoro::Task<void> RegisterPage::submit()
{
    if (m_state.busy)
        co_return;
    // All three checks run before any decision, so the user sees every fault at once. An empty
    // string means no fault, and setting it replaces an error from an earlier attempt.
    const QString usernameError = account_rules::newUsernameError(m_username->text());
    const QString passwordError = account_rules::newPasswordError(m_password->text());
    const QString confirmationError = account_rules::confirmationError(m_password->text(), m_confirmation->text());
    m_username->setError(usernameError);
    m_password->setError(passwordError);
    m_confirmation->setError(confirmationError);
    if (!usernameError.isEmpty() || !passwordError.isEmpty() || !confirmationError.isEmpty()) {
        focusFirstFault();
        co_return;
    }

    // Set before the first wait. QCoro starts a task at once, so a second Enter or click already
    // finds busy set and returns.
    m_state.busy = true;
    m_state.error.clear();
    render();
    // One trimmed copy serves both the request and the pop result, so " ann " becomes "ann" in
    // each. The password is sent as typed.
    const QString username = text::trim(m_username->text());
    const quint64 generation = ++m_generation;
    QPointer<RegisterPage> self(this);
    QString failure;
    try {
        AccountService accounts(AppScope::of(this).api());
        auto registering = accounts.registerAccount({username, m_password->text()});
        co_await std::move(registering);
    } catch (const std::exception& e) {
        failure = errorMessage(e);
    }
    // self must be tested first, because m_generation can only be read from a living page. The
    // number matches as long as no later submit() has begun.
    if (!self || generation != m_generation)
        co_return;
    m_state.busy = false;
    if (failure.isEmpty()) {
        // The edits are emptied before the pop, since the page may not outlive popPage().
        m_password->edit()->clear();
        m_confirmation->edit()->clear();
        if (auto* navigator = Navigator::of(this))
            navigator->popPage(this, username);
        co_return;
    }
    m_state.error = failure;
    // The redraw has to come first: Qt ignores setFocus() on a disabled widget, and render()
    // enables the edits again. No field has an error at this point, so the focus lands on the user
    // name.
    render();
    // The fields were disabled while the request ran, which moved the focus on.
    focusFirstFault();
}

// The list follows the order on the form, so with faults in both password and confirmation the
// password gets the focus.
void RegisterPage::focusFirstFault()
{
    for (FormField* field : {m_username, m_password, m_confirmation}) {
        if (!field->error().isEmpty()) {
            field->edit()->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    m_username->edit()->setFocus(Qt::OtherFocusReason);
}
