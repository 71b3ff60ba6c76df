#include "core/local_learning/file_local_review_store.h"

#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/base/worker.h"

#include <QDir>

FileLocalReviewStore::FileLocalReviewStore(std::function<QString()> directory, atomic_file::FaultInjector writeFaults)
    : m_directory(std::move(directory)), m_writeFaults(std::move(writeFaults))
{
}

QString FileLocalReviewStore::filePath() const
{
    const QString dir = m_directory();
    QDir().mkpath(dir);
    return QDir(dir).filePath(fileName);
}

QCoro::Task<LocalReviewConfiguration> FileLocalReviewStore::read() const
{
    const QString path = filePath();
    auto work = [path] {
        const auto file = atomic_file::read(path, maxFileBytes);
        switch (file.status) {
        case atomic_file::ReadStatus::missing:
            return LocalReviewConfiguration::defaults();
        case atomic_file::ReadStatus::tooLarge:
            throw FormatError(QStringLiteral("本机复习计划文件过大"));
        case atomic_file::ReadStatus::ok:
            break;
        }
        const json::Document doc = json::parse(file.data, QStringLiteral("本机复习计划配置无效"));
        return LocalReviewConfiguration::fromJson(doc);
    };
    QCoro::Task<LocalReviewConfiguration> task = worker::run(std::move(work));
    co_return co_await std::move(task);
}

QCoro::Task<void> FileLocalReviewStore::write(LocalReviewConfiguration configuration) const
{
    const QString path = filePath();
    const QByteArray bytes = configuration.toJson();
    QCoro::Task<void> task = worker::run([path, bytes, faults = m_writeFaults] { atomic_file::write(path, bytes, faults); });
    co_await std::move(task);
}
