#include "core/session/secure_token_store.h"

#include "core/platform/platform_registry.h"

KeyStore* SecureTokenStore::keyStore() const
{
    KeyStore* store = m_platform->keyStore();
    if (!store)
        throw PlatformError(QStringLiteral("无法访问系统密钥存储"));
    return store;
}

QCoro::Task<std::optional<QString>> SecureTokenStore::readAccessToken() const
{
    co_return co_await keyStore()->read(QString::fromLatin1(accessTokenKey));
}

QCoro::Task<std::optional<QString>> SecureTokenStore::readRefreshToken() const
{
    co_return co_await keyStore()->read(QString::fromLatin1(refreshTokenKey));
}

QCoro::Task<void> SecureTokenStore::save(QString access, QString refresh)
{
    m_cleared = false;
    co_await keyStore()->write(QString::fromLatin1(accessTokenKey), access);
    co_await keyStore()->write(QString::fromLatin1(refreshTokenKey), refresh);
}

QCoro::Task<void> SecureTokenStore::clear()
{
    // Only this store writes these keys: once cleared, they stay empty until the next save.
    // (A failed sign-in clears twice in a row, and each key-store call is a round trip.)
    if (m_cleared)
        co_return;
    co_await keyStore()->remove(QString::fromLatin1(accessTokenKey));
    co_await keyStore()->remove(QString::fromLatin1(refreshTokenKey));
    m_cleared = true;
}
