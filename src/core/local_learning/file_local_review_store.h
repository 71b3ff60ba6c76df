#pragma once

#include "core/base/atomic_file.h"
#include "core/local_learning/local_review_plan.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

// The plans file "local_review_plans.json" in the application-support directory.
class FileLocalReviewStore {
public:
    static constexpr qint64 maxFileBytes = 1024 * 1024;
    static inline const QString fileName = QStringLiteral("local_review_plans.json");

    // `directory` is asked on every operation, so tests can point it anywhere. `writeFaults` is
    // handed to every write (tests).
    explicit FileLocalReviewStore(std::function<QString()> directory, atomic_file::FaultInjector writeFaults = {});

    // No file reads as the defaults. Fails with FormatError or FileSystemError.
    QCoro::Task<LocalReviewConfiguration> read() const;
    // Replaces the file atomically; on failure the old file stays. Fails with FileSystemError.
    QCoro::Task<void> write(LocalReviewConfiguration configuration) const;

    // The file's path; its directory is created when missing.
    QString filePath() const;

private:
    std::function<QString()> m_directory;
    atomic_file::FaultInjector m_writeFaults;
};
