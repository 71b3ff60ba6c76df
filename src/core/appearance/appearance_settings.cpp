#include "core/appearance/appearance_settings.h"


#include <QCoro/QCoroFuture>
#include <QPointer>

QString AppearanceSettings::loadErrorText()
{
    return QStringLiteral("未能读取已保存的样式，暂时使用经典布局。可以重新选择并保存。");
}

QString AppearanceSettings::saveErrorText()
{
    return QStringLiteral("样式已切换，但保存失败。请检查存储空间后重试；重启后可能恢复原样式。");
}

AppearanceSettings::AppearanceSettings(std::shared_ptr<FileAppearanceStore> store, QObject* parent)
    : QObject(parent), m_store(std::move(store))
{
}

AppearanceSettings::~AppearanceSettings() = default;

QCoro::Task<void> AppearanceSettings::load()
{
    const QFuture<void> loading = m_load.get(this, [this] { return runLoad(); }, false);
    co_await loading;
}

QCoro::Task<void> AppearanceSettings::runLoad()
{
    QPointer<AppearanceSettings> self(this);
    auto store = m_store;
    const int generation = m_generation;
    m_loading = true;
    Q_EMIT changed();

    std::optional<LocalMediaLayout> read;
    try {
        read = co_await store->read();
    } catch (...) {
    }
    if (!self)
        co_return;
    // A selection made meanwhile wins over whatever the file said.
    if (generation == m_generation) {
        if (read) {
            m_layout = *read;
            m_error.clear();
        } else {
            m_error = loadErrorText();
        }
    }
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<bool> AppearanceSettings::selectLayout(LocalMediaLayout layout)
{
    const int generation = ++m_generation;
    m_layout = layout;
    m_error.clear();
    ++m_pendingSaves;
    Q_EMIT changed();
    std::function<QCoro::Task<bool>()> step = [this, layout, generation] { return save(layout, generation); };
    const bool saved = co_await m_saves.run<bool>(std::move(step));
    co_return saved;
}

QCoro::Task<bool> AppearanceSettings::save(LocalMediaLayout layout, int generation)
{
    QPointer<AppearanceSettings> self(this);
    auto store = m_store;
    bool saved = true;
    try {
        co_await store->write(layout);
    } catch (...) {
        saved = false;
    }
    if (self) {
        // Only the latest selection's outcome may set or clear the message.
        if (generation == m_generation)
            m_error = saved ? QString() : saveErrorText();
        --m_pendingSaves;
        Q_EMIT changed();
    }
    co_return saved;
}
