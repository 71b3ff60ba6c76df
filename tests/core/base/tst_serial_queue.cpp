/*
 * Checks that SerialQueue starts each operation only after the one before has ended, and that
 * worker::run hands results and exceptions back to the caller. Operations are coroutines that
 * sleep on timers, so they advance only while the event loop runs, which runTask and expectFailure
 * see to.
 */
#include "core/base/errors.h"
#include "core/base/serial_queue.h"
#include "core/base/worker.h"
#include "support/run_task.h"

#include <QCoro/QCoroTimer>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace test_support;

namespace {
QCoro::Task<void> sleepMs(int ms)
{
    QTimer t;
    t.setSingleShot(true);
    t.start(ms);
    co_await t;
}
} // namespace

class TestSerialQueue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runsInCallOrderOneAtATime()
    {
        SerialQueue queue;
        QStringList log;
        int running = 0, maxRunning = 0;
        auto op = [&](QString name, int ms) {
            // name and ms are copied because op returns before a queued operation starts; queue,
            // log and the counters outlive all three.
            return queue.run<QString>([&, name, ms]() -> QCoro::Task<QString> {
                ++running;
                maxRunning = std::max(maxRunning, running);
                log << name + QStringLiteral(" start");
                co_await sleepMs(ms);
                log << name + QStringLiteral(" end");
                --running;
                co_return name;
            });
        };
        auto a = op(QStringLiteral("a"), 40);
        auto b = op(QStringLiteral("b"), 1);
        auto c = op(QStringLiteral("c"), 10);
        // The last operation is awaited first: a and b must run without anyone waiting on them,
        // and their results must keep until asked for.
        QCOMPARE(runTask(std::move(c)), QStringLiteral("c"));
        QCOMPARE(runTask(std::move(a)), QStringLiteral("a"));
        QCOMPARE(runTask(std::move(b)), QStringLiteral("b"));
        QCOMPARE(maxRunning, 1);
        QCOMPARE(log, (QStringList{u"a start"_s, u"a end"_s, u"b start"_s, u"b end"_s, u"c start"_s, u"c end"_s}));
        QCOMPARE(queue.pending(), 0);
    }

    void failureStopsOnlyItsCaller()
    {
        SerialQueue queue;
        auto failing = queue.run<int>([]() -> QCoro::Task<int> {
            co_await sleepMs(5);
            throw StateError(QStringLiteral("失败"));
        });
        // Queued behind the failing operation, so it runs only if the queue moves on after an
        // exception.
        auto next = queue.run<int>([]() -> QCoro::Task<int> { co_return 7; });
        QCOMPARE(expectFailure<StateError>(std::move(failing)), QStringLiteral("失败"));
        QCOMPARE(runTask(std::move(next)), 7);
    }

    void operationOutlivingItsQueueEndsCleanly()
    {
        // A store can be destroyed while its last operation is still on a worker; the end of that
        // operation must not touch the queue it came from.
        auto queue = std::make_unique<SerialQueue>();
        auto running = queue->run<int>([]() -> QCoro::Task<int> {
            co_await sleepMs(20);
            co_return 3;
        });
        auto waiting = queue->run<int>([]() -> QCoro::Task<int> { co_return 4; });
        // The first operation is still in its 20 ms sleep here, so it finishes with its queue
        // gone.
        queue.reset();
        QCOMPARE(runTask(std::move(running)), 3);
    }

    void workerRethrowsOnCaller()
    {
        QCOMPARE(runTask(worker::run([] { return 41 + 1; })), 42);
        // The return type is spelled out because a lambda that only throws would be deduced as
        // void.
        QCOMPARE(expectFailure<FormatError>(worker::run([]() -> int { throw FormatError(QStringLiteral("坏")); })),
                 QStringLiteral("坏"));
    }
};

QTEST_GUILESS_MAIN(TestSerialQueue)
#include "tst_serial_queue.moc"
