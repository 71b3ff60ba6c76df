// The study heartbeat against the fake learning service, with a clock the test moves by hand.

#include "core/courses/learning_clock.h"
#include "core/base/json.h"
#include "support/run_task.h"
#include "support/service_client.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

// Taken from the clock's own constant, so the fake service listens on the same route that the
// clock posts to.
const QString kPath = QString::fromLatin1(LearningStudyClock::path);
// Course 7, account 42, lesson 301. The course and the lesson go into the request body; the
// account does not, though a change of it alone still makes a new target.
const LearningClockTarget kTarget{7, 42, 301};

// One heartbeat as read back from a request body. The default of -1 seconds keeps a missing value
// apart from a start pulse, which really says 0.
struct Beat {
    QString submissionId;
    qint64 courseId = 0;
    qint64 lessonId = 0;
    qint64 seconds = -1;
};

} // namespace

// Each test drives a fresh clock by moving `now` and calling `pulse()` itself, then compares the
// list of seconds the fake service received. The clock holds a reference to the fixture's client,
// so the fixture has to outlive it; the members are declared in that order and `cleanup()` resets
// them the other way round.
class TestLearningClock : public QObject {
    Q_OBJECT

    std::unique_ptr<ServiceClient> fixture;
    // Borrowed from `fixture`: set in `init()` and dangling once the fixture is reset.
    FakeLearningService* service = nullptr;
    std::unique_ptr<LearningStudyClock> clock;
    QDateTime now;
    bool active = true;
    bool playing = false;

    // The default period of an hour keeps the clock's own timer from adding beats during a test.
    // The hooks capture `this` and read `active`, `playing` and `now` when they are called, so
    // changing a member takes effect on the running clock at once.
    void makeClock(int periodMs = 3600 * 1000)
    {
        LearningStudyClock::Hooks hooks;
        hooks.isActive = [this] { return active; };
        hooks.isPlaying = [this] { return playing; };
        hooks.now = [this] { return now; };
        hooks.periodMs = periodMs;
        clock = std::make_unique<LearningStudyClock>(*fixture->client, hooks);
    }

    void advance(int seconds) { now = now.addSecs(seconds); }

    // Reads the sent bodies in order of arrival. A missing or mistyped member falls back to a
    // value no test expects there, so it shows up as a failed comparison.
    QList<Beat> beats() const
    {
        QList<Beat> out;
        for (const RecordedRequest& r : service->requestsTo(kPath)) {
            const json::Document body = json::parse(r.body, u"bad body"_s);
            out.append({json::string(json::member(body, "submission_id")).value_or(QString()),
                        json::integer(json::member(body, "course_id")).value_or(0),
                        json::integer(json::member(body, "lesson_id")).value_or(0),
                        json::integer(json::member(body, "seconds")).value_or(-1)});
        }
        return out;
    }

    QList<qint64> seconds() const
    {
        QList<qint64> out;
        for (const Beat& b : beats())
            out << b.seconds;
        return out;
    }

    // Configures the target and waits for its start pulse.
    void start()
    {
        // The spy has to exist before `configure()`, which starts the pulse itself and returns no
        // task to wait for; the signal is the only sign that the pulse is over.
        QSignalSpy ended(clock.get(), &LearningStudyClock::pulseEnded);
        clock->configure(kTarget);
        QTRY_COMPARE(ended.size(), 1);
    }

    // Moves the time first and then waits for the whole pulse, so the request has been recorded by
    // the time the caller looks at `beats()`.
    void tick(int seconds)
    {
        advance(seconds);
        runTask(clock->pulse());
    }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ServiceClient>();
        service = &fixture->service;
        service->onJson("POST", kPath, 200, "{}");
        now = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
        active = true;
        playing = false;
        makeClock();
    }
    void cleanup()
    {
        // The clock goes first because it still refers to the client that the fixture owns.
        clock.reset();
        fixture.reset();
    }

    void aNewTargetSendsAStartPulseWithItsOwnToken()
    {
        start();
        const QList<RecordedRequest> sent = service->requestsTo(kPath);
        QCOMPARE(sent.size(), 1);
        const RecordedRequest& r = sent.first();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.header("authorization"), QByteArray("Bearer acc"));
        QCOMPARE(r.header("content-type"), QByteArray("application/json"));
        // Fixes the exact bytes: member order, no blanks, and a lower-case version 4 UUID as the
        // submission id.
        static const QRegularExpression shape(
            uR"(^\{"submission_id":"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}","course_id":7,"lesson_id":301,"seconds":0\}$)"_s);
        QVERIFY2(shape.match(QString::fromUtf8(r.body)).hasMatch(), r.body.constData());
        QVERIFY(!clock->pendingBody());

        // The same target again: nothing.
        clock->configure(kTarget);
        tick(0);   // only this tick adds a heartbeat
        QCOMPARE(seconds(), (QList<qint64>{0, 0}));

        // A new lesson, or a new account on the same lesson, is a new target.
        clock->configure(LearningClockTarget{7, 43, 301});
        // `configure()` does not wait for its pulse, so the third request is polled for.
        QTRY_COMPARE(beats().size(), 3);
        QCOMPARE(beats().last().seconds, 0);
        QVERIFY(beats().last().submissionId != beats().first().submissionId);
    }

    // Gaps up to 45 s count but are capped at 30, while a longer one is dropped whole: 45 gives 30
    // and 46 gives 0. A negative gap also gives 0, and a beat is still sent in both zero cases.
    void countsTheGapSinceTheLastHeartbeat_data()
    {
        QTest::addColumn<int>("gap");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("a regular tick") << 20 << qint64(20);
        QTest::newRow("45 s counts 30") << 45 << qint64(30);
        QTest::newRow("46 s counts nothing") << 46 << qint64(0);
        QTest::newRow("clock set back") << -5 << qint64(0);
    }
    void countsTheGapSinceTheLastHeartbeat()
    {
        QFETCH(int, gap);
        QFETCH(qint64, expected);
        start();
        tick(gap);
        QCOMPARE(seconds(), (QList<qint64>{0, expected}));
    }

    void anIdleReaderIsNotCounted()
    {
        start();
        tick(20);
        tick(20);
        tick(20);   // 60 s since the last input: idle, nothing sent
        QCOMPARE(seconds(), (QList<qint64>{0, 20, 20}));
        // The idle tick at 60 s sent nothing but did move the starting mark. Activity at 70 s and
        // a tick at 80 s therefore count 20; measured from the last beat sent, at 40 s, the gap of
        // 40 would have given 30.
        advance(10);
        clock->activate();
        tick(10);   // only the time since the idle tick
        QCOMPARE(seconds(), (QList<qint64>{0, 20, 20, 20}));
        tick(20);
        QCOMPARE(seconds(), (QList<qint64>{0, 20, 20, 20, 20}));
    }

    void playingMediaKeepsCountingWithoutInput()
    {
        // The five ticks reach 100 s without input, well past the 60 s at which a reader without
        // media is idle.
        playing = true;
        start();
        for (int i = 0; i < 5; ++i)
            tick(20);
        QCOMPARE(seconds(), (QList<qint64>{0, 20, 20, 20, 20, 20}));
    }

    void nothingIsSentWhileTheCoursePageIsCovered()
    {
        start();
        tick(20);
        // A dialog over the page for 25 seconds: the tick in between sends nothing.
        active = false;
        tick(20);
        advance(5);
        active = true;
        // Needed for the next beat: that tick comes 60 s after the start, which without this input
        // would count as idle. Unlike an idle tick, the covered one at 40 s left the mark at 20 s,
        // hence the gap of 40.
        clock->activate();
        tick(15);   // 40 s since the last heartbeat, capped at 30
        QCOMPARE(seconds(), (QList<qint64>{0, 20, 30}));
    }

    void theBackgroundStopsCountingAndResumeStartsAgain()
    {
        start();
        tick(20);
        active = false;   // the application left the foreground
        tick(20);
        tick(20);
        QCOMPARE(seconds(), (QList<qint64>{0, 20}));
        advance(300);
        active = true;
        QSignalSpy ended(clock.get(), &LearningStudyClock::pulseEnded);
        // Resuming sends a start pulse of 0 and counts anew from there, so none of the 340 s spent
        // away turn up in a later beat.
        clock->resume();
        QTRY_COMPARE(ended.size(), 1);
        tick(20);
        QCOMPARE(seconds(), (QList<qint64>{0, 20, 0, 20}));
    }

    void aRefusedHeartbeatGoesOutAgainUnchanged()
    {
        // Keeps the reader from going idle, as the ticks run on for more than 60 s without input.
        playing = true;
        start();
        service->on("POST", kPath, ScriptedResponse::error(503, "UNAVAILABLE"));
        tick(20);
        const std::optional<QByteArray> kept = clock->pendingBody();
        QVERIFY(kept);
        tick(20);
        tick(20);
        QCOMPARE(clock->pendingBody(), kept);
        service->onJson("POST", kPath, 200, "{}");
        tick(20);
        QVERIFY(!clock->pendingBody());
        tick(20);
        // Index 0 is the start pulse, 1 to 3 are the refused sends of one body, 4 is the same body
        // accepted, and 5 is a new one. The last says 20 because it counts from the resend before
        // it, not from when the refused body was made 80 s earlier.
        const QList<Beat> sent = beats();
        QCOMPARE(sent.size(), 6);
        for (int i = 1; i <= 4; ++i) {
            QCOMPARE(sent[i].submissionId, sent[1].submissionId);
            QCOMPARE(sent[i].seconds, 20);
        }
        QVERIFY(sent[5].submissionId != sent[1].submissionId);
        QCOMPARE(sent[5].seconds, 20);
        // The clock never asks for new tokens, not even after a 401.
        service->on("POST", kPath, ScriptedResponse::error(401, "TOKEN_INVALID"));
        tick(20);
        // Counts requests to all paths: the six beats and the one answered with 401. A token
        // refresh would make it eight.
        QCOMPARE(service->requests().size(), 7);
    }

    void withoutAnAccessTokenNothingIsSent()
    {
        fixture->platform.keyStore->items.clear();
        clock->configure(kTarget);
        tick(20);
        QCOMPARE(service->countTo(kPath), 0);
        // The start pulse is made and kept although it cannot be sent. The later tick leaves its 0
        // seconds as they are.
        QVERIFY(clock->pendingBody());
        QVERIFY(clock->pendingBody()->contains("\"seconds\":0"));
    }

    void closingThePageStopsEverything()
    {
        start();
        service->onJson("POST", kPath, 200, "{}", 200);
        advance(20);
        // Started but not awaited. The count of 2 below shows that the request has reached the
        // service before `dispose()` is called.
        QCoro::Task<void> inFlight = clock->pulse();
        QTRY_COMPARE(service->countTo(kPath), 2);
        clock->dispose();
        runTask(std::move(inFlight));
        QVERIFY(!clock->pendingBody());
        QVERIFY(!clock->target());
        // After `dispose()` neither a pulse nor a new `configure()` sends anything, so the count
        // stays at 2.
        tick(20);
        clock->configure(kTarget);
        tick(20);
        QCOMPARE(service->countTo(kPath), 2);
    }

    void anAnswerAfterALessonSwitchLeavesTheNewTargetAlone()
    {
        start();
        service->on("POST", kPath, ScriptedResponse::json(200, "{}", 200));
        advance(20);
        QCoro::Task<void> inFlight = clock->pulse();
        QTRY_COMPARE(service->countTo(kPath), 2);
        // Switched while sending: the new target's start pulse is skipped (one is in flight) ...
        clock->configure(LearningClockTarget{7, 42, 302});
        runTask(std::move(inFlight));
        // ... and the old answer does not clear what the new target may hold.
        QCOMPARE(clock->target(), std::optional(LearningClockTarget{7, 42, 302}));
        tick(20);
        // The first beat for lesson 302 comes from this tick, since its start pulse was skipped.
        QCOMPARE(beats().last().lessonId, 302);
    }

    void theTimerTicksOnItsOwn()
    {
        clock.reset();
        playing = true;
        makeClock(50);
        // Finds the timer as a QObject child of the clock, so the clock must stay its parent.
        const auto* timer = clock->findChild<QTimer*>();
        QVERIFY(timer);
        QCOMPARE(timer->timerType(), Qt::PreciseTimer);
        start();
        // The time moves once only, so at most one beat can carry the 20 seconds and the others
        // say 0. That is why the test searches the list instead of comparing it whole.
        advance(20);
        // Under load the timer may also fire before the clock moves; one of its beats carries
        // the 20 seconds.
        const auto carriesTwenty = [this] {
            const QList<Beat> sent = beats();
            return std::any_of(sent.cbegin(), sent.cend(), [](const Beat& b) { return b.seconds == 20; });
        };
        QTRY_VERIFY(carriesTwenty());
    }
};

QTEST_GUILESS_MAIN(TestLearningClock)
#include "tst_learning_clock.moc"
