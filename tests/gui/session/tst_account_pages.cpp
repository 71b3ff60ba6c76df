/*
 * Drives the sign-in, registration, password reset, settings and home shell pages through a window
 * and checks what they show and what they send to the fake service. A page test builds its own
 * PageFixture, scripts the replies before the click that needs them and then spins the event loop
 * until the page has reacted. Validation errors are read without waiting, since nothing is sent
 * for them. Request bodies are compared byte for byte, so trimming and key order both count.
 * Widgets are looked up by object name below the fixture's root, dialogs among the top-level
 * windows.
 */
#include "gui/page_fixture.h"

#include "core/base/atomic_file.h"
#include "core/courses/offline_learning_store.h"
#include "gui/shell/home_shell.h"
#include "gui/ui/theme.h"
#include "gui/session/login_page.h"
#include "gui/session/password_reset_page.h"
#include "gui/session/register_page.h"
#include "gui/appearance/settings_page.h"
#include "gui/ui/monogram.h"
#include "gui/ui/notice.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace test_support;

namespace {

// A missing field is a mistake in the test itself, so qFatal ends the run with its name; callers
// use the result without a null check.
QLineEdit* edit(PageFixture& f, const char* name)
{
    auto* e = f.find<QLineEdit>(QString::fromLatin1(name));
    if (!e)
        qFatal("no field %s", name);
    return e;
}

void type(PageFixture& f, const char* name, const QString& text)
{
    QLineEdit* e = edit(f, name);
    e->clear();
    e->insert(text);   // as typed; key clicks cannot carry Chinese text
}

// QAbstractButton takes in both the push buttons and the tool buttons, such as home-back. The
// click is delivered as mouse events, which a disabled button ignores.
void click(PageFixture& f, const char* name)
{
    auto* b = f.find<QAbstractButton>(QString::fromLatin1(name));
    if (!b)
        qFatal("no button %s", name);
    QTest::mouseClick(b, Qt::LeftButton);
}

// A label that is absent and one that is hidden both give an empty string, so "no error shown" is
// one comparison. isHidden() looks at the label's own flag and not at its ancestors, so the text
// can be read even when a parent is invisible.
QString labelText(PageFixture& f, const char* name)
{
    auto* l = f.find<QLabel>(QString::fromLatin1(name));
    return l && !l->isHidden() ? l->text() : QString();
}

// Takes the latest request, since a test may post to the same path more than once, first refused
// and then accepted. Empty when nothing was sent.
QByteArray body(PageFixture& f, const QString& path)
{
    const auto requests = f.service.requestsTo(path);
    return requests.isEmpty() ? QByteArray() : requests.last().body;
}

// Dialogs are windows of their own, so they are searched among the top-level widgets. Visibility
// is required because a closed dialog can still exist until it is deleted.
QWidget* dialogNamed(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

class TestAccountPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signInValidatesBeforeSending()
    {
        PageFixture f;
        f.navigator()->setRoot(new LoginPage({}, [](QWidget*) {}));
        click(f, "login-submit");
        QCOMPARE(labelText(f, "login-account-error"), QStringLiteral("请输入账号"));
        QCOMPARE(labelText(f, "login-password-error"), QStringLiteral("请输入密码"));
        // The account is trimmed before it is checked, so blanks count as empty.
        type(f, "login-account", QStringLiteral("   "));
        type(f, "login-password", QStringLiteral("   "));
        click(f, "login-submit");
        QCOMPARE(labelText(f, "login-account-error"), QStringLiteral("请输入账号"));
        QCOMPARE(labelText(f, "login-password-error"), QString());   // blanks are a password
        QCOMPARE(f.service.requests().size(), 0);
    }

    void signInShowsServiceFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("shown");
        // The reply's code speaks of a token, yet at sign-in a 401 has to read as wrong
        // credentials. A code the program does not know falls back to a general text.
        QTest::newRow("401 is wrong credentials") << 401 << QByteArray("TOKEN_INVALID") << "账号或密码错误";
        QTest::newRow("rate limited") << 429 << QByteArray("RATE_LIMITED") << "请求过于频繁，请稍后再试";
        QTest::newRow("unknown code") << 500 << QByteArray("BOOM") << "请求未能完成";
    }
    void signInShowsServiceFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, code);
        QFETCH(QString, shown);
        PageFixture f;
        f.navigator()->setRoot(new LoginPage({}, [](QWidget*) {}));
        f.service.on("POST", QStringLiteral("/api/v1/auth/login"), ScriptedResponse::error(status, code));
        // The account is trimmed and the password is sent exactly as typed: "  amy  " becomes
        // "amy", while " pw " keeps both blanks.
        type(f, "login-account", QStringLiteral("  amy  "));
        type(f, "login-password", QStringLiteral(" pw "));
        click(f, "login-submit");
        QVERIFY(spinUntil([&] { return !labelText(f, "login-error").isEmpty(); }));
        QCOMPARE(labelText(f, "login-error"), shown);
        QCOMPARE(body(f, QStringLiteral("/api/v1/auth/login")), QByteArray(R"({"identifier":"amy","password":" pw "})"));
        QCOMPARE(edit(f, "login-password")->text(), QStringLiteral(" pw "));   // fields keep their text
        QVERIFY(f.find<QPushButton>(QStringLiteral("login-submit"))->isEnabled());
    }

    void signInWithoutKeyStoreSaysSo()
    {
        PageFixture f;
        f.navigator()->setRoot(new LoginPage({}, [](QWidget*) {}));
        // The service accepts the sign-in; what fails is storing its tokens on this device, and
        // without that the session must not count as signed in.
        f.services.platform.keyStore->failWrites = true;
        f.service.onJson("POST", QStringLiteral("/api/v1/auth/login"), 200, R"({"access_token":"a","refresh_token":"r"})");
        type(f, "login-account", QStringLiteral("amy"));
        type(f, "login-password", QStringLiteral("secret"));
        click(f, "login-submit");
        QVERIFY(spinUntil([&] { return !labelText(f, "login-error").isEmpty(); }));
        QCOMPARE(labelText(f, "login-error"), QStringLiteral("无法访问系统密钥存储"));
        QVERIFY(f.state->phase() != SessionPhase::signedIn);
        QVERIFY(f.find<QPushButton>(QStringLiteral("login-submit"))->isEnabled());
    }

    void signInRunsOneRequestAtATime()
    {
        PageFixture f;
        auto* page = new LoginPage({}, [](QWidget*) {});
        f.navigator()->setRoot(page);
        f.service.on("POST", QStringLiteral("/api/v1/auth/login"),
                     ScriptedResponse::json(401, R"({"code":"TOKEN_INVALID"})", 300));
        type(f, "login-account", QStringLiteral("amy"));
        type(f, "login-password", QStringLiteral("secret"));
        QTest::keyClick(edit(f, "login-password"), Qt::Key_Return);
        // Read right after Enter, while the reply is still out: the page is busy and both ways
        // onward are disabled.
        QVERIFY(page->busy());
        QVERIFY(!f.find<QPushButton>(QStringLiteral("login-submit"))->isEnabled());
        QVERIFY(!f.find<QPushButton>(QStringLiteral("login-guest"))->isEnabled());
        // Enter in the field does not pass through the disabled button, so the page itself has to
        // refuse the second submission. The single request counted at the end proves it.
        QTest::keyClick(edit(f, "login-password"), Qt::Key_Return);
        QVERIFY(spinUntil([&] { return !page->busy(); }));
        QCOMPARE(f.service.countTo(QStringLiteral("/api/v1/auth/login")), 1);
    }

    void signInFromShellClosesItself()
    {
        PageFixture f;
        f.navigator()->setRoot(new QWidget);
        bool called = false;
        // The page reports success through the callback and leaves closing itself to the caller,
        // which pops it here. Without a second callback there is no guest button, as checked
        // below.
        auto* page = new LoginPage([&] {
            called = true;
            f.navigator()->pop();
        });
        f.navigator()->push(page);
        QVERIFY(!f.find<QPushButton>(QStringLiteral("login-guest")));
        QVERIFY(f.find<QToolButton>(QStringLiteral("page-back"))->isVisible());
        // Both replies are needed: the login gives the tokens, and the user's record is read from
        // /me.
        f.service.onJson("POST", QStringLiteral("/api/v1/auth/login"), 200, R"({"access_token":"a","refresh_token":"r"})");
        f.service.onJson("GET", QStringLiteral("/api/v1/me"), 200, R"({"id":1,"username":"amy"})");
        type(f, "login-account", QStringLiteral("amy"));
        type(f, "login-password", QStringLiteral("secret"));
        click(f, "login-submit");
        QVERIFY(spinUntil([&] { return called; }));
        QCOMPARE(f.navigator()->depth(), 0);
        QCOMPARE(f.state->phase(), SessionPhase::signedIn);
    }

    void visualPanelFollowsWidthAndLayout_data()
    {
        QTest::addColumn<bool>("cards");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("shown");
        // The panel needs both the cards layout and a width of at least 850; 849 is the nearest
        // miss, and the classic layout goes without it even at 1400.
        QTest::newRow("cards 850") << true << 850 << true;
        QTest::newRow("cards 849") << true << 849 << false;
        QTest::newRow("classic wide") << false << 1400 << false;
    }
    void visualPanelFollowsWidthAndLayout()
    {
        QFETCH(bool, cards);
        QFETCH(int, width);
        QFETCH(bool, shown);
        PageFixture f(cards ? LocalMediaLayout::cards : LocalMediaLayout::classic);
        auto* page = new LoginPage({}, [](QWidget*) {});
        f.navigator()->setRoot(page);
        f.resizeTo(width);
        // The page must get exactly the width of the row, or 849 and 850 would not test the edge.
        QCOMPARE(page->width(), width);
        auto* visual = f.find<QWidget>(QStringLiteral("login-visual"));
        QCOMPARE(visual && visual->isVisible(), shown);
        // It comes and goes with the width, on the left of the form.
        f.resizeTo(cards ? 1400 : 849);
        // Looked up again because the panel may be made or removed with the width, which would
        // leave the earlier pointer stale; a missing panel counts as not shown.
        visual = f.find<QWidget>(QStringLiteral("login-visual"));
        QCOMPARE(visual && visual->isVisible(), cards);
        if (cards)
            QVERIFY(visual->geometry().right() < f.find<QWidget>(QStringLiteral("login-account"))->mapTo(page, QPoint(0, 0)).x());
    }

    void registrationCreatesAccountAndFillsSignIn()
    {
        PageFixture f;
        f.navigator()->setRoot(new LoginPage({}, [](QWidget*) {}));
        // An old password left in the sign-in form, to be cleared once the account exists.
        type(f, "login-password", QStringLiteral("old"));
        click(f, "login-register");
        QVERIFY(f.find<RegisterPage>(QStringLiteral("register-page")));
        // The blanks are not the fault, since "  newbie " with the same blanks is accepted below;
        // the capital letter is what the name rule refuses.
        type(f, "register-username", QStringLiteral("  Newbie "));
        // Three characters but nine bytes in UTF-8, and accepted, while the five letters of
        // "short" are refused in registrationFocusesTheFirstFaultyField. The minimum can therefore
        // not be a plain count of characters.
        type(f, "register-password", QStringLiteral("密码学"));
        // Passwords are compared untrimmed, so the trailing blank makes a mismatch.
        type(f, "register-confirmation", QStringLiteral("密码学 "));
        click(f, "register-submit");
        QCOMPARE(labelText(f, "register-username-error"), QStringLiteral("请输入符合规则的用户名"));
        QCOMPARE(labelText(f, "register-password-error"), QString());
        QCOMPARE(labelText(f, "register-confirmation-error"), QStringLiteral("两次输入的密码不一致"));
        QCOMPARE(f.service.requests().size(), 0);

        f.service.on("POST", QStringLiteral("/api/v1/auth/register"), ScriptedResponse::error(409, "USERNAME_CONFLICT"));
        type(f, "register-username", QStringLiteral("  newbie "));
        type(f, "register-confirmation", QStringLiteral("密码学"));
        click(f, "register-submit");
        QVERIFY(spinUntil([&] { return !labelText(f, "register-error").isEmpty(); }));
        QCOMPARE(labelText(f, "register-error"), QStringLiteral("用户名已被使用；如果刚提交过注册，请尝试登录"));

        f.service.onJson("POST", QStringLiteral("/api/v1/auth/register"), 200, "{}");
        click(f, "register-submit");
        // The sign-in page takes the result after the register page has gone.
        QVERIFY(spinUntil([&] { return f.navigator()->depth() == 0 && !f.root->notices()->currentText().isEmpty(); }));
        QCOMPARE(body(f, QStringLiteral("/api/v1/auth/register")),
                 QByteArray(R"({"username":"newbie","password":")") + QStringLiteral("密码学").toUtf8() + "\"}");
        QCOMPARE(edit(f, "login-account")->text(), QStringLiteral("newbie"));
        // The new password is not carried over, and the old one typed earlier is gone.
        QCOMPARE(edit(f, "login-password")->text(), QString());
        QCOMPARE(f.root->notices()->currentText(), QStringLiteral("账号已创建，请登录"));
    }

    // A failed registration leaves the focus on the first field with an error (the first field
    // when the service refused), not on whatever stayed enabled while it ran.
    void registrationFocusesTheFirstFaultyField()
    {
        PageFixture f;
        // QApplication::focusWidget() is null while no window of the program is active, so the
        // focus checks depend on this.
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        f.navigator()->setRoot(new RegisterPage);
        type(f, "register-username", QStringLiteral("newbie"));
        // The password is too short and the confirmation does not match it, so two fields are
        // faulty and the focus has to go to the earlier one.
        type(f, "register-password", QStringLiteral("short"));
        type(f, "register-confirmation", QStringLiteral("other"));
        click(f, "register-submit");
        QCOMPARE(QApplication::focusWidget(), edit(f, "register-password"));

        f.service.on("POST", QStringLiteral("/api/v1/auth/register"), ScriptedResponse::error(409, "USERNAME_CONFLICT"));
        type(f, "register-password", QStringLiteral("long enough"));
        type(f, "register-confirmation", QStringLiteral("long enough"));
        click(f, "register-submit");
        QVERIFY(spinUntil([&] { return !labelText(f, "register-error").isEmpty(); }));
        QCOMPARE(QApplication::focusWidget(), edit(f, "register-username"));
    }

    void registrationLeftByLinkChangesNothing()
    {
        PageFixture f;
        f.navigator()->setRoot(new LoginPage({}, [](QWidget*) {}));
        type(f, "login-account", QStringLiteral("kept"));
        click(f, "login-register");
        click(f, "register-to-login");
        QVERIFY(spinUntil([&] { return f.navigator()->depth() == 0; }));
        // The sign-in page takes a registration result after the register page has gone, so this
        // gives a wrongly sent one time to arrive before the checks.
        QCoreApplication::processEvents();
        QCOMPARE(edit(f, "login-account")->text(), QStringLiteral("kept"));
        QCOMPARE(f.root->notices()->currentText(), QString());
    }

    void passwordResetTwoSteps()
    {
        PageFixture f;
        f.navigator()->setRoot(new LoginPage({}, [](QWidget*) {}));
        click(f, "login-forgot-password");
        auto* page = f.find<PasswordResetPage>(QStringLiteral("password-reset-page"));
        QVERIFY(page);
        QVERIFY(!f.find<QWidget>(QStringLiteral("reset-second-step"))->isVisible());

        type(f, "reset-identifier", QStringLiteral("   "));
        click(f, "reset-send");
        QCOMPARE(labelText(f, "reset-message"), QStringLiteral("请输入用户名、邮箱或手机号"));
        QCOMPARE(f.service.requests().size(), 0);

        // A failed first step shows the service's text and keeps the second step hidden.
        f.service.on("POST", QStringLiteral("/api/v1/auth/password-reset/request"), ScriptedResponse::error(429, "RATE_LIMITED"));
        type(f, "reset-identifier", QStringLiteral(" amy "));
        // The channel is chosen before the first request and must appear in its body as sms.
        click(f, "reset-channel-sms");
        click(f, "reset-send");
        QVERIFY(spinUntil([&] { return labelText(f, "reset-message") == QStringLiteral("请求过于频繁，请稍后再试"); }));
        QVERIFY(!page->requested());

        f.service.onJson("POST", QStringLiteral("/api/v1/auth/password-reset/request"), 200, "{}");
        click(f, "reset-send");
        QVERIFY(spinUntil([&] { return page->requested() && !page->busy(); }));
        QCOMPARE(body(f, QStringLiteral("/api/v1/auth/password-reset/request")),
                 QByteArray(R"({"channel":"sms","identifier":"amy"})"));
        QCOMPARE(labelText(f, "reset-message"), QStringLiteral("如果账号支持该方式，重置凭据和验证码已发送。"));
        // One label shows both outcomes, so its colour is what tells success from error; the same
        // label turns to messageError below.
        QCOMPARE(f.find<QLabel>(QStringLiteral("reset-message"))->palette().color(QPalette::WindowText),
                 KorrinTheme::current().signIn.messageSuccess);
        QVERIFY(f.find<QWidget>(QStringLiteral("reset-second-step"))->isVisible());

        type(f, "reset-token", QStringLiteral(" tok "));
        // Five characters, one short of a code. It is the one faulty entry here: the token and the
        // eight-character password are accepted as they stand once the code is replaced.
        type(f, "reset-code", QStringLiteral("12345"));
        type(f, "reset-new-password", QStringLiteral("新的密码新的密码"));
        click(f, "reset-confirm");
        QCOMPARE(labelText(f, "reset-message"), QStringLiteral("请填写重置凭据、6 位验证码和至少 8 位的新密码"));
        QCOMPARE(f.find<QLabel>(QStringLiteral("reset-message"))->palette().color(QPalette::WindowText),
                 KorrinTheme::current().signIn.messageError);

        f.service.onJson("POST", QStringLiteral("/api/v1/auth/password-reset/confirm"), 200, "{}");
        // Six letters pass, so the length is checked and not whether the code consists of digits.
        type(f, "reset-code", QStringLiteral("abcdef"));
        click(f, "reset-confirm");
        QVERIFY(spinUntil([&] { return f.navigator()->depth() == 0; }));
        QCOMPARE(body(f, QStringLiteral("/api/v1/auth/password-reset/confirm")),
                 QByteArray(R"({"challenge_token":"tok","verification_code":"abcdef","new_password":")")
                     + QStringLiteral("新的密码新的密码").toUtf8() + "\"}");
        QCOMPARE(f.root->notices()->currentText(), QStringLiteral("密码已更新，请使用新密码登录"));
    }

    // One segmented control: exactly one channel is selected, and it looks selected.
    void resetChannelIsOneSegmentedControl()
    {
        PageFixture f;
        auto* page = new PasswordResetPage;
        f.navigator()->setRoot(page);
        auto* email = f.find<QPushButton>(QStringLiteral("reset-channel-email"));
        auto* sms = f.find<QPushButton>(QStringLiteral("reset-channel-sms"));
        // The shared exclusive group is what unchecks the other button when one is chosen, and
        // keeps a chosen one from being unchecked by a second click.
        QVERIFY(email->group() && email->group() == sms->group() && email->group()->exclusive());
        // The fill beside the label, where neither text nor icon is drawn.
        auto fill = [](QPushButton* b) { return b->grab().toImage().pixelColor(8, b->height() / 2); };
        QVERIFY(email->isChecked() && !sms->isChecked());
        // Both colours are taken before the click, so the later comparison shows that they swap
        // with the selection.
        const QColor selected = fill(email), unselected = fill(sms);
        QVERIFY(selected != unselected);
        click(f, "reset-channel-sms");
        QVERIFY(sms->isChecked() && !email->isChecked());
        QCOMPARE(page->channel(), QStringLiteral("sms"));
        QCOMPARE(fill(sms), selected);
        QCOMPARE(fill(email), unselected);
        click(f, "reset-channel-sms");   // choosing it again keeps it
        QVERIFY(sms->isChecked() && !email->isChecked());
        QCOMPARE(page->channel(), QStringLiteral("sms"));
    }

    void resetIdentifierSendsOnEnter()
    {
        PageFixture f;
        f.navigator()->setRoot(new PasswordResetPage);
        f.service.onJson("POST", QStringLiteral("/api/v1/auth/password-reset/request"), 200, "{}");
        type(f, "reset-identifier", QStringLiteral("amy"));
        QTest::keyClick(edit(f, "reset-identifier"), Qt::Key_Return);
        QVERIFY(spinUntil([&] { return f.service.countTo(QStringLiteral("/api/v1/auth/password-reset/request")) == 1; }));
    }

    // Field errors are drawn in the theme's error colour, with the field outlined.
    void fieldErrorsShowInTheErrorColour()
    {
        PageFixture f;
        f.navigator()->setRoot(new LoginPage({}, [](QWidget*) {}));
        click(f, "login-submit");
        auto* error = f.find<QLabel>(QStringLiteral("login-account-error"));
        QVERIFY(error->isVisible());
        QCOMPARE(error->palette().color(QPalette::WindowText), KorrinTheme::current().error);
        QVERIFY(edit(f, "login-account")->property("error").toBool());
        type(f, "login-account", QStringLiteral("amy"));
        type(f, "login-password", QStringLiteral("pw"));
        f.service.on("POST", QStringLiteral("/api/v1/auth/login"), ScriptedResponse::error(401, "TOKEN_INVALID"));
        click(f, "login-submit");
        // Read directly after the click, without waiting for the reply: the old errors go when the
        // form passes validation, not when the service answers.
        QVERIFY(!edit(f, "login-account")->property("error").toBool());
        QVERIFY(!f.find<QLabel>(QStringLiteral("login-account-error"))->isVisible());
    }

    // The guest's prompt shows its text and its button whole, in a column as wide as the page
    // allows.
    void signInPromptFitsItsColumn_data()
    {
        QTest::addColumn<bool>("cards");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("destination");
        // The destinations travel as int and are turned back into HomeDestination in the test; the
        // three used here show the prompt to a guest.
        QTest::newRow("classic wide, vocabulary") << false << 1400 << int(HomeDestination::vocabulary);
        QTest::newRow("classic narrow, review") << false << 420 << int(HomeDestination::review);
        QTest::newRow("cards wide, sentences") << true << 1400 << int(HomeDestination::sentences);
        QTest::newRow("cards narrow, vocabulary") << true << 420 << int(HomeDestination::vocabulary);
    }
    void signInPromptFitsItsColumn()
    {
        QFETCH(bool, cards);
        QFETCH(int, width);
        QFETCH(int, destination);
        PageFixture f(cards ? LocalMediaLayout::cards : LocalMediaLayout::classic);
        auto* shell = new HomeShell;
        f.navigator()->setRoot(shell);
        f.resizeTo(width);
        shell->selectDestination(HomeDestination(destination));
        QWidget* prompt = shell->currentPage();
        QCOMPARE(prompt->objectName(), QStringLiteral("sign-in-prompt"));
        auto* text = prompt->findChild<QLabel*>(QStringLiteral("sign-in-prompt-text"));
        auto* button = prompt->findChild<QPushButton*>(QStringLiteral("sign-in-prompt-login"));
        QVERIFY(text && button);
        QWidget* column = text->parentWidget();
        // At most 420, with 48 kept free beside it: a prompt 420 wide leaves 372, and from 468 on
        // the column stays at 420. It is waited for, since the layout may settle after the resize.
        QTRY_COMPARE(column->width(), std::min(420, prompt->width() - 48));
        // heightForWidth() is the height the wrapped text needs at its present width, so anything
        // less would cut off its last line.
        QVERIFY(text->height() >= text->heightForWidth(text->width()));
        QVERIFY(button->height() >= button->sizeHint().height());
        // Inside the column, and the column inside the page.
        auto within = [](QWidget* part, QWidget* outer) {
            // Compares in the outer widget's coordinates, so it also works for parts nested
            // several levels deep.
            return outer->rect().contains(QRect(part->mapTo(outer, QPoint(0, 0)), part->size()));
        };
        QVERIFY(within(text, column));
        QVERIFY(within(button, column));
        QVERIFY(within(column, prompt));
    }

    void settingsStatusText_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<int>("pending");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("status");
        // Loading outranks the rest: with an error and a pending save at the same time, the text
        // still says that the style is being read.
        QTest::newRow("loading, with an error") << true << 1 << "e" << "正在读取样式\u2026";
        QTest::newRow("saving") << false << 2 << "" << "正在保存样式\u2026";
        QTest::newRow("saved") << false << 0 << "" << "样式自动保存在本设备，重启后继续使用。";
        // A failure leaves the status empty, as the error has a label of its own on the page.
        QTest::newRow("failed") << false << 0 << "e" << "";
    }
    void settingsStatusText()
    {
        QFETCH(bool, loading);
        QFETCH(int, pending);
        QFETCH(QString, error);
        QFETCH(QString, status);
        QCOMPARE(SettingsPage::statusText(loading, pending, error), status);
    }

    void settingsSaveFailureAndRetry()
    {
        PageFixture f;
        f.navigator()->setRoot(new QWidget);
        f.navigator()->push(new SettingsPage);
        QVERIFY(!f.find<QWidget>(QStringLiteral("settings-review-plans"))->isEnabled());
        QCOMPARE(labelText(f, "settings-style-status"), QStringLiteral("样式自动保存在本设备，重启后继续使用。"));

        // The save may finish while the click is still delivering events, so the texts shown on
        // the way are recorded rather than read once afterwards.
        QStringList shown;
        connect(f.appearance, &AppearanceSettings::changed, f.appearance,
                [&] { shown.append(labelText(f, "settings-style-status")); });
        // The hook answers true at whatever step it is asked about, so the save fails until
        // clear() is called.
        f.services.writeFaults.set([](atomic_file::Step) { return true; });
        QTest::mouseClick(f.find<QWidget>(QStringLiteral("settings-style-cards")), Qt::LeftButton);
        // The choice takes effect at once and does not wait for the save.
        QCOMPARE(f.appearance->layout(), LocalMediaLayout::cards);
        QVERIFY(spinUntil([&] { return f.appearance->pendingSaves() == 0; }));
        // The first text recorded since the click; value(0) gives an empty string if there was
        // none, so the comparison fails rather than reading past the end.
        QCOMPARE(shown.value(0), QStringLiteral("正在保存样式\u2026"));
        QCOMPARE(labelText(f, "settings-style-status"), QString());
        QCOMPARE(labelText(f, "settings-style-error"), AppearanceSettings::saveErrorText());
        auto* retry = f.find<QPushButton>(QStringLiteral("settings-style-retry"));
        QVERIFY(retry->isVisible() && retry->isEnabled());

        f.services.writeFaults.clear();
        shown.clear();
        QTest::mouseClick(retry, Qt::LeftButton);
        QVERIFY(spinUntil([&] { return f.appearance->pendingSaves() == 0; }));
        QCOMPARE(shown.value(0), QStringLiteral("正在保存样式\u2026"));
        QCOMPARE(labelText(f, "settings-style-error"), QString());
        QCOMPARE(labelText(f, "settings-style-status"), QStringLiteral("样式自动保存在本设备，重启后继续使用。"));
        QVERIFY(!retry->isVisible());
    }

    void shellBreakpoints_data()
    {
        QTest::addColumn<bool>("cards");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("rail");
        QTest::addColumn<bool>("extended");
        // The widths sit on both sides of each edge: classic gets the rail from 600 and the
        // extended one from 1200, while cards gets it from 900 and is not extended even at 1600.
        QTest::newRow("classic 599") << false << 599 << false << false;
        QTest::newRow("classic 600") << false << 600 << true << false;
        QTest::newRow("classic 1199") << false << 1199 << true << false;
        QTest::newRow("classic 1200") << false << 1200 << true << true;
        QTest::newRow("cards 899") << true << 899 << false << false;
        QTest::newRow("cards 900") << true << 900 << true << false;
        QTest::newRow("cards 1600") << true << 1600 << true << false;
    }
    void shellBreakpoints()
    {
        QFETCH(bool, cards);
        QFETCH(int, width);
        QFETCH(bool, rail);
        QFETCH(bool, extended);
        PageFixture f(cards ? LocalMediaLayout::cards : LocalMediaLayout::classic);
        auto* shell = new HomeShell;
        f.navigator()->setRoot(shell);
        shell->selectDestination(HomeDestination::dictionary);
        // Kept from before the resize, so that the last check compares pointers and a rebuilt page
        // would fail.
        QWidget* page = shell->currentPage();
        f.resizeTo(width);
        QCOMPARE(shell->width(), width);
        QCOMPARE(f.find<QWidget>(QStringLiteral("home-navigation-rail"))->isVisible(), rail);
        QCOMPARE(f.find<QWidget>(QStringLiteral("home-bottom-bar"))->isVisible(), !rail);
        QCOMPARE(shell->navigation().extended, extended);
        QCOMPARE(f.find<QWidget>(QStringLiteral("open-settings-rail"))->isVisible(), rail);
        // The selection and the page itself survive the change of navigation.
        QCOMPARE(shell->selected(), HomeDestination::dictionary);
        QCOMPARE(shell->currentPage(), page);
    }

    void shellRailScrollsOnShortWindows()
    {
        QCOMPARE(HomeShell::railNeed(false, true, true), 584);
        PageFixture f;
        auto* shell = new HomeShell;
        f.navigator()->setRoot(shell);
        // Wide enough for the classic rail, which starts at 600, but 560 high where the rail needs
        // 584. The rail keeps its full height and scrolls rather than being squeezed.
        f.resizeTo(800, 560);
        auto* rail = f.find<QWidget>(QStringLiteral("home-navigation-rail"));
        QCOMPARE(rail->height(), 584);
    }

    void guestShell()
    {
        PageFixture f;
        f.navigator()->setRoot(new LoginPage({}, [](QWidget*) {}));
        auto* shell = new HomeShell;
        // The shell lies on top of the sign-in page here, at depth 1, so it has somewhere to go
        // back to.
        f.navigator()->push(shell);
        QCOMPARE(f.find<Monogram>(QStringLiteral("home-avatar"))->text(), QStringLiteral("游"));
        QCOMPARE(labelText(f, "home-account-label"), QStringLiteral("登录"));
        QVERIFY(f.find<QToolButton>(QStringLiteral("home-back"))->isVisible());

        shell->selectDestination(HomeDestination::review);
        QCOMPARE(shell->currentPage()->objectName(), QStringLiteral("sign-in-prompt"));
        QCOMPARE(labelText(f, "sign-in-prompt-title"), QStringLiteral("复习"));
        shell->selectDestination(HomeDestination::localMedia);
        QVERIFY(!f.find<QWidget>(QStringLiteral("home-top-bar"))->isVisible());
        shell->selectDestination(HomeDestination::sentences);
        click(f, "sign-in-prompt-login");
        QCOMPARE(f.navigator()->depth(), 2);
        // Searched in the top page alone, since the sign-in page at the root has a guest button of
        // its own that f.find() would come across.
        QVERIFY(!f.navigator()->top()->findChild<QPushButton*>(QStringLiteral("login-guest")));
        f.navigator()->back();
        QCOMPARE(f.navigator()->top(), shell);

        // The back action (and Escape) leads back to the sign-in page.
        click(f, "home-back");
        QCOMPARE(f.navigator()->depth(), 0);
    }

    void signedInTopBarAndProfile()
    {
        PageFixture f;
        // The record has no email, phone or role, so the profile has to fill in its defaults. The
        // name starts with an accented letter, which the avatar shows in upper case, and is too
        // long for the bar, which shortens it with an ellipsis.
        f.signIn(R"({"id":3,"username":"émile with a rather long display name"})");
        auto* shell = new HomeShell;
        f.navigator()->setRoot(shell);
        QCOMPARE(f.find<Monogram>(QStringLiteral("home-avatar"))->text(), QStringLiteral("É"));
        QVERIFY(labelText(f, "home-account-label").endsWith(QChar(0x2026)));
        QVERIFY(!f.find<QToolButton>(QStringLiteral("home-back"))->isVisible());
        click(f, "open-account");
        // The dialog is looked up as soon as the click returns, so opening it must not block in an
        // event loop of its own.
        QWidget* dialog = dialogNamed(QStringLiteral("profile-dialog"));
        QVERIFY(dialog);
        auto line = [&](const char* name) { return dialog->findChild<QLabel*>(QString::fromLatin1(name))->text(); };
        QCOMPARE(line("profile-email"), QStringLiteral("邮箱：未绑定"));
        QCOMPARE(line("profile-phone"), QStringLiteral("手机：未绑定"));
        QCOMPARE(line("profile-role"), QStringLiteral("角色：user"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("profile-close")), Qt::LeftButton);
    }

    // A short name shows whole in the top bar, in both layouts, wide and narrow.
    void signedInNameShowsWhole_data()
    {
        QTest::addColumn<bool>("cards");
        QTest::addColumn<int>("width");
        QTest::newRow("classic wide") << false << 1400;
        QTest::newRow("classic narrow") << false << 420;
        QTest::newRow("cards wide") << true << 1400;
        QTest::newRow("cards narrow") << true << 420;
    }
    void signedInNameShowsWhole()
    {
        QFETCH(bool, cards);
        QFETCH(int, width);
        PageFixture f(cards ? LocalMediaLayout::cards : LocalMediaLayout::classic);
        f.signIn(R"({"id":3,"username":"learner1"})");
        f.navigator()->setRoot(new HomeShell);
        f.resizeTo(width);
        auto* label = f.find<QLabel>(QStringLiteral("home-account-label"));
        auto* button = f.find<QWidget>(QStringLiteral("open-account"));
        QCOMPARE(label->text(), QStringLiteral("learner1"));
        // Below its size hint the label would cut the name. The layout may need a turn of the
        // event loop after the resize, hence the waiting.
        QTRY_VERIFY(label->width() >= label->sizeHint().width());
        // Both levels are checked, as a label of full width could still be clipped by its button,
        // or the button by the window.
        QVERIFY(button->rect().contains(QRect(label->mapTo(button, QPoint(0, 0)), label->size())));
        QVERIFY(f.window.rect().contains(QRect(button->mapTo(&f.window, QPoint(0, 0)), button->size())));
    }

    void signOutAsksWhenAnswersAreQueued_data()
    {
        QTest::addColumn<int>("queued");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("signedOut");
        // The first number is the count of answers waiting, with -1 for a file that cannot be
        // read. An empty answer means that no question is expected: if one came up, the wait for
        // signing out below would run out.
        QTest::newRow("empty queue: no question") << 0 << "" << true;
        QTest::newRow("unreadable queue: no question") << -1 << "" << true;
        QTest::newRow("keep records") << 2 << "sign-out-keep" << false;
        QTest::newRow("sign out and clear") << 2 << "sign-out-confirm" << true;
    }
    void signOutAsksWhenAnswersAreQueued()
    {
        QFETCH(int, queued);
        QFETCH(QString, answer);
        QFETCH(bool, signedOut);
        PageFixture f;
        // The default user has id 7, which is why the file is named learning-7 and carries
        // identity 7.
        f.signIn();
        f.service.onJson("POST", QStringLiteral("/api/v1/auth/logout"), 204, "");
        // The account's learning file of the real offline store: answers waiting, or unreadable.
        if (queued != 0) {
            QFile file(f.services->offlineLearning().filePath(QStringLiteral("learning-7")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Well-formed JSON, but with version 2 where the readable file below has 1; that makes
            // it unreadable to the store.
            if (queued < 0)
                file.write(R"({"version":2,"identity":7,"courses":[],"queue":[]})");
            else
                file.write(R"({"version":1,"identity":7,"courses":[],"queue":[)"
                           R"({"course":5,"unit":10,"body":{"submission_id":"a"},"queued_at":1,"sequence":1,"state":"pending"},)"
                           R"({"course":5,"unit":11,"body":{"submission_id":"b"},"queued_at":2,"sequence":2,"state":"conflict"}],"sequence":2})");
        }
        auto* shell = new HomeShell;
        f.navigator()->setRoot(shell);
        click(f, "open-account");
        QTest::mouseClick(dialogNamed(QStringLiteral("profile-dialog"))->findChild<QPushButton*>(QStringLiteral("profile-sign-out")),
                          Qt::LeftButton);
        // Turns null by itself when the dialog is deleted. When the records are kept the phase
        // does not change, so this deletion is the sign that the answer has been handled.
        QPointer<QWidget> question;
        if (!answer.isEmpty()) {
            // The queue is read before the question can be asked, so the dialog is waited for
            // instead of looked up at once.
            QVERIFY(spinUntil([&] { return dialogNamed(QStringLiteral("sign-out-dialog")) != nullptr; }));
            question = dialogNamed(QStringLiteral("sign-out-dialog"));
            QTest::mouseClick(question->findChild<QPushButton*>(answer), Qt::LeftButton);
        }
        if (signedOut)
            QVERIFY(spinUntil([&] { return f.state->phase() == SessionPhase::signedOut; }));
        else // the question is deleted once the answer has been acted on
            QTRY_VERIFY_WITH_TIMEOUT(question.isNull(), 10000);
        QCOMPARE(f.state->phase(), signedOut ? SessionPhase::signedOut : SessionPhase::signedIn);
        QCOMPARE(f.service.countTo(QStringLiteral("/api/v1/auth/logout")), signedOut ? 1 : 0);
        // Signing out clears the account's downloads and queue; keeping the records keeps them.
        if (queued > 0)
            QCOMPARE(QFile::exists(f.services->offlineLearning().filePath(QStringLiteral("learning-7"))), !signedOut);
    }
};

QTEST_MAIN(TestAccountPages)
#include "tst_account_pages.moc"
