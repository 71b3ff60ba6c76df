#pragma once

#include <QLayout>
#include <QList>

// Lays its items out left to right and starts a new row where the next item would not fit:
// chips and button rows that wrap on narrow widths.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int horizontalSpacing = 8, int verticalSpacing = 8);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    // Removes and deletes every item and its widget.
    void clear();
    // Each row centred across the width instead of starting at the left.
    void setCentered(bool centered) { m_centered = centered; }
    // Every item of a row as tall as the row's tallest: buttons beside fields and drop-downs
    // stand as high as they do.
    void setUniformRowHeight(bool uniform) { m_uniform = uniform; }

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_horizontal;
    int m_vertical;
    bool m_centered = false;
    bool m_uniform = false;
};
