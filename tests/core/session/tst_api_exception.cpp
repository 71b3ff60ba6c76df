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
        const QList<QPair<const char*, const char*>> rows = {
            {"UNAUTHENTICATED", "登录已失效，请重新登录"},
            {"TOKEN_INVALID", "登录已失效，请重新登录"},
            {"SESSION_CHANGED", "登录状态已变化，请重新打开收藏页面后再保存"},
            {"USERNAME_CONFLICT", "用户名已被使用；如果刚提交过注册，请尝试登录"},
            {"COURSE_NOT_FOUND", "课程不存在或已下架，请返回课程列表"},
            {"PURCHASE_REQUIRED", "这个课时需要购买课程或有效会员"},
            {"PAYMENT_NOT_CONFIGURED", "购买暂未开放，可以继续学习免费内容"},
            {"LEARNING_NOT_FOUND", "记录不存在或已不可访问"},
            {"LEARNING_CONFLICT", "内容已更新或仍在处理中，请重新加载或稍后重试"},
            {"AI_NOT_CONFIGURED", "AI 服务暂未启用，可先保存自己的学习笔记"},
            {"AI_UNAVAILABLE", "AI 服务暂时不可用，请稍后重试"},
            {"COURSE_CONFLICT", "课程内容已更新，请返回列表并重新进入"},
            {"VALIDATION_FAILED", "提交内容不完整或格式不正确"},
            {"VOCAB_NOTEBOOK_NOT_FOUND", "单词本不存在或无权访问"},
            {"VOCAB_ITEM_CONFLICT", "这个词已经在单词本中"},
            {"DICTIONARY_ENTRY_NOT_FOUND", "词典中暂未找到这个词条"},
            {"DICTIONARY_UNAVAILABLE", "词典服务暂时不可用"},
            {"REVIEW_PLAN_NOT_FOUND", "复习计划不存在"},
            {"VOCAB_ITEM_NOT_REVIEWABLE", "这个词当前不能复习"},
            {"SENTENCE_NOTEBOOK_NOT_FOUND", "句子本不存在或无权访问"},
            {"SENTENCE_ITEM_CONFLICT", "这个句子已经收藏"},
            {"RESET_INVALID", "验证码或重置凭据无效"},
            {"RATE_LIMITED", "请求过于频繁，请稍后再试"},
            {"DEPENDENCY_UNAVAILABLE", "服务暂时不可用，请稍后重试"},
            {"REQUEST_FAILED", "请求未能完成"},
            {"INVALID_TOKEN_RESPONSE", "请求未能完成"},
            {"course_not_found", "请求未能完成"},     // letter case matters
            {"", "请求未能完成"},
            {"SOMETHING_NEW", "请求未能完成"},
        };
        for (const auto& [code, text] : rows)
            QTest::newRow(*code ? code : "(empty)") << QString::fromUtf8(code) << QString::fromUtf8(text);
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
        QCOMPARE(errorMessage(std::make_exception_ptr(ApiException(409, QStringLiteral("X")))), QStringLiteral("请求未能完成"));
        QCOMPARE(errorMessage(TimeoutError()), offline);
        QCOMPARE(errorMessage(NetworkError(QStringLiteral("Connection refused"))), offline);
        QCOMPARE(errorMessage(FormatError(QStringLiteral("字幕格式错误"))), offline);
        QCOMPARE(errorMessage(StateError(QStringLiteral("最多下载10门课程，请先清理下载"))), offline);
        QCOMPARE(errorMessage(std::make_exception_ptr(std::runtime_error("x"))), offline);
        QCOMPARE(errorMessage(std::make_exception_ptr(42)), offline);
    }

    void requestIdsAreVersion4Uuids()
    {
        static const QRegularExpression form(QRegularExpression::anchoredPattern(
            QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
        QSet<QString> seen;
        for (int i = 0; i < 2000; ++i) {
            const QString id = newRequestId();
            QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        QCOMPARE(seen.size(), 2000);
    }
};

QTEST_GUILESS_MAIN(TestApiException)
#include "tst_api_exception.moc"
