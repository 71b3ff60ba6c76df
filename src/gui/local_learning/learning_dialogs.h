#pragma once

#include "gui/ui/message_dialog.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QLabel;
class QProgressBar;

// The learning screen's own dialogs. Each opens window-modal over `parent` and completes when
// it closes; a dialog closed by its window answers nothing.

// "🎉 恭喜完成！" with the counts of cues, mastered and ignored: true for "继续复习", false for
// "完成学习", none when closed otherwise.
QCoro::Task<std::optional<bool>> askLocalCompletion(QWidget* parent, int total, int mastered, int ignored);

// The note of cue `index` (from 0), at most 4000 characters: the trimmed text when saved (empty
// removes the note), none when cancelled.
QCoro::Task<std::optional<QString>> askLocalNote(QWidget* parent, int index, QString initial);

// "调整字幕时间": the offset in milliseconds, in steps of 0.1 second within ±600 seconds, when
// applied; none when cancelled.
QCoro::Task<std::optional<qint64>> askLocalSubtitleOffset(QWidget* parent, qint64 initialMs);

// "学习记录尚未保存", when the window is closed and the last save failed: what is lost by closing,
// true for "仍然关闭", false for "重试保存" (the one Enter presses), none when closed otherwise.
QCoro::Task<std::optional<bool>> askLocalCloseUnsaved(QWidget* parent);

// The offset as the dialog shows it: "+1.5 秒", "-0.3 秒".
QString localOffsetText(qint64 ms);

// The screenshot of cue `index`: a progress bar until setPicture, then the picture, or
// "截图无法读取" when there is none.
class LocalScreenshotDialog : public MessageDialog {
    Q_OBJECT
public:
    LocalScreenshotDialog(int index, QWidget* parent);

    void setPicture(const std::optional<QByteArray>& jpeg);

private:
    QLabel* m_picture;
    QProgressBar* m_reading;
};
