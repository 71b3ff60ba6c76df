/*
 * Builds the page's modal dialogs, which share one path: create a MessageDialog, fill it, give its
 * answers numbers, await ask() and turn the number into the result. The dialog is held in a
 * QPointer because it can be destroyed together with its parent during the wait. After the wait
 * its widgets may be read only if that pointer is still set, while the answer and the coroutine's
 * own copies stay usable. A dialog that still exists is then released with deleteLater().
 */
#include "gui/local_media/library_dialogs.h"

#include "core/base/text_util.h"
#include "gui/ui/layout_button.h"
#include "gui/ui/message_dialog.h"
#include "gui/ui/plain_label.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace library_dialogs {

namespace {

// The numbers that ask() gives back. Cancel is 0 and real answers start at 1, which lets
// chooseDirectory() number its rows upwards from kAccept.
constexpr int kCancel = 0;
constexpr int kAccept = 1;

} // namespace

// The strings are taken by value, here and in the other dialogs: the coroutine can still be
// waiting when the caller's arguments are gone, and only the copies in its frame live on.
QCoro::Task<std::optional<QString>> askText(QWidget* parent, QString title, QString label, QString initial)
{
    QPointer<MessageDialog> dialog = new MessageDialog(title, parent);
    dialog->setObjectName(QStringLiteral("text-dialog"));
    dialog->setMinimumWidth(420);
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(plainLabel(label, box, {.role = QStringLiteral("caption")}));
    auto* field = new QLineEdit(initial, box);
    field->setObjectName(QStringLiteral("text-dialog-field"));
    // An initial text longer than the limit, such as a long directory name, is cut to 120 when the
    // limit is set.
    field->setMaxLength(120);
    field->setPlaceholderText(label);
    column->addWidget(field);
    auto* error = new QLabel(box);
    error->setObjectName(QStringLiteral("text-dialog-error"));
    // Plain text keeps a label with angle brackets from being read as markup.
    error->setTextFormat(Qt::PlainText);
    error->setProperty("role", QStringLiteral("error"));
    error->hide();
    column->addWidget(error);
    dialog->addWidget(box);
    dialog->addButton(QStringLiteral("取消"), kCancel, QStringLiteral("text-dialog-cancel"));
    // The emphasised button: Enter in the field saves.
    dialog->addButton(QStringLiteral("保存"), kAccept, QStringLiteral("text-dialog-save"), MessageDialog::Variant::filled);
    // Built before the wait and copied into the check: the label "专辑名称" gives "请输入专辑名称".
    const QString missing = QStringLiteral("请输入") + label;
    // Asked before the dialog closes; false keeps it open. Answers other than saving pass at once,
    // so an empty field never blocks cancelling. A field holding only spaces is refused, while "
    // Jazz " passes and is returned as "Jazz".
    dialog->setCloseCheck([field, error, missing](int answer) {
        if (answer != kAccept || !text::trim(field->text()).isEmpty())
            return true;
        error->setText(missing);
        error->show();
        return false;
    });
    // With the initial text selected, typing replaces it and Enter keeps it.
    field->setFocus();
    field->selectAll();

    auto asked = dialog->ask();
    const int answer = co_await std::move(asked);
    std::optional<QString> value;
    // The field belongs to the dialog, so its text can be read only while the dialog exists. If
    // the dialog went away with its parent, the result is empty whatever the answer was.
    if (dialog) {
        if (answer == kAccept)
            value = text::trim(field->text());
        dialog->deleteLater();
    }
    co_return value;
}

QCoro::Task<bool> confirm(QWidget* parent, QString title, QString message, QString action, AnswerTone tone)
{
    QPointer<MessageDialog> dialog = new MessageDialog(title, parent);
    dialog->setObjectName(QStringLiteral("confirm-dialog"));
    dialog->setMaximumWidth(520);
    dialog->addLine(message, QStringLiteral("confirm-dialog-message"));
    dialog->addButton(QStringLiteral("取消"), kCancel, QStringLiteral("confirm-dialog-cancel"));
    // The tone changes only how the button is drawn; its answer number is the same.
    dialog->addButton(action, kAccept, QStringLiteral("confirm-dialog-accept"),
                      tone == AnswerTone::destructive ? MessageDialog::Variant::danger : MessageDialog::Variant::filled);
    auto asked = dialog->ask();
    const int answer = co_await std::move(asked);
    if (dialog)
        dialog->deleteLater();
    // Needs no dialog any more, as the answer is already a local copy.
    co_return answer == kAccept;
}

QCoro::Task<int> choose(QWidget* parent, QString key, QString title, QString message, QString first,
                        QString firstKey, AnswerTone firstTone, QString second, QString secondKey)
{
    QPointer<MessageDialog> dialog = new MessageDialog(title, parent);
    // The key "arrangement", for example, gives "arrangement-dialog" here and "arrangement-cancel"
    // below.
    dialog->setObjectName(key + QStringLiteral("-dialog"));
    dialog->setMaximumWidth(560);
    dialog->addLine(message);
    // These numbers go back to the caller unchanged. The directory import compares them with its
    // own enum, so 0, 1 and 2 must keep their meaning.
    dialog->addButton(QStringLiteral("取消"), 0, key + QStringLiteral("-cancel"));
    // The first answer is a text button even when destructive, which leaves the second as the only
    // filled one.
    dialog->addButton(first, 1, firstKey,
                      firstTone == AnswerTone::destructive ? MessageDialog::Variant::dangerText : MessageDialog::Variant::text);
    dialog->addButton(second, 2, secondKey, MessageDialog::Variant::filled);
    auto asked = dialog->ask();
    const int answer = co_await std::move(asked);
    if (dialog)
        dialog->deleteLater();
    co_return answer;
}

QCoro::Task<std::optional<LocalLibraryPreferences>> sortPreferences(QWidget* parent,
                                                                    LocalLibraryPreferences preferences)
{
    QPointer<MessageDialog> dialog = new MessageDialog(QStringLiteral("排序设置"), parent);
    dialog->setObjectName(QStringLiteral("sort-dialog"));
    dialog->setMinimumWidth(400);
    // Shared by the handlers below and this coroutine, so the edits outlive the widgets. The
    // parameter itself keeps the original values, which the initial choices are read from.
    auto working = std::make_shared<LocalLibraryPreferences>(preferences);

    auto* box = new QWidget;
    auto* form = new QFormLayout(box);
    form->setContentsMargins(0, 0, 0, 0);
    form->setHorizontalSpacing(16);
    form->setVerticalSpacing(12);
    // A label as tall as its combo box's row, its text in the middle (a form puts a short label at
    // the top of a taller field).
    auto rowLabel = [box](const QString& text) {
        QLabel* label = plainLabel(text, box, {.role = QStringLiteral("caption")});
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return label;
    };

    auto* albumSort = new QComboBox(box);
    albumSort->setObjectName(QStringLiteral("sort-album"));
    // The order here is the order shown. The enum value travels as item data, so the rows need not
    // follow the order of the enum.
    const QList<std::pair<QString, LocalAlbumSort>> albumSorts{{QStringLiteral("专辑名称"), LocalAlbumSort::name},
                                                               {QStringLiteral("媒体数量"), LocalAlbumSort::mediaCount},
                                                               {QStringLiteral("学习进度"), LocalAlbumSort::progress}};
    for (const auto& [text, value] : albumSorts) {
        albumSort->addItem(text, int(value));
        // The item just added is at count() - 1: for mediaCount the match comes when two items are
        // in, which selects index 1. Without a match the box stays on its first row, while the
        // working copy keeps its stored value.
        if (value == preferences.albumSort())
            albumSort->setCurrentIndex(albumSort->count() - 1);
    }
    // Connected after the rows are filled, so that setting the initial row does not count as an
    // edit. Each handler starts from the working copy as the earlier edits left it and names only
    // its own field.
    QObject::connect(albumSort, &QComboBox::currentIndexChanged, box, [albumSort, working] {
        *working = working->copyWith({.albumSort = LocalAlbumSort(albumSort->currentData().toInt())});
    });
    form->addRow(rowLabel(QStringLiteral("专辑排序")), albumSort);

    auto* albumAscending = new QCheckBox(QStringLiteral("专辑升序"), box);
    albumAscending->setObjectName(QStringLiteral("sort-album-ascending"));
    albumAscending->setChecked(preferences.albumAscending());
    QObject::connect(albumAscending, &QCheckBox::toggled, box,
                     [working](bool on) { *working = working->copyWith({.albumAscending = on}); });
    // The empty label puts the check box in the field column, below the combo box it belongs to.
    form->addRow(QString(), albumAscending);

    auto* mediaSort = new QComboBox(box);
    mediaSort->setObjectName(QStringLiteral("sort-media"));
    const QList<std::pair<QString, LocalMediaSort>> mediaSorts{{QStringLiteral("媒体名称"), LocalMediaSort::name},
                                                               {QStringLiteral("导入时间"), LocalMediaSort::imported},
                                                               {QStringLiteral("字幕句数"), LocalMediaSort::subtitles},
                                                               {QStringLiteral("学习进度"), LocalMediaSort::progress}};
    // Filled and matched before its handler is connected, as for the albums: progress is the
    // fourth entry and selects index 3.
    for (const auto& [text, value] : mediaSorts) {
        mediaSort->addItem(text, int(value));
        if (value == preferences.mediaSort())
            mediaSort->setCurrentIndex(mediaSort->count() - 1);
    }
    QObject::connect(mediaSort, &QComboBox::currentIndexChanged, box, [mediaSort, working] {
        *working = working->copyWith({.mediaSort = LocalMediaSort(mediaSort->currentData().toInt())});
    });
    form->addRow(rowLabel(QStringLiteral("媒体排序")), mediaSort);

    auto* mediaAscending = new QCheckBox(QStringLiteral("媒体升序"), box);
    mediaAscending->setObjectName(QStringLiteral("sort-media-ascending"));
    mediaAscending->setChecked(preferences.mediaAscending());
    QObject::connect(mediaAscending, &QCheckBox::toggled, box,
                     [working](bool on) { *working = working->copyWith({.mediaAscending = on}); });
    form->addRow(QString(), mediaAscending);

    dialog->addWidget(box);
    dialog->addButton(QStringLiteral("取消"), kCancel, QStringLiteral("sort-cancel"));
    dialog->addButton(QStringLiteral("保存"), kAccept, QStringLiteral("sort-save"), MessageDialog::Variant::filled);
    auto asked = dialog->ask();
    const int answer = co_await std::move(asked);
    if (dialog)
        dialog->deleteLater();
    // Edits made before cancelling sit only in the working copy and are dropped with it.
    if (answer != kAccept)
        co_return std::nullopt;
    co_return *working;
}

QCoro::Task<std::optional<LocalScanDirectory>> chooseDirectory(QWidget* parent, QList<LocalScanDirectory> directories)
{
    QPointer<MessageDialog> dialog = new MessageDialog(QStringLiteral("重新扫描目录"), parent);
    dialog->setObjectName(QStringLiteral("rescan-dialog"));
    dialog->setMinimumWidth(460);
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // A row's number is its position in this coroutine's own copy of the list, which does not
    // change during the wait, so the answer still points at the entry that was shown.
    for (int i = 0; i < directories.size(); ++i) {
        const auto& entry = directories[i];
        auto* option = new LayoutButton(list);
        option->setObjectName(QStringLiteral("rescan-option-%1").arg(i));
        option->setCursor(Qt::PointingHandCursor);
        option->setProperty("option", true);
        auto* lines = new QVBoxLayout(option);
        lines->setContentsMargins(12, 8, 12, 8);
        lines->setSpacing(2);
        auto* album = new QLabel(entry.album(), option);
        // Album names and paths are shown letter for letter; a label left to detect the format
        // could take some of them for markup.
        album->setTextFormat(Qt::PlainText);
        album->setProperty("option", QStringLiteral("album"));
        auto* path = new QLabel(entry.path(), option);
        path->setTextFormat(Qt::PlainText);
        path->setProperty("option", QStringLiteral("detail"));
        auto* arrangement = new QLabel(entry.splitSubdirectories() ? QStringLiteral("按子目录分专辑")
                                                                   : QStringLiteral("导入到同一专辑"),
                                       option);
        arrangement->setTextFormat(Qt::PlainText);
        arrangement->setProperty("option", QStringLiteral("detail"));
        for (QLabel* l : {album, path, arrangement}) {
            // Mouse events go through the labels to the button beneath, so the whole row acts as
            // one target.
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
            lines->addWidget(l);
        }
        // Clicking a row closes the dialog with that row's answer: row 0 gives 1 and row 2 gives
        // 3. 0 stays free for a dismissed dialog.
        QObject::connect(option, &QPushButton::clicked, dialog, [dialog, i] { dialog->done(kAccept + i); });
        column->addWidget(option);
    }
    dialog->addWidget(list);
    auto asked = dialog->ask();
    const int answer = co_await std::move(asked);
    if (dialog)
        dialog->deleteLater();
    // Undoes the row numbering: 3 becomes index 2, and a dismissal, 0, becomes -1 and yields
    // nothing. With an empty list no index passes the check.
    const int index = answer - kAccept;
    if (index < 0 || index >= directories.size())
        co_return std::nullopt;
    co_return directories[index];
}

QCoro::Task<void> importResult(QWidget* parent, QString title, QStringList messages)
{
    QPointer<MessageDialog> dialog = new MessageDialog(title, parent);
    dialog->setObjectName(QStringLiteral("import-result-dialog"));
    dialog->setMinimumWidth(520);
    auto* text = new QPlainTextEdit;
    text->setObjectName(QStringLiteral("import-result-messages"));
    text->setReadOnly(true);
    // A blank line separates the messages, so one that runs over several lines still reads as a
    // unit.
    text->setPlainText(messages.join(QStringLiteral("\n\n")));
    text->setMinimumHeight(160);
    // The text area stays between 160 and 360 pixels high; a longer report scrolls inside it
    // instead of stretching the dialog.
    text->setMaximumHeight(360);
    dialog->addWidget(text);
    dialog->addButton(QStringLiteral("知道了"), kAccept, QStringLiteral("import-result-ok"),
                      MessageDialog::Variant::filled);
    auto asked = dialog->ask();
    // The answer is dropped, since closing the report in whatever way means the same.
    co_await std::move(asked);
    if (dialog)
        dialog->deleteLater();
}

} // namespace library_dialogs
