#include "core/base/errors.h"
#include "core/base/task.h"
#include "support/run_task.h"

#include <QCoro/QCoroTimer>
#include <QRegularExpression>
#include <QtTest>

#include <functional>
#include <stdexcept>

using namespace test_support;

namespace {

QCoro::Task<void> sleepMs(int ms)
{
    QTimer t;
    t.setSingleShot(true);
    t.start(ms);
    co_await t;
}

enum class Failure { none, beforeAwait, afterAwait, unknownType };

QCoro::Task<int> work(Failure failure, bool* finished)
{
    if (failure == Failure::beforeAwait)
        throw StateError(QStringLiteral("读取失败"));
    co_await sleepMs(5);
    *finished = true;
    if (failure == Failure::afterAwait)
        throw StateError(QStringLiteral("读取失败"));
    if (failure == Failure::unknownType)
        throw 42;
    co_return 7;
}

// Collects the warnings sent while it lives.
class Warnings {
public:
    Warnings() { s_list.clear(); m_previous = qInstallMessageHandler(&Warnings::handle); }
    ~Warnings() { qInstallMessageHandler(m_previous); }
    const QStringList& list() const { return s_list; }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg)
            s_list << text;
    }
    static inline QStringList s_list;
    QtMessageHandler m_previous = nullptr;
};

// Counts the copies of a value alive; a lambda that captures one shows how often it was destroyed.
struct Tally {
    static inline int made = 0;
    static inline int gone = 0;
    Tally() { ++made; }
    Tally(const Tally&) { ++made; }
    Tally(Tally&&) noexcept { ++made; }
    ~Tally() { ++gone; }
};

QCoro::Task<int> failLater(std::function<void()> action)
{
    co_await sleepMs(1);
    action();
    throw StateError(QStringLiteral("失败"));
}

// Named first, then awaited: the form the rule asks for.
QCoro::Task<void> awaitNamed(bool* done)
{
    std::function<void()> action = [tally = Tally()] {};
    auto task = failLater(std::move(action));
    try {
        co_await std::move(task);
    } catch (const StateError&) {
    }
    *done = true;
}

// The lambda named first, the task made inside the co_await expression: allowed.
QCoro::Task<void> awaitNamedMovedIn(bool* done)
{
    std::function<void()> action = [tally = Tally()] {};
    try {
        co_await failLater(std::move(action));
    } catch (const StateError&) {
    }
    *done = true;
}

QCoro::Task<int> failLaterHolding(Tally)
{
    co_await sleepMs(1);
    throw StateError(QStringLiteral("失败"));
}

// A plain value made inside the co_await expression: allowed.
QCoro::Task<void> awaitTemporaryValue(bool* done)
{
    try {
        co_await failLaterHolding(Tally());
    } catch (const StateError&) {
    }
    *done = true;
}

QCoro::Task<int> failLaterWithDefaultValue(int ms, Tally = Tally())
{
    co_await sleepMs(ms);
    throw StateError(QStringLiteral("失败"));
}

// A default argument that is a plain value: allowed.
QCoro::Task<void> awaitDefaultValue(bool* done)
{
    try {
        co_await failLaterWithDefaultValue(1);
    } catch (const StateError&) {
    }
    *done = true;
}

#ifdef VELDMARK_SHOW_COROUTINE_FAULT
// The lambda made inside the co_await expression: GCC 12 destroys it once more than it made it.
QCoro::Task<void> awaitTemporary(bool* done)
{
    try {
        co_await failLater([tally = Tally()] {});
    } catch (const StateError&) {
    }
    *done = true;
}

// A std::function made inside the co_await expression: the same.
QCoro::Task<void> awaitTemporaryFunction(bool* done)
{
    try {
        co_await failLater(std::function<void()>([tally = Tally()] {}));
    } catch (const StateError&) {
    }
    *done = true;
}

// A default argument that makes a lambda is made inside the co_await expression too.
QCoro::Task<int> failLaterWithDefault(int ms, std::function<void()> action = [tally = Tally()] {})
{
    co_await sleepMs(ms);
    action();
    throw StateError(QStringLiteral("失败"));
}

QCoro::Task<void> awaitDefault(bool* done)
{
    try {
        co_await failLaterWithDefault(1);
    } catch (const StateError&) {
    }
    *done = true;
}
#endif

class Speaker : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void said(int number, const QString& text);
};

} // namespace

Q_DECLARE_METATYPE(Failure)

class TestTask : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reportsWhatEscapes_data()
    {
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("warning");
        QTest::addRow("completes") << Failure::none << QString();
        QTest::addRow("fails at once") << Failure::beforeAwait << QStringLiteral("QObject: 读取失败");
        QTest::addRow("fails after a wait") << Failure::afterAwait << QStringLiteral("QObject: 读取失败");
        QTest::addRow("throws a non-exception") << Failure::unknownType
                                                << QStringLiteral("QObject: an exception of unknown type");
    }
    void reportsWhatEscapes()
    {
        QFETCH(Failure, failure);
        QFETCH(QString, warning);
        QObject context;
        bool finished = false;
        Warnings warnings;
        startTask(&context, work(failure, &finished));
        if (failure != Failure::beforeAwait)
            QVERIFY(spinUntil([&] { return finished; }));
        QCoreApplication::processEvents();
        if (warning.isEmpty()) {
            QVERIFY(warnings.list().isEmpty());
        } else {
            QCOMPARE(warnings.list().size(), 1);
            QVERIFY2(warnings.list().first().endsWith(warning), qPrintable(warnings.list().first()));
        }
    }

    // The work runs on to its end; the helper neither touches the dead context nor reports.
    void contextDestroyedMidTask()
    {
        auto* context = new QObject;
        bool finished = false;
        Warnings warnings;
        startTask(context, work(Failure::afterAwait, &finished));
        delete context;
        QVERIFY(spinUntil([&] { return finished; }));
        QCoreApplication::processEvents();
        QVERIFY(warnings.list().isEmpty());
    }

    // The next accepted emission, or nothing once the sender dies; emissions made before the
    // await still count.
    void awaitsSignalOrDestruction_data()
    {
        QTest::addColumn<bool>("dies");
        QTest::addRow("emits") << false;
        QTest::addRow("dies") << true;
    }
    void awaitsSignalOrDestruction()
    {
        QFETCH(bool, dies);
        auto* speaker = new Speaker;
        std::function<bool(const std::tuple<int, QString>&)> second = [](const std::tuple<int, QString>& said) {
            return std::get<0>(said) == 2;
        };
        auto waiting = signalOrDestroyed(speaker, &Speaker::said, std::move(second));
        Q_EMIT speaker->said(1, QStringLiteral("一"));
        QTimer::singleShot(0, qApp, [speaker, dies] {
            if (dies)
                delete speaker;
            else
                Q_EMIT speaker->said(2, QStringLiteral("二"));
        });
        const auto result = runTask(std::move(waiting), 5000);
        if (dies) {
            QVERIFY(!result);
        } else {
            QVERIFY(result);
            QCOMPARE(std::get<1>(*result), QStringLiteral("二"));
            delete speaker;
        }
        QPointer<Speaker> gone;
        auto never = signalOrDestroyed(gone.data(), &Speaker::said);
        QVERIFY(!runTask(std::move(never), 5000));
    }

    // What the coroutine rule guards against: see the rule in core/base/task.h. The allowed forms
    // destroy every copy of a value once. Configure with
    // -DCMAKE_CXX_FLAGS=-DVELDMARK_SHOW_COROUTINE_FAULT to check the forbidden forms too: on GCC 12
    // they destroy one copy more than they made; once they pass, the rule can go.
    void coroutineRule_data()
    {
        using Form = QCoro::Task<void> (*)(bool*);
        QTest::addColumn<quintptr>("form");
        QTest::addRow("named") << quintptr(Form(&awaitNamed));
        QTest::addRow("named, moved into the call") << quintptr(Form(&awaitNamedMovedIn));
        QTest::addRow("temporary value") << quintptr(Form(&awaitTemporaryValue));
        QTest::addRow("default value") << quintptr(Form(&awaitDefaultValue));
#ifdef VELDMARK_SHOW_COROUTINE_FAULT
        QTest::addRow("temporary lambda") << quintptr(Form(&awaitTemporary));
        QTest::addRow("temporary function") << quintptr(Form(&awaitTemporaryFunction));
        QTest::addRow("default lambda") << quintptr(Form(&awaitDefault));
#endif
    }
    void coroutineRule()
    {
        using Form = QCoro::Task<void> (*)(bool*);
        QFETCH(quintptr, form);
        Tally::made = Tally::gone = 0;
        bool done = false;
        auto task = reinterpret_cast<Form>(form)(&done);
        QVERIFY(spinUntil([&] { return done; }));
        QVERIFY(Tally::made > 0);
        QCOMPARE(Tally::gone, Tally::made);
    }
};

QTEST_GUILESS_MAIN(TestTask)
#include "tst_task.moc"
