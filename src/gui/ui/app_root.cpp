/*
 * Ties a window's pages to shared services and controls when the window may close. The root
 * filters its window's events: a close is refused while held work lives or when the navigator
 * objects, and a close refused for held work is tried again once that work is destroyed. of()
 * finds the root from a widget below it, and whenPlaced() defers a callback until there is one.
 */
#include "gui/ui/app_root.h"

#include "gui/ui/page_factories.h"
#include "gui/ui/navigator.h"
#include "gui/ui/notice.h"

#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Waits for its widget to come under a root, hands the root over once and goes.
class PlacementWait : public QObject {
public:
    // The widget owns the wait, so if it dies before being placed the callback is never called.
    PlacementWait(QWidget* widget, std::function<void(AppRoot&)> placed)
        : QObject(widget), m_placed(std::move(placed))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Its own reparent, or its first show when an ancestor was placed (that sends it nothing).
        if (event->type() != QEvent::ParentChange && event->type() != QEvent::Show)
            return false;
        AppRoot* root = AppRoot::of(static_cast<QWidget*>(watched));
        if (!root)
            return false;
        // The callback is moved to a local because `delete this` destroys the member. Deleting
        // first also removes the filter, so events raised by the callback can't trigger it a
        // second time.
        std::function<void(AppRoot&)> placed = std::move(m_placed);
        delete this;
        placed(*root);
        return false;
    }

private:
    std::function<void(AppRoot&)> m_placed;
};

} // namespace

AppRoot::AppRoot(QWidget* parent) : QWidget(parent), m_pages(std::make_unique<PageFactories>())
{
    setObjectName(QStringLiteral("app-root"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_navigator = new Navigator(this);
    layout->addWidget(m_navigator);
    m_notices = new NoticeOverlay(this);
    watchWindow();
}

AppRoot::~AppRoot()
{
    // The pages go first, while this root can still answer them.
    m_tearingDown = true;
    delete m_navigator;
    m_navigator = nullptr;
    // Held work may outlive this destructor body; its destroyed signal must not reach a handler
    // that uses m_held when the members are gone.
    for (QObject* work : std::as_const(m_held))
        disconnect(work, nullptr, this, nullptr);
}

// Moves the event filter to the current window after a reparent, so close requests are seen on the
// right one; an unchanged window is left alone.
void AppRoot::watchWindow()
{
    QWidget* current = window();
    if (current == m_window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = current;
    m_window->installEventFilter(this);
}

bool AppRoot::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange)
        watchWindow();
    return QWidget::event(event);
}

bool AppRoot::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Close) {
        // Held work is checked before the navigator, so pages aren't asked while the close can't
        // happen anyway.
        if (!m_held.isEmpty()) {
            m_closeWanted = true;
            event->ignore();
            return true;
        }
        if (m_navigator && !m_navigator->allowWindowClose()) {
            event->ignore();
            return true;
        }
        m_closeWanted = false;
    }
    return QWidget::eventFilter(watched, event);
}

// Null and repeated objects are ignored, as is work offered while the pages are being torn down.
// The object isn't owned; its destruction is what releases the hold.
void AppRoot::holdWindowOpen(QObject* work)
{
    if (!work || m_tearingDown || m_held.contains(work))
        return;
    m_held.append(work);
    // `work` is used here only as an address to remove, since the object is already being
    // destroyed.
    connect(work, &QObject::destroyed, this, [this, work] {
        m_held.removeAll(work);
        if (m_held.isEmpty() && m_closeWanted)
            closeLater();
    });
}

void AppRoot::closeWindowWhenIdle()
{
    m_closeWanted = true;
    if (m_held.isEmpty())
        closeLater();
}

void AppRoot::closeLater()
{
    // Waits for the event loop, so the window doesn't close from inside a destructor, and checks
    // again because new work may have been held since.
    QTimer::singleShot(0, this, [this] {
        if (m_window && m_closeWanted && m_held.isEmpty())
            m_window->close();
    });
}

void AppRoot::provide(QObject* object)
{
    // Stored as a QPointer without taking ownership: lookup() passes over destroyed objects, and
    // the first match in the order provided wins.
    m_provided.append(object);
}

AppRoot* AppRoot::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* root = qobject_cast<AppRoot*>(const_cast<QWidget*>(w)))
            return root;
        // The root may be below the window rather than above the widget, so each window passed is
        // searched, direct children first. A dialog without a root of its own leads on to its
        // parent.
        if (w->isWindow()) {
            if (auto* root = w->findChild<AppRoot*>(QString(), Qt::FindDirectChildrenOnly))
                return root;
            if (auto* root = w->findChild<AppRoot*>())
                return root;
        }
    }
    return nullptr;
}

void AppRoot::whenPlaced(QWidget* widget, std::function<void(AppRoot&)> placed)
{
    if (AppRoot* root = of(widget))
        placed(*root);
    else
        new PlacementWait(widget, std::move(placed));
}
