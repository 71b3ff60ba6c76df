/*
 * Builds the common frame of the account-bound pages and the small widgets their columns are made
 * of. A derived page hands its state over with attach(), and from then on a change the state
 * announces ends in render(). The first showing starts the watch on the sign-in state. An account
 * check keeps a fixed order: compare the account, let the page drop its input if it switched, run
 * the page's own steps, then draw.
 */
#include "gui/online/owned_learning_page.h"

#include "core/base/task.h"
#include "core/session/api_exception.h"
#include "core/session/app_state.h"
#include "gui/courses/course_detail_page.h"
#include "gui/session/app_scope.h"
#include "gui/ui/centered_column.h"
#include "gui/ui/message_dialog.h"
#include "gui/ui/navigator.h"
#include "gui/ui/page_top_bar.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/theme.h"

#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

OwnedLearningPage::OwnedLearningPage(const QString& prefix, const QString& title, const QString& refreshTip, QWidget* parent)
    : QWidget(parent), m_prefix(prefix)
{
    setObjectName(name(QStringLiteral("page")));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new PageTopBar(title, true, this);
    m_refresh = PageTopBar::iconButton(QStringLiteral("refresh"), refreshTip, name(QStringLiteral("refresh")),
                                       KorrinTheme::current().shell.topBarIcon, m_bar);
    // The state arrives later, through attach(), so it is looked up at the moment of the click;
    // without one the click does nothing.
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        if (m_state)
            startTask(this, m_state->load());
    });
    m_bar->addTrailing(m_refresh);
    column->addWidget(m_bar);

    auto* scroll = new CenteredColumn(880, false, this);
    scroll->setObjectName(name(QStringLiteral("body")));
    column->addWidget(scroll, 1);
    m_body = scroll->column();
    m_bodyLayout = scroll->columnLayout();
    m_bodyLayout->setContentsMargins(24, 12, 24, 32);
    m_bodyLayout->setSpacing(12);
}

OwnedLearningPage::~OwnedLearningPage()
{
    // The state is a child widget's object and goes only in the QWidget destructor, after this
    // body. Disconnecting first keeps a change announced by dispose() from calling render(), whose
    // override is already gone with the derived part.
    if (m_state) {
        disconnect(m_state, nullptr, this, nullptr);
        m_state->dispose();
    }
}

void OwnedLearningPage::attach(OwnedPageState* state)
{
    m_state = state;
    // Nothing is drawn here. The first render comes with the first showing or the first announced
    // change.
    connect(m_state, &OwnedPageState::changed, this, [this] { render(); });
}

AppState* OwnedLearningPage::appState() const
{
    return AppScope::maybeOf(this);
}

void OwnedLearningPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Later showings end here, so coming back to the page adds no second watch and repeats no
    // account check.
    if (m_watching)
        return;
    // Once: a page not under a root yet is watched from when it gets one.
    m_watching = true;
    AppScope::watch(this, [this] { dependenciesChanged(); });
    // Called directly, so the first check and drawing do not wait for a sign-in change.
    dependenciesChanged();
}

void OwnedLearningPage::dependenciesChanged()
{
    // Outside a root there is nothing to compare and the check is skipped, but the two calls below
    // still run. accountSwitched() comes before them so that the previous account's input is gone
    // when the page draws.
    if (AppState* state = appState(); state && m_state && m_state->checkAccount(*state))
        accountSwitched();
    accountChecked();
    render();
}

void OwnedLearningPage::openCourse(qint64 courseId, std::function<void()> onClosed)
{
    // Without a navigator nothing opens and `onClosed` does not run.
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    auto* page = new CourseDetailPage(courseId);
    if (onClosed) {
        // One connection per opened course, gone once that course page is.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(navigator, &Navigator::popped, this, [page, onClosed, connection](QWidget* popped) {
            // The signal reports whichever page was popped, so others are passed over. The pointer
            // is only compared, not followed.
            if (popped != page)
                return;
            // The handle sits behind a shared pointer because it gets its value after connect()
            // returns, when the lambda has already taken its copy.
            QObject::disconnect(*connection);
            onClosed();
        });
    }
    navigator->push(page);
}

namespace owned_page {

QPushButton* button(const QString& label, const QString& variant, const QString& objectName, QWidget* parent)
{
    auto* b = new QPushButton(plainButtonText(label), parent);
    b->setObjectName(objectName);
    b->setProperty("variant", variant);
    return b;
}

QToolButton* iconButton(const QString& glyph, const QString& tooltip, const QString& objectName, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setToolTip(tooltip);
    // The button shows only a glyph, so the tooltip also serves as the name a screen reader
    // speaks.
    b->setAccessibleName(tooltip);
    b->setIcon(KorrinTheme::icon(glyph, ThemeColor::onSurfaceVariant));
    b->setIconSize(QSize(22, 22));
    b->setFixedSize(40, 40);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("variant", QStringLiteral("icon"));
    return b;
}

QProgressBar* busyBar(const QString& objectName, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(objectName);
    // With minimum and maximum both 0, QProgressBar shows its moving busy state instead of a
    // percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    return bar;
}

QFrame* card(const QString& objectName, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(objectName);
    frame->setProperty("surface", QStringLiteral("card"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(6);
    return frame;
}

QCoro::Task<bool> confirm(QWidget* parent, const QString& name, const QString& title, const QString& text,
                          const QString& keep, const QString& yes)
{
    // The coroutine is suspended while the learner decides, and the dialog may be destroyed
    // meanwhile; the QPointer then reads null and deleteLater() is skipped. Keep every use of the
    // reference parameters before the co_await, since the caller's strings may be gone after it.
    QPointer<MessageDialog> dialog = new MessageDialog(title, parent);
    dialog->setObjectName(name);
    dialog->addLine(text);
    dialog->addButton(keep, 0, name + QStringLiteral("-keep"));
    dialog->addButton(yes, 1, name + QStringLiteral("-yes"), MessageDialog::Variant::danger);
    auto asked = dialog->ask();
    const int answer = co_await std::move(asked);
    if (dialog)
        dialog->deleteLater();
    // Only 1, the value of the yes button, confirms. Every other result counts as no.
    co_return answer == 1;
}

ClickableCard::ClickableCard(std::function<void()> onClick, const QString& objectName, QWidget* parent, const QString& surface)
    : QFrame(parent), m_onClick(std::move(onClick))
{
    setObjectName(objectName);
    setProperty("surface", surface);
    setCursor(Qt::PointingHandCursor);
    // Lets the card take focus by Tab as well as by click, which keyPressEvent() needs to receive
    // keys.
    setFocusPolicy(Qt::StrongFocus);
}

void ClickableCard::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // Acts on release and only with the pointer still on the card, so pressing, dragging off and
    // letting go cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onClick)
        m_onClick();
}

void ClickableCard::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && m_onClick) {
        m_onClick();
        return;
    }
    QFrame::keyPressEvent(event);
}

int cardSpacing(int wanted)
{
    // With a card margin of 4, a wanted 12 gives 12 - 8 = 4, and a wanted 6 gives 0 rather than
    // -2. A negative spacing would make a Qt box layout fall back to the style's default.
    return std::max(0, wanted - 2 * KorrinTheme::current().cardMargin);
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setProperty("divider", QStringLiteral("horizontal"));
    line->setFrameShape(QFrame::HLine);
    return line;
}

void setLine(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

Rows::Rows(const QString& objectName, QWidget* parent, int spacing) : QWidget(parent), m_column(new QVBoxLayout(this))
{
    setObjectName(objectName);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(spacing);
}

void Rows::clear()
{
    // Forgotten first, so that setButtonsEnabled() reaches only controls tracked for the new rows.
    m_buttons.clear();
    while (QLayoutItem* item = m_column->takeAt(0)) {
        // Add rows as widgets: for a nested layout only the layout would be deleted here, and its
        // widgets would stay behind.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setObjectName(QString());   // not found by name while it waits to be deleted
            for (QObject* child : w->findChildren<QObject*>())
                child->setObjectName(QString());
            w->deleteLater();
        }
        // takeAt() hands the item over to the caller. Deleting it leaves the widget alone, which
        // has its own deletion above.
        delete item;
    }
}

void Rows::setButtonsEnabled(bool enabled)
{
    // A control destroyed since it was tracked reads as null and is skipped.
    for (const auto& b : m_buttons)
        if (b)
            b->setEnabled(enabled);
}

} // namespace owned_page
