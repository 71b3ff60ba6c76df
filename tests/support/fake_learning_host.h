#pragma once

#include "core/local_learning/local_learning_host.h"

#include <QList>
#include <QObject>
#include <QStringList>

namespace test_support {

// The screen around the learning engine in its tests. It records what the engine asks
// ("completion 3 3 0", "note 1 old", "offset 200", "screenshot 1", "page history", "settings"),
// answers what the test set, and keeps each dialog or page open until close() while `hold`.
class FakeLearningHost : public QObject, public LocalLearningHost {
    Q_OBJECT
public:
    bool shown = true;
    bool hold = false;
    // The tools with a page.
    QList<LocalLearningTool> toolPages{LocalLearningTool::exportSubtitles, LocalLearningTool::review,
                                       LocalLearningTool::history, LocalLearningTool::notebook,
                                       LocalLearningTool::assistant};
    // The answers, read when the dialog closes.
    std::optional<bool> completionAnswer;
    std::optional<QString> noteAnswer;
    std::optional<qint64> offsetAnswer;

    QStringList asked;
    // What the screenshot viewer was given: the picture, or none when it could not be read.
    std::optional<std::optional<QByteArray>> shownPicture;

    // Closes the dialog or page kept open.
    void close() { Q_EMIT closed(); }

    bool isShown() const override { return shown; }
    QCoro::Task<std::optional<bool>> askCompletion(int total, int mastered, int ignored) override;
    QCoro::Task<std::optional<QString>> askNote(int index, QString note) override;
    QCoro::Task<std::optional<qint64>> askSubtitleOffset(qint64 offsetMs) override;
    QCoro::Task<void> showScreenshot(int index, QCoro::Task<std::optional<QByteArray>> picture) override;
    bool hasToolPage(LocalLearningTool tool) const override { return toolPages.contains(tool); }
    QCoro::Task<void> openToolPage(LocalLearningTool tool) override;
    QCoro::Task<void> openSettings() override;

Q_SIGNALS:
    void closed();

private:
    QCoro::Task<void> waitWhileHeld();
};

} // namespace test_support
