/*
 * Runs the offline store of courses and queued practice answers on real files in a temporary
 * directory and checks its results, its error texts and the bytes left on disk. Each test gets a
 * new store that reads its time from `m_now` and its write failures from `m_writeFaults`, so
 * expiry and failed writes can be brought about at will. An answer is accepted only for a saved
 * copy that has not expired, so the queue tests either save a course first or write the account
 * file by hand. After a refusal the file is often compared byte for byte, because pending answers
 * must survive it.
 */
#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/courses/offline_learning_store.h"
#include "support/run_task.h"
#include "support/write_faults.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace test_support;

namespace {

// Also the identity written into the hand-made account files; the store refuses a file whose
// identity differs from the user asked for.
constexpr qint64 kUser = 7;
// Milliseconds, the unit in which the store stamps `saved_at` and measures `validityMs`.
constexpr qint64 kStart = 1700000000000;

// Bad JSON here is a mistake in the test itself, so it ends the run instead of failing one check.
json::Document parse(const QByteArray& text)
{
    auto doc = json::tryParse(text);
    if (!doc)
        qFatal("test JSON does not parse: %s", text.constData());
    return std::move(*doc);
}

// A course with one lesson holding units 10 (revision 1) and 11 (revision 2).
QByteArray courseJson(qint64 id, const QByteArray& priceMember = QByteArray(), const QByteArray& padding = QByteArray())
{
    // `priceMember` is spliced in right after the title and so has to bring its own leading comma,
    // as in `,"price_cents":0`. `padding` fills the lesson's content to reach an exact size.
    return R"({"course":{"id":)" + QByteArray::number(id) + R"(,"title":"Course )" + QByteArray::number(id) + "\"" + priceMember
        + R"(},"chapters":[{"title":"One","lessons":[{"id":100,"title":"L","kind":"text","content":")" + padding
        + R"(","media_url":"/m.mp3","units":[)"
          R"({"id":10,"revision":1,"sentence":"I do not know.","translation":"我不知道"},)"
          R"({"id":11,"revision":2,"sentence":"We are here!","translation":"我们在这"}]}]}]})";
}

CourseDetail course(qint64 id, const QByteArray& priceMember = QByteArray())
{
    return CourseDetail::fromJson(parse(courseJson(id, priceMember)));
}

// The defaults fit unit 10, which is at revision 1. An answer for unit 11 needs revision 2 to be
// accepted.
PracticeAttempt attempt(const QString& answer, const QString& id = QStringLiteral("s-1"), qint64 revision = 1)
{
    return PracticeAttempt{revision, PracticeMode::typing, answer, false, id};
}

// A missing file reads as empty, so tests that care about absence ask `QFile::exists` instead.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(data);
}

} // namespace

// Every operation of the store returns a task; `runTask` waits for its result and `expectFailure`
// for an error of the given type, whose text is then compared.
class TestOfflineLearningStore : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<OfflineLearningStore> m_store;
    test_support::WriteFaults m_writeFaults;
    qint64 m_now = kStart;

    OfflineLearningStore& store() { return *m_store; }
    QString dataDir() const { return m_dir->path() + QStringLiteral("/support/app"); }
    // Each account has a learning file of its own, while the remembered profile is a single file
    // for the whole directory.
    QString learningFile(qint64 user = kUser) const
    {
        return dataDir() + QStringLiteral("/korrin-learning-%1.json").arg(user);
    }
    QString profileFile() const { return dataDir() + QStringLiteral("/korrin-offline-profile.json"); }

    // Parses the file as it lies on disk, for members that the store's methods do not return.
    json::Document document(qint64 user = kUser) { return parse(readFile(learningFile(user))); }

    // Writes the account file without going through the store, for states that are slow or
    // impossible to reach by normal calls. `extra` adds top-level members after the queue and has
    // to start with a comma.
    void seedAccount(const QByteArray& queueItems, const QByteArray& extra = QByteArray())
    {
        QDir().mkpath(dataDir());
        writeFile(learningFile(), R"({"version":1,"identity":7,"courses":[],"queue":[)" + queueItems + "]" + extra + "}");
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_now = kStart;
        m_writeFaults.clear();
        // The lambdas are called when the store needs them, so a test can move `m_now` between two
        // calls on the same store.
        m_store = std::make_unique<OfflineLearningStore>([this] { return dataDir(); }, [this] { return m_now; },
                                                         m_writeFaults.injector());
    }
    void cleanup()
    {
        m_store.reset();
        m_dir.reset();
    }

    // Reading an account that has nothing stored gives empty results, not an error, and must not
    // leave a file behind.
    void emptyAccountCreatesNoFile()
    {
        QVERIFY(runTask(store().courses(kUser)).isEmpty());
        QVERIFY(runTask(store().queue(kUser)).isEmpty());
        QVERIFY(!runTask(store().cached(kUser, 1)));
        QVERIFY(!QFile::exists(learningFile()));
    }

    void userIdBelowOneIsRefused()
    {
        QCOMPARE(expectFailure<StateError>(store().courses(0)), QStringLiteral("请登录后使用离线课程"));
        QCOMPARE(expectFailure<StateError>(store().saveCourse(-1, course(1))), QStringLiteral("请登录后使用离线课程"));
        QCOMPARE(expectFailure<StateError>(store().enqueue(0, 1, 10, attempt(QStringLiteral("x")))),
                 QStringLiteral("请登录后使用离线课程"));
    }

    void savesAndReadsCopies()
    {
        runTask(store().saveCourse(kUser, course(5)));
        const QByteArray text = readFile(learningFile());
        QVERIFY2(text.startsWith(R"({"version":1,"identity":7,"courses":[{"saved_at":1700000000000,"detail":{"course":{"id":5,)"),
                 text.constData());
        QVERIFY(text.endsWith(R"("queue":[]})"));
        auto copy = runTask(store().cached(kUser, 5));
        QVERIFY(copy);
        QCOMPARE(copy->title(), QStringLiteral("Course 5"));
        // The course came with `/m.mp3`, but the copy keeps the text only and comes back without a
        // media address.
        QVERIFY(copy->lessons()[0]->mediaUrl.isEmpty());
        QCOMPARE(copy->lessons()[0]->units.size(), size_t(2));
        auto list = runTask(store().courses(kUser));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].courseId, 5);
        QCOMPARE(list[0].savedAt, kStart);
        QCOMPARE(list[0].title, QStringLiteral("Course 5"));
    }

    void priceDecidesDownload_data()
    {
        // A missing price, null and 0 all count as free. The row with 0.5 makes sure that the
        // price is not cut down to a whole 0 first.
        QTest::addColumn<QByteArray>("price");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("missing") << QByteArray() << true;
        QTest::newRow("zero") << QByteArray(R"(,"price_cents":0)") << true;
        QTest::newRow("null") << QByteArray(R"(,"price_cents":null)") << true;
        QTest::newRow("one cent") << QByteArray(R"(,"price_cents":1)") << false;
        QTest::newRow("fraction") << QByteArray(R"(,"price_cents":0.5)") << false;
    }
    void priceDecidesDownload()
    {
        QFETCH(QByteArray, price);
        QFETCH(bool, allowed);
        if (allowed) {
            runTask(store().saveCourse(kUser, course(5, price)));
            QVERIFY(runTask(store().cached(kUser, 5)));
            return;
        }
        // Refused before the (unreadable) file is even read.
        QDir().mkpath(dataDir());
        // Were the file read first, the error would be a `FormatError` about its content and not
        // the one about the price.
        writeFile(learningFile(), "not json");
        QCOMPARE(expectFailure<StateError>(store().saveCourse(kUser, course(5, price))),
                 QStringLiteral("付费课程暂不提供离线下载"));
        QCOMPARE(readFile(learningFile()), QByteArray("not json"));
    }

    void tenCoursesAtMost()
    {
        for (int id = 1; id <= 10; ++id) {
            // Each course gets its own time, so `savedAt` later tells which entries a save has
            // touched.
            m_now = kStart + id;
            runTask(store().saveCourse(kUser, course(id)));
        }
        const QByteArray before = readFile(learningFile());
        QCOMPARE(expectFailure<StateError>(store().saveCourse(kUser, course(11))),
                 QStringLiteral("最多下载10门课程，请先清理下载"));
        QCOMPARE(readFile(learningFile()), before);

        // Saving a stored course again at ten is fine: replaced in place with a new time.
        m_now = kStart + 1000;
        runTask(store().saveCourse(kUser, course(4)));
        auto list = runTask(store().courses(kUser));
        QCOMPARE(list.size(), 10);
        // Course 4 keeps its place at index 3 and takes the new time, while its neighbour, course
        // 5, still has the time of its first save.
        QCOMPARE(list[3].courseId, 4);
        QCOMPARE(list[3].savedAt, kStart + 1000);
        QCOMPARE(list[4].savedAt, kStart + 5);

        // Removing one makes room for the eleventh course, which is added at the end.
        runTask(store().removeCourse(kUser, 4));
        runTask(store().saveCourse(kUser, course(11)));
        list = runTask(store().courses(kUser));
        QCOMPARE(list.size(), 10);
        QCOMPARE(list.last().courseId, 11);
    }

    void courseTextLimit_data()
    {
        QTest::addColumn<int>("extra");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("exactly 1 MiB") << 0 << true;
        QTest::newRow("one byte more") << 1 << false;
    }
    void courseTextLimit()
    {
        QFETCH(int, extra);
        QFETCH(bool, allowed);
        // The limit applies to the JSON that is stored, not to the JSON received, so the size is
        // measured on `toOfflineJson()` with empty content.
        const qint64 base = CourseDetail::fromJson(parse(courseJson(5))).toOfflineJson().size();
        // The letter `a` needs no escaping, so each one adds exactly one byte: an `extra` of 0
        // lands on the limit and 1 goes just over it.
        const QByteArray padding(int(OfflineLearningStore::maxCourseBytes - base) + extra, 'a');
        auto detail = CourseDetail::fromJson(parse(courseJson(5, QByteArray(), padding)));
        QCOMPARE(detail.toOfflineJson().size(), OfflineLearningStore::maxCourseBytes + extra);
        if (allowed) {
            runTask(store().saveCourse(kUser, detail));
            QVERIFY(runTask(store().cached(kUser, 5)));
        } else {
            QCOMPARE(expectFailure<StateError>(store().saveCourse(kUser, detail)),
                     QStringLiteral("课程文字超过本机下载大小限制"));
            QVERIFY(!QFile::exists(learningFile()));
        }
    }

    void copiesExpireAfterSevenDays()
    {
        runTask(store().saveCourse(kUser, course(5)));
        // The last valid millisecond. At exactly `validityMs` the copy has expired, so the period
        // does not include its end.
        m_now = kStart + OfflineLearningStore::validityMs - 1;
        QVERIFY(runTask(store().cached(kUser, 5)));
        QVERIFY(!store().expired(runTask(store().courses(kUser))[0]));
        m_now = kStart + OfflineLearningStore::validityMs;
        QVERIFY(!runTask(store().cached(kUser, 5)));
        // An expired copy is no longer handed out by `cached()` but stays in the list, marked by
        // `expired()`, so it can still be shown and removed.
        auto list = runTask(store().courses(kUser));
        QCOMPARE(list.size(), 1);
        QVERIFY(store().expired(list[0]));
        QCOMPARE(expectFailure<StateError>(store().enqueue(kUser, 5, 10, attempt(QStringLiteral("x")))),
                 QStringLiteral("课程下载已过期，请联网重新保存"));
    }

    void refusesDamagedOrForeignFiles_data()
    {
        // There are three kinds of damage: text that is not JSON gives a `FormatError`, JSON whose
        // root is not an object gives a `TypeError`, and an object with wrong members gives a
        // `StateError`. One bad entry in the queue or the course list is enough to refuse the
        // whole file.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");   // "format": a FormatError, "type": a TypeError
        const QString unreadable = QStringLiteral("离线存储无法读取，请保留待同步记录并重新登录");
        QTest::newRow("another account") << QByteArray(R"({"version":1,"identity":8,"courses":[],"queue":[]})") << unreadable;
        QTest::newRow("version 2") << QByteArray(R"({"version":2,"identity":7,"courses":[],"queue":[]})") << unreadable;
        QTest::newRow("identity as text") << QByteArray(R"({"version":1,"identity":"7","courses":[],"queue":[]})") << unreadable;
        QTest::newRow("courses not a list") << QByteArray(R"({"version":1,"identity":7,"courses":{},"queue":[]})") << unreadable;
        QTest::newRow("queue missing") << QByteArray(R"({"version":1,"identity":7,"courses":[]})") << unreadable;
        QTest::newRow("queued course id as text")
            << QByteArray(R"({"version":1,"identity":7,"courses":[],"queue":[{"course":"5/../../x","unit":10,"body":{},"queued_at":1,"sequence":1,"state":"pending"}]})")
            << unreadable;
        QTest::newRow("queued unit id 1.5")
            << QByteArray(R"({"version":1,"identity":7,"courses":[],"queue":[{"course":5,"unit":1.5,"body":{},"queued_at":1,"sequence":1,"state":"pending"}]})")
            << unreadable;
        QTest::newRow("course entry without id")
            << QByteArray(R"({"version":1,"identity":7,"courses":[{"saved_at":1,"detail":{"course":{}}}],"queue":[]})") << unreadable;
        QTest::newRow("not json") << QByteArray("{\"version\":1,") << QStringLiteral("format");
        QTest::newRow("a list") << QByteArray("[1]") << QStringLiteral("type");
        QTest::newRow("a number") << QByteArray("5") << QStringLiteral("type");
        QTest::newRow("a text") << QByteArray("\"x\"") << QStringLiteral("type");
    }
    void refusesDamagedOrForeignFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QDir().mkpath(dataDir());
        writeFile(learningFile(), content);
        // Generic because the operations return tasks of different result types. A failed
        // comparison leaves only this lambda, so the remaining operations are still tried.
        auto check = [&](auto task) {
            if (message == QLatin1String("format"))
                expectFailure<FormatError>(std::move(task));
            else if (message == QLatin1String("type"))
                QCOMPARE(expectFailure<TypeError>(std::move(task)), QStringLiteral("本机下载文件格式不正确"));
            else
                QCOMPARE(expectFailure<StateError>(std::move(task)), message);
        };
        check(store().courses(kUser));
        check(store().queue(kUser));
        check(store().cached(kUser, 5));
        // The writing operations have to refuse as well: starting over with an empty file would
        // destroy answers that were never synced.
        check(store().saveCourse(kUser, course(5)));
        check(store().removeCourse(kUser, 5));
        check(store().discard(kUser, QStringLiteral("s-1")));
        check(store().enqueue(kUser, 5, 10, attempt(QStringLiteral("x"))));
        QCOMPARE(readFile(learningFile()), content);
        // Nothing may be left beside the account file either, such as a temporary file from a
        // write that was begun.
        QCOMPARE(QDir(dataDir()).entryList(QDir::Files), QStringList{QFileInfo(learningFile()).fileName()});
    }

    void oversizedFileIsRefused()
    {
        QDir().mkpath(dataDir());
        QFile f(learningFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Gives the file its size without writing any course data. The error is about the size and
        // not the format, so the length is checked before the content is parsed.
        QVERIFY(f.resize(OfflineLearningStore::maxFileBytes + 1));
        // Closed before the store opens the same file.
        f.close();
        QCOMPARE(expectFailure<StateError>(store().courses(kUser)), QStringLiteral("本机下载文件过大，请清理下载后重试"));
        QCOMPARE(QFileInfo(learningFile()).size(), OfflineLearningStore::maxFileBytes + 1);
    }

    void failedWriteKeepsPreviousFile()
    {
        runTask(store().saveCourse(kUser, course(5)));
        const QByteArray before = readFile(learningFile());
        // Only the rename fails, the step that would put the new content in place of the old, so
        // the earlier file must still be there whole.
        m_writeFaults.set([](atomic_file::Step s) { return s == atomic_file::Step::rename; });
        expectFailure<FileSystemError>(store().saveCourse(kUser, course(6)));
        m_writeFaults.clear();
        QCOMPARE(readFile(learningFile()), before);
        QCOMPARE(runTask(store().courses(kUser)).size(), 1);
    }

    void operationsRunInCallOrder()
    {
        // Started together, each sees the effect of the ones called before it.
        auto save = store().saveCourse(kUser, course(5));
        // The tasks are started one after another without waiting. This one can succeed only if
        // the save before it has finished, as without a copy it would be refused.
        auto enqueue = store().enqueue(kUser, 5, 10, attempt(QStringLiteral("i do not know")));
        auto remove = store().removeCourse(kUser, 5);
        auto list = store().courses(kUser);
        runTask(std::move(save));
        runTask(std::move(enqueue));
        runTask(std::move(remove));
        QVERIFY(runTask(std::move(list)).isEmpty());
        // Removing a course does not remove the answers queued for it; they still have to be
        // synced.
        QCOMPARE(runTask(store().queue(kUser)).size(), 1);
    }

    void profileDefaultsAndClearing()
    {
        // Only the id, the username and the role are kept. The e-mail is dropped, and the missing
        // name and role are filled with defaults.
        runTask(store().rememberIdentity(parse(R"({"id":7,"email":"a@b.c"})")));
        QCOMPARE(readFile(profileFile()), QByteArray(R"({"id":7,"username":"学习者","role":"user"})"));
        runTask(store().rememberIdentity(parse(R"({"id":7,"username":"lin","role":"admin","phone":"1"})")));
        QCOMPARE(*runTask(store().identity()), QByteArray(R"({"id":7,"username":"lin","role":"admin"})"));

        runTask(store().saveCourse(7, course(5)));
        runTask(store().saveCourse(8, course(5)));
        // The remembered profile belongs to account 7, so clearing 8 deletes only the learning
        // file of 8. Clearing 7 below takes both its file and the profile.
        runTask(store().clearIdentity(8));
        QVERIFY(!QFile::exists(learningFile(8)));
        QVERIFY(QFile::exists(learningFile(7)));
        QVERIFY(runTask(store().identity()));
        runTask(store().clearIdentity(7));
        QVERIFY(!QFile::exists(learningFile(7)));
        QVERIFY(!runTask(store().identity()));
    }

    void enqueueGradesAndQueues()
    {
        runTask(store().saveCourse(kUser, course(5)));
        // A time other than that of the save, so the checks below can tell `queuedAt` from
        // `savedAt`.
        m_now = kStart + 50;
        // Letter case, blanks and the final stop do not matter.
        runTask(store().enqueue(kUser, 5, 10, attempt(QStringLiteral("  i DO not   know"))));
        // The same submission id with the same content is accepted as a repeat but changes
        // nothing: the queue holds one entry for it, the unit counts one attempt, and no sequence
        // number is used up.
        runTask(store().enqueue(kUser, 5, 10, attempt(QStringLiteral("  i DO not   know"))));
        runTask(store().enqueue(kUser, 5, 11, PracticeAttempt{2, PracticeMode::order, QStringLiteral("we are"), false,
                                                              QStringLiteral("s-2")}));

        auto queue = runTask(store().queue(kUser));
        QCOMPARE(queue.size(), 2);
        QCOMPARE(queue[0].sequence, 1);
        QCOMPARE(queue[1].sequence, 2);
        QCOMPARE(queue[0].queuedAt, kStart + 50);
        QCOMPARE(queue[0].state, QStringLiteral("pending"));
        QCOMPARE(queue[1].mode, QStringLiteral("order"));
        // The answer is normalised for grading only. The queued body keeps the learner's own
        // letter case and blanks.
        QCOMPARE(queue[0].body, attempt(QStringLiteral("  i DO not   know")).toJson());

        auto copy = runTask(store().cached(kUser, 5));
        const auto& right = copy->lessons()[0]->units[0];
        const auto& wrong = copy->lessons()[0]->units[1];
        QCOMPARE(right.attemptCount, 1);
        // Results are kept per practice mode. A correct typed answer completes typing, while the
        // incomplete `we are` leaves ordering open and marks it for review.
        QVERIFY(right.typedCompleted && !right.typedNeedsReview);
        QCOMPARE(wrong.attemptCount, 1);
        QVERIFY(!wrong.orderCompleted && wrong.orderNeedsReview);
        // Grading does not extend the copy's seven days.
        QCOMPARE(runTask(store().courses(kUser))[0].savedAt, kStart);
        // The last number given out is stored at the top level of the file: 2 after two distinct
        // submissions.
        QCOMPARE(json::integer(json::member(document(), "sequence")), 2);
    }

    void enqueueGradesThroughNormalisation_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("hint");
        QTest::addColumn<bool>("clean");
        // Letter case, a curly apostrophe and a missing stop are all evened out before comparing.
        // A correct answer given with the hint still does not count as clean.
        QTest::newRow("case, quote, stop") << QStringLiteral("WE’RE here") << false << true;
        QTest::newRow("full-width marks") << QStringLiteral("we're here！") << false << true;
        QTest::newRow("hint used") << QStringLiteral("we're here") << true << false;
        QTest::newRow("wrong word") << QStringLiteral("we were here") << false << false;
    }
    void enqueueGradesThroughNormalisation()
    {
        QFETCH(QString, answer);
        QFETCH(bool, hint);
        QFETCH(bool, clean);
        // Puts an apostrophe into the sentence of unit 11, which the course otherwise lacks, so
        // that the different quote marks can be tested.
        auto detail = CourseDetail::fromJson(parse(QByteArray(courseJson(5)).replace("We are here!", "We're here.")));
        runTask(store().saveCourse(kUser, detail));
        runTask(store().enqueue(kUser, 5, 11, PracticeAttempt{2, PracticeMode::dictation, answer, hint, QStringLiteral("s")}));
        const CourseUnit unit = runTask(store().cached(kUser, 5))->lessons()[0]->units[1];
        // For a first attempt the two flags are opposites: a clean answer completes the mode, and
        // any other sends it to review.
        QCOMPARE(unit.dictationCompleted, clean);
        QCOMPARE(unit.dictationNeedsReview, !clean);
    }

    void enqueueRefusals()
    {
        runTask(store().saveCourse(kUser, course(5)));
        runTask(store().enqueue(kUser, 5, 10, attempt(QStringLiteral("a"))));
        const QByteArray before = readFile(learningFile());
        // The submission id `s-1` is already queued. Using it again with another answer, or below
        // for another unit, is a conflict and not a repeat.
        QCOMPARE(expectFailure<StateError>(store().enqueue(kUser, 5, 10, attempt(QStringLiteral("b")))),
                 QStringLiteral("离线提交内容发生冲突"));
        // This attempt also has the wrong revision for unit 11, yet the conflict is what is
        // reported: a used id is checked before the revision.
        QCOMPARE(expectFailure<StateError>(store().enqueue(kUser, 5, 11, attempt(QStringLiteral("a")))),
                 QStringLiteral("离线提交内容发生冲突"));
        // A fresh id, so that the conflict check does not answer first. Revision 2 does not match
        // the saved revision 1 of unit 10.
        QCOMPARE(expectFailure<StateError>(store().enqueue(kUser, 5, 10, attempt(QStringLiteral("a"), QStringLiteral("s-2"), 2))),
                 QStringLiteral("句子版本与下载内容不同，请重新下载"));
        // Course 6 was never saved, and a missing copy is reported with the same text as an
        // expired one.
        QCOMPARE(expectFailure<StateError>(store().enqueue(kUser, 6, 10, attempt(QStringLiteral("a"), QStringLiteral("s-3")))),
                 QStringLiteral("课程下载已过期，请联网重新保存"));
        QCOMPARE(readFile(learningFile()), before);
    }

    void queueHoldsAtMostAThousand()
    {
        QByteArray items;
        for (int i = 1; i <= 1000; ++i) {
            if (i > 1)
                items += ",";
            // Entries in the `conflict` state count towards the limit just like pending ones.
            items += QStringLiteral("{\"course\":5,\"unit\":10,\"body\":{\"submission_id\":\"c-%1\"},\"queued_at\":1,"
                                    "\"sequence\":%1,\"state\":\"conflict\"}").arg(i).toUtf8();
        }
        seedAccount(items, ",\"sequence\":1000");
        const QByteArray before = readFile(learningFile());
        // The file holds no courses, so the text about the limit also shows that the queue is
        // checked before the copy is looked up.
        QCOMPARE(expectFailure<StateError>(store().enqueue(kUser, 5, 10, attempt(QStringLiteral("a")))),
                 QStringLiteral("待同步练习已达到1000条，请先联网同步"));
        QCOMPARE(readFile(learningFile()), before);
        // A discarded entry frees its place, and the file is still usable at the limit.
        runTask(store().discard(kUser, QStringLiteral("c-1")));
        QCOMPARE(runTask(store().queue(kUser)).size(), 999);
    }

    void queueOrderAndDiscard()
    {
        // Entries are ordered by sequence, not by time: `early` has 5 and comes before the two
        // with 7, although it was queued last. `old` has no sequence and goes to the front. The
        // two that share 7 come out as units 1 and 4, which is both their order in the file and by
        // time.
        seedAccount(R"({"course":5,"unit":1,"body":{"submission_id":"late"},"queued_at":10,"sequence":7,"state":"pending"},)"
                    R"({"course":5,"unit":2,"body":{"submission_id":"early"},"queued_at":90,"sequence":5,"state":"conflict"},)"
                    R"({"course":5,"unit":3,"body":{"submission_id":"old"},"queued_at":50,"state":"pending"},)"
                    R"({"course":5,"unit":4,"body":{"submission_id":"late"},"queued_at":20,"sequence":7,"state":"pending"})");
        const QByteArray before = readFile(learningFile());
        auto queue = runTask(store().queue(kUser));
        QCOMPARE(queue.size(), 4);
        QCOMPARE(queue[0].unit, 3);
        QCOMPARE(queue[1].unit, 2);
        QCOMPARE(queue[2].unit, 1);
        QCOMPARE(queue[3].unit, 4);
        // Sorting happens in the result only; reading the queue must not rewrite the file.
        QCOMPARE(readFile(learningFile()), before);

        // Discarding goes by submission id, so both entries named `late` go at once and the other
        // two keep their order.
        runTask(store().discard(kUser, QStringLiteral("late")));
        queue = runTask(store().queue(kUser));
        QCOMPARE(queue.size(), 2);
        QCOMPARE(queue[0].submissionId, QStringLiteral("old"));
        QCOMPARE(queue[1].submissionId, QStringLiteral("early"));
    }
};

// Runs the tests under a `QCoreApplication`, so no display is needed.
QTEST_GUILESS_MAIN(TestOfflineLearningStore)
#include "tst_offline_learning_store.moc"
