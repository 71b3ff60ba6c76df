#pragma once

#include "core/base/json.h"
#include "core/session/secure_token_store.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct ApiRequestOptions {
    QByteArray method = "GET";
    std::optional<QByteArray> body;              // JSON text, sent as UTF-8
    bool authenticated = true;
    bool retry = true;                           // refresh and repeat once on 401
    HttpHeaders extraHeaders;
    // Fail with 409 "SESSION_CHANGED", unsent, when the stored token differs (also without
    // `authenticated`, for callers that send their own bearer header).
    std::optional<QString> expectedAccessToken;
};

// The only way to the learning service. Adds the bearer token, refreshes the token pair once
// on 401 (one refresh shared by every waiting request), bounds each exchange in time and size
// (bounded_exchange), follows a redirect only within the service's own origin (another one is
// the answer: ApiException with its status) and turns every non-success answer into
// ApiException. Results are decoded JSON values; a null document stands for "none" (empty
// body, invalid JSON, or JSON null). An answer longer than api_answer::maxBytes fails with
// ApiException (its status, "REQUEST_FAILED") unread.
// Lives as long as the program, on the user-interface thread.
class ApiClient : public QObject {
    Q_OBJECT
public:
    // Uses `configuredBaseUrl`; throws StateError when it is invalid. The tokens are kept in the
    // key store registered in `platform`, which must outlive the client.
    ApiClient(const QString& configuredBaseUrl, const PlatformRegistry& platform, QObject* parent = nullptr);
    ~ApiClient() override;

    // The base URL the client was built with, without a trailing "/".
    const QString& baseUrl() const { return m_baseUrl; }
    SecureTokenStore& tokens() { return m_tokens; }

    // The limit on a whole exchange (sending and reading together); 20 s by default.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    std::chrono::milliseconds timeout() const { return m_timeout; }

    // `path` begins with "/" and may carry a query; the URL is the base URL followed by it.
    // Overloads, not default arguments: the coroutine rule in core/base/task.h.
    QCoro::Task<json::Document> request(QString path, ApiRequestOptions options);
    QCoro::Task<json::Document> request(QString path) { return request(std::move(path), ApiRequestOptions{}); }
    QCoro::Task<json::Document> post(QString path, std::optional<QByteArray> body = std::nullopt,
                                     HttpHeaders headers = {}, bool retry = true,
                                     std::optional<QString> expectedAccessToken = std::nullopt);
    QCoro::Task<json::Document> patch(QString path, QByteArray body);
    QCoro::Task<json::Document> remove(QString path);

    // The current user record (a JSON object).
    QCoro::Task<json::Document> me();
    // Signs in and stores the token pair; returns the service's answer object.
    QCoro::Task<json::Document> login(QString identifier, QString password);
    // Tells the service, then clears the stored tokens (also when the service call fails, before
    // the failure is passed on).
    QCoro::Task<void> logout();
    // GET under the dictionary base URL: accept header only, no token, no refresh.
    QCoro::Task<json::Document> dictGet(QString path);

private:
    struct Answer {
        int status = 0;
        json::Document value;   // the decoded body; null for none
    };
    struct RefreshFlight;

    QCoro::Task<Answer> send(QString path, ApiRequestOptions options);
    QCoro::Task<Answer> exchange(QNetworkRequest request, QByteArray method, std::optional<QByteArray> body);

    QCoro::Task<bool> refreshTokens();
    QCoro::Task<void> runRefresh(std::shared_ptr<RefreshFlight> flight);
    QCoro::Task<bool> performRefresh();
    QCoro::Task<void> saveTokenPair(const json::Value& answer);

    QUrl urlFor(const QString& path) const;

    QString m_baseUrl;
    SecureTokenStore m_tokens;
    // A child, so the requests in flight are found in the services' object tree.
    QNetworkAccessManager m_network{this};
    std::chrono::milliseconds m_timeout{20000};
    std::shared_ptr<RefreshFlight> m_refresh;
};
