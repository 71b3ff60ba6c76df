#include "core/session/secure_token_store.h"

#include "core/platform/platform_registry.h"

KeyStore* SecureTokenStore::keyStore() const
{
    KeyStore* store = m_platform->keyStore();
    if (!store)
        throw PlatformError(QStringLiteral("无法访问系统密钥存储"));
    return store;
}

// Only this store writes these keys, so it knows a key is empty once it read none there or
// removed it, and no save has begun since. Clearing a key known to be empty costs no key-store
// round trip: a start without a session would otherwise pay several.

QCoro::Task<std::optional<QString>> SecureTokenStore::read(const char* key, bool& knownEmpty) const
{
    const quint64 saves = m_saves;
    auto reading = keyStore()->read(QString::fromLatin1(key));
    std::optional<QString> value = co_await std::move(reading);
    if (value)
        knownEmpty = false;
    else if (saves == m_saves)
        knownEmpty = true;
    co_return value;
}

QCoro::Task<std::optional<QString>> SecureTokenStore::readAccessToken() const
{
    return read(accessTokenKey, m_accessEmpty);
}

QCoro::Task<std::optional<QString>> SecureTokenStore::readRefreshToken() const
{
    return read(refreshTokenKey, m_refreshEmpty);
}

QCoro::Task<void> SecureTokenStore::save(QString access, QString refresh)
{
    ++m_saves;
    m_accessEmpty = false;
    m_refreshEmpty = false;
    auto writingAccess = keyStore()->write(QString::fromLatin1(accessTokenKey), access);
    co_await std::move(writingAccess);
    auto writingRefresh = keyStore()->write(QString::fromLatin1(refreshTokenKey), refresh);
    co_await std::move(writingRefresh);
}

QCoro::Task<void> SecureTokenStore::remove(const char* key, bool& knownEmpty)
{
    if (knownEmpty)
        co_return;
    const quint64 saves = m_saves;
    auto removing = keyStore()->remove(QString::fromLatin1(key));
    co_await std::move(removing);
    if (saves == m_saves)
        knownEmpty = true;
}

QCoro::Task<void> SecureTokenStore::clear()
{
    co_await remove(accessTokenKey, m_accessEmpty);
    co_await remove(refreshTokenKey, m_refreshEmpty);
}
