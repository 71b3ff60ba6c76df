#include "gui/ui/page_header.h"

#include "gui/ui/plain_label.h"
#include "gui/ui/trailing_layout.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// The texts keep at least this width beside the trailing element; narrower, it goes under them.
constexpr int kTextsWidth = 200;

} // namespace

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

    // The texts in a box of their own, so that the trailing element can stand beside them or,
    // in a narrow column, under them.
    auto* texts = new QWidget(this);
    texts->setObjectName(QStringLiteral("page-header-texts"));
    m_eyebrow->setParent(texts);
    m_title->setParent(texts);
    m_description->setParent(texts);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_eyebrow);
    column->addSpacing(6);
    column->addWidget(m_title);
    column->addSpacing(6);
    column->addWidget(m_description);

    new TrailingLayout(this, texts, m_trailing, kTextsWidth);
    // Preferred, not Maximum: a maximum policy caps the height at the one-line hint, and a
    // description that wraps in a narrow column lost its further lines.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}
