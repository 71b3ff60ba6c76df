/*
 * Shows the profile and carries out sign-out. The dialog copies the user's details into text lines
 * when it opens and reports a sign-out through a callback. signOutFrom() looks for queued answers
 * first, asks for consent if there are some, and then logs out. It is a coroutine, so the widget
 * and the sign-in state may be gone after each wait and are checked again before use.
 */
#include "gui/shell/profile_dialog.h"

#include "core/base/json.h"
#include "core/courses/offline_learning_store.h"
#include "core/session/app_state.h"
#include "gui/session/app_scope.h"
#include "gui/ui/message_dialog.h"
#include "gui/ui/service_scope.h"

#include <QPointer>

namespace {

// A field of the user record as text; empty when the record lacks it or holds null.
QString userText(const AppState& state, std::string_view key)
{
    const json::Value* user = state.user();
    const json::Value* value = user ? json::member(*user, key) : nullptr;
    if (!value || value->IsNull())
        return {};
    if (value->IsString())
        return json::toQString(*value);
    // Values that aren't strings are shown as their JSON text, so a phone stored as the number 123
    // reads "123".
    return QString::fromUtf8(json::serialize(*value));
}

} // namespace

void showProfileDialog(QWidget* context, std::function<void()> onSignOut)
{
    const AppState& state = AppScope::of(context);
    const QString displayName = state.displayName();
    const QString email = userText(state, "email");
    const QString phone = userText(state, "phone");
    const QString role = userText(state, "role");
    auto* dialog = new MessageDialog(QStringLiteral("个人资料"), context->window());
    dialog->setObjectName(QStringLiteral("profile-dialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->addLine(QStringLiteral("账号：") + displayName, QStringLiteral("profile-account"));
    dialog->addLine(QStringLiteral("邮箱：") + (email.isEmpty() ? QStringLiteral("未绑定") : email), QStringLiteral("profile-email"));
    dialog->addLine(QStringLiteral("手机：") + (phone.isEmpty() ? QStringLiteral("未绑定") : phone), QStringLiteral("profile-phone"));
    dialog->addLine(QStringLiteral("角色：") + (role.isEmpty() ? QStringLiteral("user") : role), QStringLiteral("profile-role"));
    dialog->addButton(QStringLiteral("关闭"), 0, QStringLiteral("profile-close"));
    dialog->addButton(QStringLiteral("退出登录"), 1, QStringLiteral("profile-sign-out"), MessageDialog::Variant::tonal,
                      QStringLiteral("logout"));
    // The answer is the number given to addButton(), so only 1 signs out; rejecting the dialog
    // gives 0, the same as 关闭. With `context` as receiver, the callback is dropped once that
    // widget is destroyed.
    QObject::connect(dialog, &QDialog::finished, context, [onSignOut = std::move(onSignOut)](int answer) {
        if (answer == 1)
            onSignOut();
    });
    dialog->setWindowModality(Qt::WindowModal);
    // Returns at once, which is why the answer arrives through the finished signal.
    dialog->open();
}

QCoro::Task<void> signOutFrom(QWidget* from)
{
    QPointer<QWidget> self(from);
    QPointer<AppState> state(&AppScope::of(from));
    OfflineLearningStore& offline = ServiceScope::of(from).offlineLearning();
    // Remembered before the first wait, to recognise an account change later.
    const std::optional<qint64> id = state->userId();
    // Captures nothing and takes the pointer as a parameter, so the coroutine frame holds its own
    // copy across the wait.
    auto logout = [](QPointer<AppState> s) -> QCoro::Task<void> {
        try {
            if (s)
                co_await s->logout();
        } catch (const std::exception&) {
            // Signed out locally all the same; the sign-in page follows from the state.
        }
    };
    // Without a user id there is no queue to look up, so nothing needs asking.
    if (!id) {
        co_await logout(state);
        co_return;
    }
    bool queued = false;
    try {
        auto task = offline.queue(*id);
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
    // With no visible widget to ask over, the sign-out is dropped, because going on would discard
    // waiting answers without consent.
    if (!self || !self->isVisible())
        co_return;
    auto* dialog = new MessageDialog(QStringLiteral("还有待同步练习"), self->window());
    dialog->setObjectName(QStringLiteral("sign-out-dialog"));
    dialog->addLine(QStringLiteral("退出将清理当前账号的本机下载与尚未同步的作答，是否退出？"));
    dialog->addButton(QStringLiteral("保留记录"), 0, QStringLiteral("sign-out-keep"));
    dialog->addButton(QStringLiteral("退出并清理"), 1, QStringLiteral("sign-out-confirm"));
    // The dialog belongs to the window and may be destroyed with it during the wait, so it is
    // deleted only if it still exists.
    QPointer<MessageDialog> asked(dialog);
    const int answer = co_await dialog->ask();
    if (asked)
        asked->deleteLater();
    // The consent covers one account: if 7 was asked about and 9 is signed in by now, nothing
    // happens.
    if (answer != 1 || !state || state->userId() != id)
        co_return;
    co_await logout(state);
}
