/*
 * Checks how failures turn into user text and how request ids are formed. An ApiException is
 * looked up by its code alone, with one general text for codes that have no entry. errorMessage
 * takes an exception object or an exception_ptr: an ApiException gets its code's text, while the
 * other failures tried here share the offline text.
 */
#include "core/session/api_exception.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <stdexcept>

class TestApiException : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void userMessageByCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        // The table itself is data; these show the lookup: a known code, letter case, a new code.
        QTest::newRow("known code") << QStringLiteral("COURSE_NOT_FOUND") << QStringLiteral("课程不存在或已下架，请返回课程列表");
        QTest::newRow("letter case matters") << QStringLiteral("course_not_found") << QStringLiteral("请求未能完成");
        QTest::newRow("unknown code") << QStringLiteral("SOMETHING_NEW") << QStringLiteral("请求未能完成");
    }
    void userMessageByCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        // The status plays no part.
        QCOMPARE(ApiException(403, code).userMessage(), text);
        QCOMPARE(ApiException(500, code).userMessage(), text);
    }

    void textForm()
    {
        QCOMPARE(ApiException(404, QStringLiteral("COURSE_NOT_FOUND")).toString(),
                 QStringLiteral("ApiException(404, COURSE_NOT_FOUND)"));
    }

    void errorMessageOfAnyFailure()
    {
        const QString offline = QStringLiteral("无法连接服务，请检查网络和服务器地址");
        QCOMPARE(errorMessage(ApiException(403, QStringLiteral("TOKEN_INVALID"))), QStringLiteral("登录已失效，请重新登录"));
        // Wrapping must not hide the type: the unlisted code X still gives the general text, not
        // the offline one.
        QCOMPARE(errorMessage(std::make_exception_ptr(ApiException(409, QStringLiteral("X")))), QStringLiteral("请求未能完成"));
        QCOMPARE(errorMessage(TimeoutError()), offline);
        QCOMPARE(errorMessage(NetworkError(QStringLiteral("Connection refused"))), offline);
        // The message carried by the error is dropped, here and for StateError below.
        QCOMPARE(errorMessage(FormatError(QStringLiteral("字幕格式错误"))), offline);
        QCOMPARE(errorMessage(StateError(QStringLiteral("最多下载10门课程，请先清理下载"))), offline);
        QCOMPARE(errorMessage(std::make_exception_ptr(std::runtime_error("x"))), offline);
        // An int does not derive from std::exception, so a handler for that base alone would miss
        // it.
        QCOMPARE(errorMessage(std::make_exception_ptr(42)), offline);
    }

    void requestIdsAreVersion4Uuids()
    {
        // Anchoring rejects extra characters such as braces; the fixed 4 is the UUID version and
        // [89ab] its variant.
        static const QRegularExpression form(QRegularExpression::anchoredPattern(
            QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
        QSet<QString> seen;
        for (int i = 0; i < 2000; ++i) {
            const QString id = newRequestId();
            QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        // A set drops duplicates, so one repeated id would leave 1999.
        QCOMPARE(seen.size(), 2000);
    }
};

QTEST_GUILESS_MAIN(TestApiException)
#include "tst_api_exception.moc"
