#pragma once

#include "core/base/atomic_file.h"
#include "core/base/json.h"
#include "core/base/serial_queue.h"
#include "core/courses/course_detail.h"
#include "core/courses/practice_attempt.h"
#include "core/session/offline_identity.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class ApiClient;

// One downloaded course of an account.
struct OfflineCourseEntry {
    qint64 savedAt = 0;     // ms since the epoch; the copy is valid for seven days from here
    qint64 courseId = 0;
    QString title;
};

// One practice answer given offline and waiting to be sent.
struct OfflineQueuedAttempt {
    qint64 course = 0;
    qint64 unit = 0;
    QByteArray body;        // the attempt body exactly as it will be sent
    QString mode;           // from the body
    QString submissionId;   // from the body
    qint64 queuedAt = 0;
    qint64 sequence = 0;
    QString state;          // "pending", "conflict" or "unavailable"
};

struct OfflineSyncResult {
    int blocked = 0;        // not sent: refused now or earlier
    int saved = 0;          // accepted by the service and removed from the queue
};

// Per-account downloaded course text and the queue of answers given offline, in JSON files of the
// application-support directory. Nothing is kept in memory between operations: each one reads
// the account's file, and every change rewrites it atomically. Operations run one at a time in
// call order; a failed one does not stop the next.
class OfflineLearningStore : public OfflineIdentity {
public:
    static constexpr qint64 maxFileBytes = 20971520;
    static constexpr int maxCourses = 10;
    static constexpr qint64 maxCourseBytes = 1048576;
    static constexpr qint64 validityMs = 604800000;
    static constexpr int maxQueued = 1000;

    using DirectoryProvider = std::function<QString()>;
    using Clock = std::function<qint64()>;

    // Files in `directory`; the clock defaults to the system clock. `writeFaults` is handed to
    // every write (tests).
    explicit OfflineLearningStore(DirectoryProvider directory, Clock clock = {}, atomic_file::FaultInjector writeFaults = {});
    OfflineLearningStore(const OfflineLearningStore&) = delete;
    OfflineLearningStore& operator=(const OfflineLearningStore&) = delete;

    // The profile of the last account confirmed by the service: its "id", "username" and "role".
    QCoro::Task<void> rememberIdentity(const json::Value& user) override;
    // The profile's JSON text, or none when no profile is stored.
    QCoro::Task<std::optional<QByteArray>> identity() override;
    // Deletes the account's learning file, and the profile when it is that account's.
    QCoro::Task<void> clearIdentity(qint64 userId) override;

    QCoro::Task<QList<OfflineCourseEntry>> courses(qint64 userId);
    // The account's copy of the course, unless missing or expired.
    QCoro::Task<std::optional<CourseDetail>> cached(qint64 userId, qint64 courseId);
    bool expired(const OfflineCourseEntry& entry) const;
    // Stores the course's current state (taken when called) and renews its seven days.
    QCoro::Task<void> saveCourse(qint64 userId, CourseDetail course);
    QCoro::Task<void> removeCourse(qint64 userId, qint64 courseId);

    // Queued answers by sequence, then time.
    QCoro::Task<QList<OfflineQueuedAttempt>> queue(qint64 userId);
    QCoro::Task<void> discard(qint64 userId, QString submissionId);
    // Grades the answer against the downloaded sentence, updates the copy and queues the answer.
    // Queuing the same attempt again changes nothing.
    QCoro::Task<void> enqueue(qint64 userId, qint64 courseId, qint64 unitId, PracticeAttempt attempt);
    // Sends the pending answers in queue order with the token stored when the sync starts, once
    // the service confirmed that token is this account's. `isCurrent` answers whether the caller
    // still stands for the account; the sync stops before the next answer when it does not. The
    // file is written after every answer sent, so a failure part-way keeps what was done.
    QCoro::Task<OfflineSyncResult> sync(qint64 userId, ApiClient* client, std::function<bool()> isCurrent);

    // Path of a store file by role ("offline-profile", "learning-<id>"); the directory is created.
    QString filePath(const QString& role) const;

private:
    qint64 now() const;

    DirectoryProvider m_directory;
    Clock m_clock;
    atomic_file::FaultInjector m_writeFaults;
    SerialQueue m_chain;
};
