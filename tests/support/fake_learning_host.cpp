/*
 * Plays the user's side of the engine's dialogs and pages. Each call first logs one line in
 * `asked`, then passes through waitWhileHeld(), and where a result is expected returns the member
 * the test filled in. Since QCoro tasks start running at the call, the log entry is there even
 * while the dialog is still held open.
 */
#include "support/fake_learning_host.h"

#include "core/base/task.h"

namespace test_support {

namespace {

QString toolName(LocalLearningTool tool)
{
    switch (tool) {
    case LocalLearningTool::exportSubtitles:
        return QStringLiteral("export");
    case LocalLearningTool::review:
        return QStringLiteral("review");
    case LocalLearningTool::history:
        return QStringLiteral("history");
    case LocalLearningTool::notebook:
        return QStringLiteral("notebook");
    case LocalLearningTool::assistant:
        return QStringLiteral("assistant");
    case LocalLearningTool::note:
        return QStringLiteral("note");
    case LocalLearningTool::screenshot:
        return QStringLiteral("screenshot");
    case LocalLearningTool::viewScreenshot:
        return QStringLiteral("view-screenshot");
    }
    return {};
}

} // namespace

QCoro::Task<void> FakeLearningHost::waitWhileHeld()
{
    // `hold` is read once, as the dialog opens: clearing it later does not release a waiting
    // dialog, for that closed() has to be emitted.
    if (!hold)
        co_return;
    auto closing = signalOrDestroyed(this, &FakeLearningHost::closed);
    co_await std::move(closing);
}

QCoro::Task<std::optional<bool>> FakeLearningHost::askCompletion(int total, int mastered, int ignored)
{
    asked << QStringLiteral("completion %1 %2 %3").arg(total).arg(mastered).arg(ignored);
    auto waiting = waitWhileHeld();
    co_await std::move(waiting);
    co_return std::optional<bool>(completionAnswer);
}

QCoro::Task<std::optional<QString>> FakeLearningHost::askNote(int index, QString note)
{
    // The note goes in last, so a %1 or %2 within its text is kept as it is.
    asked << QStringLiteral("note %1 %2").arg(index).arg(note);
    auto waiting = waitWhileHeld();
    co_await std::move(waiting);
    co_return std::optional<QString>(noteAnswer);
}

QCoro::Task<std::optional<qint64>> FakeLearningHost::askSubtitleOffset(qint64 offsetMs)
{
    asked << QStringLiteral("offset %1").arg(offsetMs);
    auto waiting = waitWhileHeld();
    co_await std::move(waiting);
    co_return std::optional<qint64>(offsetAnswer);
}

QCoro::Task<void> FakeLearningHost::showScreenshot(int index, QCoro::Task<std::optional<QByteArray>> picture)
{
    asked << QStringLiteral("screenshot %1").arg(index);
    // The picture is awaited before the hold, so a test can inspect shownPicture while the viewer
    // is still open.
    shownPicture = co_await std::move(picture);
    auto waiting = waitWhileHeld();
    co_await std::move(waiting);
}

QCoro::Task<void> FakeLearningHost::openToolPage(LocalLearningTool tool)
{
    asked << QStringLiteral("page ") + toolName(tool);
    auto waiting = waitWhileHeld();
    co_await std::move(waiting);
}

QCoro::Task<void> FakeLearningHost::openSettings()
{
    asked << QStringLiteral("settings");
    auto waiting = waitWhileHeld();
    co_await std::move(waiting);
}

} // namespace test_support
