// The lock that keeps a second copy of the program off one data directory: it holds whatever
// stands where the lock file should be, and the program never runs without it.

#include "core/base/app_paths.h"
#include "core/base/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
enum class LockPlace { nothing, file, linkToFile, danglingLink, directory, fifo };

const QString running = QStringLiteral("Veldmark 已经在运行，请使用已打开的窗口");

QString refusal(const QString& dataDirectory)
{
    try {
        AppDataLock::acquire(dataDirectory);
    } catch (const StateError& e) {
        return e.message();
    }
    return {};
}
} // namespace

Q_DECLARE_METATYPE(LockPlace)

class TestAppDataLock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void secondLockIsRefusedWhateverHoldsTheLockFilesPlace_data()
    {
        QTest::addColumn<LockPlace>("place");
        QTest::newRow("no lock file yet") << LockPlace::nothing;
        QTest::newRow("lock file") << LockPlace::file;
        QTest::newRow("link to a file") << LockPlace::linkToFile;
        QTest::newRow("dangling link") << LockPlace::danglingLink;
        QTest::newRow("directory") << LockPlace::directory;
        QTest::newRow("named pipe") << LockPlace::fifo;
    }
    void secondLockIsRefusedWhateverHoldsTheLockFilesPlace()
    {
        QFETCH(LockPlace, place);
        QTemporaryDir root;
        const QString data = root.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(data));
        const QString lockPath = data + QStringLiteral("/veldmark.lock");
        const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
        switch (place) {
        case LockPlace::nothing:
            break;
        case LockPlace::file:
            QVERIFY(QFile(lockPath).open(QIODevice::WriteOnly));
            break;
        case LockPlace::linkToFile:
            QVERIFY(QFile(elsewhere).open(QIODevice::WriteOnly));
            QVERIFY(QFile::link(elsewhere, lockPath));
            break;
        case LockPlace::danglingLink:
            QVERIFY(QFile::link(elsewhere, lockPath));
            break;
        case LockPlace::directory:
            QVERIFY(QDir().mkpath(lockPath));
            break;
        case LockPlace::fifo:
            QCOMPARE(::mkfifo(QFile::encodeName(lockPath).constData(), 0600), 0);
            break;
        }

        auto first = AppDataLock::acquire(data);
        QVERIFY(first);
        QCOMPARE(refusal(data), running);
        // Nothing was made outside the data directory through a planted link.
        QCOMPARE(QFileInfo::exists(elsewhere), place == LockPlace::linkToFile);

        // Once the first copy has gone, the next one starts.
        first.reset();
        QVERIFY(AppDataLock::acquire(data));
    }

    void copyHoldingOnlyTheLockFileKeepsTheNextOneOff()
    {
        // An earlier version of the program locks only the file.
        QTemporaryDir data;
        const QByteArray path = QFile::encodeName(data.filePath(QStringLiteral("veldmark.lock")));
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        QCOMPARE(refusal(data.path()), running);
        ::close(fd);
        QVERIFY(AppDataLock::acquire(data.path()));
    }

    void noLockAtAllMeansNoStart()
    {
        // A data directory that cannot exist (a file stands in its place): the program refuses
        // rather than run unlocked.
        QTemporaryDir root;
        const QString blocker = root.filePath(QStringLiteral("blocker"));
        QVERIFY(QFile(blocker).open(QIODevice::WriteOnly));
        QCOMPARE(refusal(blocker + QStringLiteral("/data")),
                 QStringLiteral("本地媒体文件无法读写，请检查存储空间及文件权限"));
    }
};

QTEST_GUILESS_MAIN(TestAppDataLock)
#include "tst_app_data_lock.moc"
