#pragma once

#include "core/platform/platform_services.h"

#include <functional>

namespace QKeychain {
class Job;
}

// The system key store through the Secret Service. No plain-text fallback: without a reachable
// key store every call fails with PlatformError, and so do a read that finds nothing and a removal
// while the desktop's keyring is locked (the key may well be in it).
//
// The key-store library does its work (connecting to the bus, opening an encrypted session, a
// dozen round trips) on a thread of its own, so a read at start goes on while the interface
// thread builds and paints the window rather than waiting for it between each step.
class KeychainKeyStore : public KeyStore {
    Q_OBJECT
public:
    // Starts the key-store thread, which connects to the session bus and the key store at once.
    explicit KeychainKeyStore(QObject* parent = nullptr);
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    struct Outcome {
        int error = 0;   // QKeychain::Error
        QString errorString;
        QString text;
        bool keyringLocked = false;   // asked only where the job's answer could hide a locked keyring
    };
    // When a job also asks, on the key-store thread, whether the default keyring is locked: where
    // its answer could come from a locked keyring as well.
    enum class AskLocked { never, whenNotFound, unlessFailed };
    // Makes a job with `makeJob` on the key-store thread, runs it there and answers here.
    QCoro::Task<Outcome> run(std::function<QKeychain::Job*(QObject* parent)> makeJob, AskLocked askLocked);
};
