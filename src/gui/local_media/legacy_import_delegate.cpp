/*
 * Paints the rows of the import preview tree. A media row draws the top of a card with its check
 * box, three lines of text and an expand arrow; when it is expanded, its child rows continue the
 * card's sides and the last one closes it with a rounded foot. Other top-level rows are plain text
 * below the cards. Row heights come from the model through sizeHint(), so the offsets used for
 * painting and the model's heights have to be changed together.
 */
#include "gui/local_media/legacy_import_delegate.h"

#include "gui/local_media/legacy_import_model.h"
#include "gui/ui/icons.h"
#include "gui/ui/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QTreeView>

namespace {

QColor withAlpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

QFont smaller(QFont f, int px, int weight = QFont::Normal)
{
    f.setPixelSize(px);
    f.setWeight(QFont::Weight(weight));
    return f;
}

// Gives each line a slot of the model's line height and elides it in the middle on its own. The
// area's height isn't looked at, so the row must be tall enough for all its lines. The caller sets
// the painter's font first, since the elision is measured with it.
void drawLines(QPainter* p, const QRect& area, const QString& text)
{
    const QStringList lines = text.split(u'\n');
    const QFontMetrics fm(p->font());
    for (int i = 0; i < lines.size(); ++i) {
        const QRect line(area.left(), area.top() + i * LegacyPreviewModel::lineHeight, area.width(), LegacyPreviewModel::lineHeight);
        p->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(lines[i], Qt::ElideMiddle, line.width()));
    }
}

} // namespace

QRect legacyCheckBoxArea(const QRect& row)
{
    // 8 is the gap above the card and 14 the inset within it: a row at left 0, top 100 has its box
    // at 14, 122. paintMedia() draws the box in this same rectangle, so anything that tests for
    // clicks should take it from here too.
    return QRect(row.left() + 14, row.top() + 8 + 14, 28, 28);
}

LegacyRowDelegate::LegacyRowDelegate(LegacyPreviewModel* model, QTreeView* view)
    : QStyledItemDelegate(view), m_model(model), m_view(view)
{
}

QSize LegacyRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    return QSize(200, m_model->rowHeight(index));
}

void LegacyRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const AppTheme& theme = KorrinTheme::current();
    // The view uses one painter for many cells, so the pen, font and render hint changed here and
    // in paintMedia() must be put back.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect.adjusted(0, 0, -1, 0);
    QFont base = option.font;
    if (m_model->isMedia(index)) {
        paintMedia(p, theme, r, base, index);
    } else if (index.parent().isValid()) {
        const bool last = index.row() == m_model->rowCount(index.parent()) - 1;
        // The details continue the media row's card: its sides, and its rounded foot under
        // the last one.
        QRect card = r.adjusted(0, 0, 0, last ? -8 : 0);
        p->setPen(QPen(theme.outlineVariant, 1));
        if (last) {
            QPainterPath path;
            const int radius = 14;
            // The rounded rectangle starts 28 above the row and is clipped to it, so its top edge
            // and upper corners vanish and only the sides and the foot show. The half-pixel shift
            // puts the 1-pixel border on whole pixels and in line with the sides drawn for the
            // other detail rows.
            path.addRoundedRect(QRectF(card.adjusted(0, -2 * radius, 0, 0)).adjusted(0.5, 0, -0.5, -0.5), radius, radius);
            p->setClipRect(card.adjusted(-1, 0, 1, 1));
            p->fillPath(path, theme.cardBackground);
            p->drawPath(path);
            p->setClipping(false);
        } else {
            p->fillRect(card, theme.cardBackground);
            p->drawLine(QPointF(card.left() + 0.5, card.top()), QPointF(card.left() + 0.5, card.bottom() + 1));
            p->drawLine(QPointF(card.right() + 0.5, card.top()), QPointF(card.right() + 0.5, card.bottom() + 1));
        }
        // The 56 on the left matches the text column in paintMedia(). In a row 50 high, a middle
        // detail has 44 for its text; the last one loses 8 below the card and 8 of padding, which
        // leaves 31.
        const QRect text = card.adjusted(56, 3, -16, -(last ? 8 : 3));
        if (option.state & QStyle::State_Selected)
            p->fillRect(text.adjusted(-6, 0, 6, 0), withAlpha(theme.primary, 0.10));
        p->setFont(smaller(base, 13));
        const QString line = index.data(Qt::DisplayRole).toString();
        // The warning colour hangs on the beginning of the displayed text, so a change to that
        // wording in the model has to be made here as well.
        const bool record = line.startsWith(QStringLiteral("未迁入记录"));
        p->setPen(record ? theme.warning : theme.onSurfaceVariant);
        drawLines(p, text, line);
    } else {
        p->setFont(smaller(base, 13));
        p->setPen(theme.onSurfaceVariant);
        // The first row after the media rows keeps 12 more above it, to stand apart from the last
        // card: with 3 media rows, row 3 starts its text at 16 instead of 4. With no media rows
        // there is no gap.
        const int gap = index.row() == m_model->mediaCount() && m_model->mediaCount() > 0 ? 12 : 0;
        const QRect text = r.adjusted(4, 4 + gap, -4, -4);
        if (option.state & QStyle::State_Selected)
            p->fillRect(text, withAlpha(theme.primary, 0.10));
        drawLines(p, text, index.data(Qt::DisplayRole).toString());
    }
    p->restore();
}

void LegacyRowDelegate::paintMedia(QPainter* p, const AppTheme& theme, const QRect& r, const QFont& base, const QModelIndex& index) const
{
    const bool expanded = m_view->isExpanded(index);
    const QRect card = r.adjusted(0, 8, 0, 0);
    const int radius = 14;
    QPainterPath path;
    // When expanded, the outline reaches 28 below the card and the clip cuts it at the card's
    // bottom, so the sides run straight into the first detail row. When collapsed, the whole
    // rounded outline shows.
    path.addRoundedRect(QRectF(card.adjusted(0, 0, 0, expanded ? 2 * radius : 0)).adjusted(0.5, 0.5, -0.5, -0.5),
                        radius, radius);
    p->setClipRect(card.adjusted(-1, -1, 1, expanded ? 0 : 1));
    p->fillPath(path, theme.cardBackground);
    p->setPen(QPen(theme.outlineVariant, 1));
    p->drawPath(path);
    p->setClipping(false);

    // A row that cannot be chosen reads as disabled: its box and its texts muted.
    const bool checkable = m_model->flags(index) & Qt::ItemIsUserCheckable;
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    const QColor disabledText = withAlpha(theme.onSurface, 0.38);
    QColor box = checked ? theme.primary : theme.onSurfaceVariant;
    if (!checkable)
        box.setAlphaF(0.38f);
    // Box and arrow are drawn as text, with the icon's name as the string, so the icon font must
    // stay set until both are done.
    p->setFont(icons::font(24));
    p->setPen(box);
    p->drawText(legacyCheckBoxArea(r), Qt::AlignCenter,
                checked ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"));

    p->setPen(theme.onSurfaceVariant);
    const QRect chevron(card.right() - 44, card.top() + 20, 28, 28);
    p->drawText(chevron, Qt::AlignCenter, expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));

    // Leaves 56 on the left for the check box and 56 on the right for the arrow: a card 400 wide
    // has 288 for text. The three lines below take 24, 20 and 20 of the 64.
    const QRect text(card.left() + 56, card.top() + 10, card.width() - 56 - 56, 64);
    QFont title = smaller(base, 15, QFont::DemiBold);
    p->setFont(title);
    p->setPen(checkable ? theme.onSurface : disabledText);
    const QFontMetrics tm(title);
    p->drawText(QRect(text.left(), text.top(), text.width(), 24), Qt::AlignLeft | Qt::AlignVCenter,
                tm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, text.width()));
    const QFont small = smaller(base, 13);
    p->setFont(small);
    const QFontMetrics sm(small);
    // The state line's colour follows the importable flag, while the title and counts are muted by
    // whether the row can be checked; the two are read separately.
    const bool importable = index.data(LegacyPreviewRoles::ImportableRole).toBool();
    p->setPen(importable ? theme.primary : theme.onSurfaceVariant);
    p->drawText(QRect(text.left(), text.top() + 24, text.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
                sm.elidedText(index.data(LegacyPreviewRoles::StateRole).toString(), Qt::ElideRight, text.width()));
    p->setPen(checkable ? theme.onSurfaceVariant : disabledText);
    p->drawText(QRect(text.left(), text.top() + 44, text.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
                sm.elidedText(index.data(LegacyPreviewRoles::CountsRole).toString(), Qt::ElideRight, text.width()));
}
