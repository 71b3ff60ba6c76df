/*
 * Shows one cue as a row of clickable words above its translation, each part in a scroll area of
 * its own with a capped height. present() is the way in: it rebuilds the word buttons when the
 * visible text differs from the one last built, sets the translation and then fits the heights. A
 * resize goes through the same fitHeights(), because the wrapping and so the needed height depend
 * on the width.
 */
#include "gui/local_learning/subtitle_band.h"

#include "core/local_learning/local_learning_rules.h"
#include "gui/ui/flow_layout.h"
#include "gui/ui/plain_label.h"

#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kWordsMaxHeight = 64;
constexpr int kTranslationMaxHeight = 48;

QScrollArea* boundedScroller(QWidget* content, int maxHeight, QWidget* parent)
{
    // setWidget() gives the area ownership of the content, which is why both contents are created
    // without a parent. With a resizable widget and no horizontal bar, the content wraps at the
    // area's width instead of running out sideways.
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setMaximumHeight(maxHeight);
    area->setWidget(content);
    return area;
}

} // namespace

LocalSubtitleBand::LocalSubtitleBand(std::function<void(const QString&)> onWord, QWidget* parent)
    : QWidget(parent), m_onWord(std::move(onWord))
{
    setObjectName(QStringLiteral("local-subtitle-band"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 0);
    column->setSpacing(2);
    m_words = new QWidget;
    m_words->setObjectName(QStringLiteral("local-cue-words"));
    m_flow = new FlowLayout(m_words, 6, 2);
    m_flow->setCentered(true);
    m_flow->setContentsMargins(0, 0, 0, 0);
    m_wordsArea = boundedScroller(m_words, kWordsMaxHeight, this);
    column->addWidget(m_wordsArea);
    m_translation = plainLabel(QString(), nullptr, {.objectName = QStringLiteral("local-translation"), .wrap = true, .pixelSize = 14});
    m_translation->setAlignment(Qt::AlignCenter);
    m_translationArea = boundedScroller(m_translation, kTranslationMaxHeight, this);
    column->addWidget(m_translationArea);
}

void LocalSubtitleBand::present(const QString& text, bool textVisible, const QString& translation, bool translationVisible)
{
    m_wordsArea->setVisible(textVisible);
    // m_built lets a first call with empty text through, since m_text starts empty and would
    // compare equal. While the words are hidden, the old buttons and m_text stay, so showing the
    // same cue again needs no rebuild.
    if (textVisible && (!m_built || text != m_text)) {
        m_built = true;
        m_text = text;
        m_flow->clear();
        // Split at every single blank: two blanks in a row give an empty word.
        const QStringList tokens = text.split(QLatin1Char(' '));
        for (int i = 0; i < tokens.size(); ++i) {
            const QString token = tokens.at(i);
            auto* word = new QToolButton(m_words);
            word->setObjectName(QStringLiteral("local-cue-word-%1").arg(i));
            word->setText(plainButtonText(token));
            word->setFocusPolicy(Qt::NoFocus);
            word->setCursor(Qt::PointingHandCursor);
            QFont f = word->font();
            f.setUnderline(true);
            f.setPixelSize(18);
            word->setFont(f);
            // The click uses the captured token, not the button's text, which has been through
            // plainButtonText().
            connect(word, &QToolButton::clicked, this, [this, token] {
                if (m_onWord)
                    m_onWord(localLearningInput(token));
            });
            m_flow->addWidget(word);
            // Shown now, not when the layout gets round to it: the row's height counts it at once.
            word->show();
        }
    }
    const bool strip = translationVisible && !translation.isEmpty();
    m_translationArea->setVisible(strip);
    m_translation->setText(translation);
    fitHeights();
}

void LocalSubtitleBand::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitHeights();
}

void LocalSubtitleBand::fitHeights()
{
    // Each part as high as its text, up to its limit; beyond that it scrolls.
    const int width = std::max(1, this->width() - 16);
    // The 16 taken off the width is the column's left and right margin of 8 each. A flow height of
    // 30 gives 32 here; one of 80 is held at 64 and scrolls.
    m_wordsArea->setFixedHeight(std::min(kWordsMaxHeight, m_flow->heightForWidth(width) + 2));
    m_translationArea->setFixedHeight(std::min(kTranslationMaxHeight, m_translation->heightForWidth(width) + 2));
}
