/*
 * Drives the atomic_file writers and reader against real files, with a fresh temporary directory
 * in each test body so no state passes between tests. Both writers must leave either the whole new
 * content or the untouched old file, and no helper file beside it. They differ in the mode of the
 * files they make and in how they treat a neighbour named with ".next". The reader reports a
 * missing or oversized file as a status, but throws FileSystemError for a directory, a named pipe
 * or a refused link.
 */
#include "core/base/atomic_file.h"
#include "core/base/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// Lets a Step travel inside a QVariant, which is how addColumn and QFETCH pass test data.
Q_DECLARE_METATYPE(atomic_file::Step)

class TestAtomicFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesAndLeavesNoStrayFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.json"));
        atomic_file::write(path, "old");
        atomic_file::write(path, "new content");
        auto r = atomic_file::read(path, 100);
        QCOMPARE(r.status, atomic_file::ReadStatus::ok);
        QCOMPARE(r.data, QByteArray("new content"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.json")});
    }

    // Crosses the four steps with both writers, giving eight rows such as "export, flush".
    void faultKeepsOldFile_data()
    {
        QTest::addColumn<atomic_file::Step>("step");
        QTest::addColumn<bool>("exported");
        for (const bool exported : {false, true}) {
            const char* writer = exported ? "export, " : "device file, ";
            QTest::addRow("%sopen", writer) << atomic_file::Step::open << exported;
            QTest::addRow("%swrite", writer) << atomic_file::Step::write << exported;
            QTest::addRow("%sflush", writer) << atomic_file::Step::flush << exported;
            QTest::addRow("%srename", writer) << atomic_file::Step::rename << exported;
        }
    }
    void faultKeepsOldFile()
    {
        QFETCH(atomic_file::Step, step);
        QFETCH(bool, exported);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.json"));
        const QByteArray old = "{\"version\":1,\"old\":true}";
        atomic_file::write(path, old);
        // Answers true just for the row's step, which makes the writer fail there after the
        // earlier steps have really run.
        const atomic_file::FaultInjector faults = [step](atomic_file::Step s) { return s == step; };
        // Much longer than the old text, so even a partly written or truncated file would differ
        // from it.
        const QByteArray data(100000, 'x');
        if (exported)
            QVERIFY_THROWS_EXCEPTION(FileSystemError, atomic_file::writeExport(path, data, faults));
        else
            QVERIFY_THROWS_EXCEPTION(FileSystemError, atomic_file::write(path, data, faults));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), old);
        // Hidden files are listed too, so a leftover temporary file with a leading dot would also
        // fail the row.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.json")});
    }

    void staleNextIsReplacedNotFollowed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to a file") << QStringLiteral("link");
        QTest::newRow("dangling link") << QStringLiteral("dangling");
        QTest::newRow("leftover file") << QStringLiteral("file");
    }
    // Plants something at path + ".next" before the second write, which must neither write through
    // it nor be stopped by it.
    void staleNextIsReplacedNotFollowed()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("index.json"));
        const QString next = path + QStringLiteral(".next");
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
        atomic_file::write(path, "old");
        if (kind == QStringLiteral("file")) {
            atomic_file::write(elsewhere, "leftover");
            QVERIFY(QFile::copy(elsewhere, next));
        } else {
            // In the dangling case nothing is made at elsewhere, so the link points to a name a
            // careless open would create.
            if (kind == QStringLiteral("link"))
                atomic_file::write(elsewhere, "precious");
            QVERIFY(QFile::link(elsewhere, next));
        }
        atomic_file::write(path, "new");
        // Had the planted link itself been renamed into place, path would now be a link.
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(atomic_file::read(path, 100).data, QByteArray("new"));
        // exists() follows links and is false for a dangling one, so isSymLink() is needed to
        // prove the name itself is gone.
        QVERIFY(!QFileInfo::exists(next) && !QFileInfo(next).isSymLink());
        if (kind == QStringLiteral("link"))
            QCOMPARE(atomic_file::read(elsewhere, 100).data, QByteArray("precious"));
        if (kind == QStringLiteral("dangling"))
            QVERIFY(!QFileInfo::exists(elsewhere));
    }

    void newFilesAreOwnerOnly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.json"));
        atomic_file::write(path, "private");
        // The struct keyword is needed because stat also names the function called below.
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The mask drops the file type bits and keeps the permission, set-id and sticky bits, so
        // the comparison is exact.
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
    }

    void sharedFilesFollowTheUmask()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("export.srt"));
        // The umask belongs to the whole process, so it is fixed for one call and put back before
        // the checks, which return early on failure. With 022 a request for 0666 becomes 0644,
        // whatever the tester's own setting.
        const mode_t previous = ::umask(022);
        atomic_file::writeExport(path, "1\n");
        ::umask(previous);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0644));
    }

    void exportLeavesTheLearnersFilesAlone()
    {
        // The learner's folder may hold a "<name>.next" of their own, or a link by that name.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("talk.original.adjusted.srt"));
        const QString next = path + QStringLiteral(".next");
        atomic_file::write(next, "the learner's own file");
        atomic_file::writeExport(path, "1\n");
        // The second export has a file to replace, while the first had none; neither may touch
        // next.
        atomic_file::writeExport(path, "2\n");
        QCOMPARE(atomic_file::read(path, 100).data, QByteArray("2\n"));
        QCOMPARE(atomic_file::read(next, 100).data, QByteArray("the learner's own file"));
        // Sorted by name, path comes first because next is the same name with a suffix.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{QFileInfo(path).fileName(), QFileInfo(next).fileName()}));
    }

    // Both names fill 255 bytes, the usual limit for one file name on Linux: 251 + 4 for ".srt",
    // and 85 characters of 3 UTF-8 bytes each. A temporary name made by adding to the target's
    // name would be too long.
    void exportTakesTheLongestName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("255 ASCII bytes") << QString(251, u'a') + QStringLiteral(".srt");
        QTest::newRow("85 Chinese characters") << QString(85, QChar(0x4E2D));
    }
    void exportTakesTheLongestName()
    {
        QFETCH(QString, name);
        QCOMPARE(name.toUtf8().size(), 255);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        atomic_file::writeExport(path, "1\n");
        QCOMPARE(atomic_file::read(path, 100).data, QByteArray("1\n"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    void refusedLinkIsNotRead()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("secret"));
        const QString link = dir.filePath(QStringLiteral("shot.jpg"));
        atomic_file::write(target, "secret");
        QVERIFY(QFile::link(target, link));
        // By default a link is followed; refusing is the caller's choice, and it must still let
        // the plain target through below.
        QCOMPARE(atomic_file::read(link, 100).data, QByteArray("secret"));
        QVERIFY_THROWS_EXCEPTION(FileSystemError, atomic_file::read(link, 100, atomic_file::Links::refuse));
        QCOMPARE(atomic_file::read(target, 100, atomic_file::Links::refuse).data, QByteArray("secret"));
    }

    // The limit is inclusive: ten bytes pass with a limit of 10 and are tooLarge with 9.
    void readLimits()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("b.json"));
        QCOMPARE(atomic_file::read(path, 10).status, atomic_file::ReadStatus::missing);
        atomic_file::write(path, QByteArray(10, 'a'));
        QCOMPARE(atomic_file::read(path, 10).status, atomic_file::ReadStatus::ok);
        QCOMPARE(atomic_file::read(path, 9).status, atomic_file::ReadStatus::tooLarge);
        QVERIFY_THROWS_EXCEPTION(FileSystemError, atomic_file::read(dir.path(), 10));
    }

    // Opening a pipe for reading normally blocks until a writer comes, and none does here, so a
    // plain open would hang the test rather than fail it.
    void fifoFailsAtOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("c.json"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QVERIFY_THROWS_EXCEPTION(FileSystemError, atomic_file::read(path, 10));
        QVERIFY_THROWS_EXCEPTION(FileSystemError, atomic_file::read(path, 10, atomic_file::Links::refuse));
    }

    // The writer does not create missing parent directories; it throws.
    void missingDirectoryFails()
    {
        QTemporaryDir dir;
        QVERIFY_THROWS_EXCEPTION(FileSystemError, atomic_file::write(dir.filePath(QStringLiteral("no/such/file")), "x"));
    }
};

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomic_file.moc"
