#include "core/appearance/appearance_store.h"

#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/base/worker.h"

#include <QDir>

namespace {
const QString fileName = QStringLiteral("appearance.json");

QString invalidText()
{
    return QStringLiteral("样式配置无效");
}
} // namespace

FileAppearanceStore::FileAppearanceStore(std::function<QString()> directory, atomic_file::FaultInjector writeFaults)
    : m_directory(std::move(directory)), m_writeFaults(std::move(writeFaults))
{
}

QString FileAppearanceStore::filePath() const
{
    return QDir(m_directory()).filePath(fileName);
}

QByteArray FileAppearanceStore::encode(LocalMediaLayout layout)
{
    json::Writer w;
    w.beginObject().field("version", 1).field("layout", localMediaLayoutName(layout)).endObject();
    return w.bytes();
}

LocalMediaLayout FileAppearanceStore::decode(const QByteArray& bytes)
{
    const json::Document doc = json::parse(bytes, invalidText());
    if (!doc.IsObject() || json::number(json::member(doc, "version")) != 1.0)
        throw FormatError(invalidText());
    // An unknown or missing layout name is no failure: the file may come from a newer version.
    if (auto name = json::string(json::member(doc, "layout")))
        if (auto layout = localMediaLayoutFromName(*name))
            return *layout;
    return LocalMediaLayout::classic;
}

QCoro::Task<LocalMediaLayout> FileAppearanceStore::read()
{
    const QString dir = m_directory();
    auto work = [dir] {
        if (!QDir().mkpath(dir))
            throw FileSystemError(QStringLiteral("无法创建目录 %1").arg(dir));
        const auto file = atomic_file::read(QDir(dir).filePath(fileName), maxFileBytes);
        switch (file.status) {
        case atomic_file::ReadStatus::missing:
            return LocalMediaLayout::classic;
        case atomic_file::ReadStatus::tooLarge:
            throw FormatError(QStringLiteral("样式配置过大"));
        case atomic_file::ReadStatus::ok:
            break;
        }
        return decode(file.data);
    };
    const LocalMediaLayout layout = co_await worker::run(std::move(work));
    co_return layout;
}

QCoro::Task<void> FileAppearanceStore::write(LocalMediaLayout layout)
{
    const QString dir = m_directory();
    auto work = [dir, layout, faults = m_writeFaults] {
        if (!QDir().mkpath(dir))
            throw FileSystemError(QStringLiteral("无法创建目录 %1").arg(dir));
        atomic_file::write(QDir(dir).filePath(fileName), encode(layout), faults);
    };
    co_await worker::run(std::move(work));
}
