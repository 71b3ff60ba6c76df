/*
 * Builds the cards page: a scroll area whose content holds an opening bar, an error line and three
 * cards, all made once in the constructor. From then on two paths run through it. Width changes
 * come from the viewport through the event filter to arrange, which sets the margins and swaps the
 * layout around the cards; state changes come through render, which fills the page's own two lines
 * and then has the cards render themselves. The cards get the same state object, so nothing is
 * copied between them here.
 */
#include "gui/local_learning/cards_view.h"

#include "gui/local_learning/cards_media_card.h"
#include "gui/local_learning/cards_practice_card.h"
#include "gui/local_learning/cards_subtitles_card.h"
#include "gui/ui/layout_menu.h"
#include "gui/ui/page_top_bar.h"
#include "gui/ui/plain_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kMaxWidth = 1120;
constexpr int kSpace = 16;

} // namespace

LocalLearningCardsView::LocalLearningCardsView(LocalMediaLearningState& state, LocalLearningPresentation& presentation,
                                               LocalVideoViewFactory videoView, QWidget* parent)
    : LocalLearningView(parent), m_state(state)
{
    setObjectName(QStringLiteral("local-learning-cards-view"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("local-cards-layout"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->verticalScrollBar()->setSingleStep(24);
    outer->addWidget(m_scroll);

    auto* canvas = new QWidget;
    canvas->setObjectName(QStringLiteral("local-cards-canvas"));
    // The side margins centre the content once the page is wider than it (see arrange).
    m_page = new QVBoxLayout(canvas);
    m_page->setContentsMargins(kSpace, kSpace, kSpace, kSpace);
    m_content = new QWidget(canvas);
    m_content->setObjectName(QStringLiteral("local-cards-content"));
    m_page->addWidget(m_content);
    // Takes up the spare height, so a short page stays at the top instead of being spread out.
    m_page->addStretch(1);
    m_scroll->setWidget(canvas);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The viewport is watched rather than this view, since arrange measures the viewport, and that
    // also narrows when a vertical scroll bar takes room beside it.
    m_scroll->viewport()->installEventFilter(this);

    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_opening = new QProgressBar(m_content);
    m_opening->setObjectName(QStringLiteral("local-opening"));
    // A range of 0 to 0 makes Qt show a busy bar, with no percentage to keep up to date.
    m_opening->setRange(0, 0);
    m_opening->setTextVisible(false);
    m_opening->setFixedHeight(4);
    column->addWidget(m_opening);
    m_error = plainLabel(QString(), m_content, {.role = QStringLiteral("error"), .objectName = QStringLiteral("local-error"), .wrap = true});
    column->addWidget(m_error);

    m_cards = new QWidget(m_content);
    m_cards->setObjectName(QStringLiteral("local-cards"));
    m_media = new LocalCardsMediaCard(m_state, presentation, std::move(videoView), m_cards);
    m_practice = new LocalCardsPracticeCard(m_state, presentation, m_cards);
    m_subtitles = new LocalCardsSubtitlesCard(m_state, m_cards);
    column->addWidget(m_cards);
    // The cards share the width by the columns' parts, whatever their contents would like.
    for (QWidget* card : {static_cast<QWidget*>(m_media), static_cast<QWidget*>(m_practice), static_cast<QWidget*>(m_subtitles)}) {
        // Just the horizontal part changes; the heights still follow what the cards ask for.
        QSizePolicy policy = card->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        card->setSizePolicy(policy);
    }
    // Gives the cards their first layout, so it has to come after all three exist.
    arrange();
    render();
}

QLineEdit* LocalLearningCardsView::input() const
{
    return m_practice->input();
}

void LocalLearningCardsView::attachTopBar(PageTopBar* bar)
{
    addLayoutMenu(bar, m_state);
}

bool LocalLearningCardsView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        arrange();
    return LocalLearningView::eventFilter(watched, event);
}

// Sets the side margins, then picks one or two columns. A viewport of 1301 gives 1120 to the
// cards, 90 to the left margin and the odd pixel to the right one, 91. At 752 the cards get 720
// and stand in two columns; at 751 they get 719 and make one.
void LocalLearningCardsView::arrange()
{
    // The width the cards get: the page's less its margins, at most the content's maximum.
    const int available = std::min(kMaxWidth, m_scroll->viewport()->width() - 2 * kSpace);
    const int side = std::max(kSpace, (m_scroll->viewport()->width() - available) / 2);
    m_page->setContentsMargins(side, kSpace, std::max(kSpace, m_scroll->viewport()->width() - available - side), kSpace);
    const bool two = available >= twoColumnWidth;
    // The margins above are set before this return, so the content stays centred while the number
    // of columns holds. m_arranged lets the first call through even for one column, when both
    // flags are false.
    if (m_arranged && two == m_twoColumns)
        return;
    m_arranged = true;
    m_twoColumns = two;
    // The cards stay children of m_cards; only the layout around them is replaced.
    delete m_cards->layout();
    // The old layout must be gone by now: Qt does not install a second one on a widget that still
    // has one.
    if (two) {
        auto* row = new QHBoxLayout(m_cards);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kSpace);
        auto* left = new QVBoxLayout;
        left->setSpacing(kSpace);
        left->addWidget(m_media);
        left->addWidget(m_subtitles);
        // Keeps this column's cards at the top when the practice card is the taller side.
        left->addStretch(1);
        auto* right = new QVBoxLayout;
        right->addWidget(m_practice);
        right->addStretch(1);
        // Stretches of 4 and 6 share what the gap leaves: of 1120, less 16, about 442 go left and
        // 662 right.
        row->addLayout(left, 4);
        row->addLayout(right, 6);
    } else {
        auto* column = new QVBoxLayout(m_cards);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(kSpace);
        column->addWidget(m_media);
        column->addWidget(m_practice);
        column->addWidget(m_subtitles);
    }
}

void LocalLearningCardsView::render()
{
    const LocalLearningFields& f = m_state.fields();
    m_opening->setVisible(opening(f));
    // One line serves both errors: a playback error hides a save error, which shows once the
    // playback error is gone.
    const std::optional<QString> error = f.playbackError ? f.playbackError : f.saveError;
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_media->render();
    m_practice->render();
    m_subtitles->render();
}
