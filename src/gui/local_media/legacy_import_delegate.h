#pragma once

#include <QStyledItemDelegate>

struct AppTheme;
class LegacyPreviewModel;
class QTreeView;

// Where a media row of the list (at `row`, its visual rect) draws its check box.
QRect legacyCheckBoxArea(const QRect& row);

// Media rows as cards (check box, title, two lines, chevron); their details continue the card
// below them; message rows as plain text.
class LegacyRowDelegate : public QStyledItemDelegate {
public:
    LegacyRowDelegate(LegacyPreviewModel* model, QTreeView* view);

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void paintMedia(QPainter* p, const AppTheme& theme, const QRect& r, const QFont& base, const QModelIndex& index) const;

    LegacyPreviewModel* m_model;
    QTreeView* m_view;
};
