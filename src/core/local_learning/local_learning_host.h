#pragma once

#include "core/local_learning/local_learning_screen.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

// What the learning engine asks of the screen that shows it: the learner's decisions, which
// only a dialog can take, and the pages it opens over the screen. Each task completes when its
// dialog or page has closed; a dialog closed by its window answers nothing.
class LocalLearningHost {
public:
    virtual ~LocalLearningHost() = default;

    // The screen is the one its window shows (no page lies over it).
    virtual bool isShown() const = 0;

    // The dialog when nothing is left to study, with the counts of cues, mastered and ignored:
    // true to study again, false to finish, none when dismissed.
    virtual QCoro::Task<std::optional<bool>> askCompletion(int total, int mastered, int ignored) = 0;
    // The note of cue `index`: the new text (empty removes the note), none when cancelled.
    virtual QCoro::Task<std::optional<QString>> askNote(int index, QString note) = 0;
    // The offset of all cues in milliseconds, starting from `offsetMs`; none when cancelled.
    virtual QCoro::Task<std::optional<qint64>> askSubtitleOffset(qint64 offsetMs) = 0;
    // Shows the screenshot of cue `index` while `picture` reads it (none: unreadable).
    virtual QCoro::Task<void> showScreenshot(int index, QCoro::Task<std::optional<QByteArray>> picture) = 0;

    // The screen has a page for the tool (the tools that open a page: export, review, history,
    // notebook, assistant).
    virtual bool hasToolPage(LocalLearningTool tool) const = 0;
    // Opens the tool's page over the screen.
    virtual QCoro::Task<void> openToolPage(LocalLearningTool tool) = 0;
    // Opens the program's settings over the screen.
    virtual QCoro::Task<void> openSettings() = 0;
};
