#pragma once

#include "core/appearance/appearance_store.h"
#include "core/base/serial_queue.h"
#include "core/base/shared_load.h"
#include "core/appearance/local_media_layout.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// The interface layout in force on this device, with the progress and failures of loading and
// saving it. Lives as long as the program; `changed()` follows every change of its fields.
class AppearanceSettings : public QObject {
    Q_OBJECT
public:
    static QString loadErrorText();
    static QString saveErrorText();

    explicit AppearanceSettings(std::shared_ptr<FileAppearanceStore> store, QObject* parent = nullptr);
    ~AppearanceSettings() override;

    LocalMediaLayout layout() const { return m_layout; }
    bool loading() const { return m_loading; }
    // Saves requested and not finished yet; a save runs while this is above 0.
    int pendingSaves() const { return m_pendingSaves; }
    // The last load or save failure to show; empty when there is none.
    QString error() const { return m_error; }

    // Reads the saved layout. The first call starts the read; later calls wait for that same read.
    // Never fails.
    QCoro::Task<void> load();

    // Applies `layout` at once and saves it after the saves asked for before. Delivers whether
    // the save succeeded; never fails. Selecting the layout in force saves it again.
    QCoro::Task<bool> selectLayout(LocalMediaLayout layout);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> runLoad();
    QCoro::Task<bool> save(LocalMediaLayout layout, int generation);

    std::shared_ptr<FileAppearanceStore> m_store;
    LocalMediaLayout m_layout = LocalMediaLayout::classic;
    bool m_loading = false;
    int m_pendingSaves = 0;
    int m_generation = 0;
    QString m_error;
    SharedLoad m_load;
    SerialQueue m_saves;
};
