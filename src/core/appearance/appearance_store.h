#pragma once

#include "core/appearance/local_media_layout.h"
#include "core/base/atomic_file.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

// The layout chosen on this device, kept in "appearance.json" in the application-support
// directory as {"version":1,"layout":"classic"|"cards"}.
class FileAppearanceStore {
public:
    static constexpr qint64 maxFileBytes = 8192;

    // `directory` gives the folder of the file; it is created when missing. `writeFaults` is
    // handed to every write (tests).
    explicit FileAppearanceStore(std::function<QString()> directory, atomic_file::FaultInjector writeFaults = {});
    virtual ~FileAppearanceStore() = default;

    QString filePath() const;

    // `classic` when there is no file; FormatError when the file is too large or not a valid
    // appearance file; FileSystemError when it cannot be read.
    virtual QCoro::Task<LocalMediaLayout> read();
    // Replaces the file atomically; fails with FileSystemError.
    virtual QCoro::Task<void> write(LocalMediaLayout layout);

    // The file content for `layout` and the layout a file's bytes hold (both without I/O).
    static QByteArray encode(LocalMediaLayout layout);
    static LocalMediaLayout decode(const QByteArray& bytes);

private:
    std::function<QString()> m_directory;
    atomic_file::FaultInjector m_writeFaults;
};
