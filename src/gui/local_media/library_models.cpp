/*
 * Supplies the page's lists with media rows and album rows, along with the album totals and two
 * text formatters. Both models take their content through setContent(), which only announces
 * changed values when the rows are the same as before and resets the model otherwise, so views
 * keep their place on a mere refresh. The page state is held as a plain pointer and must outlive
 * its use by the models.
 */
#include "gui/local_media/library_models.h"

#include "gui/ui/plain_label.h"

void LocalLibraryMediaModel::setContent(std::shared_ptr<const LocalLibraryData> data, const QList<int>& rows,
                                        const LocalMediaLibraryPageState* state, qint64 nowMs)
{
    // Taken over before the comparison, because the selection and the time can change while the
    // rows do not.
    m_state = state;
    m_nowMs = nowMs;
    // Compares the snapshot's pointer, not its contents: a reload brings a new snapshot and
    // therefore resets the model even if the rows are equal.
    if (data == m_data && rows == m_rows) {
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    beginResetModel();
    m_data = std::move(data);
    m_rows = rows;
    endResetModel();
}

int LocalLibraryMediaModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LocalLibraryMediaModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const LocalMediaItem& it = item(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return it.title();
    case Qt::ToolTipRole:
        return plainToolTip(it.title());
    case library_roles::KeyRole:
        return QStringLiteral("media-") + it.id();
    case library_roles::IdRole:
        return it.id();
    case library_roles::SelectedRole:
        // Read from the page state at each call, so a changed selection needs only the dataChanged
        // signal to show.
        return m_state && m_state->selected.contains(it.id());
    default:
        return {};
    }
}

QHash<int, QByteArray> LocalLibraryMediaModel::roleNames() const
{
    auto names = QAbstractListModel::roleNames();
    names.insert(library_roles::KeyRole, "key");
    names.insert(library_roles::IdRole, "id");
    names.insert(library_roles::SelectedRole, "selected");
    return names;
}

LocalAlbumSummary LocalAlbumSummary::of(const QString& name, const QList<int>& items, const LocalLibraryData& data,
                                        qint64 nowMs)
{
    LocalAlbumSummary s;
    s.name = name;
    s.media = int(items.size());
    // The numbers index the items of data. The due count depends on nowMs, so a summary must be
    // rebuilt as time passes.
    for (int i : items) {
        const auto& f = data.figures(i);
        s.cues += f.cueCount;
        s.words += f.wordCount;
        s.mastered += f.masteredCount;
        s.due += f.reviewCount(nowMs);
    }
    s.progress = localLibraryAlbumProgress(items, data);
    return s;
}

void LocalLibraryAlbumModel::setContent(QList<LocalAlbumSummary> albums, const LocalMediaLibraryPageState* state)
{
    m_state = state;
    // Rows are the same when the names match in order: new counts for A, B only refresh, while B,
    // A resets.
    bool sameRows = albums.size() == m_albums.size();
    for (qsizetype i = 0; sameRows && i < albums.size(); ++i)
        sameRows = albums[i].name == m_albums[i].name;
    if (sameRows) {
        // Replaced before the signal, since views read the new values in response to it.
        m_albums = std::move(albums);
        if (!m_albums.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_albums.size()) - 1));
        return;
    }
    beginResetModel();
    m_albums = std::move(albums);
    endResetModel();
}

int LocalLibraryAlbumModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_albums.size());
}

QVariant LocalLibraryAlbumModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_albums.size())
        return {};
    const auto& a = m_albums[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    // The album's name is also its id, so both roles share one answer.
    case library_roles::IdRole:
        return a.name;
    case library_roles::KeyRole:
        return QStringLiteral("album-") + a.name;
    default:
        return {};
    }
}

QHash<int, QByteArray> LocalLibraryAlbumModel::roleNames() const
{
    auto names = QAbstractListModel::roleNames();
    names.insert(library_roles::KeyRole, "key");
    names.insert(library_roles::IdRole, "id");
    return names;
}

QString localLibraryPercent(double ratio)
{
    // Takes a ratio and not a percentage: 0.256 gives "25.6%", and 0.5 gives "50.0%".
    return QString::number(ratio * 100, 'f', 1) + QLatin1Char('%');
}

QString localLibraryLastPosition(qint64 positionMs)
{
    // Whole units, rounded down: 125000 ms is 2 minutes and 125 % 60 = 5 seconds. Minutes are not
    // turned into hours, so 3900000 ms reads as 65 minutes and 0 seconds.
    const qint64 minutes = positionMs / 60000;
    const qint64 seconds = (positionMs / 1000) % 60;
    return QStringLiteral("上次播放 %1 分 %2 秒").arg(minutes).arg(seconds);
}
