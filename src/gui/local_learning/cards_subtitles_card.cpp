/*
 * Shows the cues of the item as a list of painted rows and keeps the current one in sight.
 * render() hands the state to the model, and the delegate reads title, times, colour and current
 * mark back through the model's roles. A click on a row seeks to its cue. The list scrolls in two
 * ways: as little as needed when the current cue changes, and to the middle, together with the
 * page around it, after a drag of the timeline.
 */
#include "gui/local_learning/cards_subtitles_card.h"

#include "core/local_learning/local_learning_rules.h"
#include "gui/local_learning/cue_list_model.h"
#include "gui/local_learning/learning_display.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Five rows take 320 pixels and show whole; six would need 384, so the list stops at 360 and
// scrolls.
constexpr int kRowHeight = 64;
constexpr int kListMaxHeight = 360;

QFont sized(QFont f, int px, QFont::Weight weight = QFont::Normal)
{
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

// Paints the complete row itself without the base class, so selection and focus marks of the style
// do not appear.
class SubtitleRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height must stay kRowHeight for every row: render() computes the list's height from it,
    // and the view is told that its items are uniform.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(240, kRowHeight); }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const AppTheme& theme = KorrinTheme::current();
        const QRect r = option.rect;
        const QColor colour = index.data(LocalCueListModel::ColorRole).value<QColor>();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // The current row keeps its own wash under the pointer, since hover is tested second.
        if (index.data(LocalCueListModel::CurrentRole).toBool())
            p->fillRect(r, theme.practice.wash);
        else if (option.state & QStyle::State_MouseOver && option.state & QStyle::State_Enabled)
            p->fillRect(r, theme.practice.rowHover);

        // For a row from y 0 to 63 the integer centre is 31, so the circle runs from 17.5 to 45.5.
        const QRectF circle(r.left() + 16, r.center().y() - 14 + 0.5, 28, 28);
        QColor tint = colour;
        tint.setAlphaF(0.15f);
        p->setPen(Qt::NoPen);
        p->setBrush(tint);
        p->drawEllipse(circle);
        p->setPen(colour);
        const QString number = QString::number(index.row() + 1);
        p->setFont(localCueNumberFont(option.font, 12, number, circle.width()));
        p->drawText(circle, Qt::AlignCenter, number);

        // The text starts 60 pixels from the row's left edge: 16 margin, 28 circle, 16 gap. A row
        // 300 wide at x 0 leaves 299 - 16 - 60 = 223 for it; a very narrow row gives 0 instead of
        // a negative width.
        const int left = int(circle.right()) + 16;
        const int width = std::max(0, r.right() - 16 - left);
        const QFont titleFont = sized(option.font, 14, QFont::Medium);
        const QFont timesFont = sized(option.font, 12);
        const QStringList lines = localWrappedLines(index.data(Qt::DisplayRole).toString(), titleFont, width, 2);
        const int titleLine = QFontMetrics(titleFont).height();
        const int timesLine = QFontMetrics(timesFont).height();
        // Centres title and times as one block. With title lines of 18 and a times line of 15, two
        // lines make 36 + 2 + 15 = 53, so the text starts 26 above the centre. The 2 is the gap
        // added again when the times are drawn.
        int y = r.center().y() - (int(lines.size()) * titleLine + 2 + timesLine) / 2;
        p->setFont(titleFont);
        p->setPen(theme.onSurface);
        for (const QString& line : lines) {
            p->drawText(QRect(left, y, width, titleLine), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += titleLine;
        }
        p->setFont(timesFont);
        p->setPen(theme.onSurfaceVariant);
        p->drawText(QRect(left, y + 2, width, timesLine), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(LocalCueListModel::TimesRole).toString());
        p->restore();
    }
};

// While the text is hidden the row carries just its number, so the list does not give away the
// sentence to be typed. Index 4 reads 第 5 句.
QString cardsTitle(const LocalSubtitleList& cues, int index, bool textShown)
{
    return textShown ? cues.text(index) : QStringLiteral("第 %1 句").arg(index + 1);
}

} // namespace

// Shrinks the number pixel by pixel until it fits. A circle of 28 leaves 22: a number 26 wide at
// 12 pixels is about 23.8 at 11 and 21.7 at 10, so 10 is used. It stops at 6 pixels even if the
// text is still too wide.
QFont localCueNumberFont(const QFont& base, int pixelSize, const QString& text, double diameter)
{
    QFont font = sized(base, pixelSize, QFont::DemiBold);
    // Inside the circle, not against its edge.
    const double room = diameter - 6;
    while (font.pixelSize() > 6 && QFontMetricsF(font).horizontalAdvance(text) > room)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

// ---- the card ----

LocalCardsSubtitlesCard::LocalCardsSubtitlesCard(LocalMediaLearningState& state, QWidget* parent)
    : QFrame(parent), m_state(state)
{
    setObjectName(QStringLiteral("local-subtitles-card"));
    setProperty("surface", QStringLiteral("card"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 16, 1, 12);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 0, 16, 0);
    header->addWidget(plainLabel(QStringLiteral("字幕列表"), this, {.objectName = QStringLiteral("local-subtitles-title"),
                                                                   .pixelSize = 16, .weight = QFont::DemiBold}));
    header->addStretch();
    m_progress = plainLabel(QString(), this, {.role = QStringLiteral("secondary"), .objectName = QStringLiteral("local-subtitle-progress")});
    header->addWidget(m_progress);
    column->addLayout(header);

    m_empty = plainLabel(QStringLiteral("导入同名字幕后即可开始逐句学习。"), this,
                         {.role = QStringLiteral("secondary"), .objectName = QStringLiteral("local-subtitles-empty"), .wrap = true});
    m_empty->setContentsMargins(16, 4, 16, 8);
    column->addWidget(m_empty);

    m_model = new LocalCueListModel({.title = &cardsTitle, .color = &localSentenceColor, .timesSeparator = QStringLiteral(" – ")},
                                    this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("local-subtitle-list"));
    m_list->setModel(m_model);
    // The view does not take ownership of a delegate, so the list is made its parent.
    m_list->setItemDelegate(new SubtitleRowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    // The marked row comes from the state through CurrentRole and not from a selection in the
    // view, so the two cannot disagree.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setMouseTracking(true);
    // The word input keeps the focus.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView#local-subtitle-list { background: transparent; border: none; }"));
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        // The list is enabled even before the media is ready, so clicks are turned away here;
        // render() shows an arrow cursor meanwhile.
        if (!m_state.fields().ready || !index.isValid())
            return;
        m_state.seekSentence(index.row());
        m_state.focusInput();
    });
    column->addWidget(m_list);
    render();
}

void LocalCardsSubtitlesCard::render()
{
    const LocalLearningFields& f = m_state.fields();
    const LocalSubtitleList& cues = f.item.subtitles();
    const qint64 now = m_state.now().toMSecsSinceEpoch();
    const int count = int(cues.size());
    m_progress->setText(QStringLiteral("%1 / %2 已完成").arg(localCueCounts(f.item, now).done).arg(count));
    m_empty->setVisible(count == 0);
    m_list->setVisible(count > 0);

    // Must come before the scrolling below, which needs the model's rows to match the cues.
    m_model->present(f.item, f.index, now, f.originalVisible);
    m_list->setFixedHeight(std::min(kListMaxHeight, count * kRowHeight));
    m_list->setEnabled(true);
    m_list->viewport()->setCursor(f.ready ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Scrolls just when the cue has changed. Other renders leave the list where the learner
    // scrolled it.
    if (count > 0 && f.index != m_shownIndex) {
        m_shownIndex = f.index;
        m_list->scrollTo(m_model->index(std::clamp(f.index, 0, count - 1)), QAbstractItemView::EnsureVisible);
    }
    // A drag of the timeline ended: the learner chose the place and looks for its row, once the
    // seek chose the cue.
    if (m_dragging && !f.dragMs)
        QTimer::singleShot(0, this, &LocalCardsSubtitlesCard::showCurrentRow);
    // Remembered for the next render, where a drag that was there and is gone counts as ended. Set
    // before that test, it would hide the change.
    m_dragging = f.dragMs.has_value();
}

// Runs from the event loop after the render that saw the drag end, so it reads the index afresh.
// An empty or hidden list has no row to show.
void LocalCardsSubtitlesCard::showCurrentRow()
{
    const int count = m_model->rowCount();
    if (count == 0 || !m_list->isVisible())
        return;
    // In the middle of the list, with the cues around it in sight.
    const QModelIndex current = m_model->index(std::clamp(m_state.fields().index, 0, count - 1));
    m_list->scrollTo(current, QAbstractItemView::PositionAtCenter);
    // Taken after scrollTo(), which moves the rows; the rectangle is in viewport coordinates.
    const QRect row = m_list->visualRect(current);
    // The page scrolls too when the list stands partly outside it.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        auto* page = qobject_cast<QScrollArea*>(w);
        if (!page || !page->widget())
            continue;
        const QPoint centre = m_list->viewport()->mapTo(page->widget(), row.center());
        // The vertical margin is half a row plus 16, so 48 for a row of 64: the whole row comes
        // into view with some space around it. Just the nearest enclosing scroll area is moved.
        page->ensureVisible(centre.x(), centre.y(), 0, row.height() / 2 + 16);
        return;
    }
}
