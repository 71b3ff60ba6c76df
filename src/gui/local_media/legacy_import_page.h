#pragma once

#include "core/local_media/legacy_import_preview.h"
#include "gui/local_media/legacy_import_model.h"
#include "gui/ui/navigator.h"

#include <QCoro/QCoroTask>
#include <QRect>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class LocalLegacyImporter;
class LocalMediaStore;
class PageTopBar;
class QLabel;
class QProgressBar;
class QPushButton;
class QTreeView;

// The migration wizard of the older application's local library: choose its database, read the
// preview, optionally point at the directory where the media now lie, pick the media and migrate
// them into the store. Pushed with Navigator::pushAndWait; its own back buttons pop it with
// whether an import ran (bool), the system's back action pops it without a result. It cannot be
// left while an operation runs.
// The media list's roles (KeyRole, StateRole ...) come from LegacyPreviewRoles.
class LocalLegacyImportPage : public QWidget, public BackGuard, public LegacyPreviewRoles {
    Q_OBJECT
public:
    LocalLegacyImportPage(LocalMediaStore& store, QWidget* parent = nullptr);
    ~LocalLegacyImportPage() override;

    bool allowBack() override { return !m_busy; }

    // State, for tests and the opener.
    bool busy() const { return m_busy; }
    bool changed() const { return m_changed; }
    QStringList selected() const { return m_selected; }
    const std::optional<LegacyImportPreview>& preview() const { return m_preview; }
    // Where a media row of the list (at `rowRect`, its visual rect) draws its check box.
    static QRect checkBoxArea(const QRect& rowRect);

private:
    QCoro::Task<void> chooseDatabase();
    QCoro::Task<void> chooseMediaDirectory();
    QCoro::Task<void> choose(bool database);
    QCoro::Task<void> readPreview();
    QCoro::Task<void> importSelected();
    void close();
    void setSelected(const QString& sourceKey, bool on);
    void render();
    void fitListHeight();
    LocalLegacyImporter& importer();

    LocalMediaStore& m_store;
    std::unique_ptr<LocalLegacyImporter> m_importer;

    std::optional<QString> m_databasePath;
    std::optional<QString> m_mediaDirectory;
    std::optional<QString> m_error;
    std::optional<QString> m_status;
    std::optional<LegacyImportPreview> m_preview;
    std::optional<LegacyImportResult> m_result;
    QStringList m_selected; // insertion order
    QSet<QString> m_selectedSet;
    bool m_busy = false;
    bool m_changed = false;
    // What the list model was last given.
    int m_previewSerial = 0, m_selectionSerial = 0;
    int m_modelPreviewSerial = 0, m_modelSelectionSerial = 0;
    bool m_modelBusy = false;

    PageTopBar* m_topBar;
    QPushButton* m_selectDatabase;
    QPushButton* m_relocate;
    QPushButton* m_reread;
    QLabel* m_databaseLabel;
    QLabel* m_directoryLabel;
    QWidget* m_busyBox;
    QProgressBar* m_progress;
    QLabel* m_statusLabel;
    QLabel* m_errorLabel;
    QWidget* m_resultCard;
    QLabel* m_resultLabel;
    QLabel* m_resultMessages;
    QLabel* m_resultHint;
    QWidget* m_previewBox;
    QLabel* m_summary;
    QLabel* m_matchedLine;
    QLabel* m_relocateHint;
    QTreeView* m_list;
    LegacyPreviewModel* m_model;
    QLabel* m_noMedia;
    QPushButton* m_import;
    QPushButton* m_back;
};
