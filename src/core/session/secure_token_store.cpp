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
    co_await keyStore()->write(QString::fromLatin1(accessTokenKey), access);
    co_await keyStore()->write(QString::fromLatin1(refreshTokenKey), refresh);
}

QCoro::Task<void> SecureTokenStore::clear()
{
    co_await keyStore()->remove(QString::fromLatin1(accessTokenKey));
    co_await keyStore()->remove(QString::fromLatin1(refreshTokenKey));
}
