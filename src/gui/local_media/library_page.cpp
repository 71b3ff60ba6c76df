#include "gui/local_media/library_page.h"

#include "core/base/task.h"
#include "gui/appearance/appearance_scope.h"
#include "core/appearance/appearance_settings.h"
#include "core/local_media/local_media_importer.h"
#include "core/local_media/local_media_store.h"
#include "core/base/worker.h"
#include "gui/shell/page_factories.h"
#include "gui/appearance/settings_page.h"
#include "gui/ui/app_root.h"
#include "gui/local_media/layout_menu.h"
#include "gui/local_media/library_cards_body.h"
#include "gui/local_media/library_classic_body.h"
#include "gui/ui/notice.h"
#include "gui/ui/page_top_bar.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kBarText(0xFF1E293B);

} // namespace

void LocalMediaLibraryPage::registerPages(PageFactories& pages, LocalMediaStore& store)
{
    pages.set(PageSlot::localMediaEmbedded,
              [&store](const PageContext&) -> QWidget* { return new LocalMediaLibraryPage(true, store); });
    pages.set(PageSlot::localMediaPushed,
              [&store](const PageContext&) -> QWidget* { return new LocalMediaLibraryPage(false, store); });
}

LocalMediaLibraryPage::LocalMediaLibraryPage(bool embedded, LocalMediaStore& store, QWidget* parent)
    : QWidget(parent), m_embedded(embedded), m_store(&store)
{
    setObjectName(QStringLiteral("local-media-library-page"));
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::StrongFocus);
    readAppearance();
    buildFrame();
    render();
    startTask(this, load());
}

LocalMediaLibraryPage::~LocalMediaLibraryPage() = default;

void LocalMediaLibraryPage::setClock(std::function<qint64()> nowMs)
{
    m_clock = std::move(nowMs);
    render();
}

qint64 LocalMediaLibraryPage::nowMs() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

void LocalMediaLibraryPage::readAppearance()
{
    if (!m_appearanceWatched) {
        AppearanceSettings* settings = AppearanceScope::watch(this, [this] {
            if (m_state.appearance) {
                m_state.layout = m_state.appearance->layout();
                render();
            }
        });
        if (settings) {
            m_appearanceWatched = true;
            m_state.appearance = settings;
        }
    }
    if (m_state.appearance)
        m_state.layout = m_state.appearance->layout();
}

void LocalMediaLibraryPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_appearanceWatched) {
        readAppearance();
        render();
    }
}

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

    m_back = PageTopBar::iconButton(QStringLiteral("arrow_back"), QStringLiteral("返回专辑"),
                                    QStringLiteral("library-back"), kBarText, bar);
    connect(m_back, &QToolButton::clicked, this, [this] { backToAlbums(); });
    row->addWidget(m_back);
    m_pageBack = PageTopBar::iconButton(QStringLiteral("arrow_back"), QStringLiteral("返回"),
                                        QStringLiteral("page-back"), kBarText, bar);
    connect(m_pageBack, &QToolButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this))
            navigator->back();
    });
    row->addWidget(m_pageBack);
    row->addSpacing(6);

    m_title = new QLabel(bar);
    m_title->setObjectName(QStringLiteral("library-title"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setStyleSheet(QStringLiteral("color: #1E293B; font-size: 20px; font-weight: 700; background: transparent;"));
    row->addWidget(m_title, 1);

    m_layoutMenu = new LocalMediaLayoutMenu(m_state.layout, [this](LocalMediaLayout l) { startTask(this, changeLayout(l)); }, bar);
    row->addWidget(m_layoutMenu);
    m_settings = PageTopBar::iconButton(QStringLiteral("settings"), QStringLiteral("设置"),
                                        QStringLiteral("open-settings"), kBarText, bar);
    connect(m_settings, &QToolButton::clicked, this, [this] { openSettings(); });
    row->addWidget(m_settings);
    m_importFiles = PageTopBar::iconButton(QStringLiteral("add"), QStringLiteral("导入媒体"),
                                           QStringLiteral("library-import-files"), kBarText, bar);
    connect(m_importFiles, &QToolButton::clicked, this, [this] { startTask(this, importMedia(false, std::nullopt)); });
    row->addWidget(m_importFiles);
    m_importDirectory = PageTopBar::iconButton(QStringLiteral("playlist_add"), QStringLiteral("导入目录"),
                                               QStringLiteral("library-import-directory"), kBarText, bar);
    connect(m_importDirectory, &QToolButton::clicked, this, [this] { startTask(this, importMedia(true, std::nullopt)); });
    row->addWidget(m_importDirectory);
    m_management = PageTopBar::iconButton(QStringLiteral("more_vert"), QStringLiteral("管理媒体库"),
                                          QStringLiteral("library-management"), kBarText, bar);
    connect(m_management, &QToolButton::clicked, this, [this] {
        if (m_state.busy)
            return;
        QMenu* menu = createManagementMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_management->mapToGlobal(QPoint(0, m_management->height())));
    });
    row->addWidget(m_management);
    m_refresh = PageTopBar::iconButton(QStringLiteral("refresh"), QStringLiteral("刷新媒体库"),
                                       QStringLiteral("library-refresh"), kBarText, bar);
    connect(m_refresh, &QToolButton::clicked, this, [this] { startTask(this, load()); });
    row->addWidget(m_refresh);
    // The desktop's stand-in for pulling the list down: reloads also while an operation runs.
    auto* reload = new QShortcut(QKeySequence::Refresh, this);
    reload->setContext(Qt::WidgetWithChildrenShortcut);
    connect(reload, &QShortcut::activated, this, [this] { startTask(this, load()); });

    column->addWidget(bar);
}

void LocalMediaLibraryPage::render()
{
    LocalLibraryViewQuery query;
    query.search = m_state.search;
    query.album = m_state.album;
    query.reviewMode = m_state.reviewMode;
    query.filter = m_state.filter;
    query.cardsLayout = m_state.layout == LocalMediaLayout::cards;
    query.nowMs = nowMs();
    m_view = computeLocalLibraryView(*m_state.data, query);
    renderFrame();
    ensureBody();
    m_body->render();
}

void LocalMediaLibraryPage::renderFrame()
{
    const bool cards = m_state.layout == LocalMediaLayout::cards;
    const bool inList = !m_state.inOverview();
    const bool busy = m_state.busy;
    const QString background = cards ? QStringLiteral("#F5F5EF") : QStringLiteral("#F8FAFC");
    const QString barBackground = cards ? QStringLiteral("#F5F5EF") : QStringLiteral("white");
    const QString sheet = QStringLiteral("#local-media-library-page { background: %1; }"
                                         "#library-title-bar { background: %2; border: none; }")
                              .arg(background, barBackground);
    if (styleSheet() != sheet)
        setStyleSheet(sheet);

    m_title->setText(cards              ? QStringLiteral("本地媒体学习")
                     : m_state.album    ? *m_state.album
                     : m_state.reviewMode ? QStringLiteral("待复习媒体")
                                          : QStringLiteral("本地专辑"));
    m_back->setVisible(inList);
    m_back->setEnabled(!busy);
    m_pageBack->setVisible(!inList && !m_embedded);

    if (m_layoutMenu->layout() != m_state.layout) {
        auto* menu = new LocalMediaLayoutMenu(m_state.layout, [this](LocalMediaLayout l) { startTask(this, changeLayout(l)); }, m_bar);
        delete m_bar->layout()->replaceWidget(m_layoutMenu, menu);   // the old layout item is ours
        // The old button may be the sender of this very change: let it go later.
        m_layoutMenu->hide();
        m_layoutMenu->setParent(nullptr);
        m_layoutMenu->deleteLater();
        m_layoutMenu = menu;
    }
    m_settings->setVisible(m_state.appearance != nullptr);
    m_settings->setEnabled(!busy);
    m_importFiles->setEnabled(!busy);
    m_importDirectory->setEnabled(!busy);
    m_management->setEnabled(!busy);
    m_refresh->setEnabled(!busy);
}

void LocalMediaLibraryPage::ensureBody()
{
    if (m_body && m_bodyLayout == m_state.layout)
        return;
    LocalMediaLibraryBody* body = nullptr;
    if (m_state.layout == LocalMediaLayout::cards)
        body = new LocalMediaLibraryCardsBody(*this, this);
    else
        body = new LocalMediaLibraryClassicBody(*this, this);
    if (m_body) {
        delete layout()->replaceWidget(m_body, body);   // the old layout item is ours
        m_body->hide();
        m_body->deleteLater();
    } else {
        layout()->addWidget(body);
    }
    m_body = body;
    m_bodyLayout = m_state.layout;
}

QCoro::Task<void> LocalMediaLibraryPage::load()
{
    QPointer<LocalMediaLibraryPage> self(this);
    LocalMediaStore* store = m_store;
    std::exception_ptr failure;
    try {
        auto listing = store->list();
        QList<LocalMediaItem> items = co_await std::move(listing);
        auto reading = store->library();
        LocalMediaLibrary library = co_await std::move(reading);
        // The per-item figures read every cue: work them out off the interface thread.
        auto computing = worker::run([items = std::move(items), library = std::move(library)]() mutable {
            return std::make_shared<const LocalLibraryData>(std::move(items), std::move(library));
        });
        std::shared_ptr<const LocalLibraryData> data = co_await std::move(computing);
        if (!self)
            co_return;
        applyLoaded(std::move(data));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_state.error = localMediaError(failure);
    m_state.loading = false;
    render();
}

void LocalMediaLibraryPage::applyLoaded(std::shared_ptr<const LocalLibraryData> data)
{
    std::shared_ptr<const LocalLibraryData> previous = std::exchange(m_state.data, data);
    m_state.selected.retain([&data](const QString& id) { return data->indexOf(id) >= 0; });
    m_state.error.reset();
    if (m_state.album && !data->library().albums().contains(*m_state.album))
        m_state.album.reset();
    m_state.loading = false;
    render();
    // Freeing a large library takes tens of milliseconds; do it off the user-interface thread.
    if (previous.use_count() == 1)
        QThreadPool::globalInstance()->start([previous = std::move(previous)]() mutable { previous.reset(); });
}

void LocalMediaLibraryPage::setSearch(const QString& text)
{
    m_state.search = text;
    render();
}

void LocalMediaLibraryPage::setFilter(const QString& filter)
{
    m_state.filter = filter;
    render();
}

void LocalMediaLibraryPage::clearView(std::optional<QString> album, bool reviewMode)
{
    m_state.album = std::move(album);
    m_state.reviewMode = reviewMode;
    m_state.filter = library_filters::all;
    m_state.search.clear();
}

void LocalMediaLibraryPage::openAlbum(const QString& album)
{
    clearView(album, false);
    m_state.selected.clear();
    render();
}

void LocalMediaLibraryPage::backToAlbums()
{
    if (m_state.busy)
        return;
    clearView(std::nullopt, false);
    m_state.selected.clear();
    render();
}

void LocalMediaLibraryPage::showReviewList()
{
    if (m_state.busy)
        return;
    m_state.reviewMode = true;
    m_state.filter = library_filters::all;
    m_state.search.clear();
    render();
}

void LocalMediaLibraryPage::chooseAlbum(const std::optional<QString>& album)
{
    m_state.album = album;
    m_state.reviewMode = false;
    render();
}

void LocalMediaLibraryPage::toggleSelected(const QString& id)
{
    m_state.selected.toggle(id);
    render();
}

void LocalMediaLibraryPage::selectShown(const QList<int>& shown)
{
    if (m_state.busy)
        return;
    for (int index : shown)
        if (index >= 0 && index < m_state.data->items().size())
            m_state.selected.add(m_state.data->items()[index].id());
    render();
}

void LocalMediaLibraryPage::endSelection()
{
    if (m_state.busy)
        return;
    m_state.selecting = false;
    m_state.selected.clear();
    render();
}

void LocalMediaLibraryPage::activateMedia(const QString& id)
{
    if (m_state.busy)
        return;
    if (m_state.selecting)
        toggleSelected(id);
    else
        startTask(this, play(id));
}

bool LocalMediaLibraryPage::allowBack()
{
    if (m_state.busy)
        return false;
    if (!m_state.inOverview()) {
        backToAlbums();
        return false;
    }
    return true;
}

bool LocalMediaLibraryPage::event(QEvent* event)
{
    // Embedded in the home shell, no navigator back reaches the page: Escape leaves an album or
    // the review list here instead.
    if (event->type() == QEvent::ShortcutOverride && m_embedded && !m_state.inOverview()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void LocalMediaLibraryPage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_embedded && !m_state.inOverview()) {
        backToAlbums();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<void> LocalMediaLibraryPage::changeLayout(LocalMediaLayout layout)
{
    if (m_state.busy)
        co_return;
    m_state.layout = layout;
    render();
    QPointer<AppearanceSettings> appearance = m_state.appearance;
    if (!appearance)
        co_return;
    QPointer<LocalMediaLibraryPage> self(this);
    auto saving = appearance->selectLayout(layout);
    const bool saved = co_await std::move(saving);
    if (!saved && self && appearance && !appearance->error().isEmpty() && appearance->layout() == layout)
        message(appearance->error());
}

void LocalMediaLibraryPage::openSettings()
{
    if (m_state.busy)
        return;
    openSettingsPage(this);
}

QCoro::Task<void> LocalMediaLibraryPage::play(QString itemId)
{
    if (m_state.busy)
        co_return;
    const LocalMediaItem* found = m_state.item(itemId);
    if (!found)
        co_return;
    AppRoot* root = AppRoot::of(this);
    const LearningPageFactory learningPage = root ? root->pages().learningPage() : LearningPageFactory();
    if (!learningPage) {
        message(QStringLiteral("学习页面暂未开放"));
        co_return;
    }
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<LocalMediaLibraryPage> self(this);
    QWidget* screen = learningPage(*found, *m_store, m_state.layout, [self](LocalMediaLayout layout) {
        if (self) {
            self->m_state.layout = layout;
            self->render();
        }
    });
    auto showing = navigator->pushAndWait(screen);
    co_await std::move(showing);
    if (!self)
        co_return;
    auto reloading = load();
    co_await std::move(reloading);
}

void LocalMediaLibraryPage::message(const QString& text)
{
    showNotice(this, text);
}

void LocalMediaLibraryPage::fail(const std::exception_ptr& failure)
{
    message(localMediaError(failure));
}
