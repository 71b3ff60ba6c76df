#include "support/fake_platform.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

namespace test_support {

QCoro::Task<void> FakeKeyStore::pause()
{
    if (delayMs > 0) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(delayMs);
        co_await timer;
    }
}

QCoro::Task<std::optional<QString>> FakeKeyStore::read(QString key)
{
    ++reads;
    co_await pause();
    if (failReads)
        throw PlatformError(QStringLiteral("无法访问系统密钥存储"));
    auto it = items.constFind(key);
    if (it == items.cend())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<void> FakeKeyStore::write(QString key, QString value)
{
    ++writes;
    co_await pause();
    if (failWrites)
        throw PlatformError(QStringLiteral("无法访问系统密钥存储"));
    items.insert(key, value);
}

QCoro::Task<void> FakeKeyStore::remove(QString key)
{
    ++removes;
    co_await pause();
    if (failRemoves)
        throw PlatformError(QStringLiteral("无法访问系统密钥存储"));
    items.remove(key);
}

QStringList FakeFileDialogs::next()
{
    return answers.isEmpty() ? QStringList() : answers.dequeue();
}

QCoro::Task<std::optional<QString>> FakeFileDialogs::openFile(OpenFileOptions options)
{
    shownOptions.append(options);
    shownTitles.append(options.title);
    const QStringList a = next();
    if (a.isEmpty())
        co_return std::nullopt;
    co_return a.first();
}

QCoro::Task<QStringList> FakeFileDialogs::openFiles(OpenFileOptions options)
{
    shownOptions.append(options);
    shownTitles.append(options.title);
    co_return next();
}

QCoro::Task<std::optional<QString>> FakeFileDialogs::directory(QString title, QString acceptLabel)
{
    shownTitles.append(title);
    directoryAcceptLabels.append(acceptLabel);
    const QStringList a = next();
    if (a.isEmpty())
        co_return std::nullopt;
    co_return a.first();
}

QCoro::Task<std::optional<QString>> FakeFileDialogs::saveFile(QString title, QString suggestedName,
                                                             std::vector<FileTypeGroup> groups)
{
    shownTitles.append(title);
    suggestedNames.append(suggestedName);
    saveGroups.append(groups);
    const QStringList a = next();
    if (a.isEmpty())
        co_return std::nullopt;
    co_return a.first();
}

FakePlatform::FakePlatform() : keyStore(new FakeKeyStore), fileDialogs(new FakeFileDialogs) {}

FakePlatform::FakePlatform(PlatformRegistry& registry) : FakePlatform()
{
    registerIn(registry);
}

FakePlatform::~FakePlatform()
{
    delete keyStore;
    delete fileDialogs;
}

void FakePlatform::registerIn(PlatformRegistry& registry) const
{
    registry.registerService(QString::fromLatin1(platform_names::keyStore), keyStore);
    registry.registerService(QString::fromLatin1(platform_names::fileDialogs), fileDialogs);
}

} // namespace test_support
