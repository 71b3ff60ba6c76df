#pragma once

#include <QScrollArea>

class FocusPark;
class QVBoxLayout;

// A vertically scrolling area that centres one column of at most `maxWidth`; the column's
// children stretch to its width. With `centerVertically`, a short column sits in the middle. A
// control disabled or hidden while it has the focus leaves the focus parked on the area (no jump
// to the next control) until it can take it back (FocusPark).
class CenteredColumn : public QScrollArea {
    Q_OBJECT
public:
    CenteredColumn(int maxWidth, bool centerVertically, QWidget* parent = nullptr);

    QWidget* column() const { return m_column; }
    QVBoxLayout* columnLayout() const { return m_layout; }

protected:
    bool focusNextPrevChild(bool next) override;

private:
    FocusPark* m_focusPark;
    QWidget* m_column;
    QVBoxLayout* m_layout;
};
