/*
 * Builds the dialogs of the learning screen and turns the way each one closes into a value. The
 * ask functions are coroutines: they fill a MessageDialog, await ask() and translate the number of
 * the pressed button into an optional. Their dialogs delete themselves on closing, so a result
 * that is more than a button number lives in a shared pointer held by both the coroutine and the
 * dialog's handlers. The screenshot viewer is a class of its own because its picture is handed
 * over through setPicture while it may already be open.
 */
#include "gui/local_learning/learning_dialogs.h"

#include "core/base/text_util.h"
#include "gui/ui/theme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>

#include <algorithm>
#include <memory>

namespace {

// Counted in QString units, which are UTF-16, so an emoji outside the basic plane uses two.
constexpr int kNoteLimit = 4000;
constexpr qint64 kOffsetLimitMs = 600000;

// Button numbers given to addButton and compared with the result of ask. first and second only
// tell the buttons apart: first continues the review in one dialog and cancels in another.
enum Answer { closed = 0, first = 1, second = 2 };

// Over the dark classic screen (its page has the property "look" = "dark") a dialog is dark too.
void takeScreenLook(MessageDialog* dialog, const QWidget* parent)
{
    if (!parent || parent->property("look").toString() != QLatin1String("dark"))
        return;
    dialog->setProperty("look", QStringLiteral("dark"));
    dialog->setStyleSheet(KorrinTheme::current().darkStyleSheet());
}

} // namespace

QCoro::Task<std::optional<bool>> askLocalCompletion(QWidget* parent, int total, int mastered, int ignored)
{
    auto* dialog = new MessageDialog(QStringLiteral("🎉 恭喜完成！"), parent);
    dialog->setObjectName(QStringLiteral("local-completion-dialog"));
    takeScreenLook(dialog, parent);
    // The dialog goes away after closing, so the code behind the await uses only the answer and
    // does not touch the dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->addLine(QStringLiteral("本次学习已完成\n共 %1 句，已学习 %2 句，已忽略 %3 句。").arg(total).arg(mastered).arg(ignored),
                    QStringLiteral("local-completion-text"));
    dialog->addButton(QStringLiteral("继续复习"), first, QStringLiteral("local-continue-review"));
    dialog->addButton(QStringLiteral("完成学习"), second, QStringLiteral("local-finish-learning"),
                      MessageDialog::Variant::filled);
    auto asking = dialog->ask();
    const int answer = co_await std::move(asking);
    // Has to come before the comparison below, where closing the dialog would otherwise count as
    // "完成学习".
    if (answer == closed)
        co_return std::nullopt;
    co_return answer == first;
}

QCoro::Task<std::optional<QString>> askLocalNote(QWidget* parent, int index, QString initial)
{
    auto* dialog = new MessageDialog(QStringLiteral("第 %1 句笔记").arg(index + 1), parent);
    dialog->setObjectName(QStringLiteral("local-note-dialog"));
    takeScreenLook(dialog, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* field = new QPlainTextEdit(dialog);
    field->setObjectName(QStringLiteral("local-note-field"));
    field->setPlaceholderText(QStringLiteral("写下生词、理解或跟读提醒"));
    field->setTabChangesFocus(true);
    field->setPlainText(initial.left(kNoteLimit));
    // Room for three to six lines of text, then the field scrolls. With a line of 20, a frame of 1
    // and a document margin of 4, the extra is 10 and the height runs from 70 to 130.
    const int line = QFontMetrics(field->font()).lineSpacing();
    const int frame = 2 * field->frameWidth() + int(2 * field->document()->documentMargin());
    field->setMinimumHeight(3 * line + frame);
    field->setMaximumHeight(6 * line + frame);
    field->setMinimumWidth(420);
    auto* counter = new QLabel(dialog);
    counter->setObjectName(QStringLiteral("local-note-counter"));
    counter->setAlignment(Qt::AlignRight);
    const auto count = [field, counter] {
        // The field takes no more than the limit, whatever way the text comes in.
        if (field->toPlainText().size() > kNoteLimit) {
            // setPlainText moves the cursor to the start, so its place is taken first and restored
            // after. Pasting 10 characters at the end of 3995 puts it at 4005, which becomes 4000,
            // and the last 5 are dropped. setPlainText also emits textChanged and so runs this
            // function again, but the text is then within the limit and it goes no deeper.
            QTextCursor cursor = field->textCursor();
            const int at = std::min(cursor.position(), kNoteLimit);
            field->setPlainText(field->toPlainText().left(kNoteLimit));
            cursor.setPosition(at);
            field->setTextCursor(cursor);
        }
        counter->setText(QStringLiteral("%1/%2").arg(field->toPlainText().size()).arg(kNoteLimit));
    };
    QObject::connect(field, &QPlainTextEdit::textChanged, counter, count);
    // The initial text was set before the connection, so the counter needs this first call.
    count();
    dialog->addWidget(field);
    dialog->addWidget(counter);
    dialog->addButton(QStringLiteral("取消"), first, QStringLiteral("local-note-cancel"));
    QPushButton* save = dialog->addButton(QStringLiteral("保存"), second, QStringLiteral("local-note-save"),
                                          MessageDialog::Variant::filled);
    // Enter makes a new line in the note; only the button saves.
    save->setDefault(false);
    field->moveCursor(QTextCursor::End);
    field->setFocus(Qt::OtherFocusReason);

    QPointer<QPlainTextEdit> edit(field);
    // Stays empty unless the note is saved. A saved note without text is a set optional holding an
    // empty string, which keeps removing a note apart from cancelling.
    auto answer = std::make_shared<std::optional<QString>>();
    // Read as the dialog closes, before it goes.
    QObject::connect(dialog, &QDialog::finished, dialog, [answer, edit](int result) {
        if (result == second && edit)
            *answer = text::trim(edit->toPlainText());
    });
    // Asked only after the handler above is connected, so it is in place before the dialog can
    // finish.
    auto asking = dialog->ask();
    co_await std::move(asking);
    co_return *answer;
}

QCoro::Task<std::optional<bool>> askLocalCloseUnsaved(QWidget* parent)
{
    auto* dialog = new MessageDialog(QStringLiteral("学习记录尚未保存"), parent);
    dialog->setObjectName(QStringLiteral("local-close-unsaved-dialog"));
    takeScreenLook(dialog, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Short lines, so the dialog fits a narrow window.
    dialog->addLine(QStringLiteral("学习记录暂未保存，请检查设备剩余空间后重试。\n"
                                   "仍然关闭将丢失尚未保存的学习进度：\n"
                                   "完成的句子、学习时长和播放位置。"),
                    QStringLiteral("local-close-unsaved-text"));
    dialog->addButton(QStringLiteral("仍然关闭"), first, QStringLiteral("local-close-anyway"),
                      MessageDialog::Variant::dangerText);
    QPushButton* retry = dialog->addButton(QStringLiteral("重试保存"), second, QStringLiteral("local-close-retry"),
                                           MessageDialog::Variant::filled);
    // The focus starts on the retry, so a hasty Enter does not give up the progress.
    retry->setFocus(Qt::OtherFocusReason);
    auto asking = dialog->ask();
    const int answer = co_await std::move(asking);
    // Closing the dialog is no consent to lose progress: the page then stays open and does nothing
    // more.
    if (answer == closed)
        co_return std::nullopt;
    co_return answer == first;
}

// The minus sign comes with the number, so only the plus is added here. Zero counts as positive
// and gets one too.
QString localOffsetText(qint64 ms)
{
    return (ms >= 0 ? QStringLiteral("+") : QString()) + text::oneDecimal(ms, 1000) + QStringLiteral(" 秒");
}

QCoro::Task<std::optional<qint64>> askLocalSubtitleOffset(QWidget* parent, qint64 initialMs)
{
    auto* dialog = new MessageDialog(QStringLiteral("调整字幕时间"), parent);
    dialog->setObjectName(QStringLiteral("local-offset-dialog"));
    takeScreenLook(dialog, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->addLine(QStringLiteral("正值让字幕对应的播放时间延后，负值让播放时间提前。"));
    // Shared by the step buttons and this coroutine, so the value is still there once the dialog
    // is gone. An initial offset outside the limits starts at the nearest one: 700000 becomes
    // 600000.
    auto value = std::make_shared<qint64>(std::clamp(initialMs, -kOffsetLimitMs, kOffsetLimitMs));
    auto* shown = new QLabel(localOffsetText(*value), dialog);
    shown->setObjectName(QStringLiteral("local-offset-value"));
    shown->setAlignment(Qt::AlignCenter);
    QFont big = shown->font();
    big.setPixelSize(24);
    big.setWeight(QFont::Bold);
    shown->setFont(big);
    dialog->addWidget(shown);
    auto* steps = new QWidget(dialog);
    auto* row = new QHBoxLayout(steps);
    row->setContentsMargins(0, 0, 0, 0);
    // Captures by reference because it is only called while this function sets up the row. The
    // click handler inside lives longer and therefore copies its pointers and the change function.
    const auto step = [&](const QString& text, const QString& name, std::function<qint64(qint64)> change) {
        auto* button = new QPushButton(text, steps);
        button->setObjectName(name);
        button->setProperty("variant", QStringLiteral("tonal"));
        // Push buttons in a dialog are auto-default, so Enter would otherwise press a step button
        // that has the focus.
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, shown, [value, shown, change] {
            *value = std::clamp(change(*value), -kOffsetLimitMs, kOffsetLimitMs);
            shown->setText(localOffsetText(*value));
        });
        row->addWidget(button);
    };
    step(QStringLiteral("提前 0.1 秒"), QStringLiteral("local-offset-earlier"), [](qint64 v) { return v - 100; });
    step(QStringLiteral("延后 0.1 秒"), QStringLiteral("local-offset-later"), [](qint64 v) { return v + 100; });
    step(QStringLiteral("重置"), QStringLiteral("local-offset-reset"), [](qint64) { return qint64(0); });
    dialog->addWidget(steps);
    dialog->addButton(QStringLiteral("取消"), first, QStringLiteral("local-offset-cancel"));
    dialog->addButton(QStringLiteral("应用"), second, QStringLiteral("local-offset-apply"), MessageDialog::Variant::filled);
    auto asking = dialog->ask();
    const int answer = co_await std::move(asking);
    // Cancelling and closing give the same answer here, so only the apply button is told apart.
    if (answer != second)
        co_return std::nullopt;
    co_return *value;
}

LocalScreenshotDialog::LocalScreenshotDialog(int index, QWidget* parent)
    : MessageDialog(QStringLiteral("第 %1 句截图").arg(index + 1), parent)
{
    setObjectName(QStringLiteral("local-screenshot-dialog"));
    takeScreenLook(this, parent);
    auto* area = new QStackedWidget(this);
    // The size is fixed, so the dialog does not jump when the picture replaces the progress bar.
    area->setFixedSize(800, 400);
    m_reading = new QProgressBar(area);
    m_reading->setObjectName(QStringLiteral("local-screenshot-reading"));
    m_reading->setRange(0, 0);
    m_reading->setTextVisible(false);
    m_reading->setFixedHeight(4);
    m_picture = new QLabel(area);
    m_picture->setObjectName(QStringLiteral("local-screenshot-picture"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setTextFormat(Qt::PlainText);
    // The first page added to a stack becomes the current one, so the progress bar has to go in
    // before the picture.
    area->addWidget(m_reading);
    area->addWidget(m_picture);
    addWidget(area);
    addButton(QStringLiteral("关闭"), 1, QStringLiteral("local-screenshot-close"), Variant::filled);
}

void LocalScreenshotDialog::setPicture(const std::optional<QByteArray>& jpeg)
{
    QPixmap picture;
    if (jpeg && !jpeg->isEmpty())
        picture.loadFromData(*jpeg, "JPEG");
    // Missing, empty and undecodable bytes all leave the pixmap null and end in the message. A
    // valid picture is scaled to fit, up as well as down: 1600 x 900 becomes 711 x 400.
    if (picture.isNull())
        m_picture->setText(QStringLiteral("截图无法读取"));
    else
        m_picture->setPixmap(picture.scaled(800, 400, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The cast relies on the label being a direct page of the stack; putting a widget between them
    // would break it.
    static_cast<QStackedWidget*>(m_picture->parentWidget())->setCurrentWidget(m_picture);
}
