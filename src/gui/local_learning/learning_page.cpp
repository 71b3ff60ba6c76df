#include "gui/local_learning/learning_page.h"

#include "core/appearance/appearance_settings.h"
#include "core/base/task.h"
#include "gui/appearance/appearance_scope.h"
#include "gui/appearance/settings_page.h"
#include "gui/local_learning/learning_dialogs.h"
#include "gui/local_learning/learning_view_factory.h"
#include "gui/ui/page_factories.h"
#include "gui/ui/app_root.h"
#include "gui/ui/notice.h"
#include "gui/ui/page_top_bar.h"
#include "gui/ui/theme.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Keys the screen binds: held down they act once and type nothing.
bool boundKey(int key)
{
    switch (key) {
    case Qt::Key_F2:
    case Qt::Key_F4:
    case Qt::Key_Space:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_QuoteLeft:
    case Qt::Key_1:
        return true;
    default:
        return false;
    }
}

// The page's look, which its dialogs take: dark over the classic layout.
QString lookOf(LocalMediaLayout layout)
{
    return layout == LocalMediaLayout::classic ? QStringLiteral("dark") : QString();
}

// Shows a screenshot in its viewer once read; the viewer may be closed before.
QCoro::Task<void> fillScreenshot(QPointer<LocalScreenshotDialog> dialog, QCoro::Task<std::optional<QByteArray>> picture)
{
    const std::optional<QByteArray> bytes = co_await std::move(picture);
    if (dialog)
        dialog->setPicture(bytes);
}

} // namespace

void LocalMediaLearningPage::registerPage(PageFactories& pages, LocalLearningPageEnvironment environment)
{
    pages.setLearningPage([environment](const LocalMediaItem& item, LocalMediaStore& store, LocalMediaLayout layout,
                                        std::function<void(LocalMediaLayout)> onLayoutChanged) -> QWidget* {
        return new LocalMediaLearningPage(item, store, layout, std::move(onLayoutChanged), environment);
    });
}

LocalMediaLearningPage::LocalMediaLearningPage(const LocalMediaItem& item, LocalMediaStore& store,
                                               LocalMediaLayout layout,
                                               std::function<void(LocalMediaLayout)> onLayoutChanged,
                                               LocalLearningPageEnvironment environment, QWidget* parent)
    : QWidget(parent), m_videoView(std::move(environment.videoView)), m_toolPages(std::move(environment.tools))
{
    setObjectName(QStringLiteral("local-learning-page"));
    setFocusPolicy(Qt::StrongFocus);
    m_state = new LocalMediaLearningState(item, store, layout, std::move(onLayoutChanged),
                                          std::move(static_cast<LocalLearningEnvironment&>(environment)), *this);
    m_presentation = new LocalLearningPresentation(*m_state, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildBar();
    // The bar's back button asks the navigator, whose guard (allowBack) leaves.
    m_viewLayout = layout;
    setProperty("look", lookOf(layout));
    m_view = createLocalLearningView(layout, *m_state, *m_presentation, m_videoView, this);
    column->addWidget(m_view, 1);
    m_view->attachTopBar(m_bar);
    m_view->input()->installEventFilter(this);

    connect(m_state, &LocalMediaLearningState::changed, this, &LocalMediaLearningPage::render);
    connect(m_presentation, &LocalLearningPresentation::changed, this, &LocalMediaLearningPage::render);
    connect(m_state, &LocalMediaLearningState::focusRequested, this, &LocalMediaLearningPage::focusWhereTyping);
    connect(m_state, &LocalMediaLearningState::noticeRequested, this,
            [this](const QString& text) { showNotice(this, text); });
    connect(m_state, &LocalMediaLearningState::closeRequested, this, &LocalMediaLearningPage::closeRoute);
    connect(m_state, &LocalMediaLearningState::leaveEnded, this, [this](bool closing) {
        if (closing)
            return;
        const bool windowClose = m_closeWindowAfterLeave;
        m_windowCloseFailed = windowClose;
        m_closeWindowAfterLeave = false;
        // A refused window close is never silent: the learner hears what is unsaved and decides.
        if (windowClose)
            startTask(this, askCloseUnsaved());
    });
}

LocalMediaLearningPage::~LocalMediaLearningPage()
{
    m_view->input()->removeEventFilter(this);
    // The state stays until its last save and the player's release are done.
    endVisit();
    m_state->detachHost();
}

void LocalMediaLearningPage::endVisit()
{
    if (m_state->fields().disposed)
        return;
    // The window waits for the last save; its root may already be going away with the page.
    if (AppRoot* root = AppRoot::of(this)) {
        auto* hold = new QObject(m_state);
        root->holdWindowOpen(hold);
        connect(m_state, &LocalMediaLearningState::released, m_state, [hold = QPointer<QObject>(hold)] { delete hold; });
    }
    m_state->dispose();
}

QLineEdit* LocalMediaLearningPage::input() const
{
    return m_view->input();
}

void LocalMediaLearningPage::render()
{
    // Between the old body and the new one nothing is drawn: the swap renders once it is done.
    if (!m_view)
        return;
    // The bar's own layout menu may be what changed it: the old view and bar go once that is done.
    const LocalMediaLayout chosen = m_state->fields().layout;
    const bool swapping = chosen != m_viewLayout && !m_state->fields().disposed;
    if (swapping && !m_replacing) {
        m_replacing = true;
        QTimer::singleShot(0, this, &LocalMediaLearningPage::prepareView);
    }
    // The program takes the new layout's look once the outgoing body is gone, so that body, about
    // to be deleted, is not restyled.
    if (swapping && !m_restyleHold)
        m_restyleHold = std::make_unique<ThemeRestyleHold>();
    else if (!swapping && m_restyleHold)
        std::exchange(m_restyleHold, nullptr)->release();
    m_bar->titleLabel()->setText(m_state->fields().item.title());
    m_view->render();
    m_tools->render();
    const LocalLearningFields& f = m_state->fields();
    // Only where the program's appearance can be reached.
    m_settings->setVisible(!f.appearance.isNull());
    m_settings->setEnabled(!f.completing && !f.leaving);
}

void LocalMediaLearningPage::prepareView()
{
    // The swap waits one more turn: what the choice asked for itself (the menu closing, the first
    // frame of the fade) is drawn first, and keys pressed meanwhile reach the body still shown.
    QTimer::singleShot(0, this, &LocalMediaLearningPage::replaceView);
}

void LocalMediaLearningPage::replaceView()
{
    m_replacing = false;
    const LocalMediaLayout chosen = m_state->fields().layout;
    if (chosen == m_viewLayout || m_state->fields().disposed)
        return;
    // The old body goes first: a player shows its picture in one view at a time. Restyling the
    // program costs for every widget alive, so the new layout's look comes between the two, and
    // the new body is made in it and drawn once. It reads the same state: cue, typed words (also
    // those typed during the switch), switches and playback go on unchanged. Each layout dresses
    // the bar its own way: the new one gets a fresh bar.
    const QWidget* focused = QApplication::focusWidget();
    const bool typing = focused && focused == m_view->input();
    const bool focusHere = focused && (focused == this || m_view->isAncestorOf(focused));
    m_view->input()->removeEventFilter(this);
    delete m_view;
    m_view = nullptr;
    m_viewLayout = chosen;
    setProperty("look", lookOf(chosen));
    if (m_restyleHold)
        std::exchange(m_restyleHold, nullptr)->release();
    buildBar();
    m_view = createLocalLearningView(chosen, *m_state, *m_presentation, m_videoView, this);
    static_cast<QVBoxLayout*>(QWidget::layout())->addWidget(m_view, 1);
    m_view->attachTopBar(m_bar);
    m_view->input()->installEventFilter(this);
    m_view->show();
    render();
    // The focus stays where it was at once, so no key is lost; then it goes where the layout
    // wants it.
    if (focusHere) {
        focusWhereTyping(typing);
        m_state->focusInput();
    }
}

void LocalMediaLearningPage::buildBar()
{
    auto* bar = new PageTopBar(m_state->fields().item.title(), true, this);
    m_tools = new LocalLearningToolsButton(*m_state, bar);
    bar->addTrailing(m_tools);
    m_settings = PageTopBar::iconButton(QStringLiteral("settings"), QStringLiteral("设置"), QStringLiteral("open-settings"),
                                        KorrinTheme::current().shell.topBarIcon, bar);
    m_settings->setFocusPolicy(Qt::NoFocus);
    connect(m_settings, &QToolButton::clicked, this, [this] { startTask(m_state, m_state->tools().openSettings()); });
    bar->addTrailing(m_settings);
    auto* column = static_cast<QVBoxLayout*>(QWidget::layout());
    if (m_bar) {
        delete column->replaceWidget(m_bar, bar);
        delete m_bar;
    } else {
        column->addWidget(bar);
    }
    m_bar = bar;
}

void LocalMediaLearningPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_state->started())
        return;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, m_state,
            &LocalMediaLearningState::applicationStateChanged);
    m_state->start(AppearanceScope::maybeOf(this));
}

void LocalMediaLearningPage::focusWhereTyping(bool input)
{
    if (!m_view)
        return;
    QLineEdit* field = m_view->input();
    if (input && field->isVisible() && field->isEnabled())
        field->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void LocalMediaLearningPage::closeRoute()
{
    Navigator* navigator = Navigator::of(this);
    AppRoot* root = AppRoot::of(this);
    if (navigator)
        navigator->popPage(this);
    if (m_closeWindowAfterLeave && root) {
        // The window stays open until the last save is written.
        endVisit();
        root->closeWindowWhenIdle();
    }
}

bool LocalMediaLearningPage::allowBack()
{
    if (m_state->fields().canPop)
        return true;
    startTask(m_state, m_state->leave());
    return false;
}

void LocalMediaLearningPage::closeWindowUnsaved()
{
    endVisit();
    if (AppRoot* root = AppRoot::of(this))
        root->closeWindowWhenIdle();
}

QCoro::Task<void> LocalMediaLearningPage::askCloseUnsaved()
{
    if (m_askingClose)
        co_return;
    m_askingClose = true;
    QPointer<LocalMediaLearningPage> self(this);
    auto asking = askLocalCloseUnsaved(this);
    const std::optional<bool> closeAnyway = co_await std::move(asking);
    if (!self)
        co_return;
    m_askingClose = false;
    if (!closeAnyway || m_state->fields().disposed)
        co_return;
    if (*closeAnyway) {
        closeWindowUnsaved();
        co_return;
    }
    m_closeWindowAfterLeave = true;
    startTask(m_state, m_state->leave());
}

bool LocalMediaLearningPage::allowWindowClose()
{
    if (m_state->fields().disposed)
        return true;
    // Closing again while the last save's failure is shown: the learner chose to quit without
    // it. One more save is tried on the way out; the window closes when it ends either way.
    if (m_windowCloseFailed && !m_state->fields().leaving && m_state->fields().saveError) {
        closeWindowUnsaved();
        return false;
    }
    m_closeWindowAfterLeave = true;
    if (!m_state->fields().canPop)
        startTask(m_state, m_state->leave());
    return false;
}

bool LocalMediaLearningPage::inputKey(const QKeyEvent& event)
{
    const LocalLearningFields& f = m_state->fields();
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat() || f.dialogOpen || !f.ready)
        return false;
    switch (event.key()) {
    case Qt::Key_F2:
        m_state->toggleAutoSkip();
        return true;
    case Qt::Key_F4:
        m_presentation->setVideoVisible(!m_presentation->fields().videoVisible);
        return true;
    case Qt::Key_Space:
        m_state->submit();
        return true;
    case Qt::Key_Tab:
        m_state->toggleOriginalWithLookup();
        return true;
    case Qt::Key_QuoteLeft:
        m_presentation->setTranslationVisible(!m_presentation->fields().translationVisible);
        return true;
    default:
        return false;
    }
}

bool LocalMediaLearningPage::pageKey(const QKeyEvent& event, bool inputFocused)
{
    const LocalLearningFields& f = m_state->fields();
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat() || f.dialogOpen)
        return false;
    switch (event.key()) {
    case Qt::Key_1:
        m_presentation->setSidebar(true, true, LocalSidebarTab::statistics);
        m_state->focusInput();
        return true;
    case Qt::Key_F2:
        if (!f.ready)
            return false;
        m_state->toggleAutoSkip();
        return true;
    case Qt::Key_F4:
        m_presentation->setVideoVisible(!m_presentation->fields().videoVisible);
        m_state->focusInput();
        return true;
    case Qt::Key_Space:
        if (!f.ready || inputFocused)
            return false;
        m_state->togglePlaying();
        return true;
    default:
        return false;
    }
}

void LocalMediaLearningPage::keyPressEvent(QKeyEvent* event)
{
    if (pageKey(*event, false)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool LocalMediaLearningPage::eventFilter(QObject* watched, QEvent* event)
{
    if (m_view && watched == m_view->input() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (inputKey(*key) || pageKey(*key, true))
            return true;
        if (key->isAutoRepeat() && boundKey(key->key()))
            return true;
        // Tab never moves the focus out of the input.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- what the engine asks ----

bool LocalMediaLearningPage::isShown() const
{
    const Navigator* navigator = Navigator::of(this);
    return navigator && navigator->top() == this;
}

QCoro::Task<std::optional<bool>> LocalMediaLearningPage::askCompletion(int total, int mastered, int ignored)
{
    auto asking = askLocalCompletion(this, total, mastered, ignored);
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<QString>> LocalMediaLearningPage::askNote(int index, QString note)
{
    auto asking = askLocalNote(this, index, std::move(note));
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<qint64>> LocalMediaLearningPage::askSubtitleOffset(qint64 offsetMs)
{
    auto asking = askLocalSubtitleOffset(this, offsetMs);
    co_return co_await std::move(asking);
}

QCoro::Task<void> LocalMediaLearningPage::showScreenshot(int index, QCoro::Task<std::optional<QByteArray>> picture)
{
    auto* dialog = new LocalScreenshotDialog(index, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    startTask(dialog, fillScreenshot(QPointer<LocalScreenshotDialog>(dialog), std::move(picture)));
    auto asking = dialog->ask();
    co_await std::move(asking);
}

bool LocalMediaLearningPage::hasToolPage(LocalLearningTool tool) const
{
    return bool(m_toolPages.page(tool));
}

QCoro::Task<void> LocalMediaLearningPage::openToolPage(LocalLearningTool tool)
{
    Navigator* navigator = Navigator::of(this);
    const LocalLearningFields& f = m_state->fields();
    const LocalLearningToolContext context{this, f.item, f.index, m_state->store(), m_state->reviewSettings(),
                                           m_presentation->fields().lookupWord};
    const LocalLearningToolPage& build = m_toolPages.page(tool);
    QWidget* page = navigator && build ? build(context) : nullptr;
    if (!page)
        co_return;
    auto showing = navigator->pushAndWait(page);
    co_await std::move(showing);
}

QCoro::Task<void> LocalMediaLearningPage::openSettings()
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    auto showing = navigator->pushAndWait(new SettingsPage);
    co_await std::move(showing);
}
