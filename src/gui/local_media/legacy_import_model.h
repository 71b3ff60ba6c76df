#pragma once

#include "core/local_media/legacy_import_preview.h"

#include <QAbstractItemModel>
#include <QSet>

#include <functional>
#include <optional>

// Roles of the legacy import page's media list (the list's object name is "legacy-media-list").
struct LegacyPreviewRoles {
    enum Role {
        KeyRole = Qt::UserRole + 1, // "legacy-media-{sourceKey}" on media rows
        SourceKeyRole,
        ImportableRole,
        StateRole,       // "{album} · {state}"
        CountsRole,      // "{cues} 句字幕 · …"
        LinesRole,       // detail rows: the number of text lines
    };
};

// The preview as rows: media rows (with their details as children), then one row per invalid
// album and per orphan record. Reads what it shows straight from the preview, so a large old
// library costs no widgets.
class LegacyPreviewModel : public QAbstractItemModel, public LegacyPreviewRoles {
public:
    static constexpr int mediaRowHeight = 92; // an 8 px gap above the card, then the card's head
    static constexpr int lineHeight = 20;

    explicit LegacyPreviewModel(QObject* parent) : QAbstractItemModel(parent) {}

    std::function<void(const QString& sourceKey, bool on)> onToggle;

    void setPreview(const std::optional<LegacyImportPreview>& preview, const QSet<QString>& selected, bool busy);
    void setSelection(const QSet<QString>& selected, bool busy);

    int mediaCount() const { return int(m_preview.media.size()); }
    bool isMedia(const QModelIndex& index) const { return index.isValid() && !index.parent().isValid() && index.row() < mediaCount(); }

    // Height of a row, shared by the delegate and the list's fitted height.
    int rowHeight(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    bool hasChildren(const QModelIndex& parent = {}) const override { return rowCount(parent) > 0; }

    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QVariant data(const QModelIndex& index, int role) const override;

    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    LegacyImportPreview m_preview;
    QSet<QString> m_selected;
    bool m_busy = false;
};
