/*
 * Drives the offline store's sync end to end over HTTP against a scripted service, with a fake key
 * store supplying the access token and a temporary directory holding the learning file. Each test
 * queues answers, scripts a status per unit, runs the sync, then compares three records: the
 * requests the service saw, the file replacements counted through the write hook, and the queue
 * that is left. Handlers may change the token or the caller's flag while a request is being
 * answered, which is how an account switch in mid-sync is produced. Routes must be scripted before
 * the sync runs.
 */
#include "core/session/api_client.h"
#include "core/session/api_exception.h"
#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/courses/offline_learning_store.h"
#include "support/fake_learning_service.h"
#include "support/fake_platform.h"
#include "support/run_task.h"
#include "support/write_faults.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace test_support;

namespace {

constexpr qint64 kUser = 7;
const QString kTokenKey = QStringLiteral("korrin.app.access-token");

json::Document parse(const QByteArray& text)
{
    // qFatal aborts the process, so the dereference below is reached only with a parsed document.
    auto doc = json::tryParse(text);
    if (!doc)
        qFatal("test JSON does not parse: %s", text.constData());
    return std::move(*doc);
}

// A file that cannot be opened reads as empty, the same as an empty one. A before and after
// comparison therefore means something only once the file has been written.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString attemptsPath(int unit)
{
    return QStringLiteral("/api/v1/courses/5/units/%1/attempts").arg(unit);
}

// Three units in one lesson, all at revision 1, the revision the queued attempts carry as
// unit_revision.
const QByteArray course5 = R"({"course":{"id":5,"title":"C"},"chapters":[{"title":"One","lessons":[{"id":100,"title":"L",)"
                           R"("kind":"text","content":"","media_url":"","units":[)"
                           R"({"id":10,"revision":1,"sentence":"a","translation":"甲"},)"
                           R"({"id":11,"revision":1,"sentence":"b","translation":"乙"},)"
                           R"({"id":12,"revision":1,"sentence":"c","translation":"丙"}]}]}]})";

} // namespace

class TestOfflineSync : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The registry and the write hook are declared ahead of the objects built on them, so they are
    // destroyed after those objects.
    PlatformRegistry m_registry;
    std::unique_ptr<FakePlatform> m_platform;
    WriteFaults m_writeFaults;
    std::unique_ptr<FakeLearningService> m_service;
    std::unique_ptr<ApiClient> m_client;
    std::unique_ptr<OfflineLearningStore> m_store;
    // Counts the rename steps of atomic writes, that is, how often a file was put in place.
    int m_writes = 0;
    // What the caller's "still the same account" check returns. The sync asks through a lambda on
    // this object, so a handler that flips the flag in mid-sync is noticed.
    bool m_current = true;

    QString learningFile() const { return m_dir->path() + QStringLiteral("/korrin-learning-7.json"); }
    OfflineLearningStore& store() { return *m_store; }
    QCoro::Task<OfflineSyncResult> sync() { return store().sync(kUser, m_client.get(), [this] { return m_current; }); }

    // Units 10, 11 and 12 of course 5 answered offline, in this order.
    void queueThree()
    {
        // The course is stored first so that the service's verdicts have a cached copy to land in.
        runTask(store().saveCourse(kUser, CourseDetail::fromJson(parse(course5))));
        for (int unit : {10, 11, 12}) {
            runTask(store().enqueue(kUser, 5, unit,
                                    PracticeAttempt{1, PracticeMode::typing, QStringLiteral("x"), false,
                                                    QStringLiteral("s-%1").arg(unit)}));
        }
        // Drops the writes made by the setup, so later counts cover the sync alone.
        m_writes = 0;
    }

    // Every refusal carries the same error code, so a differing outcome can come only from the
    // HTTP status.
    void answer(int unit, int status)
    {
        if (status == 200)
            m_service->onJson("POST", attemptsPath(unit), 200, R"({"correct":true,"used_hint":false,"mode_completed":true,"needs_review":false})");
        else
            m_service->on("POST", attemptsPath(unit), ScriptedResponse::error(status, "SOME_CODE"));
    }

    QList<OfflineQueuedAttempt> queue() { return runTask(store().queue(kUser)); }
    // Reads the unit from the request path. Split at the slashes,
    // /api/v1/courses/5/units/11/attempts has an empty section 0, "courses" at 3, "units" at 5 and
    // the unit number at 6.
    QList<int> postedUnits() const
    {
        QList<int> units;
        for (const auto& r : m_service->requests()) {
            if (r.method == "POST")
                units << r.path.section(QLatin1Char('/'), 6, 6).toInt();
        }
        return units;
    }

private Q_SLOTS:
    // Builds everything afresh for each test and data row. The token is in the key store and the
    // service is listening before the client is created from its base URL. The store's clock
    // stands still at 1000.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_platform = std::make_unique<FakePlatform>(m_registry);
        m_platform->keyStore->items[kTokenKey] = QStringLiteral("tok-1");
        m_service = std::make_unique<FakeLearningService>();
        QVERIFY(m_service->start());
        m_service->onJson("GET", QStringLiteral("/api/v1/me"), 200, R"({"id":7,"username":"lin"})");
        m_client = std::make_unique<ApiClient>(m_service->baseUrl(), m_registry);
        m_store = std::make_unique<OfflineLearningStore>([this] { return m_dir->path(); }, [] { return qint64(1000); },
                                                         m_writeFaults.injector());
        m_writes = 0;
        m_current = true;
        // The fault hook serves only as a counter here: returning false lets every step go ahead,
        // and counting renames gives one per replaced file whatever other steps a write has.
        m_writeFaults.set([this](atomic_file::Step step) {
            if (step == atomic_file::Step::rename)
                ++m_writes;
            return false;
        });
    }
    // Takes things down in the reverse order of their construction, so the store and client go
    // before the service and platform they use, and the directory goes last.
    void cleanup()
    {
        m_writeFaults.clear();
        m_store.reset();
        m_client.reset();
        m_service.reset();
        m_platform.reset();
        m_dir.reset();
    }

    void postsInOrderAndRecordsOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("state");   // of unit 11 afterwards; empty: accepted and gone
        QTest::newRow("accepted") << 200 << QString();
        QTest::newRow("forbidden") << 403 << QStringLiteral("unavailable");
        QTest::newRow("not found") << 404 << QStringLiteral("unavailable");
        QTest::newRow("conflict") << 409 << QStringLiteral("conflict");
    }
    // A refusal by 403, 404 or 409 settles that one answer and the sync goes on to the next. With
    // 409 for unit 11, units 10 and 12 are saved, one answer is blocked, and unit 11 stays queued
    // as "conflict".
    void postsInOrderAndRecordsOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QString, state);
        queueThree();
        answer(10, 200);
        answer(11, status);
        answer(12, 200);

        const auto result = runTask(sync());
        QCOMPARE(result.saved, state.isEmpty() ? 3 : 2);
        QCOMPARE(result.blocked, state.isEmpty() ? 0 : 1);
        QCOMPARE(postedUnits(), (QList<int>{10, 11, 12}));
        // One write per answer, refused ones included: progress is on disk before the sync ends,
        // not gathered into a single write.
        QCOMPARE(m_writes, 3);

        // The account is checked once per sync, not once per answer.
        const auto& me = m_service->requestsTo(QStringLiteral("/api/v1/me"));
        QCOMPARE(me.size(), 1);
        QCOMPARE(me[0].header("authorization"), QByteArray("Bearer tok-1"));
        const auto posted = m_service->requestsTo(attemptsPath(11));
        QCOMPARE(posted[0].header("authorization"), QByteArray("Bearer tok-1"));
        // Compared byte for byte, so the order of the keys counts as well as their values.
        QCOMPARE(posted[0].body,
                 QByteArray(R"({"unit_revision":1,"mode":"typing","answer":"x","used_hint":false,"submission_id":"s-11"})"));

        const auto left = queue();
        QCOMPARE(left.size(), state.isEmpty() ? 0 : 1);
        if (!state.isEmpty()) {
            QCOMPARE(left[0].unit, 11);
            QCOMPARE(left[0].state, state);
        }
        // The service's verdict reaches the copy without counting the answer twice.
        const CourseUnit unit = runTask(store().cached(kUser, 5))->lessons()[0]->units[0];
        QVERIFY(unit.typedCompleted && !unit.typedNeedsReview);
        QCOMPARE(unit.attemptCount, 1);

        // Refused answers are never sent again.
        m_service->clearRequests();
        const auto again = runTask(sync());
        QCOMPARE(again.saved, 0);
        // blocked counts what sits refused in the queue, not what was refused in this run, so it
        // stays 1 although nothing is posted.
        QCOMPARE(again.blocked, state.isEmpty() ? 0 : 1);
        QVERIFY(postedUnits().isEmpty());
    }

    // The service has the answers; a stored copy the course model cannot read is left alone.
    void unreadableCopyIsLeftAsItIs()
    {
        queueThree();
        QByteArray text = readFile(learningFile());
        const QByteArray chapter = R"({"title":"One","lessons")";
        // Without this check a change in how the file is serialized would turn the replacement
        // into a no-op, and the test would run on an undamaged copy.
        QVERIFY(text.contains(chapter));
        // Removes the chapter's title: still valid JSON, but no longer a course the model accepts.
        text.replace(chapter, R"({"lessons")");
        QFile f(learningFile());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        const json::Document before = parse(text);
        // Only the course detail is compared, because the queue in the same file is expected to
        // change.
        const QByteArray detailBefore = json::serialize(*json::member((*json::member(before, "courses"))[0], "detail"));
        for (int unit : {10, 11, 12})
            answer(unit, 200);

        const auto result = runTask(sync());
        QCOMPARE(result.saved, 3);
        QVERIFY(queue().isEmpty());
        const json::Document after = parse(readFile(learningFile()));
        const json::Value& courses = *json::member(after, "courses");
        QCOMPARE(json::serialize(*json::member(courses[0], "detail")), detailBefore);
        // The copy still fails to load, which shows that the damage was real and that the sync did
        // not repair or drop it.
        expectFailure<TypeError>(store().cached(kUser, 5));
    }

    void failureMidwayLeavesTheRestPending_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("server error") << 500;
        QTest::newRow("expired token") << 401;
    }
    // Unlike a refusal, a 500 or 401 ends the whole sync with an exception. Unit 10 keeps its
    // saved result, unit 11 stays pending for a later try, and unit 12 is not sent.
    void failureMidwayLeavesTheRestPending()
    {
        QFETCH(int, status);
        queueThree();
        answer(10, 200);
        answer(11, status);
        answer(12, 200);
        auto error = runTaskError(sync());
        // Rethrowing a null exception pointer is not allowed, so a sync that wrongly succeeds has
        // to stop here.
        QVERIFY(error);
        try {
            std::rethrow_exception(error);
        } catch (const ApiException& e) {
            QCOMPARE(e.statusCode(), status);
        } catch (...) {
            QFAIL("expected an ApiException");
        }
        QCOMPARE(postedUnits(), (QList<int>{10, 11}));
        // The single write belongs to unit 10; the failed answer changes nothing on disk.
        QCOMPARE(m_writes, 1);
        const auto left = queue();
        QCOMPARE(left.size(), 2);
        QCOMPARE(left[0].unit, 11);
        QCOMPARE(left[0].state, QStringLiteral("pending"));
        QCOMPARE(left[1].state, QStringLiteral("pending"));
        // Nothing else was asked (no token refresh): the sync's requests carry their own token.
        QCOMPARE(m_service->requests().size(), 3);
    }

    void sequenceDecidesOrderAndSkipsSettled()
    {
        QDir().mkpath(m_dir->path());
        QFile f(learningFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // File order and queued_at would both put unit 12 first, while sequence puts it last: 5,
        // 6, 7 belong to units 10, 11, 12. Unit 11 is already in conflict, so it is passed over
        // but still counted as blocked.
        f.write(R"({"version":1,"identity":7,"courses":[],"queue":[)"
                R"({"course":5,"unit":12,"body":{"submission_id":"b"},"queued_at":1,"sequence":7,"state":"pending"},)"
                R"({"course":5,"unit":11,"body":{"submission_id":"c"},"queued_at":5,"sequence":6,"state":"conflict"},)"
                R"({"course":5,"unit":10,"body":{"submission_id":"a"},"queued_at":9,"sequence":5,"state":"pending"}],"sequence":7})");
        f.close();
        answer(10, 200);
        answer(12, 200);
        const auto result = runTask(sync());
        QCOMPARE(result.saved, 2);
        QCOMPARE(result.blocked, 1);
        QCOMPARE(postedUnits(), (QList<int>{10, 12}));
        // Accepted answers without a stored course simply leave the queue.
        QCOMPARE(m_writes, 2);
        QCOMPARE(queue().size(), 1);
    }

    // With nothing to send, the sync still asks the service who is logged in, and it creates no
    // learning file.
    void emptyQueueStillChecksTheAccount()
    {
        const auto result = runTask(sync());
        QCOMPARE(result.saved, 0);
        QCOMPARE(result.blocked, 0);
        QCOMPARE(m_service->countTo(QStringLiteral("/api/v1/me")), 1);
        QCOMPARE(m_writes, 0);
        QVERIFY(!QFile::exists(learningFile()));
    }

    void refusesAnotherAccount_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("no token") << QStringLiteral("no token");
        QTest::newRow("caller gone") << QStringLiteral("not current");
        QTest::newRow("other user at the service") << QStringLiteral("other id");
        QTest::newRow("token changed during the check") << QStringLiteral("token changes");
    }
    // Whatever the mismatch, the sync must fail before the first post and leave the file byte for
    // byte as it was.
    void refusesAnotherAccount()
    {
        QFETCH(QString, setup);
        queueThree();
        // Drops the account route from init so that each row can script its own answer.
        m_service->clearRoutes();
        m_service->onJson("GET", QStringLiteral("/api/v1/me"), 200, setup == u"other id" ? R"({"id":8})" : R"({"id":7})");
        answer(10, 200);
        if (setup == u"no token")
            m_platform->keyStore->items.remove(kTokenKey);
        if (setup == u"not current")
            m_current = false;
        if (setup == u"token changes") {
            // The token changes while the service is answering, and the answer names the right
            // user. Only a look at the key store after the check can reveal the switch.
            m_service->onHandler("GET", QStringLiteral("/api/v1/me"), [this](const RecordedRequest&) {
                m_platform->keyStore->items[kTokenKey] = QStringLiteral("tok-2");
                return ScriptedResponse::json(200, R"({"id":7})");
            });
        }
        const QByteArray before = readFile(learningFile());
        QCOMPARE(expectFailure<StateError>(sync()), QStringLiteral("请使用原账号登录后同步"));
        QVERIFY(postedUnits().isEmpty());
        QCOMPARE(readFile(learningFile()), before);
    }

    void stopsWhenTheAccountSwitches_data()
    {
        QTest::addColumn<bool>("tokenChanges");
        QTest::newRow("new token") << true;
        QTest::newRow("caller no longer current") << false;
    }
    void stopsWhenTheAccountSwitches()
    {
        QFETCH(bool, tokenChanges);
        queueThree();
        // The switch happens while unit 10 is being answered, after the account check has already
        // passed.
        m_service->onHandler("POST", attemptsPath(10), [this, tokenChanges](const RecordedRequest&) {
            if (tokenChanges)
                m_platform->keyStore->items[kTokenKey] = QStringLiteral("tok-other");
            else
                m_current = false;
            return ScriptedResponse::json(200, R"({"correct":true})");
        });
        // Scripted to succeed, so that a stop before unit 11 can be due only to the switch.
        answer(11, 200);
        QCOMPARE(expectFailure<StateError>(sync()), QStringLiteral("账号已切换，请重新开始同步"));
        QCOMPARE(postedUnits(), (QList<int>{10}));
        // The service had already accepted unit 10, so its result is still recorded before the
        // sync stops. Otherwise the answer would stay queued and be sent again.
        QCOMPARE(m_writes, 1);
        QCOMPARE(queue().size(), 2);
    }
};

// Runs on a core application without a GUI, which is enough for the event loop that the network
// and coroutines need.
QTEST_GUILESS_MAIN(TestOfflineSync)
#include "tst_offline_sync.moc"
