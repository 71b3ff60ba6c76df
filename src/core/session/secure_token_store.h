#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class KeyStore;
class PlatformRegistry;

// The access and refresh tokens in the system key store (reached through the platform
// registry, so tests can register their own key store).
class SecureTokenStore {
public:
    // The key store is looked up in `platform` on every call; the registry must outlive the store.
    explicit SecureTokenStore(const PlatformRegistry& platform) : m_platform(&platform) {}

    static constexpr const char* accessTokenKey = "korrin.app.access-token";
    static constexpr const char* refreshTokenKey = "korrin.app.refresh-token";

    QCoro::Task<std::optional<QString>> readAccessToken() const;
    QCoro::Task<std::optional<QString>> readRefreshToken() const;
    // Writes the access token, then the refresh token.
    QCoro::Task<void> save(QString access, QString refresh);
    // Deletes the access token, then the refresh token; nothing to do when this store cleared
    // them and saved nothing since.
    QCoro::Task<void> clear();

private:
    // Throws PlatformError when no key store is registered.
    KeyStore* keyStore() const;

    const PlatformRegistry* m_platform;
    bool m_cleared = false;
};
