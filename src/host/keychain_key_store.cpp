#include "keychain_key_store.h"

#include "core/base/task.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <gio/gio.h>

namespace {
const QString service = QStringLiteral("veldmark");
const QString unreachable = QStringLiteral("无法访问系统密钥存储");

// Carries a job's end from the store's thread back to the thread the store lives on.
class JobRelay : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void answered(int error);
};

// The thread every key store's jobs run on. One for the whole program: the key-store library
// keeps a queue of its own that belongs to the thread that first used it. It ends as the
// application does.
QObject* keyStoreThread()
{
    static QThread* thread = nullptr;
    static QObject* worker = nullptr;
    static GDBusConnection* bus = nullptr;
    if (!worker) {
        thread = new QThread;
        thread->setObjectName(QStringLiteral("key store"));
        worker = new QObject;
        worker->moveToThread(thread);
        thread->start();
        QMetaObject::invokeMethod(
            worker,
            [] {
                // GLib's shared connection to the session bus ends the whole program when the
                // bus goes away; the learner's unsaved work must not go with it. The key store
                // fails instead, as it does without a bus. GLib shares the connection only while
                // someone holds it: this thread holds it for the program's life.
                bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
                if (bus)
                    g_dbus_connection_set_exit_on_close(bus, FALSE);
            },
            Qt::QueuedConnection);
        qAddPostRoutine([] {
            thread->quit();
            thread->wait();
            delete std::exchange(worker, nullptr);   // with the jobs still running, unanswered
            delete std::exchange(thread, nullptr);
            if (bus)
                g_object_unref(std::exchange(bus, nullptr));
        });
    }
    return worker;
}

[[noreturn]] void fail(const QString& reason)
{
    // The key store's reason is the toolkit's English: standard error has it, the learner our text.
    qWarning("key store: %s", qUtf8Printable(reason));
    throw PlatformError(unreachable);
}

// Whether the desktop's default keyring is locked. Nobody there to unlock it, the key store reads
// a locked keyring as holding no key and removes nothing from it, both without an error.
QCoro::Task<bool> defaultKeyringLocked(QObject* context)
{
    auto query = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"),
                                                QStringLiteral("/org/freedesktop/secrets/aliases/default"),
                                                QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    query << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(query), context);
    auto answering = signalOrDestroyed(watcher, &QDBusPendingCallWatcher::finished);
    const std::optional<QDBusPendingCallWatcher*> answered = co_await std::move(answering);
    if (!answered)
        throw PlatformError(unreachable + QStringLiteral("：已关闭"));
    const QDBusPendingReply<QDBusVariant> reply = *watcher;
    watcher->deleteLater();
    // No default keyring: nothing was ever stored in it.
    co_return !reply.isError() && reply.value().variant().toBool();
}

QCoro::Task<void> refuseLocked(QObject* context)
{
    auto asking = defaultKeyringLocked(context);
    const bool locked = co_await std::move(asking);
    if (locked)
        throw PlatformError(unreachable + QStringLiteral("：密钥存储已锁定"));
}
} // namespace

KeychainKeyStore::KeychainKeyStore(QObject* parent) : KeyStore(parent)
{
    keyStoreThread();
}

QCoro::Task<KeychainKeyStore::Outcome> KeychainKeyStore::run(std::function<QKeychain::Job*(QObject*)> makeJob)
{
    auto outcome = std::make_shared<Outcome>();
    // Deleted once it has answered, or with the store (the job may still run then: its answer
    // finds no relay and is dropped).
    auto* relay = new JobRelay(this);
    connect(relay, &JobRelay::answered, relay, &QObject::deleteLater);
    auto answering = signalOrDestroyed(relay, &JobRelay::answered);
    const QPointer<JobRelay> target(relay);
    QObject* worker = keyStoreThread();
    QMetaObject::invokeMethod(
        worker,
        [worker, makeJob = std::move(makeJob), outcome, target] {
            QKeychain::Job* job = makeJob(worker);
            job->setAutoDelete(false);
            job->setInsecureFallback(false);
            QObject::connect(job, &QKeychain::Job::finished, job, [job, outcome, target] {
                outcome->error = job->error();
                outcome->errorString = job->errorString();
                if (auto* reading = qobject_cast<QKeychain::ReadPasswordJob*>(job))
                    outcome->text = reading->textData();
                job->deleteLater();
                const int error = outcome->error;
                // The relay is looked at on its own thread only.
                QMetaObject::invokeMethod(
                    qApp,
                    [target, error] {
                        if (target)
                            Q_EMIT target->answered(error);
                    },
                    Qt::QueuedConnection);
            });
            job->start();
        },
        Qt::QueuedConnection);
    const std::optional<int> answered = co_await std::move(answering);
    if (!answered)
        throw PlatformError(unreachable + QStringLiteral("：已关闭"));
    co_return std::move(*outcome);
}

QCoro::Task<std::optional<QString>> KeychainKeyStore::read(QString key)
{
    auto running = run([key](QObject* parent) {
        auto* job = new QKeychain::ReadPasswordJob(service, parent);
        job->setKey(key);
        return job;
    });
    Outcome outcome = co_await std::move(running);
    if (outcome.error == QKeychain::EntryNotFound) {
        auto checking = refuseLocked(this);
        co_await std::move(checking);
        co_return std::nullopt;
    }
    if (outcome.error != QKeychain::NoError)
        fail(outcome.errorString);
    co_return std::move(outcome.text);
}

QCoro::Task<void> KeychainKeyStore::write(QString key, QString value)
{
    auto running = run([key, value](QObject* parent) {
        auto* job = new QKeychain::WritePasswordJob(service, parent);
        job->setKey(key);
        job->setTextData(value);
        return job;
    });
    const Outcome outcome = co_await std::move(running);
    if (outcome.error != QKeychain::NoError)
        fail(outcome.errorString);
}

QCoro::Task<void> KeychainKeyStore::remove(QString key)
{
    auto running = run([key](QObject* parent) {
        auto* job = new QKeychain::DeletePasswordJob(service, parent);
        job->setKey(key);
        return job;
    });
    const Outcome outcome = co_await std::move(running);
    if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound)
        fail(outcome.errorString);
    auto checking = refuseLocked(this);
    co_await std::move(checking);
}

#include "keychain_key_store.moc"
