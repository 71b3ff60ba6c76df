#include "gui/local_learning/cards_subtitles_card.h"

#include "core/local_learning/local_learning_rules.h"
#include "gui/local_learning/learning_display.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kRowHeight = 64;
constexpr int kListMaxHeight = 360;
const QColor kSelected(0xE8, 0xF2, 0xEC);

QFont sized(QFont f, int px, QFont::Weight weight = QFont::Normal)
{
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

// At most `maxLines` lines of `text` in `width`, the last one cut with an ellipsis.
QStringList wrapped(const QString& text, const QFont& font, int width, int maxLines)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart()).simplified();
            lines << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

class SubtitleRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(240, kRowHeight); }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const AppTheme& theme = KorrinTheme::current();
        const QRect r = option.rect;
        const QColor colour = index.data(LocalCardsSubtitleModel::ColorRole).value<QColor>();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (index.data(LocalCardsSubtitleModel::CurrentRole).toBool())
            p->fillRect(r, kSelected);
        else if (option.state & QStyle::State_MouseOver && option.state & QStyle::State_Enabled)
            p->fillRect(r, QColor(0, 0, 0, 10));

        const QRectF circle(r.left() + 16, r.center().y() - 14 + 0.5, 28, 28);
        QColor tint = colour;
        tint.setAlphaF(0.15f);
        p->setPen(Qt::NoPen);
        p->setBrush(tint);
        p->drawEllipse(circle);
        p->setPen(colour);
        p->setFont(sized(option.font, 12, QFont::DemiBold));
        p->drawText(circle, Qt::AlignCenter, QString::number(index.row() + 1));

        const int left = int(circle.right()) + 16;
        const int width = std::max(0, r.right() - 16 - left);
        const QFont titleFont = sized(option.font, 14, QFont::Medium);
        const QFont timesFont = sized(option.font, 12);
        const QStringList lines = wrapped(index.data(Qt::DisplayRole).toString(), titleFont, width, 2);
        const int titleLine = QFontMetrics(titleFont).height();
        const int timesLine = QFontMetrics(timesFont).height();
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
                    index.data(LocalCardsSubtitleModel::TimesRole).toString());
        p->restore();
    }
};

} // namespace

// ---- the model ----

int LocalCardsSubtitleModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LocalCardsSubtitleModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.title;
    case TimesRole:
        return row.times;
    case ColorRole:
        return row.color;
    case CurrentRole:
        return row.current;
    case KeyRole:
        return QStringLiteral("local-subtitle-%1").arg(index.row());
    default:
        return {};
    }
}

void LocalCardsSubtitleModel::setRows(QList<Row> rows)
{
    if (rows.size() != m_rows.size()) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    // Only the rows that differ repaint: most changes touch one or two cues.
    int first = -1;
    for (int i = 0; i <= int(rows.size()); ++i) {
        const bool differs = i < rows.size() && !(rows.at(i) == m_rows.at(i));
        if (differs && first < 0)
            first = i;
        if (!differs && first >= 0) {
            for (int j = first; j < i; ++j)
                m_rows[j] = rows.at(j);
            Q_EMIT dataChanged(index(first), index(i - 1));
            first = -1;
        }
    }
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

    m_model = new LocalCardsSubtitleModel(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("local-subtitle-list"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SubtitleRowDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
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
    const QList<LocalSubtitle>& cues = f.item.subtitles();
    const qint64 now = m_state.now().toMSecsSinceEpoch();
    const int count = int(cues.size());
    m_progress->setText(QStringLiteral("%1 / %2 已完成").arg(localDoneCount(f.item, now)).arg(count));
    m_empty->setVisible(count == 0);
    m_list->setVisible(count > 0);

    QList<LocalCardsSubtitleModel::Row> rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const bool current = i == f.index;
        rows.append({.title = current && f.originalVisible ? cues.at(i).text() : QStringLiteral("第 %1 句").arg(i + 1),
                     .times = localLearningTime(m_state.cueStart(i)) + QStringLiteral(" – ") + localLearningTime(m_state.cueEnd(i)),
                     .color = localSentenceColor(f.item, i, now),
                     .current = current});
    }
    m_model->setRows(std::move(rows));
    m_list->setFixedHeight(std::min(kListMaxHeight, count * kRowHeight));
    m_list->setEnabled(true);
    m_list->viewport()->setCursor(f.ready ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (count > 0 && f.index != m_shownIndex) {
        m_shownIndex = f.index;
        m_list->scrollTo(m_model->index(std::clamp(f.index, 0, count - 1)), QAbstractItemView::EnsureVisible);
    }
}
