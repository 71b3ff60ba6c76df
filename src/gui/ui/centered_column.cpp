#include "gui/ui/centered_column.h"

#include "gui/ui/focus_park.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

CenteredColumn::CenteredColumn(int maxWidth, bool centerVertically, QWidget* parent)
    : QScrollArea(parent), m_focusPark(new FocusPark(this))
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* canvas = new QWidget;
    canvas->setObjectName(QStringLiteral("centered-canvas"));
    canvas->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(canvas);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    m_column = new QWidget(canvas);
    m_column->setObjectName(QStringLiteral("centered-column"));
    m_column->setMaximumWidth(maxWidth);
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_layout = new QVBoxLayout(m_column);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The column takes nearly all the width up to its maximum; the sides share the rest.
    row->addStretch(1);
    row->addWidget(m_column, 1000);
    row->addStretch(1);
    if (centerVertically)
        outer->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    setWidget(canvas);
    // The page's background shows through (the theme's scroll areas have none).
    viewport()->setAutoFillBackground(false);
}

bool CenteredColumn::focusNextPrevChild(bool next)
{
    // Qt asks for the next control when the focused one was disabled or hidden; a Tab press
    // comes from a control that can still hold the focus.
    QWidget* leaving = window()->focusWidget();
    if (leaving && isAncestorOf(leaving) && (!leaving->isEnabled() || !leaving->isVisible())) {
        m_focusPark->park(leaving);
        return true;
    }
    return QScrollArea::focusNextPrevChild(next);
}
