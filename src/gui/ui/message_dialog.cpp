/*
 * Builds a modal question from a heading, a column of lines and a row of buttons, and turns the
 * way it is closed into an integer for a coroutine caller. The constructor creates the two layouts
 * that addLine, addWidget and addButton fill later, so content appears in the order of the calls.
 * A clicked button sends its answer through the optional close check to done(), and the finished
 * signal that follows resumes ask().
 */
#include "gui/ui/message_dialog.h"

#include "core/base/task.h"
#include "gui/ui/icons.h"
#include "gui/ui/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

MessageDialog::MessageDialog(const QString& title, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(title);
    setModal(true);
    setMinimumWidth(360);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(0);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("dialog-title"));
    heading->setTextFormat(Qt::PlainText);
    QFont f = heading->font();
    f.setPixelSize(22);
    f.setWeight(QFont::Bold);
    heading->setFont(f);
    column->addWidget(heading);
    column->addSpacing(16);
    m_lines = new QVBoxLayout;
    m_lines->setSpacing(8);
    column->addLayout(m_lines);
    column->addSpacing(24);
    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(8);
    // The stretch comes first and takes the spare width, so buttons added after it gather at the
    // right edge.
    m_buttons->addStretch();
    column->addLayout(m_buttons);
}

QWidget* MessageDialog::addLine(const QString& text, const QString& objectName)
{
    auto* line = new QLabel(text, this);
    line->setObjectName(objectName);
    line->setProperty("role", QStringLiteral("dialog-line"));
    // Left to itself, QLabel guesses the format and would render a text that looks like HTML as
    // markup.
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    QFont f = line->font();
    f.setPixelSize(14);
    line->setFont(f);
    m_lines->addWidget(line);
    return line;
}

QPushButton* MessageDialog::addButton(const QString& text, int answer, const QString& objectName,
                                      Variant variant, const QString& glyph)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    const char* name = "filled";
    switch (variant) {
    case Variant::text: name = "text"; break;
    case Variant::tonal: name = "tonal"; break;
    case Variant::filled: name = "filled"; break;
    case Variant::danger: name = "danger"; break;
    case Variant::dangerText: name = "danger-text"; break;
    }
    button->setProperty("variant", QString::fromLatin1(name));
    if (!glyph.isEmpty())
        button->setIcon(icons::icon(glyph, KorrinTheme::current().dialog.icon, 18));
    // Enter presses the button that has the focus, and the emphasised one when the focus is
    // elsewhere (in a field): a learner who moved to "取消" never removes by pressing Enter.
    button->setAutoDefault(true);
    button->setDefault(variant == Variant::filled || variant == Variant::danger);
    // The check is looked up at click time, so it may be set after the buttons are added. Escape
    // and the window's own close button go through reject() instead, so the check is not asked for
    // them.
    connect(button, &QPushButton::clicked, this, [this, answer] {
        if (!m_closeCheck || m_closeCheck(answer))
            done(answer);
    });
    m_buttons->addWidget(button);
    return button;
}

bool MessageDialog::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest && isVisible()) {
        // Wrapped lines make the needed height depend on the width, so it is computed for the
        // present width. The dialog only grows: at height 200, a need of 230 resizes it to 230,
        // while a need of 180 changes nothing.
        const int needed = hasHeightForWidth() ? heightForWidth(width()) : sizeHint().height();
        if (height() < needed)
            resize(width(), needed);
    }
    return handled;
}

void MessageDialog::addWidget(QWidget* widget)
{
    widget->setParent(this);
    m_lines->addWidget(widget);
}

QCoro::Task<int> MessageDialog::ask()
{
    // The dialog can be destroyed while the coroutine is suspended; after the wait, this pointer
    // tells whether the object may still be touched.
    QPointer<MessageDialog> self(this);
    // Deleted on close, the dialog would be gone before its answer is read: it counts as
    // unanswered then. Delete it once the answer is in.
    const bool deleteAfter = testAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowModality(Qt::WindowModal);
    auto closing = signalOrDestroyed(this, &QDialog::finished);
    open();
    // A dialog destroyed unanswered (closed with its window) answers 0 like any other close.
    const std::optional<int> answer = co_await std::move(closing);
    // The coroutine may resume while the dialog is still emitting finished, so deletion waits for
    // the event loop.
    if (self && deleteAfter)
        deleteLater();
    co_return self && answer ? *answer : 0;
}
