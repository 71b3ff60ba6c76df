/*
 * Shows the library as a single scrolling column: import buttons, search, album and filter chips,
 * then the media tiles. The constructor builds the widgets once and connects them to the
 * controller, the import part or the actions; render() later copies the controller's state and
 * view into them. The tiles are painted by a delegate rather than being widgets, so clicks, keys
 * and tooltips are caught in eventFilter() and resolved with the same LocalCompactTileGeometry
 * that the painting uses. The media list never scrolls itself: fitList() makes it as tall as its
 * rows and the column scrolls instead.
 */
#include "gui/local_media/library_cards_body.h"

#include "core/base/task.h"
#include "gui/ui/theme.h"
#include "gui/ui/busy_indicator.h"
#include "gui/ui/centered_column.h"
#include "gui/ui/icons.h"
#include "gui/local_media/library_models.h"
#include "gui/local_media/selection_bar.h"
#include "gui/ui/plain_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// Row height including the gap around the card. The delegate's size hint and fitList() both depend
// on it; if they differed, the list would cut off tiles or leave a blank strip.
const int kTileHeight = 88;

QColor faded(QColor c, double opacity)
{
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

// Takes the font by value, so the view's own font stays as it is.
QFont sized(QFont f, int px, QFont::Weight weight = QFont::Normal)
{
    f.setPixelSize(px);
    f.setWeight(weight);
    return f;
}

// The compact tile: leading icon (or check box in selection mode), title, two lines, menu.
class CompactTileDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(320, kTileHeight);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The cast is unchecked, so this delegate may only be set on a view whose model is
        // directly a LocalLibraryMediaModel; a proxy model in between would break it.
        const auto* model = static_cast<const LocalLibraryMediaModel*>(index.model());
        const LocalMediaItem& item = model->item(index.row());
        const LocalLibraryItemFigures& figures = model->figures(index.row());
        // The state is treated as optional: without one the tile is drawn as neither busy nor
        // selecting.
        const LocalMediaLibraryPageState* state = model->state();
        const bool busy = state && state->busy;
        const bool selecting = state && state->selecting;
        const AppTheme& theme = KorrinTheme::current();
        // The same rectangles serve the hit tests in mediaClicked() and the tooltips, so a change
        // of layout belongs in of() and not here.
        const auto g = LocalCompactTileGeometry::of(option.rect);
        const bool hover = (option.state & QStyle::State_MouseOver) && !busy;

        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        // The half-pixel inset puts the 1 px outline on pixel centres, which keeps it crisp under
        // antialiasing.
        card.addRoundedRect(QRectF(g.card).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        p->fillPath(card, theme.cardBackground);
        p->setPen(QPen(hover ? faded(theme.primary, 0.55) : theme.outlineVariant, 1));
        p->drawPath(card);
        // The focus ring lies one pixel outside the card, in the 4 px gap that of() leaves above
        // and below it.
        if (option.state & QStyle::State_HasFocus) {
            p->setPen(QPen(faded(theme.primary, 0.6), 2));
            p->drawRoundedRect(QRectF(g.card).adjusted(-1, -1, 1, 1), 15, 15);
        }

        if (selecting) {
            const bool on = index.data(library_roles::SelectedRole).toBool();
            // Icons are drawn as text: the icon's name, such as "check_box", set in the icon font.
            // With an ordinary font the name itself would appear.
            p->setFont(icons::font(26));
            p->setPen(busy ? faded(theme.onSurfaceVariant, 0.38) : on ? theme.primary : theme.onSurfaceVariant);
            p->drawText(g.leading, Qt::AlignCenter,
                        on ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"));
        } else {
            QPainterPath tile;
            tile.addRoundedRect(QRectF(g.leading), 10, 10);
            p->fillPath(tile, faded(theme.primary, 0.10));
            p->setFont(icons::font(24));
            p->setPen(theme.primary);
            p->drawText(g.leading, Qt::AlignCenter,
                        item.video() ? QStringLiteral("video_library") : QStringLiteral("audio_file"));
        }

        const QFont title = sized(option.font, 15, QFont::DemiBold);
        p->setFont(title);
        p->setPen(theme.onSurface);
        const QRect titleRect(g.title.left(), g.title.top(), g.title.width(), 22);
        // The title is cut with the metrics of the very font it is drawn in; other metrics would
        // end it too early or let it run past its rectangle.
        p->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(title).elidedText(item.title(), Qt::ElideRight, titleRect.width()));

        const QFont small = sized(option.font, 13);
        p->setFont(small);
        p->setPen(theme.onSurfaceVariant);
        const QFontMetrics sm(small);
        const QString counts = item.subtitles().isEmpty()
                                   ? QStringLiteral("未添加字幕")
                                   : QStringLiteral("%1 句 · 已学 %2 · 忽略 %3")
                                         .arg(item.subtitles().size())
                                         .arg(figures.masteredCount)
                                         .arg(figures.ignoredCount);
        // Two lines of 18 px fill the 36 px that g.lines provides. The first holds the album and
        // the counts and is elided, the second is the same rectangle moved down by 18 and holds
        // the last position.
        const QRect first(g.lines.left(), g.lines.top(), g.lines.width(), 18);
        p->drawText(first, Qt::AlignLeft | Qt::AlignVCenter,
                    sm.elidedText(item.album() + QStringLiteral(" · ") + counts, Qt::ElideRight, first.width()));
        const QRect second = first.translated(0, 18);
        p->drawText(second, Qt::AlignLeft | Qt::AlignVCenter, localLibraryLastPosition(item.positionMs()));

        p->setFont(icons::font(22));
        p->setPen(busy ? faded(theme.onSurfaceVariant, 0.38) : theme.onSurfaceVariant);
        // Only a drawing; the press is recognised in mediaClicked() by comparing the position with
        // g.menu.
        p->drawText(g.menu, Qt::AlignCenter, QStringLiteral("more_vert"));
        p->restore();
    }
};

// A checkable button flips its own mark when clicked. The mark is therefore set again from the
// state in render() and renderAlbumChips(), which keeps it from drifting away from what is really
// chosen.
QPushButton* chip(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setProperty("variant", QStringLiteral("chip"));
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

} // namespace

// Works in the coordinates of the row it is given. For a row at (0, 0) of 400 x 88 the card spans
// x 0 to 398 and y 4 to 83. The icon starts at x 16 and the menu at x 354. The text begins at x 70
// and is 276 wide, with the title at y 14 and the two lines from y 37 to 72.
LocalCompactTileGeometry LocalCompactTileGeometry::of(const QRect& row)
{
    LocalCompactTileGeometry g;
    g.card = row.adjusted(0, 4, -1, -4);
    const int mid = g.card.center().y();
    g.leading = QRect(g.card.left() + 16, mid - 20, 40, 40);
    g.menu = QRect(g.card.right() - 8 - 36, mid - 18, 36, 36);
    const int left = g.leading.right() + 15;
    // Clamped because a narrow row leaves no room for text: at 120 wide the menu starts at x 74,
    // and 74 - 8 - 70 would give -4.
    const int width = std::max(0, g.menu.left() - 8 - left);
    g.title = QRect(left, g.card.top() + 10, width, 22);
    g.lines = QRect(left, g.title.bottom() + 2, width, 36);
    return g;
}

// The height of the whole row, 88, not of the card inside it, which is 80.
int LocalCompactTileGeometry::height()
{
    return kTileHeight;
}

// Builds the widgets in the order they appear in the column. Texts, visibility and check marks
// that depend on the state are left to render(), so the body is complete only after its first
// call.
LocalMediaLibraryCardsBody::LocalMediaLibraryCardsBody(const LocalMediaLibraryParts& parts, QWidget* parent)
    : LocalMediaLibraryBody(parts, parent)
{
    setObjectName(QStringLiteral("library-cards-body"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new CenteredColumn(1120, false, this);
    m_scroll = scroll;
    m_scroll->setObjectName(QStringLiteral("local-library-cards"));
    m_scroll->verticalScrollBar()->setSingleStep(24);
    outer->addWidget(m_scroll);
    QWidget* column = scroll->column();
    QVBoxLayout* body = scroll->columnLayout();
    body->setSpacing(12);

    m_selectionBar = new LocalMediaSelectionBar(parts, column);
    body->addWidget(m_selectionBar);

    body->addWidget(plainLabel(QStringLiteral("导入自己的音频、视频和字幕，逐句复读、听词练习。文件和学习记录仅保存在这台设备，无需登录。"), column, {.role = QStringLiteral("body"), .objectName = QStringLiteral("library-cards-intro"), .wrap = true}));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_importFiles = new QPushButton(QStringLiteral("导入媒体"), column);
    m_importFiles->setObjectName(QStringLiteral("library-cards-import-files"));
    m_importFiles->setProperty("variant", QStringLiteral("filled"));
    m_importFiles->setIcon(KorrinTheme::icon(QStringLiteral("add"), ThemeColor::onPrimary));
    m_importFiles->setCursor(Qt::PointingHandCursor);
    // The flag tells the two import buttons apart: false here for files, true below for a
    // directory. The task is started on the import object, not on this widget.
    connect(m_importFiles, &QPushButton::clicked, this, [this] { startTask(&imports(), imports().importMedia(false, std::nullopt)); });
    m_importDirectory = new QPushButton(QStringLiteral("导入目录"), column);
    m_importDirectory->setObjectName(QStringLiteral("library-cards-import-directory"));
    m_importDirectory->setProperty("variant", QStringLiteral("outlined"));
    m_importDirectory->setIcon(KorrinTheme::icon(QStringLiteral("create_new_folder"), ThemeColor::primary));
    m_importDirectory->setCursor(Qt::PointingHandCursor);
    connect(m_importDirectory, &QPushButton::clicked, this, [this] { startTask(&imports(), imports().importMedia(true, std::nullopt)); });
    m_importFiles->setMinimumWidth(148);
    m_importDirectory->setMinimumWidth(148);
    buttons->addWidget(m_importFiles);
    buttons->addWidget(m_importDirectory);
    buttons->addStretch(1);
    body->addLayout(buttons);
    body->addWidget(plainLabel(QStringLiteral("可多选媒体和同名字幕，支持 .en / _en 原文及 .zh / _zh 译文；导入后也可单独添加字幕。"), column, {.role = QStringLiteral("caption"), .objectName = QStringLiteral("library-cards-hint"), .wrap = true}));

    m_busyBar = new QProgressBar(column);
    m_busyBar->setObjectName(QStringLiteral("library-busy"));
    // An empty range turns the bar into a moving busy indicator without a percentage.
    m_busyBar->setRange(0, 0);
    m_busyBar->setTextVisible(false);
    body->addWidget(m_busyBar);
    m_status = plainLabel({}, column, {.role = QStringLiteral("secondary"), .objectName = QStringLiteral("library-status"), .wrap = true});
    body->addWidget(m_status);

    m_search = new QLineEdit(column);
    m_search->setObjectName(QStringLiteral("library-search"));
    m_search->setPlaceholderText(QStringLiteral("搜索媒体或专辑"));
    m_search->setAccessibleName(QStringLiteral("搜索媒体或专辑"));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(KorrinTheme::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    // textEdited is sent for the user's changes but not for setText(), so the text that render()
    // writes does not come back as a new search.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) { controller().setSearch(text); });
    body->addWidget(m_search);

    m_albumScroll = new QScrollArea(column);
    m_albumScroll->setObjectName(QStringLiteral("library-album-chips"));
    m_albumScroll->setWidgetResizable(true);
    m_albumScroll->setFrameShape(QFrame::NoFrame);
    m_albumScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_albumScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_albumScroll->viewport()->setAutoFillBackground(false);
    // Created without a parent; setWidget() below hands it to the scroll area, which then owns it.
    m_albumChips = new QWidget;
    m_albumChips->setAutoFillBackground(false);
    m_albumRow = new QHBoxLayout(m_albumChips);
    m_albumRow->setContentsMargins(0, 0, 0, 0);
    m_albumRow->setSpacing(8);
    m_albumScroll->setWidget(m_albumChips);
    // The chips' sizes settle only once they are polished and shown: the strip follows them.
    m_albumChips->installEventFilter(this);
    body->addWidget(m_albumScroll);

    auto* filters = new QHBoxLayout;
    filters->setSpacing(8);
    const QList<std::pair<QString, QString>> names{{library_filters::all, QStringLiteral("library-filter-all")},
                                                   {library_filters::pending, QStringLiteral("library-filter-pending")},
                                                   {library_filters::done, QStringLiteral("library-filter-done")}};
    // The label doubles as the filter value: it is passed to setFilter() and render() compares it
    // with state.filter. Changing what a button displays would therefore also change what it
    // filters by.
    for (const auto& [text, name] : names) {
        QPushButton* b = chip(text, name, column);
        connect(b, &QPushButton::clicked, this, [this, filter = text] { controller().setFilter(filter); });
        filters->addWidget(b);
        m_filters << b;
    }
    filters->addStretch(1);
    body->addLayout(filters);

    m_error = plainLabel({}, column, {.role = QStringLiteral("error"), .objectName = QStringLiteral("library-error"), .wrap = true});
    body->addWidget(m_error);

    m_loading = new QWidget(column);
    m_loading->setObjectName(QStringLiteral("library-loading"));
    auto* loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->setContentsMargins(0, 64, 0, 64);
    auto* spinner = new BusyIndicator(36, m_loading);
    spinner->setColor(KorrinTheme::current().primary);
    spinner->setStrokeWidth(3);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    body->addWidget(m_loading);

    m_empty = new QWidget(column);
    m_empty->setObjectName(QStringLiteral("library-empty"));
    auto* emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->setContentsMargins(0, 56, 0, 56);
    emptyLayout->setSpacing(6);
    m_emptyTitle = plainLabel({}, m_empty, {.role = QStringLiteral("subtitle"), .objectName = QStringLiteral("library-empty-text"), .wrap = true});
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyMessage = plainLabel({}, m_empty, {.role = QStringLiteral("secondary"), .objectName = QStringLiteral("library-empty-message"), .wrap = true});
    m_emptyMessage->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(m_emptyTitle);
    emptyLayout->addWidget(m_emptyMessage);
    body->addWidget(m_empty);

    m_mediaView = new QListView(column);
    m_mediaView->setProperty("surface", QStringLiteral("none"));
    m_mediaView->setObjectName(QStringLiteral("local-library-cards-media"));
    m_mediaView->setFrameShape(QFrame::NoFrame);
    m_mediaView->setUniformItemSizes(true);
    m_mediaView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // fitList() gives the list its full height, so it needs no scroll bars; with one, the list
    // would scroll inside the already scrolling column.
    m_mediaView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_mediaView->setSelectionMode(QAbstractItemView::NoSelection);
    // Reached with Tab, moved through with the arrow keys; clicks do not take the focus.
    m_mediaView->setFocusPolicy(Qt::TabFocus);
    m_mediaView->setMouseTracking(true);
    m_mediaView->viewport()->setCursor(Qt::PointingHandCursor);
    m_mediaView->viewport()->setAutoFillBackground(false);
    m_mediaModel = new LocalLibraryMediaModel(this);
    // A view does not take ownership of its delegate, so the view is made its parent.
    m_mediaView->setItemDelegate(new CompactTileDelegate(m_mediaView));
    // setModel() gives the view a new selection model. The currentChanged connection below must
    // come after it, or it would be tied to a selection model no longer in use.
    m_mediaView->setModel(m_mediaModel);
    // Two filters are needed: mouse and tooltip events arrive at the viewport, key presses at the
    // view itself.
    m_mediaView->viewport()->installEventFilter(this);
    m_mediaView->installEventFilter(this);
    // The list does not scroll itself: keep the current tile in the column's view.
    connect(m_mediaView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        // Without the focus test, a change of the current index that does not come from keyboard
        // use could make the page jump.
        if (!index.isValid() || !m_mediaView->hasFocus())
            return;
        const QRect rect = m_mediaView->visualRect(index);
        const QPoint center = m_mediaView->viewport()->mapTo(m_scroll->widget(), rect.center());
        // The vertical margin is half a tile plus 8, so 44 + 8 = 52 for a row of 88. Measured from
        // the tile's centre, that brings the whole tile into view with a little space around it.
        m_scroll->ensureVisible(center.x(), center.y(), 0, rect.height() / 2 + 8);
    });
    body->addWidget(m_mediaView);
    body->addStretch(1);
}

// Brings the strip in line with the state in two steps: the chips are rebuilt only if the set of
// them has changed, while the marks are set on each call. Choosing another album thus keeps the
// existing buttons and their keyboard focus.
void LocalMediaLibraryCardsBody::renderAlbumChips()
{
    const auto& state = this->state();
    const QStringList& albums = controller().view().allAlbums;
    // The empty test covers the first call, when an empty album list would equal the initial
    // m_chipAlbums and nothing would be built. Afterwards the trailing stretch keeps the row from
    // being empty.
    if (albums != m_chipAlbums || state.reviewMode != m_chipReview || m_albumRow->isEmpty()) {
        // Later: the chip being clicked may be among them.
        while (QLayoutItem* child = m_albumRow->takeAt(0)) {
            if (QWidget* w = child->widget()) {
                // Taken out of the layout, the widget is still a child of the strip and would stay
                // visible until the deferred deletion, hence the hide. The layout item now belongs
                // to this loop and is deleted directly.
                w->hide();
                w->deleteLater();
            }
            delete child;
        }
        // Shown at once: added to a strip already on screen, a chip would otherwise wait hidden
        // for a later show, and the strip would be sized without it.
        auto add = [this](QWidget* w) {
            m_albumRow->addWidget(w);
            w->show();
        };
        QPushButton* all = chip(QStringLiteral("全部专辑"), QStringLiteral("library-album-chip-all"), m_albumChips);
        connect(all, &QPushButton::clicked, this, [this] { controller().chooseAlbum(std::nullopt); });
        add(all);
        for (const QString& name : albums) {
            QPushButton* b = chip(plainButtonText(name), QStringLiteral("library-album-chip-") + name, m_albumChips);
            // The plain name is stored for the comparison below, since the button's text has gone
            // through plainButtonText() and may differ from it. The chip for all albums has no
            // such property, and that is how it is recognised.
            b->setProperty("album", name);
            connect(b, &QPushButton::clicked, this, [this, name] { controller().chooseAlbum(name); });
            add(b);
        }
        if (state.reviewMode) {
            // Marks the review list; it cannot be chosen from this layout.
            auto* review = new QLabel(QStringLiteral("待复习内容"), m_albumChips);
            review->setObjectName(QStringLiteral("library-album-chip-review"));
            review->setTextFormat(Qt::PlainText);
            add(review);
        }
        m_albumRow->addStretch(1);
        m_chipAlbums = albums;
        m_chipReview = state.reviewMode;
    }
    for (int i = 0; i < m_albumRow->count(); ++i) {
        // The row also holds the stretch, which has no widget, and possibly the label; the cast
        // gives null for both and they are skipped.
        auto* b = qobject_cast<QPushButton*>(m_albumRow->itemAt(i)->widget());
        if (!b)
            continue;
        const QVariant album = b->property("album");
        // With album A open, chip A is marked and the others are not; with none open, the chip for
        // all albums is marked. In reviewMode no chip is, as the label stands for that list.
        b->setChecked(!state.reviewMode && (album.isValid() ? state.album == album.toString() : !state.album));
    }
    fitAlbumChips();
}

void LocalMediaLibraryCardsBody::fitAlbumChips()
{
    // One row of chips; room for the sideways scroll bar only when they overflow.
    const QSize chips = m_albumChips->sizeHint();
    const bool overflow = chips.width() > m_albumScroll->viewport()->width();
    // With chips 32 high and a scroll bar of 10, the strip is 32 when they fit and 32 + 10 + 4 =
    // 46 when they overflow.
    m_albumScroll->setFixedHeight(chips.height() + (overflow ? m_albumScroll->horizontalScrollBar()->sizeHint().height() + 4 : 0));
}

void LocalMediaLibraryCardsBody::resizeEvent(QResizeEvent* event)
{
    LocalMediaLibraryBody::resizeEvent(event);
    // A new width can turn overflow on or off, which changes the height the strip needs.
    fitAlbumChips();
}

// Can be called as often as needed, since it sets each widget from the current state instead of
// applying a difference. The order matters at the end: the model gets its rows before the list's
// height is taken from them.
void LocalMediaLibraryCardsBody::render()
{
    const auto& state = this->state();
    const auto& view = controller().view();

    m_selectionBar->setVisible(state.selecting);
    // The bar receives the visible media, and it is refreshed only while it is shown.
    if (state.selecting)
        m_selectionBar->render(view.visibleMedia);
    m_importFiles->setEnabled(!state.busy);
    m_importDirectory->setEnabled(!state.busy);
    m_busyBar->setVisible(state.busy);
    m_status->setVisible(state.busy && state.status);
    m_status->setText(state.status.value_or(QString()));
    // Written only when it differs, because setText() moves the cursor to the end and would
    // disturb somebody typing in the middle of the text.
    if (m_search->text() != state.search)
        m_search->setText(state.search);

    m_albumScroll->setVisible(!view.allAlbums.isEmpty());
    renderAlbumChips();
    for (QPushButton* b : std::as_const(m_filters))
        b->setChecked(b->text() == state.filter);

    m_error->setVisible(state.error.has_value());
    m_error->setText(state.error.value_or(QString()));

    m_loading->setVisible(state.loading);
    // While loading, neither the empty notice nor the list is shown, so an unfinished load does
    // not look like an empty library.
    const bool empty = !state.loading && view.visibleMedia.isEmpty();
    m_empty->setVisible(empty);
    if (empty) {
        // Tells a library without items from one whose items are all hidden by search, album or
        // filter. The hint to import appears only in the first case.
        const bool nothing = state.data->items().isEmpty();
        m_emptyTitle->setText(nothing ? QStringLiteral("还没有本地媒体") : QStringLiteral("没有符合条件的媒体"));
        m_emptyMessage->setText(QStringLiteral("点击“导入媒体”开始学习"));
        m_emptyMessage->setVisible(nothing);
    }
    // While loading, the model is given no rows. The address of the state goes along so that the
    // delegate can read busy and selecting when it paints.
    m_mediaModel->setContent(state.data, state.loading ? QList<int>() : view.visibleMedia, &state, controller().nowMs());
    m_mediaView->setVisible(!state.loading && !view.visibleMedia.isEmpty());
    fitList();
    // The tiles also draw busy and selecting, which can change while the rows stay the same, so a
    // repaint is requested explicitly.
    m_mediaView->viewport()->update();
}

// Three tiles give 3 * 88 + 2 = 266. It reads the model's row count and so has to run after
// setContent().
void LocalMediaLibraryCardsBody::fitList()
{
    // The list grows with its tiles; the column scrolls as a whole.
    m_mediaView->setFixedHeight(m_mediaModel->rowCount() * kTileHeight + 2);
}

// Serves three objects: the chip strip for its size, the list for keys and the list's viewport for
// the mouse and tooltips. Returning true ends the handling of an event; false or the base class
// lets it go on to its target.
bool LocalMediaLibraryCardsBody::eventFilter(QObject* watched, QEvent* event)
{
    // Returning false lets the strip still process the request itself.
    if (watched == m_albumChips && event->type() == QEvent::LayoutRequest) {
        fitAlbumChips();
        return false;
    }
    if (watched == m_mediaView && event->type() == QEvent::KeyPress) {
        // Enter or Space acts on the current tile as a tap does; the menu key opens its menu.
        auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = m_mediaView->currentIndex();
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool menu = key->key() == Qt::Key_Menu;
        // Other keys, the arrows among them, go on to the list, which moves the current tile with
        // them. While busy, Enter, Space and the menu key are passed on as well and do nothing
        // here.
        if (!current.isValid() || state().busy || !(enter || menu || key->key() == Qt::Key_Space))
            return false;
        const QString id = m_mediaModel->item(current.row()).id();
        if (menu)
            openMenu(id, LocalCompactTileGeometry::of(m_mediaView->visualRect(current)).menu);
        else
            actions().activate(id);
        return true;
    }
    if (watched != m_mediaView->viewport())
        return LocalMediaLibraryBody::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Other buttons fall through to the base class, so only a left release counts as a tap.
        if (mouse->button() == Qt::LeftButton) {
            mediaClicked(mouse->position().toPoint());
            return true;
        }
    } else if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = m_mediaView->indexAt(help->pos());
        const auto g = LocalCompactTileGeometry::of(m_mediaView->visualRect(index));
        // Over a gap or below the last tile a tooltip still on screen would describe the wrong
        // place, so it is hidden. For an invalid index g comes from an empty rectangle, and the
        // validity test keeps it from being used.
        if (!index.isValid() || !g.card.contains(help->pos())) {
            QToolTip::hideText();
            return true;
        }
        // The menu names its item; elsewhere the tile shows its whole title, which may be cut.
        const QString& title = m_mediaModel->item(index.row()).title();
        QToolTip::showText(help->globalPos(), plainToolTip(g.menu.contains(help->pos()) ? QStringLiteral("管理 ") + title : title),
                           m_mediaView);
        return true;
    }
    return LocalMediaLibraryBody::eventFilter(watched, event);
}

// Takes a position in viewport coordinates, the same ones visualRect() returns.
void LocalMediaLibraryCardsBody::mediaClicked(const QPoint& pos)
{
    const QModelIndex index = m_mediaView->indexAt(pos);
    if (!index.isValid() || state().busy)
        return;
    const QString id = m_mediaModel->item(index.row()).id();
    const auto g = LocalCompactTileGeometry::of(m_mediaView->visualRect(index));
    // indexAt() also finds the row in the strips above and below the card, which belong to the row
    // but not to the card; a click there does nothing.
    if (!g.card.contains(pos))
        return;
    // The menu button lies inside the card, so it has to be tested before the tap on the card as a
    // whole.
    if (g.menu.contains(pos)) {
        openMenu(id, g.menu);
        return;
    }
    // In selection mode this toggles the item, otherwise it opens the learning screen.
    actions().activate(id);
}

void LocalMediaLibraryCardsBody::openMenu(const QString& id, const QRect& button)
{
    QMenu* menu = actions().createMediaMenu(id, this);
    // A new menu is made for each opening with this body as its parent; without this attribute
    // closed menus would pile up until the body is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // popup() returns at once rather than waiting for a choice. The button's rectangle is in
    // viewport coordinates, so its lower left corner is mapped to the screen, which opens the menu
    // just below the icon.
    menu->popup(m_mediaView->viewport()->mapToGlobal(button.bottomLeft()));
}
