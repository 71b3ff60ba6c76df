/*
 * Keeps a snapshot of one media item and answers a list view's questions about its cues from it.
 * The screen calls present() after each change. That call compares the new state with the snapshot
 * and sends the smallest signal that covers the difference: a reset, a refresh of the whole range,
 * or a refresh of one or two rows. The free function at the end breaks a cue's text into drawable
 * lines.
 */
#include "gui/local_learning/cue_list_model.h"

#include "core/local_learning/local_cue_timeline.h"
#include "gui/local_learning/learning_display.h"

#include <QFontMetrics>
#include <QTextLayout>

LocalCueListModel::LocalCueListModel(LocalCueListLook look, QObject* parent)
    : QAbstractListModel(parent), m_look(std::move(look))
{
}

int LocalCueListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_count;
}

QVariant LocalCueListModel::data(const QModelIndex& index, int role) const
{
    const int i = index.row();
    if (!index.isValid() || i < 0 || i >= m_count)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_look.title(m_item.subtitles(), i, i == m_current && m_textShown);
    case TimesRole:
        return localLearningTime(localCueStart(m_item, i)) + m_look.timesSeparator
            + localLearningTime(localCueEnd(m_item, i));
    case ColorRole:
        return m_look.color(m_item, i, m_nowMs);
    case CurrentRole:
        return i == m_current;
    case KeyRole:
        return QStringLiteral("local-subtitle-%1").arg(i);
    default:
        return {};
    }
}

void LocalCueListModel::changed(int row)
{
    // Row -1, the value before a current cue is known, falls out here, so callers can pass an old
    // or new current row unchecked.
    if (row >= 0 && row < m_count)
        Q_EMIT dataChanged(index(row), index(row));
}

void LocalCueListModel::present(const LocalMediaItem& item, int current, qint64 nowMs, bool currentTextShown)
{
    const int count = int(item.subtitles().size());
    // A data change signal cannot add or remove rows, so another cue count needs a reset. The flag
    // makes the first call reset even for an item with no cues.
    if (!m_presented || count != m_count) {
        beginResetModel();
        m_presented = true;
        m_item = item;
        m_count = count;
        m_current = current;
        m_nowMs = nowMs;
        m_textShown = currentTextShown;
        endResetModel();
        return;
    }
    // Colours can turn (a review falls due) only from one second to the next.
    if (nowMs / 1000 != m_nowMs / 1000 || !localSameForDisplay(item, m_item)) {
        m_item = item;
        m_nowMs = nowMs;
        m_current = current;
        m_textShown = currentTextShown;
        if (m_count > 0)
            Q_EMIT dataChanged(index(0), index(m_count - 1));
        return;
    }
    // From here on the two items look the same when displayed, so the stored item stays and only
    // the clock moves on.
    m_nowMs = nowMs;
    if (current == m_current && currentTextShown == m_textShown)
        return;
    // When the current cue goes from 4 to 5, row 4 must lose its mark and row 5 gain it; both are
    // redrawn after the new state is stored.
    const int before = m_current;
    m_current = current;
    m_textShown = currentTextShown;
    changed(before);
    if (current != before)
        changed(current);
}

QStringList localWrappedLines(const QString& written, const QFont& font, int width, int maxLines)
{
    // A cue's own line breaks would hide the words after them inside one drawn line: the text
    // flows as one paragraph.
    const QString text = written.simplified();
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            // The rest on the last line, cut with an ellipsis when it does not fit.
            const QString rest = text.mid(line.textStart());
            lines << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}
