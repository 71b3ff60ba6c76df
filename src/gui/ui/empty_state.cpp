/*
 * Builds a column of icon, title, message and optional button once, in the constructor, and keeps
 * it in the vertical middle with equal stretches above and below. The labels use plain text, so
 * markup in a title or message shows literally.
 */
#include "gui/ui/empty_state.h"

#include "gui/ui/theme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>

EmptyState::EmptyState(const QString& icon, const QString& title, const QString& message,
                       QAbstractButton* action, QWidget* parent)
    : QWidget(parent), m_action(action)
{
    setObjectName(QStringLiteral("empty-state"));

    m_icon = new QLabel(icon, this);
    m_icon->setObjectName(QStringLiteral("empty-state-icon"));
    m_icon->setProperty("role", QStringLiteral("icon"));
    m_icon->setTextFormat(Qt::PlainText);
    // The icon font turns the name set as the label's text into a single glyph.
    m_icon->setFont(KorrinTheme::iconFont(42));
    m_icon->setAlignment(Qt::AlignCenter);
    // The glyph's text is its ligature name ("inbox"): a screen reader reads what it pictures.
    m_icon->setAccessibleName(title);

    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("empty-state-title"));
    m_title->setProperty("role", QStringLiteral("title"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);

    m_message = new QLabel(message, this);
    m_message->setObjectName(QStringLiteral("empty-state-message"));
    m_message->setProperty("role", QStringLiteral("secondary"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Icon and button are centred at their own width; title and message get the full column width,
    // which gives their word wrap room to work.
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addSpacing(14);
    column->addWidget(m_title);
    column->addSpacing(7);
    column->addWidget(m_message);
    if (m_action) {
        // Reparenting makes this widget the owner, so the button is deleted with it. Without a
        // button the gap above it is left out too.
        m_action->setParent(this);
        m_action->setProperty("variant", QStringLiteral("filled"));
        column->addSpacing(18);
        column->addWidget(m_action, 0, Qt::AlignHCenter);
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    outer->setSpacing(0);
    outer->addStretch(1);
    outer->addLayout(column);
    outer->addStretch(1);
}
