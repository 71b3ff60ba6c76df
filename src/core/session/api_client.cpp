#include "core/session/api_client.h"

#include "core/base/bounded_exchange.h"
#include "core/base/task.h"
#include "core/base/worker.h"
#include "core/session/api_answer.h"
#include "core/session/app_config.h"
#include "core/session/api_exception.h"

#include <QNetworkRequest>

#include <coroutine>
#include <stdexcept>
#include <vector>

namespace {

const QByteArray kJson = QByteArrayLiteral("application/json");

// Header values must not smuggle line breaks or other control characters into the request.
bool headerSafe(const QByteArray& value)
{
    for (const char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

QByteArray objectBody(std::initializer_list<std::pair<const char*, QString>> fields)
{
    json::Writer w;
    w.beginObject();
    for (const auto& [key, value] : fields)
        w.field(key, value);
    w.endObject();
    return w.bytes();
}

json::Document requireObject(json::Document value)
{
    if (!value.IsObject())
        throw FormatError(QStringLiteral("服务返回的数据格式不正确"));
    return value;
}

} // namespace

// One token refresh shared by every request that needs it.
struct ApiClient::RefreshFlight {
    bool done = false;
    bool result = false;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;

    // A plain pointer (the waiter keeps the flight alive): the coroutine rule in core/base/task.h.
    struct Wait {
        RefreshFlight* flight;
        bool await_ready() const noexcept { return flight->done; }
        void await_suspend(std::coroutine_handle<> h) { flight->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };
};

ApiClient::ApiClient(const QString& configuredBaseUrl, const PlatformRegistry& platform, QObject* parent)
    : QObject(parent), m_baseUrl(AppConfig::normalized(configuredBaseUrl)), m_tokens(platform)
{
    m_network.setAutoDeleteReplies(false);
}

ApiClient::~ApiClient() = default;

QUrl ApiClient::urlFor(const QString& path) const
{
    if (!path.startsWith(QLatin1Char('/')))
        throw std::invalid_argument("service paths begin with \"/\"");
    // A segment that is "." or ".." once decoded ("%2E%2E" for a looked-up "..") cannot travel
    // as written: QUrl decodes "%2E" and Qt drops dot segments on the wire, so the request would
    // reach another path ("/words/en/.." is "/words"). Such a request is refused unsent.
    const qsizetype query = path.indexOf(QLatin1Char('?'));
    const QStringView route = QStringView(path).first(query < 0 ? path.size() : query);
    for (const QStringView segment : route.split(QLatin1Char('/'))) {
        const QByteArray decoded = QByteArray::fromPercentEncoding(segment.toLatin1());
        if (decoded == "." || decoded == "..")
            throw ApiException(400, QStringLiteral("VALIDATION_FAILED"));
    }
    return QUrl(m_baseUrl + path, QUrl::TolerantMode);
}

QCoro::Task<json::Document> ApiClient::request(QString path, ApiRequestOptions options)
{
    urlFor(path);   // refuse a malformed path before touching the tokens
    if (options.authenticated) {
        const auto token = co_await m_tokens.readAccessToken();
        if (!token) {
            const bool refreshed = co_await refreshTokens();
            if (!refreshed)
                throw ApiException(401, QStringLiteral("UNAUTHENTICATED"));
        }
    }
    Answer answer = co_await send(path, options);
    if (answer.status == 401 && options.authenticated && options.retry) {
        const bool refreshed = co_await refreshTokens();
        if (refreshed) {
            options.retry = false;
            co_return co_await request(path, std::move(options));
        }
    }
    co_return api_answer::accept(answer.status, std::move(answer.value));
}

QCoro::Task<ApiClient::Answer> ApiClient::send(QString path, ApiRequestOptions options)
{
    QNetworkRequest request(urlFor(path));
    request.setRawHeader("accept", kJson);
    for (const auto& [name, value] : options.extraHeaders) {
        if (!headerSafe(name) || !headerSafe(value))
            throw std::invalid_argument("header with control characters");
        request.setRawHeader(name, value);
    }
    if (options.body)
        request.setRawHeader("content-type", kJson);
    // An expected token holds with or without the client's own header: a caller that sends its
    // own bearer header names the token it read, and nothing goes out once another is stored.
    if (options.authenticated || options.expectedAccessToken) {
        const auto token = co_await m_tokens.readAccessToken();
        if (options.expectedAccessToken && options.expectedAccessToken != token)
            throw ApiException(409, QStringLiteral("SESSION_CHANGED"));
        if (token && options.authenticated) {
            const QByteArray value = "Bearer " + token->toUtf8();
            // A token that cannot travel in a header is as good as none.
            if (!headerSafe(value))
                throw ApiException(401, QStringLiteral("UNAUTHENTICATED"));
            request.setRawHeader("authorization", value);
        }
    }
    co_return co_await exchange(std::move(request), options.method, options.body);
}

QCoro::Task<ApiClient::Answer> ApiClient::exchange(QNetworkRequest request, QByteArray method,
                                                   std::optional<QByteArray> body)
{
    bounded_exchange::Request bounded;
    bounded.request = std::move(request);
    bounded.method = std::move(method);
    bounded.body = std::move(body);
    bounded.maxBodyBytes = api_answer::maxBytes;
    bounded.timeout = m_timeout;
    // What a request carries (a bearer token, a password, a refresh token) never follows a
    // redirect to another origin: such a redirect is the answer, and fails as one.
    bounded.redirects = bounded_exchange::Redirects::sameOrigin;
    auto exchanging = bounded_exchange::run(&m_network, std::move(bounded));
    bounded_exchange::Answer received = co_await std::move(exchanging);

    Answer answer;
    switch (received.end) {
    case bounded_exchange::End::timedOut:
        throw TimeoutError();
    case bounded_exchange::End::tooLarge:
        api_answer::failUnreadable(received.status);
    case bounded_exchange::End::redirected:
        answer.status = received.status;
        co_return answer;
    case bounded_exchange::End::finished:
        break;
    }
    if (received.status == 0)
        throw NetworkError(received.errorText);
    answer.status = received.status;
    if (received.body.size() > api_answer::workerBytes) {
        // A large answer is decoded away from the user-interface thread.
        auto decoding = worker::run([bytes = std::move(received.body)] { return api_answer::value(bytes); });
        answer.value = co_await std::move(decoding);
    } else {
        answer.value = api_answer::value(received.body);
    }
    co_return answer;
}

// Plain functions handing their options to request(): their defaults never reach a coroutine.
QCoro::Task<json::Document> ApiClient::post(QString path, std::optional<QByteArray> body, HttpHeaders headers,
                                            bool retry, std::optional<QString> expectedAccessToken)
{
    ApiRequestOptions options;
    options.method = "POST";
    options.body = std::move(body);
    options.extraHeaders = std::move(headers);
    options.retry = retry;
    options.expectedAccessToken = std::move(expectedAccessToken);
    return request(std::move(path), std::move(options));
}

QCoro::Task<json::Document> ApiClient::patch(QString path, QByteArray body)
{
    ApiRequestOptions options;
    options.method = "PATCH";
    options.body = std::move(body);
    return request(std::move(path), std::move(options));
}

QCoro::Task<json::Document> ApiClient::remove(QString path)
{
    ApiRequestOptions options;
    options.method = "DELETE";
    return request(std::move(path), std::move(options));
}

QCoro::Task<json::Document> ApiClient::me()
{
    co_return requireObject(co_await request(QStringLiteral("/api/v1/me")));
}

QCoro::Task<json::Document> ApiClient::login(QString identifier, QString password)
{
    ApiRequestOptions options;
    options.method = "POST";
    options.body = objectBody({{"identifier", identifier}, {"password", password}});
    options.authenticated = false;
    json::Document answer = requireObject(co_await request(QStringLiteral("/api/v1/auth/login"), std::move(options)));
    co_await saveTokenPair(answer);
    co_return answer;
}

QCoro::Task<void> ApiClient::logout()
{
    const auto refresh = co_await m_tokens.readRefreshToken();
    std::exception_ptr failure;
    if (refresh) {
        ApiRequestOptions options;
        options.method = "POST";
        options.body = objectBody({{"refresh_token", *refresh}});
        options.retry = false;
        try {
            co_await request(QStringLiteral("/api/v1/auth/logout"), std::move(options));
        } catch (...) {
            failure = std::current_exception();
        }
    }
    co_await m_tokens.clear();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<json::Document> ApiClient::dictGet(QString path)
{
    // The dictionary is served under the same base URL.
    QNetworkRequest request(urlFor(path));
    request.setRawHeader("accept", kJson);
    auto exchanging = exchange(std::move(request), "GET", std::nullopt);
    Answer answer = co_await std::move(exchanging);
    co_return api_answer::accept(answer.status, std::move(answer.value));
}

QCoro::Task<bool> ApiClient::refreshTokens()
{
    std::shared_ptr<RefreshFlight> flight = m_refresh;
    if (!flight) {
        flight = std::make_shared<RefreshFlight>();
        m_refresh = flight;
        startTask(this, runRefresh(flight));   // every caller waits for the same flight
    }
    if (!flight->done) {
        RefreshFlight::Wait wait{flight.get()};
        co_await wait;
    }
    if (flight->error)
        std::rethrow_exception(flight->error);
    co_return flight->result;
}

QCoro::Task<void> ApiClient::runRefresh(std::shared_ptr<RefreshFlight> flight)
{
    try {
        flight->result = co_await performRefresh();
    } catch (...) {
        flight->error = std::current_exception();
    }
    flight->done = true;
    if (m_refresh == flight)
        m_refresh.reset();
    const auto waiters = std::move(flight->waiters);
    flight->waiters.clear();
    for (auto waiter : waiters)
        QMetaObject::invokeMethod(this, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}

QCoro::Task<bool> ApiClient::performRefresh()
{
    const auto sent = co_await m_tokens.readRefreshToken();
    if (!sent) {
        co_await m_tokens.clear();
        co_return false;
    }
    ApiRequestOptions options;
    options.method = "POST";
    options.body = objectBody({{"refresh_token", *sent}});
    options.authenticated = false;

    json::Document answer;
    bool refused = false;
    try {
        auto sending = send(QStringLiteral("/api/v1/auth/refresh"), std::move(options));
        Answer refreshAnswer = co_await std::move(sending);
        answer = requireObject(api_answer::accept(refreshAnswer.status, std::move(refreshAnswer.value)));
    } catch (const ApiException& e) {
        if (e.statusCode() != 401 && e.statusCode() != 403)
            throw;
        refused = true;
    }
    const auto current = co_await m_tokens.readRefreshToken();
    if (refused) {
        // Only clear what was refused: a sign-in meanwhile brought a new pair.
        if (current == sent)
            co_await m_tokens.clear();
        co_return false;
    }
    if (current != sent)
        co_return false;
    co_await saveTokenPair(answer);
    co_return true;
}

QCoro::Task<void> ApiClient::saveTokenPair(const json::Value& answer)
{
    const auto access = json::string(json::member(answer, "access_token"));
    const auto refresh = json::string(json::member(answer, "refresh_token"));
    // Tokens travel in headers later: refuse any that could not.
    if (!access || !refresh || !headerSafe(access->toUtf8()) || !headerSafe(refresh->toUtf8()))
        throw ApiException(500, QStringLiteral("INVALID_TOKEN_RESPONSE"));
    co_await m_tokens.save(*access, *refresh);
}
