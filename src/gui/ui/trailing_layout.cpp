/*
 * Places a main item and an optional second one beside or below it, and answers Qt's size
 * questions with the same arithmetic. Both heightForWidth() and setGeometry() end in arrange(), so
 * the height promised for a width is the one later laid out; minimumSize() takes its height from
 * there too. Position in the list is the role: index 0 is the main part, index 1 the trailing one,
 * so the order of adding matters. The layout owns its items and deletes them when it goes.
 */
#include "gui/ui/trailing_layout.h"

#include <QWidget>

#include <algorithm>

namespace {

// Through the layout items, which respect the widgets' fixed, minimum and maximum sizes.
int heightAt(const QLayoutItem* item, int width)
{
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

} // namespace

TrailingLayout::TrailingLayout(QWidget* parent, QWidget* main, QWidget* trailing, int mainWidth, int gap)
    : QLayout(parent), m_mainWidth(mainWidth), m_gap(gap)
{
    setContentsMargins(0, 0, 0, 0);
    addWidget(main);
    // A null trailing widget leaves one item, and the main part then gets the full width.
    if (trailing)
        addWidget(trailing);
}

TrailingLayout::~TrailingLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void TrailingLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int TrailingLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* TrailingLayout::itemAt(int index) const
{
    return m_items.value(index);
}

QLayoutItem* TrailingLayout::takeAt(int index)
{
    // Hands ownership to the caller. Null past the end is what stops the destructor's loop.
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations TrailingLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

const QLayoutItem* TrailingLayout::mainItem() const
{
    return m_items.value(0);
}

const QLayoutItem* TrailingLayout::trailingItem() const
{
    const QLayoutItem* item = m_items.value(1);
    return item && !item->isEmpty() ? item : nullptr;
}

bool TrailingLayout::stacked(int width) const
{
    const QLayoutItem* end = trailingItem();
    // With a main width of 300, a gap of 16 and an end 100 wide, 416 still stands side by side and
    // 415 stacks. The width is net of margins, as arrange() passes it.
    return end && width < m_mainWidth + m_gap + end->sizeHint().width();
}

bool TrailingLayout::hasHeightForWidth() const
{
    return true;
}

int TrailingLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize TrailingLayout::minimumSize() const
{
    // Stacked: as narrow as the wider of the two parts allows.
    int width = mainItem()->minimumSize().width();
    if (const QLayoutItem* end = trailingItem())
        width = std::max(width, end->minimumSize().width());
    const QMargins m = contentsMargins();
    width += m.left() + m.right();
    return {width, heightForWidth(width)};
}

QSize TrailingLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    QSize hint = mainItem()->sizeHint();
    if (const QLayoutItem* trailing = trailingItem()) {
        const QSize end = trailing->sizeHint();
        // Not below the width at which stacked() turns false, so at its hint the row is unwrapped.
        hint = QSize(std::max(hint.width(), m_mainWidth) + m_gap + end.width(), std::max(hint.height(), end.height()));
    }
    return hint + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void TrailingLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// The height of rect is not used, which lets heightForWidth() pass 0; without apply nothing is
// moved.
int TrailingLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const QMargins m = contentsMargins();
    const int width = area.width();
    QLayoutItem* main = m_items.value(0);
    QLayoutItem* trailing = m_items.value(1);
    if (!trailingItem()) {
        const int height = heightAt(main, width);
        if (apply)
            main->setGeometry(QRect(area.topLeft(), QSize(width, height)));
        return height + m.top() + m.bottom();
    }
    const QSize end = trailing->sizeHint();
    if (stacked(width)) {
        const int mainHeight = heightAt(main, width);
        if (apply) {
            main->setGeometry(QRect(area.topLeft(), QSize(width, mainHeight)));
            trailing->setGeometry(QRect(QPoint(area.x(), area.y() + mainHeight + m_gap), QSize(std::min(end.width(), width), end.height())));
        }
        return mainHeight + m_gap + end.height() + m.top() + m.bottom();
    }
    // Width 500, gap 16 and an end of 100 by 30 leave the main part 384; if that is 80 high, the
    // end goes 400 across and 50 down. QRect::right() is the last pixel inside, hence the + 1
    // below.
    const int mainWidth = width - m_gap - end.width();
    const int mainHeight = heightAt(main, mainWidth);
    if (apply) {
        main->setGeometry(QRect(area.topLeft(), QSize(mainWidth, mainHeight)));
        // At the end, its bottom level with the main part's.
        trailing->setGeometry(QRect(QPoint(area.right() + 1 - end.width(), area.y() + std::max(0, mainHeight - end.height())), end));
    }
    return std::max(mainHeight, end.height()) + m.top() + m.bottom();
}
