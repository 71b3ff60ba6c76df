/*
 * Drives the sign-in state through restore, login and logout against a scripted HTTP service and
 * an in-memory key store. Each test scripts the service's answers first, runs the task that the
 * state returns, then compares phase, user, stored tokens and the number of changed signals.
 * init() gives each test its own directories, key store, service and program services, and build()
 * may run again inside a test to point the same directories and key store at another address. The
 * race tests start a restore without waiting for it, so that a login or logout can finish first.
 */
#include "core/session/app_state.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"
#include "core/courses/offline_learning_store.h"
#include "support/fake_learning_service.h"
#include "support/fake_platform.h"
#include "support/run_task.h"
#include "support/temp_app_dirs.h"
#include "core/app/app_services.h"

#include <QSignalSpy>
#include <QtTest>

using namespace test_support;

namespace QTest {
// Lets a failed QCOMPARE print the phase by name. QTest releases the returned text with delete[],
// hence the qstrdup copy and not a pointer into the temporary from qPrintable.
template <>
char* toString(const SessionPhase& phase)
{
    return qstrdup(qPrintable(sessionPhaseName(phase)));
}
} // namespace QTest

namespace {
const QString kAccess = QString::fromLatin1(SecureTokenStore::accessTokenKey);
const QString kRefresh = QString::fromLatin1(SecureTokenStore::refreshTokenKey);
const QString kMe = QStringLiteral("/api/v1/me");
} // namespace

class TestAppState : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppDirs> dirs;
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<FakeLearningService> service;
    // Declared last of the owners, so that members destroyed in reverse order take the program's
    // services down before the fakes and directories they were built on.
    std::unique_ptr<AppServices> services;
    // Borrowed from `services`; each build() makes the earlier pointer invalid and sets it anew.
    AppState* state = nullptr;

    // The program's services over `base`, with this test's directories and key store.
    void build(const QString& base)
    {
        // On a second call the new services are constructed before the assignment destroys the old
        // ones, so both exist for a moment over the same directories.
        services = std::make_unique<AppServices>(dirs->directories(), base);
        // The same fake platform is registered on each build, so tokens stored before a rebuild
        // are still there for the new services.
        platform->registerIn(services->platform());
        state = &services->state();
    }

    // Writes straight into the fake's map and needs no login request. The value "acc" matters: a
    // handler below recognises the restore's request by "Bearer acc".
    void storeTokens()
    {
        platform->keyStore->items.insert(kAccess, QStringLiteral("acc"));
        platform->keyStore->items.insert(kRefresh, QStringLiteral("ref"));
    }
    // A client whose service cannot be reached.
    void useUnreachableService()
    {
        // The address has to be copied while the service still exists. After the reset nothing
        // listens there, and `service` stays null for the rest of the test, so later code must
        // check it before use.
        const QString base = service->baseUrl();
        service.reset();
        build(base);
    }

private Q_SLOTS:
    void init()
    {
        dirs = std::make_unique<TempAppDirs>();
        platform = std::make_unique<FakePlatform>();
        service = std::make_unique<FakeLearningService>();
        QVERIFY(service->start());
        build(service->baseUrl());
    }
    // Takes things down in the reverse order of init(), with the borrowed pointer cleared first. A
    // test may already have reset `service`; resetting an empty pointer does nothing.
    void cleanup()
    {
        state = nullptr;
        services.reset();
        service.reset();
        platform.reset();
        dirs.reset();
    }

    void startsInitializing()
    {
        QCOMPARE(state->phase(), SessionPhase::initializing);
        QCOMPARE(sessionPhaseName(state->phase()), QStringLiteral("SessionPhase.initializing"));
        QVERIFY(!state->user());
        QVERIFY(!state->offline());
    }

    // The rows separate two questions. Whether tokens survive depends on the answer: 401 and 403
    // remove them, 500 and an unreachable service keep them. Whether the user ends signed in
    // without a good answer depends on the stored profile, which counts for 500 and unreachable
    // but not for a 401 or for missing tokens.
    void restore_data()
    {
        QTest::addColumn<bool>("tokens");
        QTest::addColumn<int>("status");        // answer of /api/v1/me; 0: service down
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("tokensKept");
        QTest::addColumn<bool>("profile");     // an offline profile of account 4 is stored
        QTest::newRow("no tokens") << false << 200 << false << false << false;
        QTest::newRow("no tokens, with a profile") << false << 200 << false << false << true;
        QTest::newRow("service answers") << true << 200 << true << true << false;
        QTest::newRow("refused 401") << true << 401 << false << false << false;
        QTest::newRow("refused 401, with a profile") << true << 401 << false << false << true;
        QTest::newRow("forbidden 403") << true << 403 << false << false << false;
        QTest::newRow("500 without a profile") << true << 500 << false << true << false;
        QTest::newRow("500 with a profile") << true << 500 << true << true << true;
        QTest::newRow("down without a profile") << true << 0 << false << true << false;
        QTest::newRow("down with a profile") << true << 0 << true << true << true;
    }
    void restore()
    {
        QFETCH(bool, tokens);
        QFETCH(int, status);
        QFETCH(bool, signedIn);
        QFETCH(bool, tokensKept);
        QFETCH(bool, profile);
        if (tokens)
            storeTokens();
        if (profile) {
            // Has to be stored before the service is taken away, because that step replaces
            // `services`. In the row "down with a profile" the rebuilt services must find the
            // identity through what both builds share.
            json::Document user = json::parse(R"({"id":4,"username":"lin","role":"student"})", QString());
            runTask(services->offlineLearning().rememberIdentity(user));
        }
        if (status == 0)
            useUnreachableService();
        else
            service->onJson("GET", kMe, status, status == 200 ? R"({"id":4,"username":"lin"})" : R"({"code":"X"})");
        // Refuses the refresh as well, so a 401 on the profile request cannot be turned into a
        // success by a new token pair. The service is null in the unreachable rows.
        if (service)
            service->onJson("POST", QStringLiteral("/api/v1/auth/refresh"), 401, R"({"code":"TOKEN_INVALID"})");
        // Created only now because useUnreachableService() replaces the state; a spy made earlier
        // would watch a destroyed object.
        QSignalSpy changed(state, &AppState::changed);

        runTask(state->restore());

        // One signal whatever the outcome, signed out included.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(state->phase(), signedIn ? SessionPhase::signedIn : SessionPhase::signedOut);
        // Only a restore that could not ask the service signs in from the stored profile.
        QCOMPARE(state->offline(), signedIn && status != 200);
        QCOMPARE(state->user() != nullptr, signedIn);
        if (signedIn) {
            QCOMPARE(state->displayName(), QStringLiteral("lin"));
            QCOMPARE(state->userId(), 4);
        }
        // Both tokens stay or both go; a single one left behind would fail here.
        QCOMPARE(platform->keyStore->items.size(), tokensKept ? 2 : 0);
        if (!tokens)
            QCOMPARE(service->countTo(kMe), 0);   // nothing to send it with
    }

    // At start the window's thread is busy: a second read begun after the first answered waits.
    void restoreWithoutTokensReadsBothKeysAtOnce()
    {
        // Keeps the first read pending long enough for a second to overlap it. Reads done one
        // after the other would give mostReadsAtOnce 1.
        platform->keyStore->delayMs = 20;
        runTask(state->restore());
        QCOMPARE(state->phase(), SessionPhase::signedOut);
        QCOMPARE(platform->keyStore->reads, 2);
        QCOMPARE(platform->keyStore->mostReadsAtOnce, 2);
    }

    // The error reaches the caller, yet the phase must leave initializing. An unreadable store
    // says nothing about the tokens' validity, so no removal may even be tried.
    void keyStoreFailureDuringRestoreSignsOutAndKeepsTokens()
    {
        storeTokens();
        platform->keyStore->failReads = true;
        QSignalSpy changed(state, &AppState::changed);
        const QString message = expectFailure<PlatformError>(state->restore());
        QVERIFY(!message.isEmpty());
        QCOMPARE(state->phase(), SessionPhase::signedOut);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(platform->keyStore->items.size(), 2);
        QCOMPARE(platform->keyStore->removes, 0);
    }

    void restoreFinishingAfterLoginLeavesTheLogin()
    {
        storeTokens();
        // Tells the two profile requests apart by token: the restore's gets user 1 after a delay
        // of 500, the login's, sent with "a2", gets user 2 at once.
        service->onHandler("GET", kMe, [](const RecordedRequest& r) {
            if (r.header("authorization") == "Bearer acc")   // the restore's, answered late
                return ScriptedResponse::json(200, R"({"id":1,"username":"old"})", 500);
            return ScriptedResponse::json(200, R"({"id":2,"username":"new"})");
        });
        service->onJson("POST", QStringLiteral("/api/v1/auth/login"), 200, R"({"access_token":"a2","refresh_token":"r2"})");
        QSignalSpy changed(state, &AppState::changed);

        auto restore = state->restore();
        // Waits until the restore's request has reached the service, so the login really overtakes
        // it.
        QVERIFY(spinUntil([&] { return service->countTo(kMe) == 1; }));
        runTask(state->login(QStringLiteral("new"), QStringLiteral("password1")));
        QCOMPARE(state->displayName(), QStringLiteral("new"));
        runTask(std::move(restore));

        QCOMPARE(state->displayName(), QStringLiteral("new"));
        QCOMPARE(state->phase(), SessionPhase::signedIn);
        // The one signal is the login's; the overtaken restore must end without announcing
        // anything.
        QCOMPARE(changed.size(), 1);
    }

    // The same race with a logout: the late profile of user 1 must not sign anyone in again.
    void restoreFinishingAfterLogoutStaysSignedOut()
    {
        storeTokens();
        service->onJson("GET", kMe, 200, R"({"id":1,"username":"old"})", 500);
        service->onJson("POST", QStringLiteral("/api/v1/auth/logout"), 204, "");
        auto restore = state->restore();
        QVERIFY(spinUntil([&] { return service->countTo(kMe) == 1; }));
        runTask(state->logout());
        runTask(std::move(restore));
        QCOMPARE(state->phase(), SessionPhase::signedOut);
        QVERIFY(!state->user());
    }

    void loginTrimsTheIdentifierAndSignsIn()
    {
        service->onJson("POST", QStringLiteral("/api/v1/auth/login"), 200, R"({"access_token":"a","refresh_token":"r"})");
        service->onJson("GET", kMe, 200, R"({"id":9,"email":"x@example.com"})");
        QSignalSpy changed(state, &AppState::changed);
        // The identifier is wrapped in an ideographic space, plain blanks and U+FEFF.
        // QString::trimmed() alone would stop at U+FEFF, which Qt does not class as a space. The
        // password keeps its blanks.
        runTask(state->login(QStringLiteral("\u3000 x@example.com\uFEFF "), QStringLiteral(" pw ")));
        QCOMPARE(service->requestsTo(QStringLiteral("/api/v1/auth/login")).value(0).body,
                 QByteArray(R"({"identifier":"x@example.com","password":" pw "})"));
        QCOMPARE(state->phase(), SessionPhase::signedIn);
        QCOMPARE(state->displayName(), QStringLiteral("x@example.com"));
        QCOMPARE(changed.size(), 1);
    }

    // Login has two steps, the token pair and then the profile. Here the second fails, so phase
    // and signals stay untouched although the pair is already stored.
    void failedLoginChangesNothing()
    {
        service->onJson("POST", QStringLiteral("/api/v1/auth/login"), 200, R"({"access_token":"a","refresh_token":"r"})");
        service->onJson("GET", kMe, 500, R"({"code":"DEPENDENCY_UNAVAILABLE"})");
        QSignalSpy changed(state, &AppState::changed);
        const QString message = expectFailure<ApiException>(state->login(QStringLiteral("lin"), QStringLiteral("pw")));
        QCOMPARE(message, QStringLiteral("服务暂时不可用，请稍后重试"));
        QCOMPARE(state->phase(), SessionPhase::initializing);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(platform->keyStore->items.value(kAccess), QStringLiteral("a"));   // the pair stays
    }

    void logoutSignsOutEvenWhenTheServiceFails()
    {
        storeTokens();
        service->onJson("GET", kMe, 200, R"({"id":4,"username":"lin"})");
        runTask(state->restore());
        QCOMPARE(state->phase(), SessionPhase::signedIn);
        const QString base = service->baseUrl();
        service.reset();
        // Starts counting after the restore, whose own signal would otherwise make it two.
        QSignalSpy changed(state, &AppState::changed);
        auto error = runTaskError(state->logout());
        QVERIFY(error);
        QCOMPARE(errorMessage(error), QStringLiteral("无法连接服务，请检查网络和服务器地址"));
        QCOMPARE(state->phase(), SessionPhase::signedOut);
        QVERIFY(!state->user());
        QCOMPARE(changed.size(), 1);
        QVERIFY(platform->keyStore->items.isEmpty());
    }

    // The order is username, email, phone, then a fixed fallback; a JSON null is passed over like
    // a missing key.
    void displayName_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QString>("name");
        QTest::newRow("username first") << QByteArray(R"({"username":"lin","email":"e@x","phone":"1"})") << "lin";
        QTest::newRow("email next") << QByteArray(R"({"username":null,"email":"e@x"})") << "e@x";
        QTest::newRow("phone only") << QByteArray(R"({"phone":"13800000000"})") << "13800000000";
        // This number exceeds 32 bits and must come out digit for digit, without an exponent.
        QTest::newRow("phone as number") << QByteArray(R"({"phone":13800000000})") << "13800000000";
        QTest::newRow("none present") << QByteArray(R"({"id":3})") << "学习者";
        // Empty bytes mean that no restore is run, so the name is asked for while there is no user
        // at all.
        QTest::newRow("no user") << QByteArray() << "学习者";
    }
    void displayName()
    {
        QFETCH(QByteArray, user);
        QFETCH(QString, name);
        if (!user.isEmpty()) {
            storeTokens();
            service->onJson("GET", kMe, 200, user);
            runTask(state->restore());
        }
        QCOMPARE(state->displayName(), name);
    }
};

QTEST_GUILESS_MAIN(TestAppState)
#include "tst_app_state.moc"
