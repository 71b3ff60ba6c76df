#include "gui/ui/navigator.h"

#include "core/base/task.h"
#include "gui/ui/app_root.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QShortcut>
#include <QTimer>

#include <utility>

Navigator::Navigator(QWidget* parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("navigator"));
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (!std::exchange(m_escapeSpent, false))
            back();
    });
    // An Escape that closes a popup is spent on it: the page under the popup stays. The popup
    // has gone by the time the shortcut fires, so the key is noted while it is still open.
    qApp->installEventFilter(this);
}

bool Navigator::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress)
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && QApplication::activePopupWidget()
        && !m_escapeSpent) {
        m_escapeSpent = true;
        // Only for the key being handled now.
        QTimer::singleShot(0, this, [this] { m_escapeSpent = false; });
    }
    return QStackedWidget::eventFilter(watched, event);
}

Navigator::~Navigator()
{
    // The pages die with the base class, after this object's members: stop their destroyed
    // handlers from reaching into a half-destroyed navigator.
    for (QWidget* page : std::as_const(m_pushed))
        disconnect(page, nullptr, this, nullptr);
    m_pushed.clear();
}

void Navigator::setRoot(QWidget* page)
{
    QWidget* old = m_root;
    m_root = page;
    insertWidget(0, page);
    if (old) {
        removeWidget(old);
        old->deleteLater();
    }
    if (m_pushed.isEmpty())
        setCurrentWidget(page);
}

void Navigator::push(QWidget* page)
{
    m_pushed.append(page);
    addWidget(page);
    setCurrentWidget(page);
    connect(page, &QObject::destroyed, this, [this, page] {
        if (m_pushed.removeAll(page) > 0)
            Q_EMIT popped(page, QVariant());
    });
    page->setFocus();
}

QCoro::Task<QVariant> Navigator::pushAndWait(QWidget* page)
{
    // Filtered at the emission: popping several pages at once must not skip this one.
    std::function<bool(const std::tuple<QWidget*, QVariant>&)> ours =
        [page](const std::tuple<QWidget*, QVariant>& popped) { return std::get<0>(popped) == page; };
    auto popping = signalOrDestroyed(this, &Navigator::popped, std::move(ours));
    push(page);
    const auto popped = co_await std::move(popping);
    co_return popped ? std::get<1>(*popped) : QVariant();
}

void Navigator::pop(const QVariant& result)
{
    if (!m_pushed.isEmpty())
        popPage(m_pushed.last(), result);
}

bool Navigator::popPage(QWidget* page, const QVariant& result)
{
    if (m_pushed.isEmpty() || m_pushed.last() != page)
        return false;
    m_pushed.removeLast();
    disconnect(page, &QObject::destroyed, this, nullptr);
    removeWidget(page);
    setCurrentWidget(m_pushed.isEmpty() ? m_root : m_pushed.last());
    page->hide();
    page->deleteLater();
    Q_EMIT popped(page, result);
    if (QWidget* t = top())
        t->setFocus();
    return true;
}

bool Navigator::back()
{
    if (m_pushed.isEmpty())
        return false;
    QWidget* page = m_pushed.last();
    if (auto* guard = dynamic_cast<BackGuard*>(page); guard && !guard->allowBack())
        return false;
    return popPage(page);
}

void Navigator::popToRoot()
{
    while (!m_pushed.isEmpty())
        pop();
}

bool Navigator::allowWindowClose()
{
    const QList<QWidget*> pages = m_pushed;
    for (auto it = pages.crbegin(); it != pages.crend(); ++it)
        if (auto* guard = dynamic_cast<WindowCloseGuard*>(*it); guard && !guard->allowWindowClose())
            return false;
    return true;
}

QWidget* Navigator::top() const
{
    return m_pushed.isEmpty() ? m_root : m_pushed.last();
}

Navigator* Navigator::of(const QWidget* widget)
{
    AppRoot* root = AppRoot::of(widget);
    return root ? root->navigator() : nullptr;
}
