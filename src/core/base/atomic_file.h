#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// Device files: written to "<name>.next", flushed and fsynced, then renamed over the old file,
// so a reader sees either the old or the new content, never half of one. New files are readable
// by their owner only: they hold private learning data.
namespace atomic_file {

enum class Step { open, write, flush, rename };

// Test seam handed to a store or to one write: called before each step, on the writing thread;
// returning true makes that step fail.
using FaultInjector = std::function<bool(Step)>;

// Writes the device file `path` atomically, readable by its owner only. A ".next" already there
// (a crash's leftover, or a link) is removed first, never written through. Fails with
// FileSystemError; the old file is then untouched and no ".next" file is left behind.
void write(const QString& path, const QByteArray& data, const FaultInjector& faults = {});

// Writes a file the learner exports for other programs (the usual permissions: the process's
// umask applies) as atomically, through a temporary name of its own made anew with O_EXCL: the
// folder is the learner's, and a "<name>.next" in it may be theirs too.
void writeExport(const QString& path, const QByteArray& data, const FaultInjector& faults = {});

enum class ReadStatus { ok, missing, tooLarge };
struct ReadResult {
    ReadStatus status = ReadStatus::missing;
    QByteArray data;
};
// Flushes a directory's entries (a rename or a new file in it); best effort, as some file
// systems refuse fsync on directories.
void syncDirectory(const QString& dir);

// For a descriptor opened with O_NONBLOCK (so that a FIFO cannot hang the open) and found to be
// a regular file: makes its reads blocking again. False when that fails.
bool clearNonBlocking(int fd);

// Whether a read may go through a symbolic link at the end of the path.
enum class Links { follow, refuse };
// Reads a regular file of at most `maxBytes` bytes. A missing file is `missing`, a larger one
// `tooLarge` (its content unread). Other failures (a directory, a FIFO, no permission, a link
// when links are refused) throw FileSystemError.
ReadResult read(const QString& path, qint64 maxBytes, Links links = Links::follow);

} // namespace atomic_file
