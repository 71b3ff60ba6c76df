/*
 * Draws a page of notebooks and their entries from a NotebookListing, and holds the frame, button
 * and dialog helpers that go with it. The constructor builds the fixed widgets once; the first
 * show starts the load, and the listing's changed signal runs render(), which recreates chips and
 * rows from the listing's present contents. User actions go the other way: they start a task on
 * the listing or a coroutine of the derived page. The two dialog functions are coroutines that
 * suspend until an answer comes, so the page may be gone when they return.
 */
#include "gui/online/notebook_page.h"

#include "core/base/task.h"
#include "gui/ui/busy_indicator.h"
#include "gui/ui/centered_column.h"
#include "gui/ui/text_area.h"
#include "gui/ui/empty_state.h"
#include "gui/ui/form_field.h"
#include "gui/ui/message_dialog.h"
#include "gui/ui/monogram.h"
#include "gui/ui/notice.h"
#include "gui/ui/page_header.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/retire_widget.h"
#include "gui/ui/theme.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

// Rows and chips go at once from the tree (a button may be in its own click) and are deleted later.
void clearRows(QLayout* layout)
{
    // takeAt() gives up ownership of the item, so the item is deleted here, separately from its
    // widget. Spacers have no widget and are simply deleted. A nested layout has none either, so
    // widgets inside one would stay behind: put rows in as single widgets.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            retireLater(w);
        delete item;
    }
}


namespace {

QToolButton* refreshButton(const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setProperty("variant", u"icon"_s);
    button->setIcon(KorrinTheme::icon(u"refresh"_s, ThemeColor::onSurfaceVariant));
    button->setToolTip(u"刷新"_s);
    button->setAccessibleName(u"刷新"_s);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// Fills an empty page: it installs the page's outer layout, so it can be called once per page. The
// refresh button is already the first item of the trailing row, and whatever the caller adds there
// comes after it. The caller must still place `trailing` in a header of its own.
OnlinePageFrame onlinePageFrame(QWidget* page, const QString& key, std::function<void()> refresh)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new CenteredColumn(880, false, page);
    scroll->setObjectName(key + u"-scroll"_s);
    outer->addWidget(scroll);
    OnlinePageFrame frame;
    frame.column = scroll->column();
    frame.body = scroll->columnLayout();
    frame.body->setContentsMargins(24, 20, 24, 32);
    frame.body->setSpacing(16);
    frame.trailing = new QWidget(frame.column);
    frame.trailingRow = new QHBoxLayout(frame.trailing);
    frame.trailingRow->setContentsMargins(0, 0, 0, 0);
    frame.trailingRow->setSpacing(8);
    QToolButton* refresher = refreshButton(key + u"-refresh"_s, frame.trailing);
    QObject::connect(refresher, &QToolButton::clicked, page, refresh);
    frame.trailingRow->addWidget(refresher);
    frame.refresh = refresher;
    auto* shortcut = new QShortcut(QKeySequence::Refresh, page);
    // F5 works while the focus is in this page or one of its children, so other pages in the same
    // window can have the same shortcut without the two becoming ambiguous.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    // The button's connection above took its own copy of the function, so it can be moved from
    // here. This has to stay its last use: connecting the button after the move would give it an
    // emptied function.
    QObject::connect(shortcut, &QShortcut::activated, page, std::move(refresh));
    return frame;
}

QWidget* notebookAvatar(const QString& text, const QString& glyphName, const QColor& background, const QColor& foreground,
                        QWidget* parent)
{
    if (!glyphName.isEmpty()) {
        // Here `text` is the glyph to be drawn in the icon font, which a screen reader could not
        // pronounce, hence the accessible name.
        auto* label = new QLabel(text, parent);
        label->setObjectName(u"notebook-avatar"_s);
        label->setFont(KorrinTheme::iconFont(20));
        label->setAccessibleName(glyphName);
        label->setAlignment(Qt::AlignCenter);
        label->setFixedSize(40, 40);
        // The radius is half of the fixed 40 pixel size, which turns the square label into a
        // circle. HexArgb keeps the alpha of translucent colours, which the plain name() would
        // drop.
        label->setStyleSheet(u"QLabel { background: %1; color: %2; border-radius: 20px; }"_s.arg(
            background.name(QColor::HexArgb), foreground.name(QColor::HexArgb)));
        return label;
    }
    auto* avatar = new Monogram(40, background, foreground, parent);
    avatar->setObjectName(u"notebook-avatar"_s);
    avatar->setFontPixelSize(17);
    avatar->setFontWeight(QFont::Bold);
    avatar->setText(text);
    return avatar;
}

QPushButton* notebookButton(const QString& label, const QString& variant, const QString& icon, const QString& name,
                            QWidget* parent)
{
    auto* b = new QPushButton(plainButtonText(label), parent);
    b->setObjectName(name);
    b->setProperty("variant", variant);
    if (!icon.isEmpty())
        b->setIcon(KorrinTheme::icon(icon, variant == u"filled" ? ThemeColor::onPrimary : ThemeColor::primary));
    b->setCursor(Qt::PointingHandCursor);
    // Inside a dialog Qt makes push buttons auto-default, and Enter could then press this one
    // unasked.
    b->setAutoDefault(false);
    return b;
}

NotebookPage::NotebookPage(ApiClient& api, NotebookKind kind, NotebookPageTexts texts, QWidget* parent)
    : QWidget(parent), m_api(api), m_texts(std::move(texts)), m_listing(new NotebookListing(api, kind, this))
{
    // `texts` has been moved into the member by now, so the key must be read from m_texts.
    setObjectName(m_texts.key + u"-page"_s);
    build();
    connect(m_listing, &NotebookListing::changed, this, &NotebookPage::render);
    // Chip and row icons are created in the colours of the moment, so a theme change goes through
    // the whole render() to get new ones.
    connect(KorrinTheme::notifier(), &ThemeNotifier::changed, this, &NotebookPage::render);
    // The first render waits for the first show: the rows come from the derived page.
}

// Runs inside the base constructor, when the derived page does not exist yet. The pure virtual
// createNotebook(), addEntry() and makeCurrent() are therefore named only in lambdas that run on a
// click; calling one directly here would fail. The widgets whose visibility depends on the listing
// are left for render() to set.
void NotebookPage::build()
{
    const QString key = m_texts.key;
    const OnlinePageFrame frame = onlinePageFrame(this, key, [this] { refresh(); });
    QWidget* column = frame.column;
    QVBoxLayout* body = frame.body;
    QWidget* trailing = frame.trailing;
    QHBoxLayout* trailingRow = frame.trailingRow;
    auto* create = notebookButton(m_texts.createLabel, u"filled"_s, u"add"_s, key + u"-create"_s, trailing);
    connect(create, &QPushButton::clicked, this, [this] { startTask(this, createNotebook()); });
    trailingRow->addWidget(create);
    body->addWidget(new PageHeader(m_texts.eyebrow, m_texts.title, m_texts.description, trailing, column));

    m_error = plainLabel(QString(), column, {.role = u"error"_s, .objectName = key + u"-error"_s, .wrap = true});
    body->addWidget(m_error);

    // Holds the chips, the search card, the busy row, the empty note and the entries, so that
    // render() can swap all of them for m_none with one call.
    m_notebookArea = new QWidget(column);
    auto* area = new QVBoxLayout(m_notebookArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(14);
    body->addWidget(m_notebookArea);

    m_chipScroll = new QScrollArea(m_notebookArea);
    m_chipScroll->setObjectName(key + u"-notebooks"_s);
    m_chipScroll->setWidgetResizable(true);
    m_chipScroll->setFrameShape(QFrame::NoFrame);
    m_chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* chipHost = new QWidget(m_chipScroll);
    chipHost->setAutoFillBackground(false);
    m_chipScroll->viewport()->setAutoFillBackground(false);
    m_chips = new QHBoxLayout(chipHost);
    m_chips->setContentsMargins(0, 2, 0, 2);
    m_chips->setSpacing(8);
    m_chipScroll->setWidget(chipHost);
    area->addWidget(m_chipScroll);

    auto* searchCard = new QFrame(m_notebookArea);
    searchCard->setObjectName(key + u"-search-card"_s);
    searchCard->setProperty("surface", u"card"_s);
    auto* searchColumn = new QVBoxLayout(searchCard);
    searchColumn->setContentsMargins(18, 16, 18, 16);
    searchColumn->setSpacing(12);
    m_search = new QLineEdit(searchCard);
    m_search->setObjectName(key + u"-search"_s);
    m_search->setPlaceholderText(m_texts.searchHint);
    m_search->setAccessibleName(m_texts.searchHint);
    // The search mark is a button to a screen reader: it reads what the field is for.
    m_search->addAction(KorrinTheme::icon(u"search"_s, ThemeColor::onSurfaceVariant), QLineEdit::LeadingPosition)
        ->setText(u"搜索"_s);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) { m_listing->setSearch(text); });
    // Return runs selectNotebook() for the notebook that is already selected, the same call its
    // chip makes. With nothing selected it does nothing.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (const std::optional<qint64> id = m_listing->selectedId())
            startTask(this, m_listing->selectNotebook(*id));
    });
    searchColumn->addWidget(m_search);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    m_add = notebookButton(m_texts.addLabel, u"tonal"_s, m_texts.addIcon, key + u"-add"_s, searchCard);
    connect(m_add, &QPushButton::clicked, this, [this] { startTask(this, addEntry()); });
    actions->addWidget(m_add);
    m_makeCurrent = notebookButton(u"设为当前"_s, u"outlined"_s, u"star_border"_s, key + u"-make-current"_s, searchCard);
    connect(m_makeCurrent, &QPushButton::clicked, this, [this] { startTask(this, makeCurrent()); });
    actions->addWidget(m_makeCurrent);
    actions->addStretch(1);
    // Their looks pad differently: side by side they take the row's one height.
    for (QPushButton* action : {m_add, m_makeCurrent})
        action->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    searchColumn->addLayout(actions);
    area->addWidget(searchCard);

    auto* busy = new BusyIndicator(28, m_notebookArea);
    busy->setColor(KorrinTheme::current().primary);
    m_busy = new QWidget(m_notebookArea);
    m_busy->setObjectName(key + u"-loading"_s);
    auto* busyRow = new QHBoxLayout(m_busy);
    busyRow->setContentsMargins(0, 24, 0, 24);
    busyRow->addWidget(busy, 0, Qt::AlignCenter);
    area->addWidget(m_busy);

    m_empty = new EmptyState(u"text_snippet"_s, m_texts.emptyTitle, m_texts.emptyMessage, nullptr, m_notebookArea);
    m_empty->setObjectName(key + u"-empty"_s);
    area->addWidget(m_empty);

    m_entriesCard = new QFrame(m_notebookArea);
    m_entriesCard->setObjectName(key + u"-entries"_s);
    m_entriesCard->setProperty("surface", u"card"_s);
    m_entries = new QVBoxLayout(m_entriesCard);
    m_entries->setContentsMargins(8, 6, 8, 6);
    m_entries->setSpacing(0);
    area->addWidget(m_entriesCard);

    auto* noneAction = notebookButton(m_texts.noneAction, u"filled"_s, QString(), key + u"-create-first"_s, column);
    connect(noneAction, &QPushButton::clicked, this, [this] { startTask(this, createNotebook()); });
    m_none = new EmptyState(m_texts.noneIcon, m_texts.noneTitle, m_texts.noneMessage, noneAction, column);
    m_none->setObjectName(key + u"-none"_s);
    // Placed in the body beside m_notebookArea, not inside it, because it shows exactly when that
    // area is hidden.
    body->addWidget(m_none);
    body->addStretch(1);
}

void NotebookPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A page is shown again whenever the user comes back to it. Only the first show loads; later
    // ones keep the listing, its selection and the search text as they were.
    if (m_started)
        return;
    m_started = true;
    startTask(this, m_listing->loadNotebooks());
}

void NotebookPage::refresh()
{
    // Leaves m_started alone, so a call before the first show does not spare the load that show
    // starts.
    startTask(this, m_listing->loadNotebooks());
}

void NotebookPage::notify(const QString& text)
{
    showNotice(this, text);
}

// Builds the widgets but connects nothing: the caller gets the delete button through `remove`,
// which must not be null, and connects it to its own removal. The finished row belongs to
// `parent`.
QWidget* NotebookPage::row(QWidget* avatar, const QString& text, const QString& detail, const QString& removeTip,
                           QAbstractButton** remove, QWidget* parent) const
{
    auto* line = new QWidget(parent);
    line->setObjectName(m_texts.key + u"-entry"_s);
    auto* r = new QHBoxLayout(line);
    r->setContentsMargins(10, 10, 6, 10);
    r->setSpacing(14);
    // The avatar was created before the row existed, so it moves under the row here and is deleted
    // along with it.
    avatar->setParent(line);
    r->addWidget(avatar, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    QLabel* title = plainLabel(text, line, {.role = u"body"_s, .objectName = m_texts.key + u"-entry-text"_s,
                                            .wrap = true, .pixelSize = 15, .weight = QFont::Bold});
    // A hidden label takes no room in the layout, so an entry without text starts with its detail
    // line.
    title->setVisible(!text.isEmpty());
    texts->addWidget(title);
    texts->addWidget(plainLabel(detail, line, {.role = u"secondary"_s, .objectName = m_texts.key + u"-entry-detail"_s,
                                               .wrap = true, .pixelSize = 13}));
    r->addLayout(texts, 1);
    auto* button = new QToolButton(line);
    button->setObjectName(m_texts.key + u"-entry-remove"_s);
    button->setProperty("variant", u"icon"_s);
    button->setIcon(KorrinTheme::icon(u"delete_outline"_s, ThemeColor::onSurfaceVariant));
    button->setToolTip(removeTip);
    button->setAccessibleName(removeTip);
    button->setCursor(Qt::PointingHandCursor);
    r->addWidget(button, 0, Qt::AlignVCenter);
    *remove = button;
    return line;
}

// Brings every changing widget in line with the listing and can be run at any time after
// construction. It keeps nothing from the previous run: chips and rows are thrown away and made
// anew, so no pointer to them may be stored elsewhere.
void NotebookPage::render()
{
    const NotebookListing& l = *m_listing;
    m_error->setText(l.error());
    m_error->setVisible(!l.error().isEmpty());

    // Loading counts as having notebooks. During the first load the list is still empty, and
    // without this the page would offer to create a first notebook before it knows whether there
    // is one; now the busy row shows until the load ends.
    const bool anyNotebook = !l.notebooks().isEmpty() || l.loading();
    m_notebookArea->setVisible(anyNotebook);
    m_none->setVisible(!anyNotebook);

    // Chips: rebuilt from the list, the selected one checked.
    clearRows(m_chips);
    for (const OnlineNotebook& notebook : l.notebooks()) {
        auto* chip = new QPushButton(plainButtonText(chipLabel(notebook)), m_chipScroll->widget());
        chip->setObjectName(m_texts.key + u"-notebook-"_s + QString::number(notebook.id));
        chip->setProperty("variant", u"chip"_s);
        chip->setProperty("current", notebook.isCurrent);
        chip->setCheckable(true);
        chip->setChecked(l.selectedId() == notebook.id);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setAutoDefault(false);
        if (notebook.isCurrent)
            chip->setIcon(KorrinTheme::icon(u"star"_s, ThemeColor::warning));
        const qint64 id = notebook.id;
        connect(chip, &QPushButton::clicked, this, [this, id, chip] {
            // Qt has already toggled the checkable chip by the time of the click, so the mark is
            // put back to what the listing says. With notebook 3 selected, a click on 7 unchecks 7
            // again until the listing itself moves and render() checks it. A click on 3 would
            // otherwise leave the selected chip unchecked.
            chip->setChecked(m_listing->selectedId() == id);
            startTask(this, m_listing->selectNotebook(id));
        });
        m_chips->addWidget(chip);
    }
    // clearRows() took the previous stretch away with the chips, so each run adds one. It keeps a
    // few chips at the left instead of spreading them over the width.
    m_chips->addStretch(1);
    // The chips' height once the style sheet has sized them, and room for the scroll bar that a
    // long row brings.
    int chipHeight = 0;
    // Retired chips have already left the tree, so just the new ones are measured. Without
    // notebooks the height stays 0, which does no harm because the scroll area is hidden below.
    for (auto* chip : m_chipScroll->widget()->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        chip->ensurePolished();
        chipHeight = std::max(chipHeight, chip->sizeHint().height());
    }
    const QMargins margins = m_chips->contentsMargins();
    // With chips 32 high, the margins of 2 above and below and a scroll bar of 12, the area
    // becomes 32 + 2 + 2 + 12 = 48. The bar's share is reserved even when none is needed, so the
    // cards below do not jump when it appears.
    m_chipScroll->setFixedHeight(chipHeight + margins.top() + margins.bottom()
                                 + m_chipScroll->horizontalScrollBar()->sizeHint().height());
    m_chipScroll->setVisible(!l.notebooks().isEmpty());

    m_add->setEnabled(addEnabled());
    m_makeCurrent->setVisible(makeCurrentShown());

    // Exactly one of these three is visible: the busy row while loading, then the empty note or
    // the entries card.
    m_busy->setVisible(l.loading());
    m_empty->setVisible(!l.loading() && l.entries().isEmpty());
    m_entriesCard->setVisible(!l.loading() && !l.entries().isEmpty());
    clearRows(m_entries);
    bool first = true;
    for (const NotebookEntry& entry : l.entries()) {
        // Dividers go between rows, not around them: three entries get two. They are items of the
        // same layout, so clearRows() removes them with the rows.
        if (!first) {
            auto* divider = new QFrame(m_entriesCard);
            divider->setProperty("divider", u"horizontal"_s);
            divider->setFixedHeight(1);
            m_entries->addWidget(divider);
        }
        first = false;
        m_entries->addWidget(entryRow(entry, m_entriesCard));
    }
}

// The strings and rows are taken by value because the coroutine goes on after the caller's
// arguments may be gone. Texts come back as one flat list, row by row: rows {A, B} and {C} give A,
// B, C, so the caller picks them by position.
QCoro::Task<std::optional<QStringList>> askNotebookFields(QWidget* parent, QString key, QString title,
                                                          QList<QList<NotebookDialogField>> rows, QString confirm)
{
    constexpr int kConfirm = 1;
    // The dialog is a child of `parent` and can be destroyed with it while the answer is awaited;
    // the QPointer then turns null.
    QPointer<MessageDialog> dialog = new MessageDialog(title, parent);
    dialog->setObjectName(key);
    dialog->setMinimumWidth(420);
    // One reader per field hides whether a line edit or a text area is behind it. The readers hold
    // plain pointers into the dialog, so they must run while it still exists.
    QList<std::function<QString()>> readers;
    QWidget* first = nullptr;
    for (const QList<NotebookDialogField>& fields : rows) {
        auto* line = new QWidget(dialog);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        for (const NotebookDialogField& field : fields) {
            QWidget* input = nullptr;
            if (field.lines <= 1) {
                auto* form = new FormField(field.key, field.label, line);
                form->edit()->setText(field.preset);
                if (!field.hint.isEmpty())
                    form->setHint(field.hint);
                QLineEdit* edit = form->edit();
                readers.append([edit] { return edit->text(); });
                input = edit;
                row->addWidget(form, 1);
            } else {
                auto* box = new QWidget(line);
                auto* column = new QVBoxLayout(box);
                column->setContentsMargins(0, 0, 0, 0);
                column->setSpacing(6);
                auto* label = new QLabel(field.label, box);
                label->setObjectName(field.key + u"-label"_s);
                label->setProperty("role", u"field-label"_s);
                QFont font = label->font();   // as a one-line field's label
                font.setPixelSize(13);
                font.setWeight(QFont::DemiBold);
                label->setFont(font);
                column->addWidget(label);
                // A field of 3 lines passes 3 and 6 as its line counts.
                QPlainTextEdit* area = growingTextArea(field.key, field.label, field.lines, field.lines + 3, box);
                area->setPlainText(field.preset);
                label->setBuddy(area);
                column->addWidget(area);
                readers.append([area] { return area->toPlainText(); });
                input = area;
                row->addWidget(box, 1);
            }
            if (!first)
                first = input;
        }
        dialog->addWidget(line);
    }
    dialog->addButton(u"取消"_s, 0, key + u"-cancel"_s);
    dialog->addButton(confirm, kConfirm, key + u"-confirm"_s, MessageDialog::Variant::filled);
    // The focus is set from the event loop, once ask() below has been called. With `first` as
    // context the call is dropped if the field is deleted before that, and a dialog without fields
    // skips it.
    if (first)
        QTimer::singleShot(0, first, [first] { first->setFocus(Qt::OtherFocusReason); });
    auto asked = dialog->ask();
    const int answer = co_await std::move(asked);
    // A dialog that vanished with its parent counts as a cancel, as does any answer but kConfirm,
    // so the readers below find their fields alive.
    if (!dialog || answer != kConfirm) {
        if (dialog)
            dialog->deleteLater();
        co_return std::nullopt;
    }
    // The texts are neither trimmed nor checked, so an empty string is a possible result and is up
    // to the caller to judge.
    QStringList texts;
    for (const auto& read : readers)
        texts.append(read());
    dialog->deleteLater();
    co_return texts;
}

QCoro::Task<bool> confirmNotebookRemoval(QWidget* parent, QString key, QString title, QString text, QString confirm)
{
    constexpr int kConfirm = 1;
    QPointer<MessageDialog> dialog = new MessageDialog(title, parent);
    dialog->setObjectName(key);
    dialog->setMaximumWidth(520);
    dialog->addLine(text, key + u"-text"_s);
    dialog->addButton(u"取消"_s, 0, key + u"-cancel"_s);
    dialog->addButton(confirm, kConfirm, key + u"-confirm"_s, MessageDialog::Variant::danger);
    auto asked = dialog->ask();
    const int answer = co_await std::move(asked);
    if (dialog)
        dialog->deleteLater();
    // The answer counts even when the dialog has gone meanwhile, so a caller has to check that its
    // own page still exists before it acts on true.
    co_return answer == kConfirm;
}
