#pragma once

#include "core/local_media/local_media_library.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// The small dialogs of the library page. Each is window-modal over `parent` and completes when
// it closes; a dismissed dialog answers like its cancel button.
namespace library_dialogs {

// One text field (at most 120 characters) with "取消" and "保存". Saving a text that is empty
// after trimming shows "请输入{label}" and keeps the dialog open. The trimmed text, or nothing.
QCoro::Task<std::optional<QString>> askText(QWidget* parent, QString title, QString label, QString initial);

// How an answer looks: one that removes something is drawn in the theme's error colour.
enum class AnswerTone { plain, destructive };

// "取消" and the emphasised action; true only for the action.
QCoro::Task<bool> confirm(QWidget* parent, QString title, QString message, QString action, AnswerTone tone);

// "取消" and two answers, the second emphasised: 1 or 2 for them, 0 for "取消" or a dismissed
// dialog. `key` names the dialog ("<key>-dialog") and its cancel button ("<key>-cancel");
// `firstKey` and `secondKey` name the answer buttons.
QCoro::Task<int> choose(QWidget* parent, QString key, QString title, QString message, QString first,
                        QString firstKey, AnswerTone firstTone, QString second, QString secondKey);

// The sort preferences, edited on a copy; the edited copy on "保存", nothing on "取消".
QCoro::Task<std::optional<LocalLibraryPreferences>> sortPreferences(QWidget* parent,
                                                                    LocalLibraryPreferences preferences);

// The remembered directories to choose one from; nothing when dismissed.
QCoro::Task<std::optional<LocalScanDirectory>> chooseDirectory(QWidget* parent, QList<LocalScanDirectory> directories);

// The import result with its per-file messages in a scrolling text, and "知道了".
QCoro::Task<void> importResult(QWidget* parent, QString title, QStringList messages);

} // namespace library_dialogs
