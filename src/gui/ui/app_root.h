#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class Navigator;
class NoticeOverlay;
class PageFactories;

// The widget at the root of the window: holds the page navigator, the notice overlay, the page
// factories of the window and the long-lived objects that scopes hand to every page below it.
class AppRoot : public QWidget {
    Q_OBJECT
public:
    explicit AppRoot(QWidget* parent = nullptr);
    ~AppRoot() override;

    Navigator* navigator() const { return m_navigator; }
    NoticeOverlay* notices() const { return m_notices; }
    PageFactories& pages() const { return *m_pages; }

    // Objects reachable from every page (the sign-in state, the appearance settings ...).
    void provide(QObject* object);
    template <typename T>
    T* lookup() const
    {
        for (const auto& o : m_provided)
            if (auto* t = qobject_cast<T*>(o.data()))
                return t;
        return nullptr;
    }

    // Keeps the window open while `work` lives (the last save of a closed screen): a close asked
    // for meanwhile happens once the last such object is gone.
    void holdWindowOpen(QObject* work);
    // Closes the window once no held work is left; pages are asked again as usual.
    void closeWindowWhenIdle();

    // The root of the window that holds `widget` (dialogs included), or nullptr when the widget
    // is not under one (yet).
    static AppRoot* of(const QWidget* widget);
    // Calls `placed` with the root of `widget` once it has one: at once when it already has,
    // else when it is first reparented or shown under one. Pages built before they are placed
    // read what their root provides from then on.
    static void whenPlaced(QWidget* widget, std::function<void(AppRoot&)> placed);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();
    void closeLater();

    Navigator* m_navigator;
    NoticeOverlay* m_notices;
    std::unique_ptr<PageFactories> m_pages;
    QList<QPointer<QObject>> m_provided;
    QPointer<QWidget> m_window;
    QList<QObject*> m_held;
    bool m_closeWanted = false;
    bool m_tearingDown = false;
};
