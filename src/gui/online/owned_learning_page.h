#pragma once

// The frame of a page whose content belongs to the signed-in account: a top bar with the title,
// a back button and a refresh button, one scrolling column, and the account check of its state
// (an OwnedPageState) on first showing and on every change of the sign-in state.

#include "core/online/owned_page_state.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class PageTopBar;
class QAbstractButton;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class OwnedLearningPage : public QWidget {
    Q_OBJECT
public:
    // `prefix` names the page's elements ("report" -> "report-page", "report-refresh").
    OwnedLearningPage(const QString& prefix, const QString& title, const QString& refreshTip, QWidget* parent = nullptr);
    ~OwnedLearningPage() override;

    OwnedPageState& pageState() const { return *m_state; }

protected:
    // The page's state, made by the page's constructor (a child of the page): every change it
    // announces is drawn.
    void attach(OwnedPageState* state);

    void showEvent(QShowEvent* event) override;
    // Runs after an account check that found another account, with the state already reset:
    // the page clears what the learner typed for the previous one.
    virtual void accountSwitched() {}
    // Runs after every account check (the page's own first-display steps).
    virtual void accountChecked() {}
    // Brings the widgets in line with the state.
    virtual void render() = 0;

    QToolButton* refreshButton() const { return m_refresh; }
    QWidget* bodyWidget() const { return m_body; }
    QVBoxLayout* body() const { return m_bodyLayout; }
    // The window's sign-in state, or nullptr outside a root.
    AppState* appState() const;
    // Pushes the course page for `courseId`; `onClosed` runs when it is popped and this page is
    // still there.
    void openCourse(qint64 courseId, std::function<void()> onClosed = {});

    const QString& prefix() const { return m_prefix; }
    QString name(const QString& part) const { return m_prefix + QLatin1Char('-') + part; }

private:
    void dependenciesChanged();

    OwnedPageState* m_state = nullptr;

    QString m_prefix;
    PageTopBar* m_bar;
    QToolButton* m_refresh;
    QWidget* m_body;
    QVBoxLayout* m_bodyLayout;
    bool m_watching = false;
};

// Pieces the account-bound pages build their columns from.
namespace owned_page {

QPushButton* button(const QString& label, const QString& variant, const QString& objectName, QWidget* parent);
// A round icon button in the theme's muted icon colour.
QToolButton* iconButton(const QString& glyph, const QString& tooltip, const QString& objectName, QWidget* parent);
// A thin indeterminate bar.
QProgressBar* busyBar(const QString& objectName, QWidget* parent);
// A card with a vertical layout (margins 16/12).
QFrame* card(const QString& objectName, QWidget* parent);
// A card (surface "card", or the given one) that runs `onClick` when clicked outside its buttons;
// a disabled card takes no clicks.
class ClickableCard : public QFrame {
public:
    ClickableCard(std::function<void()> onClick, const QString& objectName, QWidget* parent,
                  const QString& surface = QStringLiteral("card"));

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_onClick;
};

// Asks in a small dialog; true only for the yes button ("<name>-yes"; "<name>-keep" answers no).
QCoro::Task<bool> confirm(QWidget* parent, const QString& name, const QString& title, const QString& text,
                          const QString& keep, const QString& yes);
// The spacing between cards that already keep the theme's outer margin.
int cardSpacing(int wanted);
// A horizontal divider.
QFrame* divider(QWidget* parent);
// Shows `label` with `text`, or hides it when the text is empty.
void setLine(QLabel* label, const QString& text);

// A column of rows rebuilt from the state when its content changes. Old rows are hidden at once
// and deleted later: a row's button may be what started the change.
class Rows : public QWidget {
public:
    Rows(const QString& objectName, QWidget* parent, int spacing = 8);
    QVBoxLayout* column() const { return m_column; }
    void clear();
    // Controls of the rows that follow a busy flag.
    void track(QWidget* control) { m_buttons.append(control); }
    void setButtonsEnabled(bool enabled);

private:
    QVBoxLayout* m_column;
    QList<QPointer<QWidget>> m_buttons;
};

} // namespace owned_page
