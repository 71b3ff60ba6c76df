#include "gui/ui/page_header.h"

#include "gui/ui/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

PageHeader::PageHeader(const QString& eyebrow, const QString& title, const QString& description,
                       QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_trailing(trailing)
{
    setObjectName(QStringLiteral("page-header"));

    m_eyebrow = plainLabel(eyebrow, this, {.role = QStringLiteral("eyebrow"), .objectName = QStringLiteral("page-header-eyebrow"), .wrap = true});
    QFont eyebrowFont = m_eyebrow->font();
    eyebrowFont.setPixelSize(10);
    eyebrowFont.setWeight(QFont::ExtraBold);
    eyebrowFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    m_eyebrow->setFont(eyebrowFont);

    m_title = plainLabel(title, this, {.role = QStringLiteral("headline"), .objectName = QStringLiteral("page-header-title"), .wrap = true});
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(28);
    titleFont.setWeight(QFont::ExtraBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -1);
    m_title->setFont(titleFont);

    m_description = plainLabel(description, this, {.role = QStringLiteral("secondary"), .objectName = QStringLiteral("page-header-description"), .wrap = true});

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
