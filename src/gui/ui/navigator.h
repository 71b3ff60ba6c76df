#pragma once

#include <QCoro/QCoroTask>
#include <QStackedWidget>
#include <QVariant>

// Pages that may refuse to be left (busy work, unsaved edits) implement this.
class BackGuard {
public:
    virtual ~BackGuard() = default;
    // Called before the page is popped by Escape or a back action; false keeps it.
    virtual bool allowBack() = 0;
};

// Pages with work that must end before the window closes (a learning session's last save).
class WindowCloseGuard {
public:
    virtual ~WindowCloseGuard() = default;
    // Asked when the window is about to close; false keeps it open. A page that refuses finishes
    // its work and then asks again through AppRoot::closeWindowWhenIdle.
    virtual bool allowWindowClose() = 0;
};

// The stack of pages inside the one window: a root page and pages pushed over it.
// A popped page is deleted later; its result goes to whoever waits for it.
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // Replaces the root page; pushed pages stay above it.
    void setRoot(QWidget* page);
    QWidget* root() const { return m_root; }

    void push(QWidget* page);
    // Pushes the page and completes with the result it is popped with (an invalid QVariant when
    // it is popped without one or destroyed, or when the navigator is destroyed).
    QCoro::Task<QVariant> pushAndWait(QWidget* page);

    // Pops the top page when it is not the root. Ignores a page that is not on top.
    void pop(const QVariant& result = {});
    bool popPage(QWidget* page, const QVariant& result = {});
    // Pops the top page if its BackGuard allows it. Returns whether it was popped.
    bool back();
    // Pops every pushed page.
    void popToRoot();
    // Asks the pushed pages, top first, whether the window may close; the first refusal ends it.
    bool allowWindowClose();

    QWidget* top() const;
    int depth() const { return int(m_pushed.size()); }

    static Navigator* of(const QWidget* widget);

Q_SIGNALS:
    void popped(QWidget* page, const QVariant& result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_root = nullptr;
    QList<QWidget*> m_pushed;
    // The Escape being handled closed a popup (a drop-down's list, a menu).
    bool m_escapeSpent = false;
};
