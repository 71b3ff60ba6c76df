/*
 * Lays out one row: an optional back button, a title that takes the spare width, and whatever
 * addTrailing() appends. The back button looks up its Navigator when it is clicked, so the bar can
 * be built before it is placed under one.
 */
#include "gui/ui/page_top_bar.h"

#include "gui/ui/icons.h"
#include "gui/ui/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

PageTopBar::PageTopBar(const QString& title, bool showBack, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("page-top-bar"));
    setFixedHeight(64);
    m_row = new QHBoxLayout(this);
    // With the back button the 24 px glyph sits centred in 40 px, so it starts at 8 + 8 = 16 px; a
    // bare title starts at 20.
    m_row->setContentsMargins(showBack ? 8 : 20, 0, 12, 0);
    m_row->setSpacing(4);
    if (showBack) {
        m_back = iconButton(QStringLiteral("arrow_back"), QStringLiteral("返回"), QStringLiteral("page-back"),
                            palette().color(QPalette::WindowText), this);
        connect(m_back, &QToolButton::clicked, this, [this] {
            if (auto* navigator = Navigator::of(this))
                navigator->back();
        });
        m_row->addWidget(m_back);
        m_row->addSpacing(4);
    }
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("page-title"));
    m_title->setTextFormat(Qt::PlainText);
    QFont f = m_title->font();
    f.setPixelSize(20);
    f.setWeight(QFont::Bold);
    m_title->setFont(f);
    m_row->addWidget(m_title, 1);
}

void PageTopBar::addTrailing(QWidget* widget)
{
    m_row->addWidget(widget);
}

QToolButton* PageTopBar::iconButton(const QString& glyph, const QString& tooltip, const QString& objectName,
                                    const QColor& color, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(tooltip);
    // The button shows no text, so a screen reader gets its name from here.
    button->setAccessibleName(tooltip);
    button->setIcon(icons::icon(glyph, color, 24));
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(40, 40);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("variant", QStringLiteral("icon"));
    return button;
}
