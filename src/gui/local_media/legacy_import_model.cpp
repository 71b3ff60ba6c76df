/*
 * Answers a tree view's questions about one stored preview by working out rows from its lists on
 * demand. Top-level rows keep a fixed order, media, then invalid albums, then orphan records, and
 * the row arithmetic in data() and rowHeight() depends on it. setPreview() replaces everything
 * through a model reset, while setSelection() only refreshes the ticks. A tick made by the user
 * leaves through onToggle and shows only once the owner passes a new selection back.
 */
#include "gui/local_media/legacy_import_model.h"

namespace {

// The first match wins, so media already imported says so even when its old file can no longer be
// found.
QString mediaState(const LegacyMediaPreview& m)
{
    if (m.alreadyImported)
        return QStringLiteral("已迁入，跳过");
    if (m.blockReason)
        return *m.blockReason;
    if (!m.resolvedPath)
        return QStringLiteral("文件缺失或重名路径不明确");
    return QStringLiteral("可迁入");
}

QString recordLines(const LegacyUnmatchedRecord& r)
{
    return QStringLiteral("未迁入记录 #%1：%2\n原因：%3").arg(r.id, r.text, r.reason);
}

// The expanded content of one media row, one entry per detail row.
QStringList detailLines(const LegacyMediaPreview& m)
{
    QStringList lines{QStringLiteral("旧路径：") + m.originalPath};
    if (m.resolvedPath)
        lines.append(QStringLiteral("读取文件：") + *m.resolvedPath);
    lines.append(m.notes);
    for (const auto& r : m.unmatched)
        lines.append(recordLines(r));
    return lines;
}

// Swaps each NUL for U+FFFD one for one, so the text keeps its length and the spot stays visible.
QString noNul(QString text)
{
    return text.replace(QChar(u'\0'), QChar(0xFFFD));
}

} // namespace

void LegacyPreviewModel::setPreview(const std::optional<LegacyImportPreview>& preview, const QSet<QString>& selected, bool busy)
{
    beginResetModel();
    m_preview = preview.value_or(LegacyImportPreview{});
    m_selected = selected;
    m_busy = busy;
    endResetModel();
}

void LegacyPreviewModel::setSelection(const QSet<QString>& selected, bool busy)
{
    m_selected = selected;
    m_busy = busy;
    // Without media the last index would be row -1, which index() turns into an invalid one.
    if (!m_preview.media.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(mediaCount() - 1, 0), {Qt::CheckStateRole});
}

int LegacyPreviewModel::rowHeight(const QModelIndex& index) const
{
    if (isMedia(index))
        return mediaRowHeight;
    const int lines = index.data(LegacyPreviewRoles::LinesRole).toInt();
    if (index.parent().isValid()) {
        // The last detail row gets 14 px more to close the card: one line there takes 20 + 6 + 14
        // = 40 px, elsewhere 26.
        const bool last = index.row() == rowCount(index.parent()) - 1;
        return lines * lineHeight + 6 + (last ? 14 : 0);
    }
    // The first message row keeps a gap from the cards above it.
    return lines * lineHeight + 8 + (index.row() == mediaCount() && mediaCount() > 0 ? 12 : 0);
}

QModelIndex LegacyPreviewModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return {};
    // The internal id holds the parent's row plus one, and 0 marks a top-level row. A child of row
    // 2 carries 3, from which parent() gets back row 2.
    return createIndex(row, 0, parent.isValid() ? quintptr(parent.row() + 1) : quintptr(0));
}

QModelIndex LegacyPreviewModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int LegacyPreviewModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(m_preview.media.size() + m_preview.invalidAlbums.size() + m_preview.orphanRecords.size());
    if (parent.internalId() != 0 || parent.row() >= mediaCount())
        return 0;
    const auto& m = m_preview.media[parent.row()];
    // Must match the number of entries detailLines() builds: the old path is always there, so a
    // resolved file with two notes and one unmatched record gives 1 + 1 + 2 + 1 = 5.
    return 1 + (m.resolvedPath ? 1 : 0) + int(m.notes.size()) + int(m.unmatched.size());
}

Qt::ItemFlags LegacyPreviewModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    if (isMedia(index)) {
        if (!m_busy && m_preview.media[index.row()].importable())
            f |= Qt::ItemIsUserCheckable;
    } else {
        f |= Qt::ItemIsSelectable; // detail and message lines can be copied
    }
    return f;
}

QVariant LegacyPreviewModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (index.parent().isValid()) {
        const QString line = detailLines(m_preview.media[index.parent().row()]).value(index.row());
        if (role == Qt::DisplayRole)
            return line;
        // An unmatched record holds one line break and so counts as two lines.
        if (role == LegacyPreviewRoles::LinesRole)
            return int(line.count(u'\n')) + 1;
        return {};
    }
    const int row = index.row();
    if (row < mediaCount()) {
        const auto& m = m_preview.media[row];
        switch (role) {
        case Qt::DisplayRole: return m.title;
        case Qt::CheckStateRole: return m_selected.contains(m.sourceKey) ? Qt::Checked : Qt::Unchecked;
        case LegacyPreviewRoles::KeyRole: return QStringLiteral("legacy-media-") + m.sourceKey;
        case LegacyPreviewRoles::SourceKeyRole: return m.sourceKey;
        case LegacyPreviewRoles::ImportableRole: return m.importable();
        case LegacyPreviewRoles::StateRole: return m.album + QStringLiteral(" · ") + mediaState(m);
        case LegacyPreviewRoles::CountsRole:
            return QStringLiteral("%1 句字幕 · %2 条已匹配记录 · %3 条待核对")
                .arg(m.subtitles.size())
                .arg(m.matched.size())
                .arg(m.unmatched.size());
        case LegacyPreviewRoles::LinesRole: return 3;
        default: return {};
        }
    }
    // With 3 media and 2 invalid albums, row 4 is album 1, and row 5 gives albumRow 2, which is
    // orphan 0.
    const int albumRow = row - mediaCount();
    if (albumRow < m_preview.invalidAlbums.size()) {
        const auto& [name, message] = m_preview.invalidAlbums[albumRow];
        if (role == Qt::DisplayRole)
            return QStringLiteral("未迁入专辑「%1」：%2").arg(noNul(name), message);
        if (role == LegacyPreviewRoles::LinesRole)
            return 1;
        return {};
    }
    const auto& orphan = m_preview.orphanRecords[albumRow - m_preview.invalidAlbums.size()];
    if (role == Qt::DisplayRole)
        return recordLines(orphan);
    if (role == LegacyPreviewRoles::LinesRole)
        return 2;
    return {};
}

bool LegacyPreviewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // flags() leaves out the checkable bit while busy or when the media can't be imported, so both
    // cases are refused here.
    if (role != Qt::CheckStateRole || !isMedia(index) || !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    if (onToggle)
        onToggle(m_preview.media[index.row()].sourceKey, value.toInt() == Qt::Checked);
    return true;
}
