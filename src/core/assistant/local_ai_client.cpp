#include "core/assistant/local_ai_client.h"

#include "core/base/bounded_exchange.h"
#include "core/base/json.h"
#include "core/base/text_util.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

using namespace Qt::StringLiterals;

namespace {

const QString kTooLarge = u"AI 返回内容过大，请缩短问题后重试"_s;
const QString kUnparsable = u"AI 返回了无法解析的内容，请检查 API 地址与接口兼容性"_s;
const QString kNoAnswer = u"AI 返回格式无效：未收到回答"_s;

QString statusText(int status)
{
    QString text;
    if (status == 401 || status == 403)
        text = u"密钥无效或没有访问权限，请检查 AI 设置"_s;
    else if (status == 404)
        text = u"API 地址或模型不存在，请检查 AI 设置"_s;
    else if (status == 429)
        text = u"调用频率或额度已达服务商限制，请稍后重试或检查额度"_s;
    else if (status >= 500)
        text = u"AI 服务暂时不可用，请稍后重试"_s;
    else
        text = u"服务未接受请求，请检查模型名称和接口兼容性"_s;
    return text + u"（HTTP "_s + QString::number(status) + u'）';
}

// A failure of the connection itself, by the reply's error class.
QString transportText(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return u"无法连接 AI 服务，请检查网络和 API 地址"_s;
    case QNetworkReply::SslHandshakeFailedError:
        return u"AI 服务的 HTTPS 证书无法验证，请检查 API 地址"_s;
    default:
        return u"AI 连接中断，请手动重试"_s;
    }
}

QByteArray requestBody(const QString& model, const QString& question)
{
    json::Writer w;
    w.beginObject().field("model", model).key("messages").beginArray();
    w.beginObject().field("role", "user").field("content", question).endObject();
    w.endArray().field("stream", false).endObject();
    return w.bytes();
}

LocalAiAnswer decodeAnswer(const QByteArray& body)
{
    const auto doc = json::tryParse(body);
    if (!doc || body.isEmpty())
        throw LocalAiException(kUnparsable);
    const json::Value* choices = json::member(*doc, "choices");
    if (!choices || !choices->IsArray() || choices->Empty() || !(*choices)[0].IsObject())
        throw LocalAiException(kNoAnswer);
    const json::Value& first = (*choices)[0];
    const json::Value* message = json::member(first, "message");
    if (!message || !message->IsObject())
        throw LocalAiException(kNoAnswer);
    if (const auto content = json::string(json::member(*message, "content"))) {
        const QString text = text::trim(*content);
        if (!text.isEmpty())
            return {text, json::string(json::member(first, "finish_reason")) == u"length"_s};
    }
    const auto refusal = json::string(json::member(*message, "refusal"));
    if (refusal && !refusal->isEmpty())
        throw LocalAiException(u"AI 服务拒绝了该请求，请调整问题后重试"_s);
    throw LocalAiException(u"AI 没有返回文字回答，请检查模型与接口兼容性"_s);
}

} // namespace

void LocalAiCall::cancel()
{
    if (m_state->done || m_state->cancelled)
        return;
    m_state->cancelled = true;
    if (m_state->reply)
        m_state->reply->abort();
}

LocalAiClient::LocalAiClient(QNetworkAccessManager& network, std::chrono::milliseconds timeout)
    : m_network(&network), m_timeout(timeout)
{
}

std::shared_ptr<LocalAiCall> LocalAiClient::start(const LocalAiAccess& access, const QString& question) const
{
    auto call = std::make_shared<LocalAiCall>();
    call->m_task = send(m_network, call->m_state, access, question, m_timeout);
    return call;
}

QCoro::Task<LocalAiAnswer> LocalAiClient::send(QNetworkAccessManager* network, std::shared_ptr<LocalAiCall::State> state,
                                               LocalAiAccess access, QString question, std::chrono::milliseconds timeout)
{
    struct Done {
        LocalAiCall::State* state;
        ~Done() { state->done = true; }
    } done{state.get()};

    const QUrl url = access.configuration.validate();
    if (text::trim(question).isEmpty() || question.size() > maxQuestionLength)
        throw LocalAiException(u"本次提问需为 1–24000 个字符"_s);
    const QString key = access.apiKey ? text::trim(*access.apiKey) : QString();
    // The stored key may have been edited outside the program: a line break would end the
    // header and let the rest of the key write headers of its own.
    if (!localAiKeyHeaderSafe(key))
        throw LocalAiException(u"已保存的 API 密钥含有换行或控制字符，无法发送。请打开 AI 设置重新输入密钥。"_s);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json"));
    if (!key.isEmpty())
        request.setRawHeader(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + key.toUtf8());

    if (state->cancelled)
        throw LocalAiCancelled();
    bounded_exchange::Request bounded;
    bounded.request = std::move(request);
    bounded.method = "POST";
    bounded.body = requestBody(access.configuration.model, text::trim(question));
    bounded.maxBodyBytes = maxReplyBytes;
    bounded.timeout = timeout;
    bounded.redirects = bounded_exchange::Redirects::none;
    bounded.started = [raw = state.get()](QNetworkReply* reply) { raw->reply = reply; };
    auto exchanging = bounded_exchange::run(network, std::move(bounded));
    const bounded_exchange::Answer received = co_await std::move(exchanging);

    if (state->cancelled)
        throw LocalAiCancelled();
    switch (received.end) {
    case bounded_exchange::End::timedOut:
        throw LocalAiException(u"AI 请求超时，请稍后手动重试"_s);
    case bounded_exchange::End::redirected:
        throw LocalAiException(u"服务返回重定向（HTTP "_s + QString::number(received.status) + u"），请在设置中填写最终 API 地址"_s);
    case bounded_exchange::End::tooLarge:
        throw LocalAiException(kTooLarge);
    case bounded_exchange::End::finished:
        break;
    }
    // Errors below the content range are the connection's own; above it Qt only restates the status.
    if (received.status == 0 || (received.error != QNetworkReply::NoError && received.error < QNetworkReply::ContentAccessDenied))
        throw LocalAiException(transportText(received.error));
    if (received.status < 200 || received.status > 299)
        throw LocalAiException(statusText(received.status));
    co_return decodeAnswer(received.body);
}
