#pragma once

#include <QLayout>

// A main part with an element at its end (a button, a menu, a pair of answers): side by side,
// the element aligned to the main part's bottom, while the width leaves the main part at least
// `mainWidth`; below the main part, at its start, when it does not. A row whose end would not
// fit a narrow window is then wrapped instead of cut off.
class TrailingLayout : public QLayout {
public:
    TrailingLayout(QWidget* parent, QWidget* main, QWidget* trailing, int mainWidth, int gap = 16);
    ~TrailingLayout() override;

    // The element stands under the main part at `width`.
    bool stacked(int width) const;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;
    const QLayoutItem* mainItem() const;
    // None while there is no element or it is hidden.
    const QLayoutItem* trailingItem() const;

    QList<QLayoutItem*> m_items;
    int m_mainWidth;
    int m_gap;
};
