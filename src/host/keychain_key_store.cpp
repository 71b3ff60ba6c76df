#include "keychain_key_store.h"

#include "core/base/task.h"

#include <qt6keychain/keychain.h>

namespace {
const QString service = QStringLiteral("veldmark");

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
        throw PlatformError(QStringLiteral("无法访问系统密钥存储：已关闭"));
}

[[noreturn]] void fail(QKeychain::Job* job)
{
    const QString detail = job->errorString();
    job->deleteLater();
    throw PlatformError(QStringLiteral("无法访问系统密钥存储：%1").arg(detail));
}
} // namespace

QCoro::Task<std::optional<QString>> KeychainKeyStore::read(QString key)
{
    auto* job = new QKeychain::ReadPasswordJob(service, this);
    job->setKey(key);
    co_await finish(job);
    if (job->error() == QKeychain::EntryNotFound) {
        job->deleteLater();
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
}
