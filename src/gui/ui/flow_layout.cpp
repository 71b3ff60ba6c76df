/*
 * Wraps items into rows with one routine, arrange, which either just measures or also places them.
 * heightForWidth measures and setGeometry places, so the height reported for a width matches the
 * rows laid out at that width. Items that report themselves empty, such as hidden widgets, get
 * neither room nor a gap.
 */
#include "gui/ui/flow_layout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent, int horizontalSpacing, int verticalSpacing)
    : QLayout(parent), m_horizontal(horizontalSpacing), m_vertical(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt returns null once the list is empty, which ends the loop. Only the layout items are
    // deleted here; their widgets belong to their parent widget.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int FlowLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

void FlowLayout::clear()
{
    while (QLayoutItem* item = takeAt(0)) {
        // The item must outlive this call, since it is asked for its widget. Spacers and nested
        // layouts return null, which delete accepts.
        delete item->widget();
        delete item;
    }
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // The narrowest useful layout has one item per row, so the largest single item sets the
    // minimum.
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // One row of everything, the height of the tallest item.
    int width = 0;
    int height = 0;
    int visible = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
        ++visible;
    }
    // Gaps lie only between visible items: widths 40, 50 and 60 with spacing 8 give 150 + 16 =
    // 166. The max keeps an empty layout from subtracting a gap.
    width += std::max(0, visible - 1) * m_horizontal;
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int y = area.y();
    // Items of one row, placed once the row is complete so each sits in the row's middle.
    QList<QPair<QLayoutItem*, QRect>> row;
    int rowHeight = 0;
    const auto placeRow = [&] {
        if (apply && !row.isEmpty()) {
            // QRect::right() is one less than the true edge, hence the + 1. In an area 200 wide, a
            // row ending at 150 shifts by 25.
            const int shift = m_centered ? std::max(0, (area.right() + 1 - (row.last().second.right() + 1)) / 2) : 0;
            for (auto& [item, geometry] : row) {
                if (m_uniform && item->widget()) {
                    // Past the item, whose fixed height policy would cap it at the hint.
                    geometry.setHeight(rowHeight);
                    item->widget()->setGeometry(geometry.translated(shift, 0));
                    continue;
                }
                item->setGeometry(geometry.translated(shift, (rowHeight - geometry.height()) / 2));
            }
        }
        row.clear();
    };
    int x = area.x();
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        QSize hint = item->sizeHint();
        hint.setWidth(std::min(hint.width(), std::max(1, area.width())));
        // With width 200 and spacing 8, two items of 90 end at 188 and fit; a third of 20 would
        // run from 196 to 216 and wraps. The first test keeps an item at the start of a row from
        // wrapping again, which would add an empty row.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            placeRow();
            x = area.x();
            y += rowHeight + m_vertical;
            rowHeight = 0;
        }
        row.append({item, QRect(QPoint(x, y), hint)});
        x += hint.width() + m_horizontal;
        rowHeight = std::max(rowHeight, hint.height());
    }
    placeRow();
    const QMargins m = contentsMargins();
    // y already includes the top margin, so only the bottom one is added.
    return y + rowHeight - rect.y() + m.bottom();
}
