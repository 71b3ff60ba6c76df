#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class Navigator;
class NoticeOverlay;

// The widget at the root of the window: holds the page navigator, the notice overlay and the
// long-lived objects that scopes hand to every page below it.
class AppRoot : public QWidget {
    Q_OBJECT
public:
    explicit AppRoot(QWidget* parent = nullptr);

    Navigator* navigator() const { return m_navigator; }
    NoticeOverlay* notices() const { return m_notices; }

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

    // The root of the window that holds `widget` (dialogs included), or the one root of the
    // program when the widget is not in a window yet.
    static AppRoot* of(const QWidget* widget);

private:
    Navigator* m_navigator;
    NoticeOverlay* m_notices;
    QList<QPointer<QObject>> m_provided;
};
