/*
 * Checks the account calls that work without being signed in: registering, asking for a password
 * reset and confirming it. Each test sends real HTTP requests through an ApiClient to a fake
 * service on this machine and then looks at what the service recorded or at how the call failed. A
 * token lies in the key store throughout, so a request that carried it would be noticed.
 */
#include "core/session/account_service.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"
#include "support/fake_learning_service.h"
#include "support/fake_platform.h"
#include "support/run_task.h"

#include <QtTest>

#include <functional>

using namespace test_support;

using Call = std::function<QCoro::Task<void>(AccountService&)>;
// Lets a Call be the type of a test data column, so a row can carry the request to make as a
// function.
Q_DECLARE_METATYPE(Call)

class TestAccountService : public QObject {
    Q_OBJECT

    PlatformRegistry registry;
    std::unique_ptr<FakePlatform> platform;
    std::unique_ptr<FakeLearningService> service;
    std::unique_ptr<ApiClient> client;

private Q_SLOTS:
    // Runs before each test and each data row, so recorded requests and stored tokens start
    // afresh. The client needs the base URL, which the service has once it is started.
    void init()
    {
        platform = std::make_unique<FakePlatform>(registry);
        service = std::make_unique<FakeLearningService>();
        QVERIFY(service->start());
        client = std::make_unique<ApiClient>(service->baseUrl(), registry);
        // A token is stored, yet none of these calls may carry it.
        platform->keyStore->items.insert(QString::fromLatin1(SecureTokenStore::accessTokenKey), QStringLiteral("acc"));
    }
    // Takes things down in reverse order: the client uses the service and the registry that the
    // platform was set up with.
    void cleanup()
    {
        client.reset();
        service.reset();
        platform.reset();
    }

    // The bodies are compared byte for byte, so the order of the keys and the lack of blanks are
    // part of what is expected.
    void sendsItsRequest_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("register") << Call([](AccountService& a) {
            return a.registerAccount({QStringLiteral("lin"), QStringLiteral("pass word")});
        }) << QStringLiteral("/api/v1/auth/register") << QByteArray(R"({"username":"lin","password":"pass word"})");
        QTest::newRow("reset request") << Call([](AccountService& a) {
            return a.requestPasswordReset({QStringLiteral("sms"), QStringLiteral("13800000000")});
        }) << QStringLiteral("/api/v1/auth/password-reset/request")
           << QByteArray(R"({"channel":"sms","identifier":"13800000000"})");
        QTest::newRow("reset confirm") << Call([](AccountService& a) {
            return a.confirmPasswordReset({QStringLiteral("tok"), QStringLiteral("123456"), QStringLiteral("新密码12345")});
        }) << QStringLiteral("/api/v1/auth/password-reset/confirm")
           << QByteArray(R"({"challenge_token":"tok","verification_code":"123456","new_password":"新密码12345"})");
    }
    void sendsItsRequest()
    {
        QFETCH(Call, call);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        service->onJson("POST", path, 200, "{}");
        AccountService accounts(*client);
        runTask(call(accounts));
        const QList<RecordedRequest> sent = service->requests();
        // One call makes exactly one request, with no refresh or repeat beside it.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].method, QByteArray("POST"));
        QCOMPARE(sent[0].path, path);
        QCOMPARE(sent[0].body, body);
        QVERIFY(!sent[0].hasHeader("authorization"));
    }

    // The service's refusal reaches the caller as an ApiException with its code.
    void refusalKeepsTheServicesCode()
    {
        service->on("POST", QStringLiteral("/api/v1/auth/password-reset/confirm"),
                    ScriptedResponse::error(400, "RESET_CODE_INVALID"));
        AccountService accounts(*client);
        const std::exception_ptr error =
            runTaskError(accounts.confirmPasswordReset({QStringLiteral("t"), QStringLiteral("000000"), QStringLiteral("x")}));
        QVERIFY(error);
        // The error is held as an exception_ptr, so it is thrown again to look at its type.
        // Anything but an ApiException leaves the test and fails it.
        try {
            std::rethrow_exception(error);
        } catch (const ApiException& e) {
            QCOMPARE(e.statusCode(), 400);
            QCOMPARE(e.code(), QStringLiteral("RESET_CODE_INVALID"));
            QCOMPARE(errorMessage(error), e.userMessage());
        }
        // The refused confirmation was sent once and not repeated.
        QCOMPARE(service->countTo(QStringLiteral("/api/v1/auth/password-reset/confirm")), 1);
    }

    void unreachableServiceIsANetworkError()
    {
        // The address must be read before the service goes. Afterwards nothing answers there, and
        // a client of its own is pointed at it.
        const QString base = service->baseUrl();
        service.reset();
        ApiClient offline(base, registry);
        AccountService accounts(offline);
        const std::exception_ptr error =
            runTaskError(accounts.requestPasswordReset({QStringLiteral("email"), QStringLiteral("a@b.c")}));
        QVERIFY(error);
        // The user sees the common text for a missing connection, whichever account call failed.
        QCOMPARE(errorMessage(error), noConnectionMessage());
    }
};

QTEST_GUILESS_MAIN(TestAccountService)
#include "tst_account_service.moc"
