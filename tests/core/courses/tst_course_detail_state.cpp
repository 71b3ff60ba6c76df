// The course page's state without its page, against the fake learning service and a real offline
// store: what a member, a guest and the downloaded copy load and save, the exact requests, the
// lesson switch and leaving with a failed save, graded answers reaching the course's own units,
// and an account change.

#include "core/courses/course_detail_state.h"
#include "core/courses/offline_learning_store.h"
#include "core/session/api_client.h"
#include "support/run_task.h"
#include "support/token_expiry.h"
#include "support/service_client.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

// The same number as the account text "7" given to open(), so clock targets and the offline user
// can be compared with it.
constexpr qint64 kUser = 7;

// The extra text is spliced in right after the description, so it must be empty or begin with a
// comma. The lessons differ on purpose: 301 is open, at 12 seconds and with one unit due for
// typing review, 302 is completed, and 303 is locked.
QByteArray course(const QByteArray& extra = {})
{
    return QByteArray(R"({"course":{"id":5,"title":"旅行英语","description":"出行常用句")") + extra
        + R"(},"chapters":[{"title":"第一章","lessons":[)"
          R"({"id":301,"title":"问路","kind":"audio","content":"Excuse me.","media_url":"/media/301.mp3","position_seconds":12,)"
          R"("units":[{"id":1,"revision":1,"sentence":"Excuse me.","translation":"打扰一下。","typed_needs_review":true}]},)"
          R"({"id":302,"title":"坐车","kind":"text","content":"Take the bus.","media_url":"","completed":true,"units":[]},)"
          R"({"id":303,"title":"会员课","kind":"text","content":"","media_url":"","locked":true,"units":[]}]}]})";
}

QString progressPath(int lesson) { return u"/api/v1/courses/5/lessons/%1/progress"_s.arg(lesson); }

// The screen as the state sees it.
class FakeHost : public CourseDetailHost {
public:
    QCoro::Task<void> pauseMedia() override
    {
        calls << u"pause"_s;
        co_return;
    }
    QCoro::Task<void> stopPracticeAudio() override
    {
        calls << u"stop"_s;
        co_return;
    }
    // Leaves no entry in the call log, so tests can compare the log without caring how often the
    // position is read.
    qint64 mediaPosition() const override { return position; }
    QCoro::Task<bool> confirmLeave() override
    {
        calls << u"confirm"_s;
        co_return leaveAnyway;
    }
    QCoro::Task<void> signIn() override
    {
        calls << u"sign in"_s;
        co_return;
    }
    void closePage() override { calls << u"close"_s; }

    // The other callbacks append a word here in the order they run; tests compare the whole list,
    // so an extra or misplaced call fails them too.
    QStringList calls;
    qint64 position = 0;
    // What confirmLeave() answers; false keeps the learner on the page.
    bool leaveAnyway = false;
};

} // namespace

// The state under test is a local of each test and refers to m_host, the store and the client held
// here. It is therefore gone before cleanup() takes these apart.
class TestCourseDetailState : public QObject {
    Q_OBJECT

    std::unique_ptr<ServiceClient> fixture;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<OfflineLearningStore> m_store;
    FakeHost m_host;
    // The state gets a callback that reads this member at each call, not a fixed id.
    std::optional<qint64> m_userId;

    FakeLearningService& service() { return fixture->service; }

    // A state for the account, its course loaded.
    std::unique_ptr<CourseDetailState> open(const QString& account)
    {
        // The study clock sees an inactive page with nothing playing, and its period of one hour
        // is far longer than a test lasts.
        LearningStudyClock::Hooks hooks;
        hooks.isActive = [] { return false; };
        hooks.isPlaying = [] { return false; };
        hooks.periodMs = 3600 * 1000;
        auto state = std::make_unique<CourseDetailState>(5, m_host, std::move(hooks));
        // Setting the account starts a load, as the later switch to the guest shows, so the
        // services have to be in place first.
        state->setServices({fixture->client.get(), m_store.get(), [this] { return m_userId; }});
        state->setAccount(account);
        // The wait ends when loading stops, whether it succeeded or not, so a test that expects an
        // error can use this too. A timeout throws because QVERIFY returns without a value, which
        // does not fit a function that returns a state.
        if (!QTest::qWaitFor([&] { return !state->loading(); }, 10000))
            throw std::runtime_error("the course did not load");
        return state;
    }

    QList<QByteArray> progressBodies(int lesson)
    {
        QList<QByteArray> out;
        for (const auto& r : service().requestsTo(progressPath(lesson)))
            out << r.body;
        return out;
    }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ServiceClient>();
        m_dir = std::make_unique<QTemporaryDir>();
        // The store asks for its directory through a callback that dereferences m_dir, so the
        // directory is created before the store.
        m_store = std::make_unique<OfflineLearningStore>([this] { return m_dir->path(); });
        // A new host drops the call log, position and leave answer of the previous test.
        m_host = FakeHost();
        m_userId = kUser;
    }
    void cleanup()
    {
        // Reverse of init(): the store goes first, since its path callback needs m_dir.
        m_store.reset();
        m_dir.reset();
        fixture.reset();
    }

    void memberLoadsOnTheResumeLesson()
    {
        // Lesson 302 is already completed and would be passed over by the default choice, which is
        // 301 in the guest test. Landing on 302 shows that resume_lesson_id decides.
        service().onJson("GET", u"/api/v1/courses/5"_s, 200, course(R"(,"resume_lesson_id":302)"));
        auto state = open(u"7"_s);
        const RecordedRequest sent = service().requestsTo(u"/api/v1/courses/5"_s).first();
        QCOMPARE(sent.method, QByteArray("GET"));
        QVERIFY(sent.hasHeader("authorization"));
        QCOMPARE(state->lesson()->id, 302);
        QCOMPARE(state->detail()->description(), u"出行常用句"_s);
        QCOMPARE(state->completedLessons(), 1);
        QCOMPARE(state->clock()->target(), std::optional(LearningClockTarget{5, 7, 302}));
        // The next lesson is simply the following one; 303 is returned although it is locked.
        QCOMPARE(state->nextLesson()->id, 303);
        QVERIFY(!state->error());
    }

    void guestKeepsProgressInMemory()
    {
        service().onJson("GET", u"/api/v1/public/courses/5"_s, 200, course());
        auto state = open(u"guest"_s);
        QVERIFY(!service().requestsTo(u"/api/v1/public/courses/5"_s).first().hasHeader("authorization"));
        QCOMPARE(state->lesson()->id, 301);   // the first neither completed nor locked
        // A guest has no user id to book study time on, so the clock has no target.
        QVERIFY(!state->clock()->target());
        m_host.position = 120;
        QVERIFY(runTask(state->save(false, true)));
        // The second save comes from an earlier place in the media. The lesson keeps 120 and does
        // not fall back to 80, while the completion is still recorded.
        m_host.position = 80;
        QVERIFY(runTask(state->save(true, false)));
        QCOMPARE(state->lesson()->positionSeconds, 120);
        QVERIFY(state->lesson()->completed);
        QCOMPARE(*state->message(), course_page_text::guestKeptHere);
        // Both saves stay on this side; nothing is posted for a guest.
        QCOMPARE(service().requestsTo(progressPath(301)).size(), 0);
    }

    void memberSavesTheClampedPosition_data()
    {
        QTest::addColumn<qint64>("media");
        QTest::addColumn<QByteArray>("body");
        // Positions are limited to 0 to 86400 seconds, one day: 90000 is sent as 86400, and -5 in
        // the next row as 0.
        QTest::newRow("beyond a day") << qint64(90000) << QByteArray(R"({"position_seconds":86400,"completed":true})");
        QTest::newRow("negative") << qint64(-5) << QByteArray(R"({"position_seconds":0,"completed":true})");
    }
    void memberSavesTheClampedPosition()
    {
        QFETCH(qint64, media);
        QFETCH(QByteArray, body);
        service().onJson("GET", u"/api/v1/courses/5"_s, 200, course());
        // The service answers 40, which differs from both positions sent, so the checks below can
        // tell that the lesson takes its position from the answer and not from the request.
        service().onJson("POST", progressPath(301), 200, R"({"position_seconds":40,"completed":true})");
        auto state = open(u"7"_s);
        // The position is given in both places a save can draw on: the guest test sets only the
        // host's, and the lesson switch test only the state's.
        state->setPositionSeconds(media);
        m_host.position = media;
        QVERIFY(runTask(state->save(true, false)));
        QCOMPARE(progressBodies(301), QList<QByteArray>{body});
        QCOMPARE(state->lesson()->positionSeconds, 40);
        QVERIFY(state->lesson()->completed);
        QCOMPARE(*state->message(), course_page_text::lessonCompleted);
        QVERIFY(!state->saving());
    }

    void answerWithoutAnIntegerPositionFails()
    {
        service().onJson("GET", u"/api/v1/courses/5"_s, 200, course());
        // The status is 200 but the position is text. The save counts as failed, and the lesson
        // keeps the 12 seconds it was loaded with.
        service().onJson("POST", progressPath(301), 200, R"({"position_seconds":"40"})");
        auto state = open(u"7"_s);
        QVERIFY(!runTask(state->save(false, false)));
        QVERIFY(state->error().has_value());
        QCOMPARE(state->lesson()->positionSeconds, 12);
        QVERIFY(!state->message());
    }

    void aFailedSaveKeepsTheLessonAndLeavingAsks()
    {
        service().onJson("GET", u"/api/v1/courses/5"_s, 200, course());
        service().on("POST", progressPath(301), ScriptedResponse::error(503, "UNAVAILABLE"));
        auto state = open(u"7"_s);
        QSignalSpy shown(state.get(), &CourseDetailState::lessonShown);
        // Choosing 302 first saves 301, and that save gets a 503. The switch is dropped: 301
        // stays, lessonShown is not emitted, and only the pause and stop that come before the save
        // have happened.
        runTask(state->choose(state->detail()->lessons()[1]));
        QCOMPARE(state->lesson()->id, 301);
        QCOMPARE(shown.size(), 0);
        QCOMPARE(m_host.calls, (QStringList{u"pause"_s, u"stop"_s}));

        m_host.calls.clear();
        // Leaving tries the same save. Since it fails, the host is asked, and the answer false
        // means no close call and leaving() back to false.
        runTask(state->leave());
        QCOMPARE(m_host.calls, (QStringList{u"pause"_s, u"stop"_s, u"confirm"_s}));
        QVERIFY(!state->leaving());
        m_host.calls.clear();
        // With the same failed save but a yes from the host, the page closes and leaving() stays
        // true.
        m_host.leaveAnyway = true;
        runTask(state->leave());
        QCOMPARE(m_host.calls, (QStringList{u"pause"_s, u"stop"_s, u"confirm"_s, u"close"_s}));
        QVERIFY(state->leaving());
    }

    void choosingSavesTheOldLessonThenTheNew()
    {
        service().onJson("GET", u"/api/v1/courses/5"_s, 200, course());
        service().onJson("POST", progressPath(301), 200, R"({"position_seconds":30,"completed":false})");
        service().onJson("POST", progressPath(302), 200, R"({"position_seconds":0,"completed":true})");
        auto state = open(u"7"_s);
        state->setPositionSeconds(30);
        QSignalSpy shown(state.get(), &CourseDetailState::lessonShown);
        runTask(state->choose(state->detail()->lessons()[1]));
        QCOMPARE(state->lesson()->id, 302);
        // One switch emits lessonShown once, although two saves are involved.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(state->clock()->target(), std::optional(LearningClockTarget{5, 7, 302}));
        QCOMPARE(progressBodies(301), QList<QByteArray>{R"({"position_seconds":30,"completed":false})"});
        // The newly opened lesson is saved as well, at 0 seconds. The body says completed false
        // although 302 was loaded as completed: it carries what this save asks for, not the
        // lesson's stored flag.
        QCOMPARE(progressBodies(302), QList<QByteArray>{R"({"position_seconds":0,"completed":false})"});
        // The answer for 301 is written into the course's own lesson, replacing the 12 seconds it
        // was loaded with.
        QCOMPARE(state->detail()->lessons()[0]->positionSeconds, 30);
    }

    void gradedAnswersReachTheCoursesUnits()
    {
        service().onJson("GET", u"/api/v1/courses/5"_s, 200, course());
        auto state = open(u"7"_s);
        // The single entry comes from typed_needs_review on unit 1.
        QCOMPARE(state->reviewEntries().size(), size_t(1));
        const CoursePracticeConfig config = state->practiceConfig();
        QCOMPARE(config.units.size(), 1);
        QCOMPARE(*config.mediaUrl, service().baseUrl() + u"/media/301.mp3"_s);
        QCOMPARE(config.offlineStore, m_store.get());
        // The offline user is set only when the course comes from the downloaded copy, which is
        // checked in the offline test.
        QVERIFY(!config.offlineUserId);

        QSignalSpy changed(state.get(), &CourseDetailState::changed);
        // A right answer without a hint completes typing, counts one attempt and clears the review
        // flag, so the list of entries becomes empty. config was taken before this call and is
        // read after it.
        state->applyGrade(1, PracticeMode::typing, UnitGrade{true, false, std::nullopt, std::nullopt});
        QCOMPARE(changed.size(), 1);
        // The practice's read-only handle shows the course's own unit.
        QVERIFY(config.units[0]->typedCompleted);
        QCOMPARE(config.units[0]->attemptCount, 1);
        QVERIFY(state->reviewEntries().empty());

        // A review entry opens the practice on its unit and mode.
        state->applyGrade(1, PracticeMode::order, UnitGrade{false, false, std::nullopt, std::nullopt});
        // The wrong answer in order mode has just flagged the unit again, so the list has an entry
        // to take; front() on an empty list would be undefined.
        const CourseReviewEntry entry = state->reviewEntries().front();
        QSignalSpy opened(state.get(), &CourseDetailState::reviewOpened);
        runTask(state->review(entry));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(state->reviewSerial(), 1);
        QCOMPARE(state->practiceConfig().initialMode, std::optional(PracticeMode::order));
        QCOMPARE(state->practiceConfig().initialUnitId, std::optional<qint64>(1));
    }

    void withoutTheServiceTheDownloadedCopy()
    {
        service().onJson("GET", u"/api/v1/courses/5"_s, 200, course());
        {
            // The block ends this state before the next one opens; what remains of it is the copy
            // in the shared store.
            auto online = open(u"7"_s);
            runTask(online->download());
            QCOMPARE(*online->message(), course_page_text::downloaded);
        }
        fixture->client->setTimeout(std::chrono::milliseconds(200));
        // The answer is held back for 3000 ms while the client waits 200 ms, so the load runs into
        // a timeout and falls back to the copy.
        service().onJson("GET", u"/api/v1/courses/5"_s, 200, course(), 3000);
        auto state = open(u"7"_s);
        QVERIFY(state->offline());
        QVERIFY(!state->error());
        QVERIFY(!state->clock()->target());
        QCOMPARE(state->practiceConfig().offlineUserId, std::optional<qint64>(kUser));
        // The downloaded copy is written with empty media addresses, so there is nothing to play.
        QVERIFY(!state->practiceConfig().mediaUrl);
        // Offline, save() still returns true, and the message tells the learner that it was an
        // offline save.
        QVERIFY(runTask(state->save(false, false)));
        QCOMPARE(*state->message(), course_page_text::offlineSaveOnly);

        // A refusal of the service is no reason for the copy.
        fixture->client->setTimeout(std::chrono::milliseconds(20000));
        // With the timeout long again, the 404 is a real answer. The load then reports an error,
        // and offline() from the previous load must be reset.
        service().on("GET", u"/api/v1/courses/5"_s, ScriptedResponse::error(404, "COURSE_NOT_FOUND"));
        runTask(state->load());
        QVERIFY(!state->offline());
        QVERIFY(state->error().has_value());
    }

    // Progress and favourite writes renew an expired token once and are repeated unchanged.
    void expiredTokenIsRenewedOnceForWrites_data()
    {
        QTest::addColumn<bool>("favourite");
        QTest::newRow("progress") << false;
        QTest::newRow("favourite") << true;
    }
    void expiredTokenIsRenewedOnceForWrites()
    {
        QFETCH(bool, favourite);
        // The renewal needs a stored refresh token, so one is placed in the key store before the
        // course opens.
        fixture->platform.keyStore->items.insert(QString::fromLatin1(SecureTokenStore::refreshTokenKey), u"refresh-1"_s);
        // The access token before and after the renewal; the write is refused with the first and
        // repeated with the second.
        const TokenExpiry expiry{"acc", "acc-2"};
        expiry.serveRefresh(service(), R"({"id":7})");
        service().onJson("GET", u"/api/v1/courses/5"_s, 200, course(R"(,"is_favorite":false)"));
        auto state = open(u"7"_s);
        const QString path = favourite ? u"/api/v1/courses/5/favorite"_s : progressPath(301);
        expiry.serve(service(), "POST", path,
                     ScriptedResponse::json(200, favourite ? R"({"favorite":true})" : R"({"position_seconds":30,"completed":false})"));
        m_host.position = 30;
        if (favourite)
            runTask(state->favorite());
        else
            QVERIFY(runTask(state->save(false, false)));
        QCOMPARE(state->error(), std::nullopt);
        QCOMPARE(state->detail()->isFavorite(), favourite);
        // Marking a favourite must not touch progress: the position stays at the loaded 12
        // although the host stands at 30.
        QCOMPARE(state->lesson()->positionSeconds, favourite ? 12 : 30);
        const auto sent = service().requestsTo(path);
        // Two posts are the refused one and its repeat. A body built anew for the repeat could
        // differ from the first, so the two are compared byte for byte.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[1].body, sent[0].body);
        QCOMPARE(sent[1].header("authorization"), QByteArray("Bearer acc-2"));
        QCOMPARE(service().countTo(u"/api/v1/auth/refresh"_s), 1);
    }

    void favouriteAndAGuestsSignIn()
    {
        service().onJson("GET", u"/api/v1/courses/5"_s, 200, course(R"(,"is_favorite":false)"));
        service().onJson("POST", u"/api/v1/courses/5/favorite"_s, 200, R"({"favorite":true})");
        auto state = open(u"7"_s);
        runTask(state->favorite());
        // The body names the wanted value, not a toggle, so sending it twice would ask for the
        // same thing.
        QCOMPARE(service().requestsTo(u"/api/v1/courses/5/favorite"_s).first().body, QByteArray(R"({"favorite":true})"));
        QVERIFY(state->detail()->isFavorite());
        QVERIFY(!state->saving());

        service().onJson("GET", u"/api/v1/public/courses/5"_s, 200, course());
        // The same state object changes account and loads the course again, this time from the
        // public address.
        state->setAccount(u"guest"_s);
        QVERIFY(QTest::qWaitFor([&] { return state->detail().has_value(); }));
        QVERIFY(state->guest());
        m_host.calls.clear();
        runTask(state->favorite());
        QCOMPARE(m_host.calls, (QStringList{u"pause"_s, u"stop"_s, u"sign in"_s}));
        // The count is still the member's one request: the guest is sent to sign in and nothing is
        // posted.
        QCOMPARE(service().requestsTo(u"/api/v1/courses/5/favorite"_s).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestCourseDetailState)
#include "tst_course_detail_state.moc"
