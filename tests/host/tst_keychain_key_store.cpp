// The key store adapter against a real Secret Service (gnome-keyring on a bus of the test's own):
// a key is written, read back and removed; a bus without a key store and a locked keyring are
// refused with our text (a locked one is not taken for an empty one), and nothing waits for ever.

#include "core/base/errors.h"
#include "desktop_session.h"
#include "host/keychain_key_store.h"
#include "support/run_task.h"

#include <QRegularExpression>
#include <QtTest>

#include <gio/gio.h>

using namespace test_support;

namespace {
const QString key = QStringLiteral("veldmark-test/access-token");
}

class TestKeychainKeyStore : public QObject {
    Q_OBJECT

    host_test::DesktopSession m_session;

    template <typename T>
    static QString failureOf(QCoro::Task<T> task)
    {
        return expectFailure<PlatformError>(std::move(task), 30000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        const QString failure = m_session.startBus();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // Runs first, while the bus has no Secret Service on it.
    void withoutAKeyStoreEveryCallIsRefused()
    {
        KeychainKeyStore store;
        const QString readFailure = failureOf(store.read(key));
        QVERIFY2(readFailure.startsWith(QStringLiteral("无法访问系统密钥存储")), qPrintable(readFailure));
        QVERIFY(failureOf(store.write(key, QStringLiteral("secret"))).startsWith(QStringLiteral("无法访问系统密钥存储")));
        QVERIFY(failureOf(store.remove(key)).startsWith(QStringLiteral("无法访问系统密钥存储")));
    }

    void aKeyIsWrittenReadBackAndRemoved()
    {
        const QString failure = m_session.startKeyring();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        KeychainKeyStore store;
        QCOMPARE(runTask(store.read(key)), std::nullopt);

        const QString secret = QStringLiteral("eyJ0eXAi.令牌.\u2603");
        runTask(store.write(key, secret));
        QCOMPARE(runTask(store.read(key)), std::optional<QString>(secret));
        // Another store of the program finds it too: it lives in the keyring, not in the object.
        KeychainKeyStore other;
        QCOMPARE(runTask(other.read(key)), std::optional<QString>(secret));

        runTask(store.write(key, QStringLiteral("renewed")));
        QCOMPARE(runTask(store.read(key)), std::optional<QString>(QStringLiteral("renewed")));

        runTask(store.remove(key));
        QCOMPARE(runTask(store.read(key)), std::nullopt);
        // Removing what is not there is no failure.
        runTask(store.remove(key));
    }

    void aLockedKeyringIsRefused()
    {
        KeychainKeyStore store;
        runTask(store.write(key, QStringLiteral("kept")));
        QVERIFY(m_session.lockKeyring());

        // Nobody is there to type the password. The key is in there: a read must not pass for
        // "no key", nor a removal for done; nothing waits for ever either.
        const QStringList failures{failureOf(store.read(key)), failureOf(store.write(key, QStringLiteral("other"))),
                                   failureOf(store.remove(key))};
        for (const QString& failure : failures) {
            QVERIFY2(failure.startsWith(QStringLiteral("无法访问系统密钥存储")), qPrintable(failure));
            // The toolkit's own (English) words stay out of what the learner reads.
            QVERIFY2(!failure.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(failure));
        }
    }

    // Runs last: the bus goes. The program goes on (its unsaved work with it); the key store fails.
    void aLostBusFailsTheKeyStoreAndNotTheProgram()
    {
        KeychainKeyStore store;
        runTaskError(store.read(key), 30000);   // the key store has been reached, whatever it said
        // The process's shared connection to the bus, the one the key store's thread holds.
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        QVERIFY(bus);
        m_session.stopBus();
        // Once GLib has seen the bus close, the program would end here if the connection still
        // took the process with it.
        QTRY_VERIFY_WITH_TIMEOUT(g_dbus_connection_is_closed(bus), 30000);
        g_object_unref(bus);
        const QString failure = failureOf(store.read(key));
        QVERIFY2(failure.startsWith(QStringLiteral("无法访问系统密钥存储")), qPrintable(failure));
    }
};

QTEST_GUILESS_MAIN(TestKeychainKeyStore)
#include "tst_keychain_key_store.moc"
