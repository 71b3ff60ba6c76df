#include "core/base/atomic_file.h"

#include "core/base/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace atomic_file {
namespace {

bool fault(const FaultInjector& faults, Step s)
{
    return faults && faults(s);
}

[[noreturn]] void fail(const QString& path, const char* what, int err)
{
    throw FileSystemError(QStringLiteral("无法写入文件 %1（%2：%3）")
                              .arg(path, QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(err))));
}

// Writes, flushes and renames the already created temporary `fd` over `path`; removes the
// temporary on every failure.
void finish(const QString& path, const QByteArray& temporary, int fd, const QByteArray& data, const FaultInjector& faults)
{
    auto abandon = [&](const char* what, int err) {
        ::close(fd);
        ::unlink(temporary.constData());
        fail(path, what, err);
    };
    qint64 done = 0;
    while (done < data.size()) {
        if (fault(faults, Step::write))
            abandon("write", EIO);
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            abandon("write", errno);
        }
        done += n;
    }
    if (fault(faults, Step::flush))
        abandon("fsync", EIO);
    if (::fsync(fd) != 0)
        abandon("fsync", errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temporary.constData());
        fail(path, "close", err);
    }
    const bool injected = fault(faults, Step::rename);
    if (injected || ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        const int err = injected ? EIO : errno;
        ::unlink(temporary.constData());
        fail(path, "rename", err);
    }
    syncDirectory(QFileInfo(path).absolutePath());
}

constexpr int kCreateFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

} // namespace

void syncDirectory(const QString& dir)
{
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // best effort: some file systems refuse fsync on directories
        ::close(fd);
    }
}

bool clearNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ((flags & O_NONBLOCK) == 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0);
}

void write(const QString& path, const QByteArray& data, const FaultInjector& faults)
{
    const QByteArray next = QFile::encodeName(path) + ".next";
    if (fault(faults, Step::open))
        fail(path, "open", EIO);
    // unlink removes a link itself, not its target; O_EXCL and O_NOFOLLOW refuse whatever
    // appears in its place before the open.
    if (::unlink(next.constData()) != 0 && errno != ENOENT)
        fail(path, "unlink", errno);
    const int fd = ::open(next.constData(), kCreateFlags, 0600);
    if (fd < 0)
        fail(path, "open", errno);
    finish(path, next, fd, data, faults);
}

void writeExport(const QString& path, const QByteArray& data, const FaultInjector& faults)
{
    if (fault(faults, Step::open))
        fail(path, "open", EIO);
    // A short hidden name beside the target, so the rename stays in one file system and a target
    // name of any allowed length still leaves room for it; a name that is taken is never reused
    // or removed, another is drawn.
    const QFileInfo target(path);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray temporary = QFile::encodeName(
            target.absolutePath() + QStringLiteral("/.veldmark-")
            + QString::number(QRandomGenerator::system()->generate64(), 36) + QStringLiteral(".tmp"));
        const int fd = ::open(temporary.constData(), kCreateFlags, 0666);
        if (fd >= 0) {
            finish(path, temporary, fd, data, faults);
            return;
        }
        if (errno != EEXIST)
            fail(path, "open", errno);
    }
    fail(path, "open", EEXIST);
}

ReadResult read(const QString& path, qint64 maxBytes, Links links)
{
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so a FIFO in the file's place fails the check below at once instead of
    // waiting for a writer that never comes.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == Links::refuse ? O_NOFOLLOW : 0));
    if (fd < 0) {
        if (errno == ENOENT)
            return {ReadStatus::missing, {}};
        throw FileSystemError(QStringLiteral("无法读取文件 %1（%2）").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !clearNonBlocking(fd)) {
        ::close(fd);
        throw FileSystemError(QStringLiteral("无法读取文件 %1").arg(path));
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        return {ReadStatus::tooLarge, {}};
    }
    // One byte more than expected: reading past the expected end catches a file that grew
    // meanwhile, without moving a large buffer to a bigger one.
    QByteArray data;
    data.resize(qsizetype(st.st_size) + 1);
    qint64 done = 0;
    while (true) {
        if (done == data.size())
            data.resize(data.size() + 4096);
        const ssize_t n = ::read(fd, data.data() + done, size_t(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            throw FileSystemError(QStringLiteral("无法读取文件 %1（%2）").arg(path, QString::fromLocal8Bit(std::strerror(err))));
        }
        if (n == 0)
            break;
        done += n;
        if (done > maxBytes) {
            ::close(fd);
            return {ReadStatus::tooLarge, {}};
        }
    }
    ::close(fd);
    data.resize(qsizetype(done));
    return {ReadStatus::ok, data};
}

} // namespace atomic_file
