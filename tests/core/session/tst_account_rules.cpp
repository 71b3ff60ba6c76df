/*
 * Checks the input rules for accounts with tables of inputs and expected answers. Most of the
 * rules return an error text that is empty when the input is acceptable; the one for a password
 * reset returns a bool. Each data function fills the rows for the test of the same name. Names,
 * accounts and codes are judged without the blanks around them, passwords with them. Signing in
 * asks for less than registering: the input merely must not be empty.
 */
#include "core/session/account_rules.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace account_rules;

class TestAccountRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows describe 3 to 32 characters from lower-case ASCII letters, digits, _ and -,
    // beginning with a letter. Both limits are tested on either side: 2 and 3, 32 and 33.
    void newUsername_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");
        QTest::newRow("three letters") << "abc" << true;
        QTest::newRow("two letters") << "ab" << false;
        QTest::newRow("32 chars") << QString(u"a"_s).repeated(32) << true;
        QTest::newRow("33 chars") << QString(u"a"_s).repeated(33) << false;
        QTest::newRow("digits, _ and -") << "a1_b-2" << true;
        QTest::newRow("upper case") << "abC" << false;
        QTest::newRow("starts with digit") << "1abc" << false;
        QTest::newRow("starts with _") << "_abc" << false;
        QTest::newRow("starts with -") << "-abc" << false;
        QTest::newRow("blank inside") << "ab cd" << false;
        QTest::newRow("blanks around") << "  abc\t" << true;
        QTest::newRow("ideographic space around") << "\u3000abc\ufeff" << true;
        // The newline stands before the d, so trimming does not remove it and it counts as a
        // forbidden character.
        QTest::newRow("trailing newline") << "abc\nd" << false;
        QTest::newRow("non-ASCII letter") << "abé" << false;
        QTest::newRow("empty") << "" << false;
    }
    void newUsername()
    {
        QFETCH(QString, name);
        QFETCH(bool, ok);
        QCOMPARE(newUsernameError(name), ok ? QString() : QStringLiteral("请输入符合规则的用户名"));
    }

    // The length is counted in UTF-8 bytes, 8 to 72, not in characters. The character used below
    // takes 3 bytes: 24 of them make 72 and pass, 25 make 75 and fail.
    void newPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("ok");
        QTest::newRow("7 ASCII") << QString(u"x"_s).repeated(7) << false;
        QTest::newRow("8 ASCII") << QString(u"x"_s).repeated(8) << true;
        QTest::newRow("72 ASCII") << QString(u"x"_s).repeated(72) << true;
        QTest::newRow("73 ASCII") << QString(u"x"_s).repeated(73) << false;
        // Only three characters, yet 9 bytes, so it passes the lower limit.
        QTest::newRow("3 Chinese = 9 bytes") << "密码学" << true;
        QTest::newRow("24 Chinese = 72 bytes") << QString(u"密"_s).repeated(24) << true;
        QTest::newRow("25 Chinese = 75 bytes") << QString(u"密"_s).repeated(25) << false;
        // Eight blanks are a valid password, because passwords are not trimmed.
        QTest::newRow("blanks count") << "        " << true;
        // Two emoji of 4 bytes make 8, exactly the lower limit.
        QTest::newRow("emoji = 4 bytes each") << QString(u"😀😀"_s) << true;
    }
    void newPassword()
    {
        QFETCH(QString, password);
        QFETCH(bool, ok);
        QCOMPARE(newPasswordError(password), ok ? QString() : QStringLiteral("密码须为 8—72 字节"));
    }

    void confirmation()
    {
        QCOMPARE(confirmationError(u"secret12"_s, u"secret12"_s), QString());
        // The comparison is exact: one blank at the end makes the two differ.
        QCOMPARE(confirmationError(u"secret12"_s, u"secret12 "_s), QStringLiteral("两次输入的密码不一致"));
    }

    // A blank account counts as missing, while a password of three blanks is accepted, in line
    // with the rule that blanks count in passwords.
    void signIn()
    {
        QCOMPARE(signInAccountError(u"  \t"_s), QStringLiteral("请输入账号"));
        QCOMPARE(signInAccountError(u" amy "_s), QString());
        QCOMPARE(signInPasswordError(u""_s), QStringLiteral("请输入密码"));
        QCOMPARE(signInPasswordError(u"   "_s), QString());
    }

    void resetInput_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("complete");
        QTest::newRow("complete") << "tok" << "123456" << "12345678" << true;
        QTest::newRow("blank token") << "  " << "123456" << "12345678" << false;
        QTest::newRow("5-char code") << "tok" << "12345" << "12345678" << false;
        // Six characters are enough for a code; they need not be digits.
        QTest::newRow("letters as code") << "tok" << "abcdef" << "12345678" << true;
        QTest::newRow("code with blanks around") << "tok" << " 123456 " << "12345678" << true;
        QTest::newRow("7-char password") << "tok" << "123456" << "1234567" << false;
        // Eight characters pass. With the 7-character row above, this sets the lower limit.
        QTest::newRow("8 Chinese characters") << "tok" << "123456" << QString(u"密"_s).repeated(8) << true;
    }
    void resetInput()
    {
        QFETCH(QString, token);
        QFETCH(QString, code);
        QFETCH(QString, password);
        QFETCH(bool, complete);
        QCOMPARE(resetInputComplete(token, code, password), complete);
    }
};

QTEST_GUILESS_MAIN(TestAccountRules)
#include "tst_account_rules.moc"
