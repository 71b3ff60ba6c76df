#include "gui/ui/page_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
QLabel* textLabel(const QString& text, const char* role, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setProperty("role", QString::fromLatin1(role));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}
} // namespace

PageHeader::PageHeader(const QString& eyebrow, const QString& title, const QString& description,
                       QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_trailing(trailing)
{
    setObjectName(QStringLiteral("page-header"));

    m_eyebrow = textLabel(eyebrow, "eyebrow", QStringLiteral("page-header-eyebrow"), this);
    QFont eyebrowFont = m_eyebrow->font();
    eyebrowFont.setPixelSize(10);
    eyebrowFont.setWeight(QFont::ExtraBold);
    eyebrowFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    m_eyebrow->setFont(eyebrowFont);

    m_title = textLabel(title, "headline", QStringLiteral("page-header-title"), this);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(28);
    titleFont.setWeight(QFont::ExtraBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -1);
    m_title->setFont(titleFont);

    m_description = textLabel(description, "secondary", QStringLiteral("page-header-description"), this);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_eyebrow);
    column->addSpacing(6);
    column->addWidget(m_title);
    column->addSpacing(6);
    column->addWidget(m_description);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addLayout(column, 1);
    if (m_trailing) {
        row->addSpacing(16);
        row->addWidget(m_trailing, 0, Qt::AlignBottom);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}
