#include "core/base/app_paths.h"

#include "core/base/errors.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

AppDirectories AppDirectories::standard()
{
    AppDirectories dirs;
    dirs.data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dirs.data);
    dirs.temp = QDir::tempPath();
    return dirs;
}

namespace {

enum class LockResult { held, busy, unavailable };

LockResult lockFd(int fd)
{
    if (fd < 0)
        return LockResult::unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return LockResult::held;
    return errno == EWOULDBLOCK ? LockResult::busy : LockResult::unavailable;
}

} // namespace

std::unique_ptr<AppDataLock> AppDataLock::acquire(const QString& dataDirectory)
{
    QDir().mkpath(dataDirectory);
    const QByteArray directory = QFile::encodeName(dataDirectory);
    const QByteArray path = QFile::encodeName(QDir(dataDirectory).filePath(QStringLiteral("veldmark.lock")));
    // The directory itself is locked: that needs no new file, so it holds on a read-only disk, on
    // one without a free inode, and whatever has been put in the lock file's place. The file is
    // locked too where it can be opened, as earlier versions of the program lock only the file.
    auto lock = std::unique_ptr<AppDataLock>(new AppDataLock);
    lock->m_directoryFd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    lock->m_fileFd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (lock->m_fileFd < 0 && errno == EROFS)
        lock->m_fileFd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const LockResult onDirectory = lockFd(lock->m_directoryFd);
    const LockResult onFile = lockFd(lock->m_fileFd);
    if (onDirectory == LockResult::busy || onFile == LockResult::busy)
        throw StateError(QStringLiteral("Veldmark 已经在运行，请使用已打开的窗口"));
    // Without any lock a second copy could start beside this one and sweep away its work: the
    // program does not run unlocked.
    if (onDirectory != LockResult::held && onFile != LockResult::held)
        throw StateError(QStringLiteral("本地媒体文件无法读写，请检查存储空间及文件权限"));
    return lock;
}

AppDataLock::~AppDataLock()
{
    for (const int fd : {m_directoryFd, m_fileFd}) {
        if (fd >= 0)
            ::close(fd);
    }
}
