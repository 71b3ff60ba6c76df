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
    // Deletes the access token, then the refresh token; a key this store knows to be empty is
    // left alone.
    QCoro::Task<void> clear();

private:
    // Throws PlatformError when no key store is registered.
    KeyStore* keyStore() const;
    QCoro::Task<std::optional<QString>> read(const char* key, bool& knownEmpty) const;
    QCoro::Task<void> remove(const char* key, bool& knownEmpty);

    const PlatformRegistry* m_platform;
    // Whether a key is known to be empty (read as none or removed, with no save begun since).
    mutable bool m_accessEmpty = false;
    mutable bool m_refreshEmpty = false;
    quint64 m_saves = 0;
};
