/*
 * Checks the settings object that holds the review plans in memory and keeps them in a JSON file,
 * using real files in a temporary directory. A test typically writes the file, makes the settings,
 * waits for a load and then compares both the memory and the bytes on disk. Loads and changes
 * return futures and run one after another, so several tests start work without waiting, or delete
 * the settings while work is under way. Write faults can be injected to fail or hold a chosen step
 * of a write.
 */
#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/local_learning/local_review_settings.h"
#include "support/run_task.h"
#include "support/test_services.h"
#include "support/write_faults.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace test_support;
using std::chrono::seconds;

namespace {

// The settings show this one text for each kind of failed read. The exact cause comes only from
// reading through the store directly, as readsFile does.
const QString kLoadError = QStringLiteral("无法读取本机复习计划，暂用当前计划。请重试，原文件不会被覆盖。");
const QString kReloadFirst = QStringLiteral("请先重新读取本机复习计划，再进行修改");
const QString kConfig = QStringLiteral("本机复习计划配置无效");

const LocalReviewIntervals kShort{seconds(300), seconds(3600)};

// A file that cannot be opened gives a marker instead of empty bytes, so a missing file is not
// mistaken for an empty one.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A failed check returns from this helper only; the test is marked as failed but its body runs on.
// The file is closed when f goes out of scope, so the bytes are written out before the caller
// starts a load.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Makes plans p0 to p(count-1). activeId has to be one of these or the built-in id, because the
// configuration constructor refuses anything else.
QByteArray withPlans(int count, const QString& activeId = QStringLiteral("legacy-default"))
{
    QList<LocalReviewPlan> plans;
    for (int i = 0; i < count; ++i)
        plans << LocalReviewPlan(QStringLiteral("p%1").arg(i), QStringLiteral("计划 %1").arg(i), kShort);
    return LocalReviewConfiguration(activeId, plans).toJson();
}

// Waits for the end of the load, not for its success: the future also finishes when the file
// cannot be used, so callers look at loadFailed() afterwards. With reload set, the file is read
// again even if an earlier load is done.
void waitLoaded(LocalReviewSettings& settings, bool reload = false)
{
    QFuture<void> f = settings.load(reload);
    QVERIFY(spinUntil([&] { return f.isFinished(); }));
}

QStringList ids(const QList<LocalReviewPlan>& plans)
{
    QStringList out;
    for (const auto& p : plans)
        out << p.id();
    return out;
}

} // namespace

// The directory and the write faults are members shared by the tests, and each store made by
// make() uses both. Several settings made in one test therefore work on the same file, which is
// how a second one checks what the first has written.
class TestLocalReviewSettings : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path;
    WriteFaults m_writeFaults;

    // The result has the test object as its parent, but callers delete it earlier, by unique_ptr
    // or by hand; a QObject leaves its parent when destroyed, so it is not deleted twice. The
    // injector is handed over here, yet tests set the faults afterwards, and they still take
    // effect.
    LocalReviewSettings* make()
    {
        const QString dir = m_dir.path();
        return new LocalReviewSettings(FileLocalReviewStore([dir] { return dir; }, m_writeFaults.injector()), this);
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so no file or write fault is
    // carried over from the one before.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("local_review_plans.json"));
        // The result is not checked, because in the normal case there may be no file to remove.
        QFile::remove(m_path);
        m_writeFaults.clear();
    }

    void noFileMeansBuiltInOnly()
    {
        QTemporaryDir root;
        // Neither a nor b exists yet. The load has to create the directories but must not write a
        // file of defaults into them.
        const QString dir = root.filePath(QStringLiteral("a/b"));
        LocalReviewSettings settings(FileLocalReviewStore([dir] { return dir; }));
        // Even before a load there is a usable active plan, the built-in one.
        QCOMPARE(settings.activePlan(), LocalReviewPlan::legacyDefault());
        waitLoaded(settings);
        QVERIFY(!settings.loadFailed());
        QCOMPARE(settings.plans(), QList<LocalReviewPlan>{LocalReviewPlan::legacyDefault()});
        QCOMPARE(settings.activePlan(), LocalReviewPlan::legacyDefault());
        QVERIFY(QDir(dir).exists());
        QVERIFY(QDir(dir).isEmpty());
    }

    void readsFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("readError");
        QByteArray exact = withPlans(1, QStringLiteral("p0"));
        // JSON allows blanks after the value, so padding brings valid content to exactly the size
        // limit. The next row adds a single blank, which makes the size the only reason to refuse
        // it.
        exact.append(QByteArray(FileLocalReviewStore::maxFileBytes - exact.size(), ' '));
        QTest::newRow("exactly 1 MiB") << exact << QString();
        QTest::newRow("one byte more") << exact + ' ' << QStringLiteral("本机复习计划文件过大");
        QTest::newRow("version 2") << QByteArray(R"({"version":2,"activeId":"legacy-default","plans":[]})") << kConfig;
        QTest::newRow("300.0") << QByteArray(R"({"version":1,"activeId":"legacy-default","plans":[)"
                                             R"({"id":"p","name":"n","intervalSeconds":[300.0]}]})")
                               << QStringLiteral("复习计划格式无效");
        QTest::newRow("not json") << QByteArray("{\"version\":1,") << kConfig;
        // The byte FF occurs nowhere in valid UTF-8, so the content is refused even though its
        // JSON structure is complete.
        QTest::newRow("bad utf-8") << QByteArray("{\"version\":1,\"activeId\":\"\xff\",\"plans\":[]}") << kConfig;
        // This is far below the size limit but nested a million deep, so the parser has to stop
        // with an ordinary error before the nesting uses up its stack.
        QTest::newRow("a million [") << QByteArray(1000000, '[') << kConfig;
        // The explicit length of 8 keeps the NUL and the seven letters after it; without a length
        // the array would end at the NUL. The valid JSON in front must not hide what follows.
        QTest::newRow("nul then text") << withPlans(1, QStringLiteral("p0")) + QByteArray("\0garbage", 8) << kConfig;
        // BF is the last byte of the UTF-8 byte-order mark. On its own it is an error; only the
        // complete mark in the next row is skipped.
        QTest::newRow("stray BF") << "\xBF" + withPlans(1, QStringLiteral("p0")) << kConfig;
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + withPlans(1, QStringLiteral("p0")) << QString();
    }
    void readsFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, readError);
        writeFile(m_path, content);
        const QString dir = m_dir.path();
        // A second store on the same directory gives the precise read error, which the settings
        // replace with their general text.
        const FileLocalReviewStore store([dir] { return dir; });
        std::unique_ptr<LocalReviewSettings> settings(make());
        waitLoaded(*settings);
        if (readError.isEmpty()) {
            QCOMPARE(runTask(store.read()).activeId(), QStringLiteral("p0"));
            QVERIFY(!settings->loadFailed());
            QCOMPARE(settings->activePlan().id(), QStringLiteral("p0"));
            // The built-in plan is part of plans(), so one stored plan makes two.
            QCOMPARE(settings->plans().size(), 2);
        } else {
            QCOMPARE(expectFailure<FormatError>(store.read()), readError);
            QVERIFY(settings->loadFailed());
            QCOMPARE(settings->loadError(), std::optional<QString>(kLoadError));
            // After a failed first load the defaults stay in use, so there is still an active
            // plan.
            QCOMPARE(settings->configuration(), LocalReviewConfiguration::defaults());
        }
        QVERIFY(!settings->loading());
        // Loading must leave the file as it was, above all when its content could not be read.
        QCOMPARE(fileBytes(m_path), content);
    }

    void loadIsShared()
    {
        writeFile(m_path, withPlans(1));
        std::unique_ptr<LocalReviewSettings> settings(make());
        QSignalSpy spy(settings.get(), &LocalReviewSettings::changed);
        QVERIFY(!settings->loadFuture());
        QFuture<void> first = settings->load();
        QVERIFY(settings->loadFuture());
        // This call comes while the first load is still running and joins it; the signal count
        // below would be higher with a read of its own.
        QFuture<void> second = settings->load();
        QVERIFY(spinUntil([&] { return first.isFinished() && second.isFinished(); }));
        QCOMPARE(spy.count(), 2); // loading on, loading off: one read
        QCOMPARE(settings->plans().size(), 2);

        // A reload reads the file again, even after the first load is done.
        writeFile(m_path, withPlans(3));
        waitLoaded(*settings, true);
        QCOMPARE(spy.count(), 4);
        QCOMPARE(settings->plans().size(), 4);
    }

    void failedLoadRefusesChanges()
    {
        const QByteArray broken = R"({"version":2})";
        writeFile(m_path, broken);
        std::unique_ptr<LocalReviewSettings> settings(make());
        waitLoaded(*settings);
        QVERIFY(settings->loadFailed());
        // After a failed load the memory holds defaults and not the user's plans. Saving from that
        // state would overwrite a file that may still be recoverable, so all three kinds of change
        // are refused until a reload succeeds.
        QCOMPARE(expectFailure<StateError>(settings->savePlan(QStringLiteral("新"), kShort, true)), kReloadFirst);
        QCOMPARE(expectFailure<StateError>(settings->remove(QStringLiteral("p0"))), kReloadFirst);
        QCOMPARE(expectFailure<StateError>(settings->activate(QStringLiteral("legacy-default"))), kReloadFirst);
        QCOMPARE(fileBytes(m_path), broken);
        QVERIFY(!settings->saving());

        // Once the file is valid again, a reload clears the error and changes are accepted in the
        // same object.
        writeFile(m_path, withPlans(1));
        waitLoaded(*settings, true);
        QVERIFY(!settings->loadFailed());
        QCOMPARE(settings->loadError(), std::nullopt);
        runTask(settings->activate(QStringLiteral("p0")));
        QCOMPARE(settings->activePlan().id(), QStringLiteral("p0"));
    }

    void failedWriteKeepsMemoryAndFile()
    {
        const QByteArray before = withPlans(2, QStringLiteral("p1"));
        writeFile(m_path, before);
        std::unique_ptr<LocalReviewSettings> settings(make());
        waitLoaded(*settings);
        const auto plans = settings->plans();
        // Returning true makes that step fail. At the rename the new content has not yet taken the
        // place of the old file, so the old bytes must still be there afterwards.
        m_writeFaults.set([](atomic_file::Step s) { return s == atomic_file::Step::rename; });
        expectFailure<FileSystemError>(settings->savePlan(QStringLiteral("新"), kShort, true));
        // p1 is the active plan, so its removal would change both the list and the active id.
        // Neither may be seen in memory before the write has succeeded.
        expectFailure<FileSystemError>(settings->remove(QStringLiteral("p1")));
        QCOMPARE(settings->plans(), plans);
        QCOMPARE(settings->activePlan().id(), QStringLiteral("p1"));
        QVERIFY(!settings->saving());
        QVERIFY(!settings->loadFailed());
        QCOMPARE(fileBytes(m_path), before);

        // The chain goes on after a failure.
        m_writeFaults.clear();
        runTask(settings->remove(QStringLiteral("p1")));
        QCOMPARE(settings->activePlan(), LocalReviewPlan::legacyDefault());
    }

    void changesRunInCallOrder()
    {
        std::unique_ptr<LocalReviewSettings> settings(make());
        // Neither waits for the other nor for the load: the first load is queued ahead of them.
        auto a = settings->savePlan(QStringLiteral(" 甲 "), kShort, false);
        // The flag makes this plan active as soon as it is saved. The save of the third plan
        // passes false and must not change that.
        auto b = settings->savePlan(QStringLiteral("乙"), {seconds(60)}, true, 42, 7);
        auto c = settings->savePlan(QStringLiteral("丙"), kShort, false);
        const LocalReviewPlan pa = runTask(std::move(a));
        const LocalReviewPlan pb = runTask(std::move(b));
        const LocalReviewPlan pc = runTask(std::move(c));
        QVERIFY(pa.id().startsWith(QStringLiteral("local-")));
        QVERIFY(pa.id() != pb.id() && pb.id() != pc.id());
        QCOMPARE(pa.name(), QStringLiteral("甲"));
        // New plans are added at the end in the order of the calls, behind the built-in plan,
        // which comes first.
        QCOMPARE(ids(settings->plans()), (QStringList{u"legacy-default"_s, pa.id(), pb.id(), pc.id()}));
        QCOMPARE(settings->activePlan(), pb);

        // Editing the active plan without the flag keeps it active and moves it to the end.
        const LocalReviewPlan edited =
            runTask(settings->savePlan(QStringLiteral("乙改"), kShort, false, 42, 7, pb.id()));
        QCOMPARE(ids(settings->plans()), (QStringList{u"legacy-default"_s, pa.id(), pc.id(), pb.id()}));
        QCOMPARE(settings->activePlan(), edited);

        // What is in memory is what a fresh reader finds in the file.
        std::unique_ptr<LocalReviewSettings> reader(make());
        waitLoaded(*reader);
        QCOMPARE(reader->configuration(), settings->configuration());

        runTask(settings->remove(pa.id()));
        QCOMPARE(settings->activePlan(), edited);
        // Removing the active plan makes the built-in one active again. The removal of another
        // plan just above left the active one alone.
        runTask(settings->remove(pb.id()));
        QCOMPARE(settings->activePlan(), LocalReviewPlan::legacyDefault());
        // An unknown id is no error for remove(): the call succeeds and the list stays the same.
        // activate() refuses such an id, as refusals() shows.
        runTask(settings->remove(QStringLiteral("nobody")));
        QCOMPARE(ids(settings->plans()), (QStringList{u"legacy-default"_s, pc.id()}));
    }

    void refusals()
    {
        // A hundred plans is the most a configuration may hold, so any further plan is refused
        // while all other rules can still be tried.
        writeFile(m_path, withPlans(100));
        std::unique_ptr<LocalReviewSettings> settings(make());
        waitLoaded(*settings);
        const QByteArray before = fileBytes(m_path);
        QCOMPARE(expectFailure<StateError>(settings->savePlan(QStringLiteral("n"), kShort, false, {}, {},
                                                              QStringLiteral("legacy-default"))),
                 QStringLiteral("内置计划不可修改，请另存为新计划"));
        // An id to replace that no longer exists is an error; the plan is not added as a new one
        // instead.
        QCOMPARE(expectFailure<StateError>(settings->savePlan(QStringLiteral("n"), kShort, false, {}, {},
                                                              QStringLiteral("local-gone"))),
                 QStringLiteral("计划不存在，请重新打开设置"));
        QCOMPARE(expectFailure<StateError>(settings->remove(QStringLiteral("legacy-default"))),
                 QStringLiteral("内置计划不能删除"));
        // The list is full as well, but the message is about the name, so the new plan is checked
        // before the configuration that would hold it.
        QCOMPARE(expectFailure<FormatError>(settings->savePlan(QStringLiteral("  "), kShort, false)),
                 QStringLiteral("计划名称需为 1–80 个字符"));
        QCOMPARE(expectFailure<FormatError>(settings->savePlan(QStringLiteral("第 101 个"), kShort, false)), kConfig);
        QCOMPARE(expectFailure<FormatError>(settings->activate(QStringLiteral("nobody"))), kConfig);
        QCOMPARE(fileBytes(m_path), before);
        // The hundred stored plans and the built-in one.
        QCOMPARE(settings->plans().size(), 101);
        QVERIFY(!settings->saving());

        // Replacing one of the hundred is still allowed.
        runTask(settings->savePlan(QStringLiteral("改"), kShort, true, {}, {}, QStringLiteral("p0")));
        QCOMPARE(settings->activePlan().name(), QStringLiteral("改"));
    }

    // The settings can go while a load reads the file or a change waits for its turn: what runs
    // on touches nothing of them (AddressSanitizer builds catch the slip).
    void goneWhileLoading()
    {
        writeFile(m_path, withPlans(1, QStringLiteral("p0")));
        LocalReviewSettings* settings = make();
        // The future is kept apart from the settings, so it can still be waited for after they are
        // deleted.
        const QFuture<void> loading = settings->load();
        delete settings;
        QVERIFY(spinUntil([&] { return loading.isFinished(); }));
        QCOMPARE(fileBytes(m_path), withPlans(1, QStringLiteral("p0")));
    }

    void goneWhileWaitingForTurn()
    {
        LocalReviewSettings* settings = make();
        waitLoaded(*settings);
        // The first change's write is held on its worker thread, so the second change is surely
        // still queued when the settings go.
        QSemaphore writing, proceed;
        bool held = false; // read and set under the faults' lock
        m_writeFaults.set([&](atomic_file::Step) {
            // Only the first step is held. Without the flag, later steps and the write of the
            // reader's side would wait on proceed again with nobody left to release it.
            if (!held) {
                held = true;
                // writing tells the test that the write has begun; proceed then keeps the worker
                // here until the test lets it go.
                writing.release();
                proceed.acquire();
            }
            // False lets the step succeed, so the held write is only delayed.
            return false;
        });
        // A failed check must not leave the worker waiting nor the rule holding these locals.
        const auto unhold = qScopeGuard([&] {
            proceed.release();
            m_writeFaults.clear();
        });
        auto saving = settings->savePlan(QStringLiteral("甲"), kShort, true);
        auto activating = settings->activate(QStringLiteral("legacy-default"));
        // Deleting earlier could catch the first change before its write has begun, and the test
        // needs that write to be under way.
        QVERIFY(spinUntil([&] { return writing.available() > 0; }));
        delete settings;
        proceed.release();
        const LocalReviewPlan plan = runTask(std::move(saving));
        // The queued change must finish with an error. If its future stayed open, whoever waits
        // for it would never get an answer.
        QCOMPARE(expectFailure<StateError>(std::move(activating)), QStringLiteral("本机复习计划已关闭，修改未保存"));
        // The held write finished; the refused change wrote nothing.
        std::unique_ptr<LocalReviewSettings> reader(make());
        waitLoaded(*reader);
        QCOMPARE(reader->activePlan(), plan);
    }

    // Nothing is held here, so the deletion may meet the save at any point of its write. The
    // future must still deliver the plan in each case.
    void goneWhileSaving()
    {
        LocalReviewSettings* settings = make();
        waitLoaded(*settings);
        auto saving = settings->savePlan(QStringLiteral("甲"), kShort, true);
        delete settings;
        const LocalReviewPlan plan = runTask(std::move(saving));
        // The file was being written: it is whole and holds the plan.
        std::unique_ptr<LocalReviewSettings> reader(make());
        waitLoaded(*reader);
        QCOMPARE(reader->activePlan(), plan);
    }

    // Reaches the settings through the program's services instead of make(), which checks that
    // they look in the data directory and under the expected file name. The file is written first,
    // so the load has something to find.
    void programSettingsUseTheDataDirectory()
    {
        TestServices services;
        writeFile(services.dirs.dataDir() + QStringLiteral("/local_review_plans.json"), withPlans(1, QStringLiteral("p0")));
        LocalReviewSettings& settings = services->reviewSettings();
        waitLoaded(settings);
        QCOMPARE(settings.activePlan().id(), QStringLiteral("p0"));
    }
};

QTEST_GUILESS_MAIN(TestLocalReviewSettings)
#include "tst_local_review_settings.moc"
