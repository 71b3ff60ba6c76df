/*
 * Builds the library as one scrolling column in which an overview of album cards and the media
 * list of one album or of the review list take turns. The constructor creates the widgets once;
 * render() then fills them from the controller's state and view and picks which content widget to
 * show. Input goes the other way: the event filter turns clicks, keys and tooltip requests on the
 * two lists into calls on the controller, the actions and the imports. The lists paint cards
 * instead of holding child widgets, so clicks and tooltips are resolved by asking the card
 * geometry which part lies under the pointer.
 */
#include "gui/local_media/library_classic_body.h"

#include "core/base/task.h"
#include "core/base/text_util.h"
#include "gui/ui/busy_indicator.h"
#include "gui/ui/icons.h"
#include "gui/local_media/library_classic_delegates.h"
#include "gui/local_media/library_models.h"
#include "gui/local_media/selection_bar.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// An icon glyph in one of the theme's tones ("muted", "accent", "faint").
QLabel* glyphLabel(const QString& name, const char* tone, int px, QWidget* parent)
{
    // The label's text is the icon's name and the icon font draws it as a glyph, so render code
    // can swap the icon later with a plain setText(). The box is a fixed square two pixels larger
    // than the font size, for example 26 by 26 for a 24 pixel glyph.
    auto* label = plainLabel(name, parent);
    label->setFont(icons::font(px));
    label->setProperty("glyph", QString::fromLatin1(tone));
    label->setFixedSize(px + 2, px + 2);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A card list as tall as its rows: the whole body scrolls as one column, so the list has no
// scroll bar of its own. It still lays out and paints only what it must: paint events are
// clipped to the part the scroll area shows.
class FullHeightList : public QListView {
public:
    using QListView::QListView;

protected:
    // Rows follow the width only (an album card's pills wrap): a new width lays the rows out
    // again, a new height (this list growing with its rows) needs no second pass.
    void resizeEvent(QResizeEvent* event) override
    {
        // QListView's own handler is bypassed on purpose: in Adjust mode it schedules a layout
        // when the size along the flow changes, which is the height here. Each setFixedHeight()
        // below would then cost another layout. The base handler still updates the geometries.
        QAbstractItemView::resizeEvent(event);
        if (event->size().width() != event->oldSize().width())
            scheduleDelayedItemsLayout();
    }
    void updateGeometries() override
    {
        // The base call comes first so that the scroll geometry is current before the contents are
        // measured.
        QListView::updateGeometries();
        // An empty list keeps a height of one pixel instead of collapsing to zero.
        const int height = std::max(contentsSize().height(), 1);
        // Setting the height resizes the view, which leads back into this method, so the
        // comparison is what ends the loop. With rows adding up to 500 pixels, the first pass sets
        // 500 and the second finds 500 and stops.
        if (height != this->height())
            setFixedHeight(height);
    }
};

// Sets up what the album and media lists have in common; the caller adds the model, the delegate
// and the event filters. Both scroll bars are off because the surrounding scroll area does the
// scrolling.
QListView* cardList(QWidget* parent)
{
    auto* view = new FullHeightList(parent);
    view->setProperty("surface", QStringLiteral("none"));
    view->setFrameShape(QFrame::NoFrame);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Rows cannot be selected in the Qt sense, but the view still has a current index. The
    // keyboard handling in eventFilter() relies on that index; the marks of selection mode come
    // from the controller's state instead.
    view->setSelectionMode(QAbstractItemView::NoSelection);
    // Reached with Tab, moved through with the arrow keys; clicks do not take the focus.
    view->setFocusPolicy(Qt::TabFocus);
    view->setResizeMode(QListView::Adjust);
    // Without tracking, the viewport would get mouse moves only while a button is held down.
    view->setMouseTracking(true);
    view->viewport()->setCursor(Qt::PointingHandCursor);
    view->viewport()->setAutoFillBackground(false);
    return view;
}

} // namespace

// Builds the column from top to bottom: header, loading area, the two lists, empty state. Nothing
// is read from the controller's state here, so texts and counts stay blank until render() runs.
// The order of the steps matters in two places: models are set before their selection models are
// used, and the empty state exists before showContent() is called.
LocalMediaLibraryClassicBody::LocalMediaLibraryClassicBody(const LocalMediaLibraryParts& parts, QWidget* parent)
    : LocalMediaLibraryBody(parts, parent)
{
    setObjectName(QStringLiteral("library-classic-body"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("library-scroll"));
    // The column takes the width of the viewport and is stretched to at least its height, which
    // gives the loading and empty areas room to centre their contents.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->verticalScrollBar()->setSingleStep(24);
    outer->addWidget(m_scroll);
    auto* contents = new QWidget;
    contents->setObjectName(QStringLiteral("library-column"));
    contents->setAutoFillBackground(false);
    m_scroll->setWidget(contents);
    auto* column = new QVBoxLayout(contents);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(0);

    auto* header = new QWidget(contents);
    auto* head = new QVBoxLayout(header);
    head->setContentsMargins(16, 12, 16, 6);
    head->setSpacing(10);
    column->addWidget(header);

    m_selectionBar = new LocalMediaSelectionBar(parts, header);
    head->addWidget(m_selectionBar);

    // The busy bar and the progress text float over the top of the body (placeBusy()): every
    // operation that waits on a dialog shows them, and in the column they would push the list
    // down and back each time.
    m_busyBar = new QProgressBar(this);
    m_busyBar->setObjectName(QStringLiteral("library-busy"));
    // An empty range makes QProgressBar show a moving busy indicator instead of a value.
    m_busyBar->setRange(0, 0);
    m_busyBar->setTextVisible(false);
    m_busyBar->hide();
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("library-status"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->hide();

    head->addWidget(buildSummary());
    head->addWidget(buildFilterTabs());

    m_search = new QLineEdit(header);
    m_search->setObjectName(QStringLiteral("library-search"));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(icons::icon(QStringLiteral("search"), KorrinTheme::current().library.faint, 20),
                        QLineEdit::LeadingPosition);
    // textEdited fires for input by the user but not for setText(), so render() can write the
    // state's search text back into the field without starting another search.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) { controller().setSearch(text); });
    head->addWidget(m_search);

    m_reviewAll = new QPushButton(header);
    m_reviewAll->setObjectName(QStringLiteral("library-review-all"));
    m_reviewAll->setIcon(icons::icon(QStringLiteral("replay"), KorrinTheme::current().library.surface, 20));
    m_reviewAll->setMinimumHeight(48);
    m_reviewAll->setCursor(Qt::PointingHandCursor);
    connect(m_reviewAll, &QPushButton::clicked, this, [this] { controller().showReviewList(); });
    head->addWidget(m_reviewAll);

    m_error = new QLabel(header);
    m_error->setObjectName(QStringLiteral("library-error"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    head->addWidget(m_error);

    m_loading = new QWidget(contents);
    m_loading->setObjectName(QStringLiteral("library-loading"));
    m_loading->setMinimumHeight(240);
    auto* loadingLayout = new QVBoxLayout(m_loading);
    auto* spinner = new BusyIndicator(36, m_loading);
    spinner->setColor(KorrinTheme::current().library.accent);
    spinner->setStrokeWidth(3);
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    column->addWidget(m_loading, 1);

    // The list is created here but filled by render(), which shows it only for a non-empty
    // overview.
    m_albumsView = cardList(contents);
    m_albumsView->setObjectName(QStringLiteral("library-albums"));
    m_albumModel = new LocalLibraryAlbumModel(this);
    // The delegate is kept in a member because hit testing asks this instance for the card
    // geometry; the media list uses a static geometry function and needs no such pointer.
    m_albumDelegate = new LocalAlbumCardDelegate(m_albumsView);
    m_albumsView->setItemDelegate(m_albumDelegate);
    m_albumsView->setModel(m_albumModel);
    // Two filters are needed per list: mouse and tooltip events arrive at the viewport, key
    // presses at the view itself.
    m_albumsView->viewport()->installEventFilter(this);
    m_albumsView->installEventFilter(this);
    column->addWidget(m_albumsView);

    // This view gets no object name here. render() sets the name to tell which list is on show and
    // reads it back to notice a change, so the name is state as well as a style hook.
    m_mediaView = cardList(contents);
    m_mediaModel = new LocalLibraryMediaModel(this);
    m_mediaView->setItemDelegate(new LocalMediaCardDelegate(m_mediaView));
    m_mediaView->setModel(m_mediaModel);
    m_mediaView->viewport()->installEventFilter(this);
    m_mediaView->installEventFilter(this);
    column->addWidget(m_mediaView);
    // This must come after setModel(), which creates the selection model. Setting another model on
    // a view later would give it a new selection model without this connection.
    for (QListView* view : {m_albumsView, m_mediaView}) {
        // The lists do not scroll themselves: keep the current card in the scroll area's view.
        connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this, view](const QModelIndex& index) {
            // Without focus the current index may change for reasons other than the arrow keys,
            // such as new model content, and that must not move the page.
            if (!index.isValid() || !view->hasFocus())
                return;
            const QRect rect = view->visualRect(index);
            // The row's centre is converted from the list's viewport to the coordinates of the
            // scrolled column, which is what ensureVisible() expects.
            const QPoint center = view->viewport()->mapTo(m_scroll->widget(), rect.center());
            // Half the row height as margin around the centre brings the whole card into view with
            // 8 pixels to spare: a 120 pixel row gets a margin of 68.
            m_scroll->ensureVisible(center.x(), center.y(), 0, rect.height() / 2 + 8);
        });
    }

    column->addWidget(buildEmptyState(), 1);
    column->addStretch(0);
    // Until the first render() the loading area stands in for content. The call has to follow
    // buildEmptyState(), because showContent() also touches m_empty.
    showContent(m_loading);
}

// Shows one of the four content widgets and hides the other three, so they can share the same
// place in the column. The argument has to be one of the four; anything else would hide them all.
void LocalMediaLibraryClassicBody::showContent(QWidget* content)
{
    for (QWidget* w : {m_loading, static_cast<QWidget*>(m_albumsView), static_cast<QWidget*>(m_mediaView), m_empty})
        w->setVisible(w == content);
}

// Builds one icon and text pair and fills in the caller's Stat. The text label stays empty for
// now; the caption is stored because renderSummary() rewrites the whole text each time as number,
// space, caption, for example "12 媒体".
QWidget* LocalMediaLibraryClassicBody::makeStat(QWidget* parent, const QString& icon, const QString& label,
                                                const QString& name, Stat& stat)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(glyphLabel(icon, "muted", 16, box));
    stat.text = new QLabel(box);
    stat.text->setObjectName(name);
    stat.text->setTextFormat(Qt::PlainText);
    stat.text->setProperty("stat", true);
    stat.label = label;
    row->addWidget(stat.text);
    return box;
}

// Creates the summary card without a parent; it gets one when the caller adds it to the header's
// layout. The stat members filled here are the ones renderSummary() writes to, so this must run
// before the first render().
QWidget* LocalMediaLibraryClassicBody::buildSummary()
{
    m_summary = new QFrame;
    m_summary->setObjectName(QStringLiteral("library-summary"));
    m_summary->setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(m_summary);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(10);

    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    m_summaryIcon = glyphLabel(QStringLiteral("folder"), "accent", 24, m_summary);
    head->addWidget(m_summaryIcon);
    m_summaryTitle = new QLabel(m_summary);
    m_summaryTitle->setObjectName(QStringLiteral("library-summary-title"));
    m_summaryTitle->setTextFormat(Qt::PlainText);
    head->addWidget(m_summaryTitle, 1);
    column->addLayout(head);

    auto* first = new QHBoxLayout;
    first->setSpacing(18);
    first->addWidget(makeStat(m_summary, QStringLiteral("video_library"), QStringLiteral("媒体"),
                              QStringLiteral("library-summary-media"), m_statMedia));
    first->addWidget(makeStat(m_summary, QStringLiteral("text_fields"), QStringLiteral("句子"),
                              QStringLiteral("library-summary-cues"), m_statCues));
    first->addWidget(makeStat(m_summary, QStringLiteral("book"), QStringLiteral("单词"),
                              QStringLiteral("library-summary-words"), m_statWords));
    first->addStretch(1);
    column->addLayout(first);
    auto* second = new QHBoxLayout;
    second->setSpacing(18);
    second->addWidget(makeStat(m_summary, QStringLiteral("check_circle"), QStringLiteral("已完成"),
                               QStringLiteral("library-summary-done"), m_statDone));
    second->addWidget(makeStat(m_summary, QStringLiteral("refresh"), QStringLiteral("待复习"),
                               QStringLiteral("library-summary-due"), m_statDue));
    second->addStretch(1);
    column->addLayout(second);

    auto* progress = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("学习进度"), m_summary);
    label->setObjectName(QStringLiteral("library-summary-progress"));
    progress->addWidget(label);
    progress->addStretch(1);
    m_summaryPercent = new QLabel(m_summary);
    m_summaryPercent->setObjectName(QStringLiteral("library-summary-percent"));
    progress->addWidget(m_summaryPercent);
    column->addLayout(progress);
    m_summaryBar = new QProgressBar(m_summary);
    m_summaryBar->setObjectName(QStringLiteral("library-summary-bar"));
    // A thousand steps let the bar move in tenths of a percent; renderSummary() scales its
    // fraction to match.
    m_summaryBar->setRange(0, 1000);
    m_summaryBar->setTextVisible(false);
    column->addWidget(m_summaryBar);
    return m_summary;
}

// Builds one button per filter. The caption doubles as the filter value: a click passes it to the
// controller, and render() checks the tab whose text equals state.filter. Changing a caption apart
// from its library_filters constant would break that match.
QWidget* LocalMediaLibraryClassicBody::buildFilterTabs()
{
    m_filterTabs = new QFrame;
    m_filterTabs->setObjectName(QStringLiteral("library-filter-tabs"));
    m_filterTabs->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(m_filterTabs);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    const QList<std::pair<QString, QString>> tabs{{library_filters::all, QStringLiteral("library-filter-all")},
                                                  {library_filters::pending, QStringLiteral("library-filter-pending")},
                                                  {library_filters::done, QStringLiteral("library-filter-done")}};
    for (const auto& [text, name] : tabs) {
        auto* tab = new QPushButton(text, m_filterTabs);
        tab->setObjectName(name);
        tab->setCheckable(true);
        tab->setCursor(Qt::PointingHandCursor);
        // The lambda keeps its own copy of the filter text, since the list it comes from is gone
        // once this method returns.
        connect(tab, &QPushButton::clicked, this, [this, filter = text] { controller().setFilter(filter); });
        row->addWidget(tab, 1);
        m_tabs << tab;
    }
    return m_filterTabs;
}

// Builds the placeholder that both the overview and the media list use; renderEmpty() chooses the
// icon, the text and whether the import button and the note appear. One part of stretch above and
// two below place the block a little above the middle.
QWidget* LocalMediaLibraryClassicBody::buildEmptyState()
{
    m_empty = new QWidget;
    m_empty->setObjectName(QStringLiteral("library-empty"));
    auto* column = new QVBoxLayout(m_empty);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(0);
    column->addStretch(1);
    m_emptyIcon = glyphLabel(QStringLiteral("folder"), "faint", 72, m_empty);
    column->addWidget(m_emptyIcon, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    m_emptyText = new QLabel(m_empty);
    m_emptyText->setObjectName(QStringLiteral("library-empty-text"));
    m_emptyText->setTextFormat(Qt::PlainText);
    m_emptyText->setAlignment(Qt::AlignCenter);
    column->addWidget(m_emptyText);
    column->addSpacing(20);
    m_emptyImport = new QPushButton(QStringLiteral("导入媒体"), m_empty);
    m_emptyImport->setObjectName(QStringLiteral("library-empty-import"));
    m_emptyImport->setIcon(icons::icon(QStringLiteral("add"), KorrinTheme::current().library.surface, 20));
    m_emptyImport->setCursor(Qt::PointingHandCursor);
    connect(m_emptyImport, &QPushButton::clicked, this, [this] { startTask(&imports(), imports().importMedia(false, std::nullopt)); });
    column->addWidget(m_emptyImport, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    m_emptyNote = new QLabel(QStringLiteral("本地文件与学习记录保存在本机，无需登录。"), m_empty);
    m_emptyNote->setObjectName(QStringLiteral("library-empty-note"));
    m_emptyNote->setAlignment(Qt::AlignCenter);
    column->addWidget(m_emptyNote);
    column->addStretch(2);
    return m_empty;
}

// Brings the widgets in line with the current state and can be called again at any time. The
// header parts come first and are updated even while loading; the content part depends on the
// loaded data and is reached only after the loading check.
void LocalMediaLibraryClassicBody::render()
{
    const auto& state = this->state();
    const auto& view = controller().view();
    const bool inList = !state.inOverview();
    const QString query = text::trim(state.search);

    m_selectionBar->setVisible(state.selecting);
    if (state.selecting)
        m_selectionBar->render(view.visibleMedia);
    m_busyBar->setVisible(state.busy);
    // A status text is shown only while an operation is running; one left in the state after that
    // stays hidden.
    m_status->setVisible(state.busy && state.status);
    m_status->setText(state.status.value_or(QString()));
    // Placement follows the two steps above because it depends on whether the status label is
    // visible and on the size of its new text.
    placeBusy();

    m_summary->setVisible(inList);
    m_filterTabs->setVisible(inList);
    if (inList) {
        renderSummary();
        for (QPushButton* tab : std::as_const(m_tabs))
            tab->setChecked(tab->text() == state.filter);
    }
    m_search->setPlaceholderText(inList ? QStringLiteral("搜索媒体...") : QStringLiteral("搜索专辑..."));
    // Rewriting an unchanged text would move the cursor to the end while the user is typing in the
    // middle of a word.
    if (m_search->text() != state.search)
        m_search->setText(state.search);

    m_reviewAll->setVisible(!inList);
    if (!inList) {
        // The counts come from the whole set of due items, so with 3 media and 20 due sentences
        // the button reads "复习全部 (3个媒体, 20句)". With nothing due it stays visible but disabled, and
        // its text says why.
        m_reviewAll->setText(view.dueTotal < 1 ? QStringLiteral("暂无待复习内容")
                                               : QStringLiteral("复习全部 (%1个媒体, %2句)")
                                                     .arg(view.dueMedia.size())
                                                     .arg(view.dueTotal));
        m_reviewAll->setEnabled(!state.busy && view.dueTotal > 0);
    }

    m_error->setVisible(state.error.has_value());
    m_error->setText(state.error.value_or(QString()));

    if (state.loading) {
        showContent(m_loading);
        // Leaving here keeps the models and the media view's name as they were, so after loading
        // the check for a changed list still compares with the last list that was shown.
        return;
    }
    const qint64 now = controller().nowMs();
    if (inList) {
        // The key identifies the list on show. Outside review mode state.album has to be set,
        // since it is dereferenced without a check.
        const QString key = state.reviewMode ? QStringLiteral("library-review") : QStringLiteral("library-") + *state.album;
        // The comparison has to precede the renaming below. It is true when another list is opened
        // and false when the same one is rendered again, so ticking an item or changing the filter
        // keeps the scroll position.
        const bool entered = m_mediaView->objectName() != key;
        m_mediaView->setObjectName(key);
        m_mediaModel->setContent(state.data, view.visibleMedia, &state, now);
        if (view.visibleMedia.isEmpty()) {
            renderEmpty(true, query);
            showContent(m_empty);
        } else {
            showContent(m_mediaView);
        }
        if (entered)
            m_scroll->verticalScrollBar()->setValue(0);
        // The list that is not on show is emptied, so it keeps no rows from the earlier mode.
        m_albumModel->setContent({}, &state);
    } else {
        // The summaries are built anew on each render, with the same time for each album, so that
        // due counts on different cards refer to one moment.
        QList<LocalAlbumSummary> albums;
        albums.reserve(view.visibleAlbums.size());
        for (const QString& name : view.visibleAlbums)
            albums << LocalAlbumSummary::of(name, view.albumItems(name), *state.data, now);
        // A name left on the media view means a list was on show before, so this is a return to
        // the overview and the page starts at the top. Clearing the name below makes the next
        // overview render keep its position.
        const bool entered = !m_mediaView->objectName().isEmpty();
        m_albumModel->setContent(std::move(albums), &state);
        m_mediaModel->setContent(state.data, {}, &state, now);
        m_mediaView->setObjectName(QString());
        if (view.visibleAlbums.isEmpty()) {
            renderEmpty(false, query);
            showContent(m_empty);
        } else {
            showContent(m_albumsView);
        }
        if (entered)
            m_scroll->verticalScrollBar()->setValue(0);
    }
    // A repaint is requested even when the rows are unchanged, because the look of a card also
    // depends on state such as selection mode.
    m_albumsView->viewport()->update();
    m_mediaView->viewport()->update();
}

// Positions the busy bar and the status text by hand, as neither belongs to a layout. Both keep 16
// pixels clear on each side, and the width is kept from going negative in a very narrow body.
void LocalMediaLibraryClassicBody::placeBusy()
{
    // The bar in the column's top margin, the text under it in the middle.
    const int width = std::max(0, this->width() - 32);
    m_busyBar->setGeometry(16, 4, width, 4);
    m_busyBar->raise();
    if (m_status->isVisible()) {
        // One line in its pill, as wide as the text with the pill's padding and border; it wraps
        // only where the body is narrower than that.
        m_status->ensurePolished();
        m_status->setWordWrap(false);
        // The width is measured with wrapping off, because a wrapping label reports a size hint
        // that is not its one-line width. In a body 400 pixels wide, 368 are available: a text of
        // 200 is placed at x = 100 on one line, while a text of 500 wraps at 368 and starts at x =
        // 16.
        const int oneLine = m_status->sizeHint().width();
        const bool fits = oneLine <= width;
        m_status->setWordWrap(!fits);
        const int textWidth = fits ? oneLine : width;
        m_status->setGeometry((this->width() - textWidth) / 2, 14, textWidth,
                              fits ? m_status->sizeHint().height() : m_status->heightForWidth(textWidth));
        // Raising keeps the text above the scroll area, its sibling, which covers the same space.
        m_status->raise();
    }
}

// The floating widgets do not follow a resize by themselves, so they are placed again for the new
// width.
void LocalMediaLibraryClassicBody::resizeEvent(QResizeEvent* event)
{
    LocalMediaLibraryBody::resizeEvent(event);
    placeBusy();
}

// Fills the summary card for the open album or, when no album is set, for the review list. The
// totals run over view.viewMedia, not over the visibleMedia that the list shows. state.data must
// be set whenever a list is on show, even while loading, since render() calls this before its
// loading check.
void LocalMediaLibraryClassicBody::renderSummary()
{
    const auto& state = this->state();
    const auto& view = controller().view();
    const auto& library = *state.data;
    // Taken once, so that due counts of all items are measured against the same moment.
    const qint64 now = controller().nowMs();
    m_summaryIcon->setText(state.reviewMode ? QStringLiteral("replay") : QStringLiteral("folder"));
    m_summaryTitle->setText(state.album ? *state.album : QStringLiteral("待复习媒体"));
    int cues = 0, words = 0, done = 0, due = 0;
    for (int i : view.viewMedia) {
        const auto& f = library.figures(i);
        cues += f.cueCount;
        words += f.wordCount;
        done += f.masteredCount;
        due += f.reviewCount(now);
    }
    auto set = [](Stat& stat, int value) { stat.text->setText(QString::number(value) + QLatin1Char(' ') + stat.label); };
    set(m_statMedia, int(view.viewMedia.size()));
    set(m_statCues, cues);
    set(m_statWords, words);
    set(m_statDone, done);
    set(m_statDue, due);
    const double progress = localLibraryAlbumProgress(view.viewMedia, library);
    m_summaryPercent->setText(localLibraryPercent(progress));
    // Adding 0.5 before the cut to int rounds to the nearest step: a progress of 0.4567 gives 457
    // of 1000.
    m_summaryBar->setValue(int(progress * 1000 + 0.5));
}

// Prepares the empty state for the list or the overview; the caller then shows it. A list gives
// one message whatever the query, while the overview separates a search without matches from
// having no albums.
void LocalMediaLibraryClassicBody::renderEmpty(bool inList, const QString& query)
{
    const auto& state = this->state();
    m_emptyIcon->setText(inList ? QStringLiteral("video_library") : QStringLiteral("folder"));
    m_emptyText->setText(inList              ? QStringLiteral("没有符合条件的媒体")
                         : !query.isEmpty() ? QStringLiteral("未找到匹配的专辑")
                                            : QStringLiteral("暂无专辑"));
    // Import is offered only in the overview, with no items in the library and no search text.
    // After a fruitless search the remedy is another search, so the button and the note stay away.
    const bool offerImport = !inList && state.data->items().isEmpty() && query.isEmpty();
    m_emptyImport->setVisible(offerImport);
    m_emptyNote->setVisible(offerImport);
    m_emptyImport->setEnabled(!state.busy);
}

// Handles keys on the lists and mouse releases and tooltips on their viewports. Returning true
// ends the event here; other events go on to the base class or the view.
bool LocalMediaLibraryClassicBody::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_albumsView || watched == m_mediaView) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* view = static_cast<QListView*>(watched);
        const QModelIndex current = view->currentIndex();
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Returning false lets the view handle the key itself, which is how the arrow keys move
        // the current card. While busy, Enter and Space open nothing.
        if (!current.isValid() || state().busy || !(enter || key->key() == Qt::Key_Space))
            return false;
        if (view == m_albumsView)
            controller().openAlbum(m_albumModel->album(current.row()).name);
        else
            actions().activate(m_mediaModel->item(current.row()).id());
        return true;
    }
    const bool albums = watched == m_albumsView->viewport();
    const bool media = watched == m_mediaView->viewport();
    if (!albums && !media)
        return LocalMediaLibraryBody::eventFilter(watched, event);
    // Filters installed later run first, so a consumed left release does not reach the list's own
    // handling and the view emits no clicked() signal. Other buttons pass through.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            if (albums)
                albumClicked(mouse->position().toPoint());
            else
                mediaClicked(mouse->position().toPoint());
            return true;
        }
    } else if (event->type() == QEvent::ToolTip) {
        // The event comes from the viewport, so its position fits indexAt() and visualRect()
        // without conversion. It is consumed with or without a tip, and a tip from a part just
        // left is hidden.
        auto* help = static_cast<QHelpEvent*>(event);
        if (!showCardToolTip(albums ? m_albumsView : m_mediaView, help->pos(), help->globalPos()))
            QToolTip::hideText();
        return true;
    }
    return LocalMediaLibraryBody::eventFilter(watched, event);
}

// Acts on the card part under a viewport position. Clicks below the last row or while an operation
// is running are ignored.
void LocalMediaLibraryClassicBody::albumClicked(const QPoint& pos)
{
    const QModelIndex index = m_albumsView->indexAt(pos);
    if (!index.isValid() || state().busy)
        return;
    // The name is copied, so it stays valid even if opening the album leads to a render that
    // replaces the model's content.
    const QString album = m_albumModel->album(index.row()).name;
    const auto geometry = m_albumDelegate->geometry(index, m_albumsView->visualRect(index));
    switch (geometry.partAt(pos)) {
    case LocalCardPart::menu: {
        QMenu* menu = actions().createAlbumMenu(album, this);
        // popup() returns at once, so the menu has to outlive this method; the attribute deletes
        // it when it closes instead of leaving one more menu behind per click.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_albumsView->viewport()->mapToGlobal(geometry.menu.bottomLeft()));
        break;
    }
    case LocalCardPart::card:
    case LocalCardPart::enter:
        controller().openAlbum(album);
        break;
    default:
        break;
    }
}

// Does the same for the media list, where the layout of a card also depends on selection mode and
// on whether the item has subtitles. Both have to match what is painted, or clicks would land on
// the wrong part.
void LocalMediaLibraryClassicBody::mediaClicked(const QPoint& pos)
{
    const QModelIndex index = m_mediaView->indexAt(pos);
    const auto& state = this->state();
    if (!index.isValid() || state.busy)
        return;
    const LocalMediaItem& item = m_mediaModel->item(index.row());
    // The id is copied because the item is a reference obtained from the model, whose content a
    // render may replace.
    const QString id = item.id();
    const auto geometry = LocalMediaCardGeometry::of(m_mediaView->visualRect(index), state.selecting,
                                                     !item.subtitles().isEmpty());
    switch (geometry.partAt(pos, state.selecting)) {
    case LocalCardPart::checkbox:
        controller().toggleSelected(id);
        break;
    case LocalCardPart::play:
        // In selection mode a press on the play part does nothing, so ticking items cannot start
        // playback by accident.
        if (!state.selecting)
            startTask(&actions(), actions().play(id));
        break;
    case LocalCardPart::menu: {
        QMenu* menu = actions().createMediaMenu(id, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_mediaView->viewport()->mapToGlobal(geometry.menu.bottomLeft()));
        break;
    }
    case LocalCardPart::card:
        // The same call serves Enter and Space in eventFilter(), so mouse and keyboard treat a
        // card alike.
        actions().activate(id);
        break;
    default:
        break;
    }
}

// Shows a tip for a card's button and returns true, or returns false so that the caller hides any
// tip still open. Albums have a tip on the menu button only, media on play and menu. Unlike
// clicks, tips also work while busy.
bool LocalMediaLibraryClassicBody::showCardToolTip(QListView* view, const QPoint& pos, const QPoint& globalPos)
{
    const QModelIndex index = view->indexAt(pos);
    if (!index.isValid())
        return false;
    const QRect row = view->visualRect(index);
    if (view == m_albumsView) {
        const auto geometry = m_albumDelegate->geometry(index, row);
        if (geometry.partAt(pos) != LocalCardPart::menu)
            return false;
        QToolTip::showText(globalPos, QStringLiteral("管理专辑 ") + m_albumModel->album(index.row()).name, view);
        return true;
    }
    const auto& state = this->state();
    const LocalMediaItem& item = m_mediaModel->item(index.row());
    // Uses the same inputs as mediaClicked(), so a tip appears over the very area that reacts to
    // the click.
    const auto geometry = LocalMediaCardGeometry::of(row, state.selecting, !item.subtitles().isEmpty());
    switch (geometry.partAt(pos, state.selecting)) {
    case LocalCardPart::play:
        QToolTip::showText(globalPos, QStringLiteral("开始学习 ") + item.title(), view);
        return true;
    case LocalCardPart::menu:
        QToolTip::showText(globalPos, QStringLiteral("管理 ") + item.title(), view);
        return true;
    default:
        return false;
    }
}
