#pragma once

#include <QScrollArea>

class QVBoxLayout;

// A vertically scrolling area that centres one column of at most `maxWidth`; the column's
// children stretch to its width. With `centerVertically`, a short column sits in the middle.
class CenteredColumn : public QScrollArea {
    Q_OBJECT
public:
    CenteredColumn(int maxWidth, bool centerVertically, QWidget* parent = nullptr);

    QWidget* column() const { return m_column; }
    QVBoxLayout* columnLayout() const { return m_layout; }

private:
    QWidget* m_column;
    QVBoxLayout* m_layout;
};
