#pragma once

#include "core/platform/platform_services.h"

// The system key store through the Secret Service. No plain-text fallback: without a reachable
// key store every call fails with PlatformError, and so do a read that finds nothing and a removal
// while the desktop's keyring is locked (the key may well be in it).
class KeychainKeyStore : public KeyStore {
    Q_OBJECT
public:
    using KeyStore::KeyStore;
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
};
