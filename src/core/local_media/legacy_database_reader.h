#pragma once

#include "core/local_media/legacy_database_snapshot.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

// Reads the older application's database.
class LegacyDatabaseReader {
public:
    virtual ~LegacyDatabaseReader() = default;
    // `path`: absolute path of the database file. Fails with StateError (the learner's message)
    // or FileSystemError.
    virtual QCoro::Task<LegacyDatabaseSnapshot> read(QString path) = 0;
};

// Takes a guarded, read-only snapshot on a worker thread: refuses files that are too large or
// mid-rollback, copies the database and its write-ahead log into a private temporary directory,
// proves the live files did not change meanwhile, and opens only the copy. The live files are
// never opened by SQLite and never written.
class SqliteLegacyDatabaseReader : public LegacyDatabaseReader {
public:
    static constexpr qint64 maxDatabaseBytes = 536870912;
    static constexpr qint64 maxLogBytes = 536870912;
    static constexpr int maxAlbumRows = 10000;
    static constexpr int maxMediaRows = 50000;
    static constexpr int maxRecordRows = 500000;

    // Test seam: called on the worker right after the live files were copied (before they are
    // checked again), with the database path.
    using AfterCopyHook = std::function<void(const QString&)>;

    // The copies go to a private folder made under `tempDirectory`.
    explicit SqliteLegacyDatabaseReader(QString tempDirectory, AfterCopyHook afterCopy = {});

    QCoro::Task<LegacyDatabaseSnapshot> read(QString path) override;

    // The guarded read itself, blocking; `read` runs it on a worker.
    static LegacyDatabaseSnapshot readSnapshot(const QString& path, const QString& tempDirectory,
                                               const AfterCopyHook& afterCopy);

private:
    QString m_tempDirectory;
    AfterCopyHook m_afterCopy;
};
