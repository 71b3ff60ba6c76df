#include "keychain_key_store.h"

#include "core/base/task.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <qt6keychain/keychain.h>

namespace {
const QString service = QStringLiteral("veldmark");
const QString unreachable = QStringLiteral("无法访问系统密钥存储");

template <typename Job>
QCoro::Task<void> finish(Job* job)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    auto finishing = signalOrDestroyed(job, &QKeychain::Job::finished);
    job->start();
    const std::optional<QKeychain::Job*> finished = co_await std::move(finishing);
    // The job dies with the key store; what it held is gone with it.
    if (!finished)
        throw PlatformError(unreachable + QStringLiteral("：已关闭"));
}

[[noreturn]] void fail(QKeychain::Job* job)
{
    // The key store's reason is the toolkit's English: standard error has it, the learner our text.
    qWarning("key store: %s", qUtf8Printable(job->errorString()));
    job->deleteLater();
    throw PlatformError(unreachable);
}

// Whether the desktop's default keyring is locked. Nobody there to unlock it, the key store reads
// a locked keyring as holding no key and removes nothing from it, both without an error.
QCoro::Task<bool> defaultKeyringLocked(QObject* context)
{
    auto query = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
                                                QStringLiteral("/org/freedesktop/secrets/aliases/default"),
                                                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    query << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(query), context);
    auto answering = signalOrDestroyed(watcher, &QDBusPendingCallWatcher::finished);
    const std::optional<QDBusPendingCallWatcher*> answered = co_await std::move(answering);
    if (!answered)
        throw PlatformError(unreachable + QStringLiteral("：已关闭"));
    const QDBusPendingReply<QDBusVariant> reply = *watcher;
    watcher->deleteLater();
    // No default keyring: nothing was ever stored in it.
    co_return !reply.isError() && reply.value().variant().toBool();
}

QCoro::Task<void> refuseLocked(QObject* context)
{
    auto asking = defaultKeyringLocked(context);
    const bool locked = co_await std::move(asking);
    if (locked)
        throw PlatformError(unreachable + QStringLiteral("：密钥存储已锁定"));
}
} // namespace

QCoro::Task<std::optional<QString>> KeychainKeyStore::read(QString key)
{
    auto* job = new QKeychain::ReadPasswordJob(service, this);
    job->setKey(key);
    co_await finish(job);
    if (job->error() == QKeychain::EntryNotFound) {
        job->deleteLater();
        auto checking = refuseLocked(this);
        co_await std::move(checking);
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError)
        fail(job);
    const QString value = job->textData();
    job->deleteLater();
    co_return value;
}

QCoro::Task<void> KeychainKeyStore::write(QString key, QString value)
{
    auto* job = new QKeychain::WritePasswordJob(service, this);
    job->setKey(key);
    job->setTextData(value);
    co_await finish(job);
    if (job->error() != QKeychain::NoError)
        fail(job);
    job->deleteLater();
}

QCoro::Task<void> KeychainKeyStore::remove(QString key)
{
    auto* job = new QKeychain::DeletePasswordJob(service, this);
    job->setKey(key);
    co_await finish(job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail(job);
    job->deleteLater();
    auto checking = refuseLocked(this);
    co_await std::move(checking);
}
