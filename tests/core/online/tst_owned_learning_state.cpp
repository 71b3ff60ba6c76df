// The account-bound base: which account a page shows, and requests that never cross an account
// change, against the fake learning service.

#include "core/base/errors.h"
#include "core/online/owned_learning_state.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"
#include "core/session/app_state.h"
#include "support/fake_learning_service.h"
#include "support/run_task.h"
#include "support/test_services.h"

#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

const QString kPath = u"/api/v1/learning/report"_s;
const QString kMe = u"/api/v1/me"_s;
// The key store entry that holds the access token. Tests remove or replace it directly to change
// the token behind the client's back.
const QString kAccess = QString::fromLatin1(SecureTokenStore::accessTokenKey);

// Counts the two hooks that the base calls from checkAccount(), so a test can tell a reset alone
// (signed out) from a reset followed by a load (signed in).
class Probe : public OwnedLearningState {
public:
    int resets = 0;
    int loads = 0;

protected:
    void resetAccount() override { ++resets; }
    void loadAccount() override { ++loads; }
};

// A task started now and driven by the event loop while the test does other things.
template <typename T>
struct Running {
    // The slot must stay declared before the driver: members are built in this order, and the
    // driver is handed the slot's address at once. For the same reason a Running has to stay where
    // it was built.
    detail::Slot<T> slot;
    QCoro::Task<void> driver;
    explicit Running(QCoro::Task<T> task) : driver(detail::drive(std::move(task), &slot)) {}
    // Wait for this before reading the slot; until it is done, an empty error does not yet mean
    // success.
    bool finish() { return spinUntil([this] { return slot.done; }); }
};

// Gives the message of a StateError and an empty string for any other exception, so a wrong error
// type shows up as a failed comparison. The pointer must hold an exception, as rethrowing a null
// one is undefined.
QString stateErrorOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const StateError& e) {
        return e.message();
    } catch (...) {
        return {};
    }
}

} // namespace

class TestOwnedLearningState : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeLearningService> service;
    std::unique_ptr<TestServices> services;
    // Borrowed from services, so it is valid only between init() and cleanup().
    AppState* state = nullptr;

    // The user is raw JSON whose id decides the account. Both answers must be scripted before
    // login() runs, since it needs the tokens and then the user. The probe is not told: a test
    // calls checkAccount() itself afterwards.
    void signIn(const QByteArray& user, const QByteArray& access = "access-1")
    {
        service->onJson("POST", u"/api/v1/auth/login"_s, 200,
                        R"({"access_token":")" + access + R"(","refresh_token":"refresh-1"})");
        service->onJson("GET", kMe, 200, user);
        runTask(state->login(u"amy"_s, u"secret"_s));
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so no scripted answer or
    // stored token carries over. The service has to be listening before its base URL is handed to
    // the client side.
    void init()
    {
        service = std::make_unique<FakeLearningService>();
        QVERIFY(service->start());
        services = std::make_unique<TestServices>(service->baseUrl());
        state = &(*services)->state();
        service->onJson("POST", u"/api/v1/auth/logout"_s, 200, "{}");
    }
    void cleanup()
    {
        // The client side goes first, while the service it talks to still exists.
        services.reset();
        service.reset();
    }

    void guestGetsNoLoadAndSendsNothing()
    {
        Probe probe;
        // Signing out first puts the state in a settled guest condition.
        runTask(state->logout());
        // The probe starts without an account and a guest has none either, so nothing has changed
        // and the result is false. The client is taken over all the same, as api() shows below.
        QVERIFY(!probe.checkAccount(*state));
        QCOMPARE(probe.loads, 0);
        QVERIFY(!probe.accountId());
        QVERIFY(probe.api());
        // Drops the sign-out traffic, so that the empty list at the end proves the 401 was raised
        // locally, before anything was sent.
        service->clearRequests();
        const auto error = runTaskError(probe.ownedRequest(kPath));
        try {
            std::rethrow_exception(error);
        } catch (const ApiException& e) {
            QCOMPARE(e.statusCode(), 401);
            QCOMPARE(e.code(), u"UNAUTHENTICATED"_s);
        }
        QVERIFY(service->requests().isEmpty());
    }

    void followsTheAccount()
    {
        Probe probe;
        signIn(R"({"id":7,"username":"amy"})");
        // True means that the account changed. The first account moves the generation to 1 and
        // runs both hooks once.
        QVERIFY(probe.checkAccount(*state));
        QCOMPARE(probe.accountId(), std::optional<qint64>(7));
        QCOMPARE(probe.generation(), 1);
        QCOMPARE(probe.resets, 1);
        QCOMPARE(probe.loads, 1);
        // The same account notified again: nothing resets, nothing reloads.
        QVERIFY(!probe.checkAccount(*state));
        QCOMPARE(probe.loads, 1);
        // Signed out: reset, no load.
        runTask(state->logout());
        // Going from account 7 to none is a change as well, so it resets; with nobody signed in
        // there is nothing to load.
        QVERIFY(probe.checkAccount(*state));
        QCOMPARE(probe.resets, 2);
        QCOMPARE(probe.loads, 1);
        QVERIFY(!probe.accountId());
    }

    void sendsItsOwnBearer()
    {
        Probe probe;
        signIn(R"({"id":7})");
        probe.checkAccount(*state);
        service->onJson("PATCH", kPath, 200, R"({"ok":true})");
        // Method and body are optional arguments; the calls that pass the path alone go out as
        // GET.
        const json::Document answer = runTask(probe.ownedRequest(kPath, "PATCH", QByteArray(R"({"a":1})")));
        QVERIFY(json::isTrue(json::member(answer, "ok")));
        const auto sent = service->requestsTo(kPath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].method, QByteArray("PATCH"));
        QCOMPARE(sent[0].header("authorization"), QByteArray("Bearer access-1"));
        QCOMPARE(sent[0].header("content-type"), QByteArray("application/json"));
        QCOMPARE(sent[0].body, QByteArray(R"({"a":1})"));
    }

    void renewsWithoutStoredToken()
    {
        Probe probe;
        signIn(R"({"id":7})");
        probe.checkAccount(*state);
        // With the access token gone, the request has to obtain a new one before its first send.
        // The refresh token from signIn() is still stored and makes that possible.
        services->platform.keyStore->items.remove(kAccess);
        service->onJson("POST", u"/api/v1/auth/refresh"_s, 200, R"({"access_token":"access-2","refresh_token":"refresh-2"})");
        service->onJson("GET", kPath, 200, R"({"n":1})");
        // Signing in has already asked for "me" once; clearing leaves only the renewal's own call
        // to be counted.
        service->clearRequests();
        runTask(probe.ownedRequest(kPath));
        const auto sent = service->requestsTo(kPath);
        // The path is requested once, with the new token; there is no first attempt without a
        // token.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].header("authorization"), QByteArray("Bearer access-2"));
        QCOMPARE(service->countTo(kMe), 1);
    }

    // A 401 renews once through "me"; the second answer is the caller's, a second 401 too.
    void renewsOnceAfter401_data()
    {
        QTest::addColumn<int>("secondStatus");
        QTest::newRow("accepted") << 200;
        QTest::newRow("refused again") << 401;
    }
    void renewsOnceAfter401()
    {
        QFETCH(int, secondStatus);
        Probe probe;
        signIn(R"({"id":7})");
        probe.checkAccount(*state);
        // The two answers are served in turn: the first attempt gets the 401, the repeat gets the
        // row's second status.
        service->on("GET", kPath, ScriptedResponse::error(401, "TOKEN_EXPIRED"));
        service->on("GET", kPath, secondStatus == 200 ? ScriptedResponse::json(200, R"({"n":2})")
                                                      : ScriptedResponse::error(401, "TOKEN_EXPIRED"));
        service->clearRequests();
        const auto error = runTaskError(probe.ownedRequest(kPath));
        QCOMPARE(service->countTo(kPath), 2);
        // Also 1 in the "refused again" row, which shows that a second 401 does not start another
        // renewal and cannot loop.
        QCOMPARE(service->countTo(kMe), 1);
        if (secondStatus == 200) {
            QVERIFY(!error);
        } else {
            try {
                std::rethrow_exception(error);
            } catch (const ApiException& e) {
                QCOMPARE(e.statusCode(), 401);
            }
        }
    }

    void otherFailuresPassThrough_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("403") << 403;
        QTest::newRow("404") << 404;
        QTest::newRow("409") << 409;
        QTest::newRow("500") << 500;
    }
    void otherFailuresPassThrough()
    {
        QFETCH(int, status);
        Probe probe;
        signIn(R"({"id":7})");
        probe.checkAccount(*state);
        // The code is the same for all rows, so only the status varies. None of them is a 401,
        // hence one send and no call to "me" below.
        service->on("GET", kPath, ScriptedResponse::error(status, "FORBIDDEN"));
        service->clearRequests();
        const auto error = runTaskError(probe.ownedRequest(kPath));
        try {
            std::rethrow_exception(error);
        } catch (const ApiException& e) {
            QCOMPARE(e.statusCode(), status);
            QCOMPARE(e.code(), u"FORBIDDEN"_s);
        }
        QCOMPARE(service->countTo(kPath), 1);
        QCOMPARE(service->countTo(kMe), 0);
    }

    void renewalFindingAnotherAccountSendsNothingMore()
    {
        Probe probe;
        signIn(R"({"id":7})");
        probe.checkAccount(*state);
        service->on("GET", kPath, ScriptedResponse::error(401, "TOKEN_EXPIRED"));
        // The renewal now reports account 8 while the probe still holds 7. The repeat would go out
        // under the wrong account, so it is dropped and the count stays at 1.
        service->onJson("GET", kMe, 200, R"({"id":8})");
        service->clearRequests();
        QCOMPARE(stateErrorOf(runTaskError(probe.ownedRequest(kPath))), u"账号已切换"_s);
        QCOMPARE(service->countTo(kPath), 1);
    }

    // What happens to a request while it runs: the answer arrives late.
    void accountChangesDuringRequest_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("same account notified") << u"same"_s << true;
        QTest::newRow("signed out") << u"signOut"_s << false;
        QTest::newRow("another account") << u"other"_s << false;
        QTest::newRow("page closed") << u"dispose"_s << false;
        QTest::newRow("new generation") << u"generation"_s << false;
    }
    void accountChangesDuringRequest()
    {
        QFETCH(QString, change);
        QFETCH(bool, delivered);
        Probe probe;
        signIn(R"({"id":7})");
        probe.checkAccount(*state);
        // The delay keeps the request in flight long enough for the change to happen before the
        // answer.
        service->onJson("GET", kPath, 200, R"({"n":1})", 400);
        Running<json::Document> running(probe.ownedRequest(kPath));
        // The change must wait until the service has the request; made earlier, it could stop the
        // send instead of testing a late answer.
        QVERIFY(spinUntil([&] { return service->countTo(kPath) == 1; }));
        if (change == u"same") {
            probe.checkAccount(*state);
        } else if (change == u"signOut") {
            runTask(state->logout());
            // Signing out changes the app state; the probe takes notice in this call.
            probe.checkAccount(*state);
        } else if (change == u"other") {
            service->onJson("GET", kPath, 200, R"({"n":1})");
            signIn(R"({"id":8})", "access-8");
            probe.checkAccount(*state);
        } else if (change == u"dispose") {
            probe.dispose();
        } else {
            // The account stays 7 and only the generation moves, so comparing ids alone would not
            // be enough to reject the late answer.
            probe.advanceGeneration();
        }
        QVERIFY(running.finish());
        if (delivered) {
            QVERIFY(!running.slot.error);
        } else {
            // The service did answer with 200, but the result belongs to an earlier state of the
            // page and is replaced by an error.
            QCOMPARE(stateErrorOf(running.slot.error), u"账号已切换"_s);
        }
    }

    // The token read for the first send is the one that goes out: once another is stored before
    // the send, the service is asked whose it is, and another account's token is never used.
    void tokenReplacedBeforeTheFirstSend_data()
    {
        QTest::addColumn<int>("ownerOfNewToken");
        QTest::newRow("another account") << 8;
        QTest::newRow("same account, refreshed") << 7;
    }
    void tokenReplacedBeforeTheFirstSend()
    {
        QFETCH(int, ownerOfNewToken);
        Probe probe;
        signIn(R"({"id":7})");
        probe.checkAccount(*state);
        // Answers by the token it is shown, not by a fixed id: the new token belongs to the row's
        // owner, any other to account 7. A fixed answer could not show which token was asked
        // about.
        service->onHandler("GET", kMe, [ownerOfNewToken](const RecordedRequest& r) {
            const int id = r.header("authorization") == "Bearer access-new" ? ownerOfNewToken : 7;
            return ScriptedResponse::json(200, "{\"id\":" + QByteArray::number(id) + "}");
        });
        service->onJson("GET", kPath, 200, R"({"n":1})");
        service->clearRequests();
        FakeKeyStore* keys = services->platform.keyStore;
        // Slow reads open a gap between the page's read of the token and the client's. The count
        // is taken as a baseline because signing in has already used the store.
        keys->delayMs = 150;
        const int readsBefore = keys->reads;
        Running<json::Document> running(probe.ownedRequest(kPath));
        // The page has read its token; the client is reading again before it sends.
        QVERIFY(spinUntil([&] { return keys->reads == readsBefore + 2; }));
        // The second read is still waiting, so it returns this token, although the page began with
        // "access-1".
        keys->items.insert(kAccess, u"access-new"_s);
        QVERIFY(running.finish());
        const auto sent = service->requestsTo(kPath);
        // One question about the new token's owner is enough in both rows. For account 7 the
        // request then goes out once with that token; for account 8 nothing reaches the path.
        QCOMPARE(service->countTo(kMe), 1);
        if (ownerOfNewToken == 7) {
            QVERIFY(!running.slot.error);
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent[0].header("authorization"), QByteArray("Bearer access-new"));
        } else {
            QCOMPARE(stateErrorOf(running.slot.error), u"账号已切换"_s);
            QVERIFY(sent.isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestOwnedLearningState)
#include "tst_owned_learning_state.moc"
