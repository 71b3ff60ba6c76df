#pragma once

#include "gui/local_media/library_page_state.h"

#include <QAbstractListModel>

#include <memory>

// Roles shared by the library page's list models. KeyRole carries the stable key of a row
// ("album-<name>", "media-<id>"), by which tests and tools find it.
namespace library_roles {
enum Role {
    KeyRole = Qt::UserRole + 1,
    IdRole,        // item id or album name
    SelectedRole,  // media: the id is selected
};
} // namespace library_roles

// The media rows of the page's current list. Delegates read the item and its figures through
// item() and figures() instead of copying them into roles.
class LocalLibraryMediaModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Shows `rows` (indexes into `data`). Keeps the rows and only repaints them when they are
    // the same as before, so the scroll position and hover survive busy and selection changes.
    void setContent(std::shared_ptr<const LocalLibraryData> data, const QList<int>& rows,
                    const LocalMediaLibraryPageState* state, qint64 nowMs);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const LocalMediaItem& item(int row) const { return m_data->items()[m_rows[row]]; }
    const LocalLibraryItemFigures& figures(int row) const { return m_data->figures(m_rows[row]); }
    const LocalMediaLibraryPageState* state() const { return m_state; }
    qint64 nowMs() const { return m_nowMs; }

private:
    std::shared_ptr<const LocalLibraryData> m_data = std::make_shared<LocalLibraryData>();
    QList<int> m_rows;
    const LocalMediaLibraryPageState* m_state = nullptr;
    qint64 m_nowMs = 0;
};

// The figures of one album card.
struct LocalAlbumSummary {
    QString name;
    int media = 0;
    int cues = 0;
    int words = 0;
    int mastered = 0;
    int due = 0;
    double progress = 0;

    static LocalAlbumSummary of(const QString& name, const QList<int>& items, const LocalLibraryData& data,
                                qint64 nowMs);
};

// The album rows of the albums overview.
class LocalLibraryAlbumModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setContent(QList<LocalAlbumSummary> albums, const LocalMediaLibraryPageState* state);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    const LocalAlbumSummary& album(int row) const { return m_albums[row]; }
    const LocalMediaLibraryPageState* state() const { return m_state; }

private:
    QList<LocalAlbumSummary> m_albums;
    const LocalMediaLibraryPageState* m_state = nullptr;
};

// "33.3%": a ratio from 0 to 1 as a percentage with one decimal.
QString localLibraryPercent(double ratio);
// "上次播放 62 分 5 秒".
QString localLibraryLastPosition(qint64 positionMs);
