#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class QListView;

// Delegates that draw the classic layout's album and media cards. The cards are painted, not
// built from widgets, so a library of thousands of items scrolls and filters without delay.
// Their controls are areas of the card; the body maps clicks to them with partAt().

enum class LocalCardPart { none, card, checkbox, play, menu, enter };

// Areas of a media card inside the row rectangle `row`.
struct LocalMediaCardGeometry {
    QRect card, checkbox, tile, title, badge, play, menu, stats, progressLabel, progressBar, position;

    static LocalMediaCardGeometry of(const QRect& row, bool selecting, bool hasCues);
    static int height(bool hasCues);
    LocalCardPart partAt(const QPoint& pos, bool selecting) const;
};

// Areas of an album card. The pills wrap, so the height follows the width.
struct LocalAlbumCardGeometry {
    QRect card, tile, name, menu, pills, progressBar, percent, enter;

    static LocalAlbumCardGeometry of(const QRect& row, int pillsHeight);
    LocalCardPart partAt(const QPoint& pos) const;
};

class LocalMediaCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class LocalAlbumCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit LocalAlbumCardDelegate(QListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The card's geometry for the row of `index` drawn in `row`.
    LocalAlbumCardGeometry geometry(const QModelIndex& index, const QRect& row) const;

private:
    QPointer<QListView> m_view;
};
