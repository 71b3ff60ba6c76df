/*
 * Turns failures into sentences for the learner and makes random request ids. An ApiException
 * looks its sentence up in a fixed table while it is built, so the base class already holds the
 * finished text. NetworkError and TimeoutError share the no-connection sentence and differ in
 * their detail. Both errorMessage overloads follow one rule, the exception_ptr one by rethrowing
 * and handing the caught exception to the other.
 */
#include "core/session/api_exception.h"

#include <QRandomGenerator>

#include <array>

namespace {

struct CodeText {
    const char* code;
    const char* text;
};

// Compared by exact, case-sensitive equality; the first match wins.
constexpr CodeText kCodeTexts[] = {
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
};

constexpr const char* kDefaultText = "请求未能完成";

} // namespace

// The base is initialised before the members, so userMessageFor still reads the full code before
// it is moved into m_code.
ApiException::ApiException(int statusCode, QString code)
    : VeldmarkError(userMessageFor(code)), m_statusCode(statusCode), m_code(std::move(code))
{
}

QString ApiException::userMessageFor(const QString& code)
{
    for (const auto& row : kCodeTexts) {
        if (code == QLatin1String(row.code))
            return QString::fromUtf8(row.text);
    }
    return QString::fromUtf8(kDefaultText);
}

QString ApiException::toString() const
{
    return QStringLiteral("ApiException(%1, %2)").arg(m_statusCode).arg(m_code);
}

NetworkError::NetworkError(QString detail) : VeldmarkError(noConnectionMessage()), m_detail(std::move(detail)) {}

TimeoutError::TimeoutError() : NetworkError(QStringLiteral("the exchange timed out")) {}

QString noConnectionMessage()
{
    return QStringLiteral("无法连接服务，请检查网络和服务器地址");
}

QString errorMessage(const std::exception& error)
{
    if (const auto* api = dynamic_cast<const ApiException*>(&error))
        return api->userMessage();
    return noConnectionMessage();
}

QString errorMessage(const std::exception_ptr& error)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so it is handled first.
    if (!error)
        return noConnectionMessage();
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // Caught by reference, the exception keeps its dynamic type, which the dynamic_cast in the
        // other overload needs.
        return errorMessage(e);
    } catch (...) {
        return noConnectionMessage();
    }
}

QString newRequestId()
{
    std::array<quint32, 4> words;
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    std::array<unsigned char, 16> bytes;
    // Each word is split low byte first: 0x44332211 gives 11, 22, 33, 44.
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<unsigned char>(words[i / 4] >> (8 * (i % 4)));
    // The high half becomes version 4: 0xAB turns into 0x4B.
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    // The top two bits become 10, the UUID variant: 0xFF turns into 0xBF.
    bytes[8] = (bytes[8] & 0x3F) | 0x80;

    static constexpr char hex[] = "0123456789abcdef";
    QString id;
    id.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Dashes before these bytes give 32 digits and 4 dashes, the 36 characters reserved.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            id.append(QLatin1Char('-'));
        id.append(QLatin1Char(hex[bytes[i] >> 4]));
        id.append(QLatin1Char(hex[bytes[i] & 0x0F]));
    }
    return id;
}
