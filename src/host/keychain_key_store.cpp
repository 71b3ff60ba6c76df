#include "keychain_key_store.h"

#include "core/base/library_on_first_use.h"
#include "core/base/task.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <gio/gio.h>

namespace {
const QString service = QStringLiteral("veldmark");
const QString unreachable = QStringLiteral("无法访问系统密钥存储");
const QString lockedKeyring = unreachable + QStringLiteral("：密钥存储已锁定");

// Carries a job's end from the store's thread back to the thread the store lives on.
class JobRelay : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void answered(int error);
};

// Makes a job of type J on `key` in the program's service, with the parent the key-store thread
// gives it.
template <typename J>
auto jobOn(QString key)
{
    return [key](QObject* parent) {
        auto* job = new J(service, parent);
        job->setKey(key);
        return job;
    };
}

// GLib's bus calls, opened on the key-store thread: linked into the program, GIO and the six
// libraries it brings were loaded before the window could start (the key-store library opens
// them itself on its first job, on that thread too).
struct GioCalls {
    decltype(&::g_bus_get_sync) busGet = nullptr;
    decltype(&::g_dbus_connection_set_exit_on_close) setExitOnClose = nullptr;
    decltype(&::g_dbus_connection_call_sync) callSync = nullptr;
    decltype(&::g_object_unref) unref = nullptr;
};

GioCalls openGio()
{
    // The soname has not changed since GIO's first stable release. Opened on the key-store
    // thread, once.
    static LibraryOnFirstUse gio("libgio-2.0.so.0");
    // The library's handle also finds what GIO itself depends on (GObject's unref).
    GioCalls calls{gio.resolve<decltype(::g_bus_get_sync)>("g_bus_get_sync"),
                   gio.resolve<decltype(::g_dbus_connection_set_exit_on_close)>("g_dbus_connection_set_exit_on_close"),
                   gio.resolve<decltype(::g_dbus_connection_call_sync)>("g_dbus_connection_call_sync"),
                   gio.resolve<decltype(::g_object_unref)>("g_object_unref")};
    if (!calls.busGet || !calls.setExitOnClose || !calls.callSync || !calls.unref)
        return {};
    return calls;
}

// The thread every key store's jobs run on. One for the whole program: the key-store library
// keeps a queue of its own that belongs to the thread that first used it. It ends as the
// application does.
struct KeyStoreThread {
    QThread* thread = nullptr;
    QObject* worker = nullptr;
    // Set on the thread before its first job, used there only.
    GioCalls gio;
    GDBusConnection* bus = nullptr;
};

KeyStoreThread& keyStoreThread()
{
    static KeyStoreThread s;
    if (!s.worker) {
        s.thread = new QThread;
        s.thread->setObjectName(QStringLiteral("key store"));
        s.worker = new QObject;
        s.worker->moveToThread(s.thread);
        s.thread->start();
        QMetaObject::invokeMethod(
            s.worker,
            [] {
                // GLib's shared connection to the session bus ends the whole program when the
                // bus goes away; the learner's unsaved work must not go with it. The key store
                // fails instead, as it does without a bus. GLib shares the connection only while
                // someone holds it: this thread holds it for the program's life.
                s.gio = openGio();
                s.bus = s.gio.busGet ? s.gio.busGet(G_BUS_TYPE_SESSION, nullptr, nullptr) : nullptr;
                if (s.bus)
                    s.gio.setExitOnClose(s.bus, FALSE);
                // The library reaches the key store and opens its encrypted session on its first
                // job. Asking at once, for a key nobody stores, has that done while the window is
                // being built, not while the first real read keeps the window waiting.
                QKeychain::ReadPasswordJob* connecting =
                    jobOn<QKeychain::ReadPasswordJob>(QStringLiteral("veldmark.connect"))(s.worker);
                connecting->setInsecureFallback(false);
                connecting->start();
            },
            Qt::QueuedConnection);
        qAddPostRoutine([] {
            s.thread->quit();
            s.thread->wait();
            delete std::exchange(s.worker, nullptr);   // with the jobs still running, unanswered
            delete std::exchange(s.thread, nullptr);
            if (s.bus)
                s.gio.unref(std::exchange(s.bus, nullptr));
        });
    }
    return s;
}

[[noreturn]] void fail(const QString& reason)
{
    // The key store's reason is the toolkit's English: standard error has it, the learner our text.
    qWarning("key store: %s", qUtf8Printable(reason));
    throw PlatformError(unreachable);
}

// Whether the desktop's default keyring is locked. Nobody there to unlock it, the key store reads
// a locked keyring as holding no key and removes nothing from it, both without an error. Asked on
// the key-store thread, over the bus it holds.
bool defaultKeyringLocked(const KeyStoreThread& thread)
{
    GDBusConnection* bus = thread.bus;
    if (!bus)
        return false;
    GVariant* reply = thread.gio.callSync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets/aliases/default", "org.freedesktop.DBus.Properties",
        "Get", g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    // No default keyring: nothing was ever stored in it.
    if (!reply)
        return false;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    const bool locked = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    return locked;
}

} // namespace

KeychainKeyStore::KeychainKeyStore(QObject* parent) : KeyStore(parent)
{
    keyStoreThread();
}

QCoro::Task<KeychainKeyStore::Outcome> KeychainKeyStore::run(std::function<QKeychain::Job*(QObject* parent)> makeJob,
                                                               AskLocked askLocked)
{
    auto outcome = std::make_shared<Outcome>();
    // Deleted once it has answered, or with the store (the job may still run then: its answer
    // finds no relay and is dropped).
    auto* relay = new JobRelay(this);
    connect(relay, &JobRelay::answered, relay, &QObject::deleteLater);
    auto answering = signalOrDestroyed(relay, &JobRelay::answered);
    const QPointer<JobRelay> target(relay);
    QObject* worker = keyStoreThread().worker;
    QMetaObject::invokeMethod(
        worker,
        [worker, makeJob = std::move(makeJob), outcome, target, askLocked] {
            QKeychain::Job* job = makeJob(worker);
            job->setAutoDelete(false);
            job->setInsecureFallback(false);
            QObject::connect(job, &QKeychain::Job::finished, job, [job, outcome, target, askLocked] {
                outcome->error = job->error();
                outcome->errorString = job->errorString();
                if (auto* reading = qobject_cast<QKeychain::ReadPasswordJob*>(job))
                    outcome->text = reading->textData();
                job->deleteLater();
                const bool ask = outcome->error == QKeychain::EntryNotFound
                    ? askLocked != AskLocked::never
                    : outcome->error == QKeychain::NoError && askLocked == AskLocked::unlessFailed;
                if (ask)
                    outcome->keyringLocked = defaultKeyringLocked(keyStoreThread());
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
    auto running = run(jobOn<QKeychain::ReadPasswordJob>(key), AskLocked::whenNotFound);
    Outcome outcome = co_await std::move(running);
    if (outcome.error == QKeychain::EntryNotFound) {
        if (outcome.keyringLocked)
            throw PlatformError(lockedKeyring);
        co_return std::nullopt;
    }
    if (outcome.error != QKeychain::NoError)
        fail(outcome.errorString);
    co_return std::move(outcome.text);
}

QCoro::Task<void> KeychainKeyStore::write(QString key, QString value)
{
    auto running = run(
        [makeJob = jobOn<QKeychain::WritePasswordJob>(key), value](QObject* parent) {
            QKeychain::WritePasswordJob* job = makeJob(parent);
            job->setTextData(value);
            return job;
        },
        AskLocked::never);
    const Outcome outcome = co_await std::move(running);
    if (outcome.error != QKeychain::NoError)
        fail(outcome.errorString);
}

QCoro::Task<void> KeychainKeyStore::remove(QString key)
{
    auto running = run(jobOn<QKeychain::DeletePasswordJob>(key), AskLocked::unlessFailed);
    const Outcome outcome = co_await std::move(running);
    if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound)
        fail(outcome.errorString);
    if (outcome.keyringLocked)
        throw PlatformError(lockedKeyring);
}

#include "keychain_key_store.moc"
