/*
 * Checks that an AppServices instance connects its stores to the directories and the write faults
 * it is given. One helper writes once through the album, appearance, identity and review-plan
 * stores. The tests look for the files this leaves, make the rename step fail and expect none of
 * them, refuse an unsupported service URL, and keep two instances apart.
 */
#include "core/app/app_services.h"
#include "core/appearance/appearance_settings.h"
#include "core/base/errors.h"
#include "core/courses/offline_learning_store.h"
#include "core/local_learning/local_review_settings.h"
#include "core/local_media/local_media_store.h"
#include "core/session/api_client.h"
#include "core/session/app_state.h"
#include "support/run_task.h"
#include "support/test_services.h"

#include <QDir>
#include <QtTest>

using namespace test_support;
using std::chrono::seconds;

namespace {

const LocalReviewIntervals kShort{seconds(300), seconds(3600)};

// One write through each store of the services; the first failure is passed on.
void writeThroughEveryStore(AppServices& services)
{
    runTask(services.localMedia().createAlbum(QStringLiteral("A")));
    // selectLayout reports a failed save by returning false, so the result is turned into an
    // exception here to reach the caller like the other failures.
    if (!runTask(services.appearance().selectLayout(LocalMediaLayout::cards)))
        throw FileSystemError(QStringLiteral("appearance not saved"));
    const json::Document user = json::parse(R"({"id":7,"username":"lin"})", QStringLiteral("bad"));
    runTask(services.offlineLearning().rememberIdentity(user));
    QFuture<void> loaded = services.reviewSettings().load();
    QVERIFY(spinUntil([&] { return loaded.isFinished(); }));
    runTask(services.reviewSettings().savePlan(QStringLiteral("短"), kShort, true));
}

// Relative to the data directory, one file for each store that writeThroughEveryStore uses.
const QStringList kStoreFiles{QStringLiteral("appearance.json"), QStringLiteral("korrin-offline-profile.json"),
                              QStringLiteral("local_media/index.json"), QStringLiteral("local_review_plans.json")};

} // namespace

class TestAppServices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyStoreWritesUnderTheDataDirectory()
    {
        TestServices services;
        writeThroughEveryStore(*services);
        for (const QString& file : kStoreFiles)
            QVERIFY2(QFile::exists(services.dirs.dataDir() + QLatin1Char('/') + file), qPrintable(file));
        QCOMPARE(services->directories().temp, services.dirs.tempDir());
        QVERIFY(QDir(services.dirs.tempDir()).isEmpty());
    }

    void writeFaultsReachEveryStore()
    {
        TestServices services;
        // Only the rename step fails, the one that gives an atomically written file its final
        // name, so none of the target files may appear.
        services.writeFaults.set([](atomic_file::Step s) { return s == atomic_file::Step::rename; });
        // The helper stops at its first failing store, so this shows the fault for that one only;
        // the lines below try the other stores one at a time.
        QVERIFY_THROWS_EXCEPTION(VeldmarkError, writeThroughEveryStore(*services));
        QVERIFY(!runTask(services->appearance().selectLayout(LocalMediaLayout::classic)));
        const json::Document user = json::parse(R"({"id":7})", QStringLiteral("bad"));
        QVERIFY(runTaskError(services->offlineLearning().rememberIdentity(user)));
        QFuture<void> loaded = services->reviewSettings().load();
        QVERIFY(spinUntil([&] { return loaded.isFinished(); }));
        // The fault concerns writing only: loading with no plans file present must still succeed.
        QVERIFY(!services->reviewSettings().loadFailed());
        QVERIFY(runTaskError(services->reviewSettings().savePlan(QStringLiteral("短"), kShort, true)));
        for (const QString& file : kStoreFiles)
            QVERIFY2(!QFile::exists(services.dirs.dataDir() + QLatin1Char('/') + file), qPrintable(file));
    }

    void invalidServiceUrlBuildsNothing()
    {
        TempAppDirs dirs;
        // The constructor itself has to refuse the ftp scheme, and must do so before anything is
        // written to the data directory.
        QVERIFY_THROWS_EXCEPTION(StateError, AppServices(dirs.directories(), QStringLiteral("ftp://127.0.0.1")));
        QVERIFY(QDir(dirs.dataDir()).isEmpty());
    }

    void twoInstancesShareNothing()
    {
        TestServices first;
        TestServices second;
        QVERIFY(first->platform().keyStore() != second->platform().keyStore());
        runTask(first->api().tokens().save(QStringLiteral("a"), QStringLiteral("r")));
        QCOMPARE(runTask(first->api().tokens().readAccessToken()), std::optional<QString>(QStringLiteral("a")));
        // The token saved through the first instance must not be visible here, which would happen
        // if both used one key store.
        QCOMPARE(runTask(second->api().tokens().readAccessToken()), std::nullopt);
        runTask(first->localMedia().createAlbum(QStringLiteral("A")));
        QVERIFY(!runTask(second->localMedia().library()).albums().contains(QStringLiteral("A")));
        // Compares addresses: the state has to use the very same API client as the services, not a
        // second one.
        QCOMPARE(&first->state().api(), &first->api());
    }
};

QTEST_GUILESS_MAIN(TestAppServices)
#include "tst_app_services.moc"
