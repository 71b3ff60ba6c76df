/*
 * Tests the appearance settings and their file store on real files in temporary directories.
 * ScriptedStore can hold a read open and records the order in which writes begin, while
 * WriteFaults makes chosen write steps fail. With these the tests cover damaged files, one read
 * shared by several loads, a selection made during a load, queued saves, and a failed save with
 * its retry. Calling a task method already starts it, so a test can inspect the state in between
 * before runTask drives the task to its end.
 */
#include "core/appearance/appearance_settings.h"
#include "core/appearance/appearance_store.h"
#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/appearance/local_media_layout.h"
#include "support/run_task.h"
#include "support/temp_app_dirs.h"
#include "support/write_faults.h"

#include <QCoro/QCoroTimer>
#include <QtTest>

using namespace test_support;

namespace {

QCoro::Task<void> sleepMs(int ms)
{
    QTimer t;
    t.setSingleShot(true);
    t.start(ms);
    // Suspends instead of blocking, so other tasks and the test itself go on meanwhile. The timer
    // lives in the coroutine's frame and so outlasts the wait.
    co_await t;
}

// The real file store, with reads that can be held back and a record of the writes.
class ScriptedStore : public FileAppearanceStore {
public:
    using FileAppearanceStore::FileAppearanceStore;

    bool holdReads = false;
    int reads = 0;
    QList<LocalMediaLayout> writesStarted;

    QCoro::Task<LocalMediaLayout> read() override
    {
        // Counted on entry, so a read that is still held back is included.
        ++reads;
        // Looks at the flag again every 2 ms. A test has to clear holdReads before it waits for
        // the load, or the load never ends.
        while (holdReads)
            co_await sleepMs(2);
        co_return co_await FileAppearanceStore::read();
    }
    QCoro::Task<void> write(LocalMediaLayout layout) override
    {
        // Recorded before the delay and the real write, so the list tells which writes began and
        // in what order, not whether they succeeded.
        writesStarted << layout;
        co_await sleepMs(5); // leaves room for a second save to start too early
        co_await FileAppearanceStore::write(layout);
    }
};

// Pads with trailing spaces, which JSON allows after the value. With paddedTo 8193 the content
// stays valid and only its length changes; a target no larger than the encoded text, such as the
// default 0, adds nothing.
QByteArray fileOf(LocalMediaLayout layout, qsizetype paddedTo = 0)
{
    QByteArray bytes = FileAppearanceStore::encode(layout);
    if (paddedTo > bytes.size())
        bytes.append(QByteArray(paddedTo - bytes.size(), ' '));
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that is missing or cannot be opened gives empty bytes, so a match with non-empty content
// also shows that the file exists.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The data directory of `dirs`, as the stores ask for it.
std::function<QString()> dataDirOf(const TempAppDirs& dirs)
{
    // The path is captured by value, so the returned function holds no reference to `dirs`.
    return [dir = dirs.dataDir()] { return dir; };
}

// Makes the write step fail for the length of a scope. The destructor clears the faults even when
// a failed check returns early. Only a reference is kept, so the WriteFaults object has to outlive
// this one.
struct FailWrites {
    explicit FailWrites(WriteFaults& faults) : m_faults(faults)
    {
        m_faults.set([](atomic_file::Step s) { return s == atomic_file::Step::write; });
    }
    ~FailWrites() { m_faults.clear(); }
    WriteFaults& m_faults;
};

} // namespace

class TestAppearanceSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layoutNamesAndLabels()
    {
        QCOMPARE(localMediaLayoutLabel(LocalMediaLayout::classic), QStringLiteral("经典布局（旧版）"));
        QCOMPARE(localMediaLayoutLabel(LocalMediaLayout::cards), QStringLiteral("卡片布局（新版）"));
        QCOMPARE(localMediaLayoutText(LocalMediaLayout::cards), QStringLiteral("LocalMediaLayout.cards"));
        QCOMPARE(localMediaLayoutFromName(QStringLiteral("classic")), LocalMediaLayout::classic);
        // Names are matched by case: "cards" is a layout, "Cards" is not.
        QVERIFY(!localMediaLayoutFromName(QStringLiteral("Cards")));
        QCOMPARE(localMediaLayouts.front(), LocalMediaLayout::classic);
    }

    void loadsTheSavedFile_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<LocalMediaLayout>("expected");
        QTest::addColumn<bool>("failed");

        QTest::newRow("missing file") << false << QByteArray() << LocalMediaLayout::classic << false;
        QTest::newRow("cards") << true << fileOf(LocalMediaLayout::cards) << LocalMediaLayout::cards << false;
        // Under a valid version, an unknown or absent layout quietly becomes classic. A wrong or
        // absent version and content that cannot be parsed also give classic, but count as a
        // failed load.
        QTest::newRow("unknown layout") << true << QByteArray(R"({"version":1,"layout":"compact"})")
                                        << LocalMediaLayout::classic << false;
        QTest::newRow("no layout") << true << QByteArray(R"({"version":1})") << LocalMediaLayout::classic << false;
        QTest::newRow("version 2") << true << QByteArray(R"({"version":2,"layout":"cards"})")
                                   << LocalMediaLayout::classic << true;
        QTest::newRow("no version") << true << QByteArray(R"({"layout":"cards"})") << LocalMediaLayout::classic << true;
        QTest::newRow("not an object") << true << QByteArray(R"(["cards"])") << LocalMediaLayout::classic << true;
        QTest::newRow("not json") << true << QByteArray("cards") << LocalMediaLayout::classic << true;
        // The byte 0xff never occurs in valid UTF-8, so the text is refused although its JSON
        // structure is complete.
        QTest::newRow("invalid utf-8") << true << QByteArray("{\"version\":1,\"layout\":\"\xff\"}")
                                       << LocalMediaLayout::classic << true;
        // The size limit is inclusive: 8192 bytes still load and 8193 fail, though both rows hold
        // the same valid JSON.
        QTest::newRow("exactly 8192 bytes") << true << fileOf(LocalMediaLayout::cards, 8192)
                                            << LocalMediaLayout::cards << false;
        QTest::newRow("8193 bytes") << true << fileOf(LocalMediaLayout::cards, 8193) << LocalMediaLayout::classic
                                    << true;
    }
    void loadsTheSavedFile()
    {
        QFETCH(bool, present);
        QFETCH(QByteArray, content);
        QFETCH(LocalMediaLayout, expected);
        QFETCH(bool, failed);

        TempAppDirs dirs;
        const QString path = dirs.dataDir() + QStringLiteral("/appearance.json");
        if (present)
            writeFile(path, content);

        AppearanceSettings settings(std::make_shared<FileAppearanceStore>(dataDirOf(dirs)));
        QList<bool> loadingSeen;
        // Notes the loading state at each change signal. One load has to give exactly two: true
        // when it begins and false when it ends, whether it succeeds or fails.
        connect(&settings, &AppearanceSettings::changed, this, [&] { loadingSeen << settings.loading(); });
        runTask(settings.load());

        QCOMPARE(settings.layout(), expected);
        QCOMPARE(settings.error(), failed ? AppearanceSettings::loadErrorText() : QString());
        QCOMPARE(loadingSeen, (QList<bool>{true, false}));
        // A load never changes the file, even a bad one.
        QCOMPARE(QFile::exists(path), present);
        if (present)
            QCOMPARE(readFile(path), content);
    }

    void storeFailureTexts_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("too large") << fileOf(LocalMediaLayout::cards, 8193) << QStringLiteral("样式配置过大");
        QTest::newRow("version 2") << QByteArray(R"({"version":2,"layout":"cards"})") << QStringLiteral("样式配置无效");
        QTest::newRow("not json") << QByteArray("{") << QStringLiteral("样式配置无效");
    }
    // Reads from the store directly, where a bad file ends in a FormatError with its own message.
    // AppearanceSettings replaces that message with its general load error.
    void storeFailureTexts()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        TempAppDirs dirs;
        writeFile(dirs.dataDir() + QStringLiteral("/appearance.json"), content);
        FileAppearanceStore store(dataDirOf(dirs));
        QCOMPARE(expectFailure<FormatError>(store.read()), message);
    }

    void writesTheFileAndCreatesItsDirectory()
    {
        TempAppDirs dirs;
        const QString dir = dirs.path(QStringLiteral("nested/support"));
        FileAppearanceStore store([dir] { return dir; });
        runTask(store.write(LocalMediaLayout::cards));
        QCOMPARE(readFile(dir + QStringLiteral("/appearance.json")), QByteArray(R"({"version":1,"layout":"cards"})"));
        // No file with the .next suffix may remain beside the finished one.
        QVERIFY(!QFile::exists(dir + QStringLiteral("/appearance.json.next")));
        QCOMPARE(runTask(store.read()), LocalMediaLayout::cards);
    }

    void loadIsSharedByEveryCaller()
    {
        TempAppDirs dirs;
        writeFile(dirs.dataDir() + QStringLiteral("/appearance.json"), fileOf(LocalMediaLayout::cards));
        auto store = std::make_shared<ScriptedStore>(dataDirOf(dirs));
        store->holdReads = true;
        AppearanceSettings settings(store);
        auto first = settings.load();
        auto second = settings.load();
        // Both calls have been made and the read is still held back, so the second load joined one
        // in progress.
        QVERIFY(settings.loading());
        store->holdReads = false;
        runTask(std::move(second));
        runTask(std::move(first));
        // A load after the first has finished must not read again either: three calls, one read.
        runTask(settings.load());
        QCOMPARE(store->reads, 1);
        QCOMPARE(settings.layout(), LocalMediaLayout::cards);
    }

    void selectionDuringSlowLoadWins_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("file says classic") << fileOf(LocalMediaLayout::classic);
        QTest::newRow("file fails to read") << QByteArray(R"({"version":2,"layout":"classic"})");
    }
    void selectionDuringSlowLoadWins()
    {
        QFETCH(QByteArray, content);
        TempAppDirs dirs;
        const QString path = dirs.dataDir() + QStringLiteral("/appearance.json");
        writeFile(path, content);
        auto store = std::make_shared<ScriptedStore>(dataDirOf(dirs));
        store->holdReads = true;
        AppearanceSettings settings(store);

        auto loading = settings.load();
        QVERIFY(settings.loading());
        // The selection is made and saved while the load is still held back. When the load ends
        // afterwards, it must neither change the layout nor leave an error.
        QVERIFY(runTask(settings.selectLayout(LocalMediaLayout::cards)));
        QCOMPARE(settings.layout(), LocalMediaLayout::cards);
        store->holdReads = false;
        runTask(std::move(loading));

        QCOMPARE(settings.layout(), LocalMediaLayout::cards);
        QCOMPARE(settings.error(), QString());
        QVERIFY(!settings.loading());
        QCOMPARE(readFile(path), fileOf(LocalMediaLayout::cards));
    }

    void quickSelectionsSaveInOrder()
    {
        TempAppDirs dirs;
        WriteFaults faults;
        const QString path = dirs.dataDir() + QStringLiteral("/appearance.json");
        auto store = std::make_shared<ScriptedStore>(dataDirOf(dirs), faults.injector());
        AppearanceSettings settings(store);

        // The first save fails: it no longer belongs to the latest selection, so no message.
        faults.set([n = 0](atomic_file::Step s) mutable {
            // The counter rises on write steps only, since && skips n++ for the other steps. The
            // first write sees 0 and fails, the second sees 1 and goes through.
            return s == atomic_file::Step::write && n++ == 0;
        });
        auto first = settings.selectLayout(LocalMediaLayout::cards);
        auto second = settings.selectLayout(LocalMediaLayout::classic);
        QCOMPARE(settings.pendingSaves(), 2);
        QCOMPARE(settings.layout(), LocalMediaLayout::classic);
        // Two saves are pending but only the first write has begun: a save waits until the one
        // before it has ended. The layout in memory already follows the latest selection.
        QCOMPARE(store->writesStarted, (QList<LocalMediaLayout>{LocalMediaLayout::cards}));

        QCOMPARE(runTask(std::move(first)), false);
        QCOMPARE(settings.error(), QString());
        QCOMPARE(runTask(std::move(second)), true);
        faults.clear();

        // The failure of the first save must not stop the second, which still runs and decides
        // what the file holds.
        QCOMPARE(store->writesStarted, (QList<LocalMediaLayout>{LocalMediaLayout::cards, LocalMediaLayout::classic}));
        QCOMPARE(settings.pendingSaves(), 0);
        QCOMPARE(settings.error(), QString());
        QCOMPARE(readFile(path), fileOf(LocalMediaLayout::classic));
    }

    void failedSaveOfLatestSelectionShowsUntilRetried()
    {
        TempAppDirs dirs;
        const QString path = dirs.dataDir() + QStringLiteral("/appearance.json");
        writeFile(path, fileOf(LocalMediaLayout::classic));
        WriteFaults faults;
        AppearanceSettings settings(std::make_shared<FileAppearanceStore>(dataDirOf(dirs), faults.injector()));
        {
            // Lives only to the end of this block, so the retry below writes without faults.
            FailWrites failing(faults);
            QCOMPARE(runTask(settings.selectLayout(LocalMediaLayout::cards)), false);
        }
        // A failed save does not undo the selection: cards stays in force in memory while the file
        // still says classic.
        QCOMPARE(settings.layout(), LocalMediaLayout::cards);
        QCOMPARE(settings.error(), AppearanceSettings::saveErrorText());
        QCOMPARE(settings.pendingSaves(), 0);
        QCOMPARE(readFile(path), fileOf(LocalMediaLayout::classic));

        // Choosing the layout in force again is the retry.
        auto retry = settings.selectLayout(LocalMediaLayout::cards);
        // The error goes away as soon as the retry begins, while its save is still pending.
        QCOMPARE(settings.error(), QString());
        QCOMPARE(settings.pendingSaves(), 1);
        QCOMPARE(runTask(std::move(retry)), true);
        QCOMPARE(settings.error(), QString());
        QCOMPARE(readFile(path), fileOf(LocalMediaLayout::cards));
    }
};

// These tests need an event loop for their timers but no display, so the main function without a
// GUI application is enough.
QTEST_GUILESS_MAIN(TestAppearanceSettings)
#include "tst_appearance_settings.moc"
