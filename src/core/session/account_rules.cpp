#include "core/session/account_rules.h"

#include "core/base/text_util.h"

#include <QRegularExpression>

namespace account_rules {

QString signInAccountError(const QString& account)
{
    return text::trim(account).isEmpty() ? QStringLiteral("请输入账号") : QString();
}

QString signInPasswordError(const QString& password)
{
    // Blanks are content: a password of spaces goes to the service as typed.
    return password.isEmpty() ? QStringLiteral("请输入密码") : QString();
}

QString newUsernameError(const QString& username)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z][a-z0-9_-]{2,31}")));
    return pattern.match(text::trim(username)).hasMatch() ? QString()
                                                          : QStringLiteral("请输入符合规则的用户名");
}

QString newPasswordError(const QString& password)
{
    // The service stores at most 72 bytes of a password, so the limit is in UTF-8 bytes.
    const qsizetype bytes = password.toUtf8().size();
    return bytes >= 8 && bytes <= 72 ? QString() : QStringLiteral("密码须为 8\u201472 字节");
}

QString confirmationError(const QString& password, const QString& confirmation)
{
    return confirmation == password ? QString() : QStringLiteral("两次输入的密码不一致");
}

QString resetIdentifierError(const QString& identifier)
{
    return text::trim(identifier).isEmpty() ? QStringLiteral("请输入用户名、邮箱或手机号") : QString();
}

bool resetInputComplete(const QString& token, const QString& code, const QString& newPassword)
{
    return !text::trim(token).isEmpty() && text::trim(code).size() == resetCodeLength
        && newPassword.size() >= 8;
}

} // namespace account_rules
