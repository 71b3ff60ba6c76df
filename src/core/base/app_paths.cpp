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

std::unique_ptr<AppDataLock> AppDataLock::acquire(const QString& dataDirectory)
{
    QDir().mkpath(dataDirectory);
    const QByteArray path = QFile::encodeName(QDir(dataDirectory).filePath(QStringLiteral("veldmark.lock")));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return std::unique_ptr<AppDataLock>(new AppDataLock(-1));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            throw StateError(QStringLiteral("Veldmark 已经在运行，请使用已打开的窗口"));
        return std::unique_ptr<AppDataLock>(new AppDataLock(-1));
    }
    return std::unique_ptr<AppDataLock>(new AppDataLock(fd));
}

AppDataLock::~AppDataLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
