#include "gui/ui/centered_column.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

CenteredColumn::CenteredColumn(int maxWidth, bool centerVertically, QWidget* parent) : QScrollArea(parent)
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
