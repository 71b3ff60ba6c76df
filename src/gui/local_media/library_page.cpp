/*
 * Builds the library page's title bar and keeps a list body beneath it that fits the chosen
 * layout. Buttons and keys never touch the widgets' content directly: they call the controller or
 * start an action or import. The controller's changed signal then runs renderWidgets, which
 * redraws the bar, replaces the body if the layout differs, and lets the body render itself. What
 * is shown comes from the controller's state, whose busy flag also disables most of the bar.
 */
#include "gui/local_media/library_page.h"

#include "core/base/task.h"
#include "gui/appearance/appearance_scope.h"
#include "core/appearance/appearance_settings.h"
#include "core/local_media/local_media_store.h"
#include "gui/ui/retire_widget.h"
#include "gui/ui/page_factories.h"
#include "gui/ui/layout_menu.h"
#include "gui/local_media/library_cards_body.h"
#include "gui/local_media/library_classic_body.h"
#include "gui/ui/elided_label.h"
#include "gui/ui/page_top_bar.h"
#include "gui/ui/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

// Both factories capture `store` by reference, so it has to outlive `pages` and every library page
// made from it. The flag they pass decides whether the page offers its own way out (pushed) or
// handles Escape itself (embedded).
void LocalMediaLibraryPage::registerPages(PageFactories& pages, LocalMediaStore& store)
{
    pages.set(PageSlot::localMediaEmbedded,
              [&store](const PageContext&) -> QWidget* { return new LocalMediaLibraryPage(true, store); });
    pages.set(PageSlot::localMediaPushed,
              [&store](const PageContext&) -> QWidget* { return new LocalMediaLibraryPage(false, store); });
}

// The members are initialised in the order the header declares them: controller, import, actions.
// Each later one dereferences the earlier ones, so moving those fields in the class would pass on
// pointers not yet set.
LocalMediaLibraryPage::LocalMediaLibraryPage(bool embedded, LocalMediaStore& store, QWidget* parent)
    : QWidget(parent), m_embedded(embedded), m_controller(new LocalMediaLibraryController(store, this)),
      m_import(new LocalMediaLibraryImport(*m_controller)), m_actions(new LocalMediaLibraryActions(*m_controller, *m_import))
{
    setObjectName(QStringLiteral("local-media-library-page"));
    setAttribute(Qt::WA_StyledBackground);
    // Lets the page itself take the keyboard focus by click or Tab, which keyPressEvent needs when
    // no child has it.
    setFocusPolicy(Qt::StrongFocus);
    m_controller->watchAppearance();
    buildFrame();
    // Comes after buildFrame because renderWidgets writes to the bar's widgets without checking
    // them for null.
    connect(m_controller, &LocalMediaLibraryController::changed, this, &LocalMediaLibraryPage::renderWidgets);
    m_controller->render();
    startTask(this, m_controller->load());
}

LocalMediaLibraryPage::~LocalMediaLibraryPage() = default;

void LocalMediaLibraryPage::buildFrame()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("library-title-bar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(60);
    m_bar = bar;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 12, 0);
    row->setSpacing(2);

    const QColor barText = KorrinTheme::current().library.barText;
    // Two arrows share this end of the bar. This one steps from a list to the albums within the
    // page, while m_pageBack leaves the page through the navigator. renderFrame shows one of them
    // at most.
    m_back = PageTopBar::iconButton(QStringLiteral("arrow_back"), QStringLiteral("返回专辑"),
                                    QStringLiteral("library-back"), barText, bar);
    connect(m_back, &QToolButton::clicked, this, [this] { m_controller->backToAlbums(); });
    row->addWidget(m_back);
    m_pageBack = PageTopBar::iconButton(QStringLiteral("arrow_back"), QStringLiteral("返回"),
                                        QStringLiteral("page-back"), barText, bar);
    connect(m_pageBack, &QToolButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->back();
    });
    row->addWidget(m_pageBack);
    row->addSpacing(6);

    // A long album name in a narrow window ends in "…".
    m_title = new ElidedLabel(bar);
    m_title->setObjectName(QStringLiteral("library-title"));
    row->addWidget(m_title, 1);

    // The menu is built for one layout. When the state's layout changes, renderFrame puts a new
    // menu in its place, so don't keep this pointer elsewhere.
    m_layoutMenu = new LocalMediaLayoutMenu(state().layout, [this](LocalMediaLayout l) { startTask(this, m_controller->changeLayout(l)); }, bar);
    row->addWidget(m_layoutMenu);
    m_settings = PageTopBar::iconButton(QStringLiteral("settings"), QStringLiteral("设置"),
                                        QStringLiteral("open-settings"), barText, bar);
    connect(m_settings, &QToolButton::clicked, this, [this] { m_actions->openSettings(); });
    row->addWidget(m_settings);
    m_importFiles = PageTopBar::iconButton(QStringLiteral("add"), QStringLiteral("导入媒体"),
                                           QStringLiteral("library-import-files"), barText, bar);
    connect(m_importFiles, &QToolButton::clicked, this, [this] { startTask(this, m_import->importMedia(false, std::nullopt)); });
    row->addWidget(m_importFiles);
    m_importDirectory = PageTopBar::iconButton(QStringLiteral("playlist_add"), QStringLiteral("导入目录"),
                                               QStringLiteral("library-import-directory"), barText, bar);
    connect(m_importDirectory, &QToolButton::clicked, this, [this] { startTask(this, m_import->importMedia(true, std::nullopt)); });
    row->addWidget(m_importDirectory);
    m_management = PageTopBar::iconButton(QStringLiteral("more_vert"), QStringLiteral("管理媒体库"),
                                          QStringLiteral("library-management"), barText, bar);
    connect(m_management, &QToolButton::clicked, this, [this] {
        if (state().busy)
            return;
        QMenu* menu = m_actions->createManagementMenu(this);
        // popup returns at once, so the menu can't be deleted here. Each click creates a new one,
        // and without this attribute closed menus would pile up.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_management->mapToGlobal(QPoint(0, m_management->height())));
    });
    row->addWidget(m_management);
    m_refresh = PageTopBar::iconButton(QStringLiteral("refresh"), QStringLiteral("刷新媒体库"),
                                       QStringLiteral("library-refresh"), barText, bar);
    connect(m_refresh, &QToolButton::clicked, this, [this] { startTask(this, m_controller->load()); });
    row->addWidget(m_refresh);
    // The desktop's stand-in for pulling the list down: reloads also while an operation runs.
    auto* reload = new QShortcut(QKeySequence::Refresh, this);
    // Fires only while the focus is in this page or one of its children, so pressing the key
    // elsewhere in the window doesn't reload the library.
    reload->setContext(Qt::WidgetWithChildrenShortcut);
    connect(reload, &QShortcut::activated, this, [this] { startTask(this, m_controller->load()); });

    column->addWidget(bar);
}

// ensureBody has to come before the body's render: on the first run there is no body yet, and
// after a layout change m_body is still the one for the old layout.
void LocalMediaLibraryPage::renderWidgets()
{
    renderFrame();
    ensureBody();
    m_body->render();
}

void LocalMediaLibraryPage::renderFrame()
{
    const bool cards = state().layout == LocalMediaLayout::cards;
    const bool inList = !state().inOverview();
    const bool busy = state().busy;
    // The first match wins. The cards layout keeps its fixed title even with an album open;
    // otherwise an open album's name comes before the review title, and the albums title is what
    // remains.
    m_title->setFullText(cards                ? QStringLiteral("本地媒体学习")
                         : state().album      ? *state().album
                         : state().reviewMode ? QStringLiteral("待复习媒体")
                                              : QStringLiteral("本地专辑"));
    // With an album open only this arrow shows, embedded or not. In the overview a pushed page
    // shows only m_pageBack, and an embedded page shows neither.
    m_back->setVisible(inList);
    m_back->setEnabled(!busy);
    m_pageBack->setVisible(!inList && !m_embedded);

    // Without this comparison every render, including those for busy or selection changes, would
    // replace the button.
    if (m_layoutMenu->layout() != state().layout) {
        auto* menu = new LocalMediaLayoutMenu(state().layout, [this](LocalMediaLayout l) { startTask(this, m_controller->changeLayout(l)); }, m_bar);
        delete m_bar->layout()->replaceWidget(m_layoutMenu, menu);   // the old layout item is ours
        // The old button may be the sender of this very change: let it go later.
        retireLater(m_layoutMenu);
        m_layoutMenu = menu;
    }
    // The settings are held by a QPointer, which turns null when they are destroyed; the next
    // render then hides the button.
    m_settings->setVisible(state().appearance != nullptr);
    m_settings->setEnabled(!busy);
    m_importFiles->setEnabled(!busy);
    m_importDirectory->setEnabled(!busy);
    m_management->setEnabled(!busy);
    m_refresh->setEnabled(!busy);
}

void LocalMediaLibraryPage::ensureBody()
{
    // m_bodyLayout is empty until the first body exists. Returning here keeps the same body, with
    // whatever view state its widgets hold, through every render that doesn't change the layout.
    if (m_body && m_bodyLayout == state().layout)
        return;
    const LocalMediaLibraryParts parts{*m_controller, *m_actions, *m_import};
    LocalMediaLibraryBody* body = nullptr;
    if (state().layout == LocalMediaLayout::cards)
        body = new LocalMediaLibraryCardsBody(parts, this);
    else
        body = new LocalMediaLibraryClassicBody(parts, this);
    if (m_body) {
        delete layout()->replaceWidget(m_body, body);   // the old layout item is ours
        // Once out of the layout the old body would still be painted at its last position, hence
        // the hide. Deletion waits for the event loop, so a handler of that body which led to this
        // change can still return into it.
        m_body->hide();
        m_body->deleteLater();
    } else {
        layout()->addWidget(body);
    }
    m_body = body;
    m_bodyLayout = state().layout;
}


// Returns true only when the page itself may be left. With an album open, the first call goes back
// to the albums and returns false, and a second call from the overview returns true. During an
// operation it returns false and changes nothing.
bool LocalMediaLibraryPage::allowBack()
{
    if (state().busy)
        return false;
    if (!state().inOverview()) {
        m_controller->backToAlbums();
        return false;
    }
    return true;
}

bool LocalMediaLibraryPage::event(QEvent* event)
{
    // Embedded in the home shell, no navigator back reaches the page: Escape leaves an album or
    // the review list here instead.
    if (event->type() == QEvent::ShortcutOverride && m_embedded && !state().inOverview()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // Qt asks this before it matches shortcuts. Accepting makes Escape arrive as an
            // ordinary key press, which keyPressEvent handles, instead of setting off a shortcut
            // bound to it.
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

// Receives Escape when the page has the focus or a focused child has ignored the key. Other keys,
// and Escape in a pushed page or in the overview, go to the base class.
void LocalMediaLibraryPage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_embedded && !state().inOverview()) {
        m_controller->backToAlbums();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

