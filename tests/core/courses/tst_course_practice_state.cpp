// The practice panel's state against the fake learning service: answers graded online, on the
// device and queued offline; the submission id kept for the same content; the look-up's word
// pinned to the account that asked.

#include "core/courses/course_detail.h"
#include "core/courses/course_practice_state.h"
#include "core/courses/offline_learning_store.h"
#include "core/session/api_client.h"
#include "support/fake_learning_service.h"
#include "support/fake_platform.h"
#include "support/run_task.h"
#include "support/token_expiry.h"
#include "support/write_faults.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

// Puts a CoursePracticeState through its public calls and checks what it shows, which signals it
// emits and which requests the fake service records. Each test gets a panel from practice(), wired
// to the client, store and units that init() has built. Grades come back by the answerGraded
// signal, and the fixture writes them into m_units, so a unit's flags show whether the grade got
// through. Replies have to be scripted before the action that needs them, because runTask()
// finishes the whole action before the test goes on.
constexpr qint64 kUser = 7;
const QString kTokenKey = u"korrin.app.access-token"_s;

// The revision is fixed at 3, the same as in course5, and gradedOnline expects it in the posted
// body. The unit is returned non-const so that the fixture can apply grades to it later.
std::shared_ptr<CourseUnit> makeUnit(qint64 id, const QString& sentence, const QString& translation)
{
    auto unit = std::make_shared<CourseUnit>();
    unit->id = id;
    unit->revision = 3;
    unit->sentence = sentence;
    unit->translation = translation;
    return unit;
}

// Course 5 is written into the path and must agree with config.courseId in practice(). Otherwise
// the panel would post to a route that no test has scripted.
QString attemptsPath(qint64 unit) { return u"/api/v1/courses/5/units/%1/attempts"_s.arg(unit); }

// Only for text known to be valid JSON, since the result of the parse is dereferenced straight
// away.
json::Document parse(const QByteArray& text) { return std::move(*json::tryParse(text)); }

// Carries the same ids, revisions and sentences as the units made in init(). An answer to unit 10
// therefore fits the downloaded course when offlineAnswerIsQueuedFirst saves it.
const QByteArray course5 = R"({"course":{"id":5,"title":"C"},"chapters":[{"title":"One","lessons":[{"id":100,"title":"L",)"
                           R"("kind":"text","content":"","media_url":"","units":[)"
                           R"({"id":10,"revision":3,"sentence":"Good morning, Lin.","translation":"早上好，林。"},)"
                           R"({"id":11,"revision":3,"sentence":"See you.","translation":"再见。"}]}]}]})";

} // namespace

// QtTest calls the private slots by name: init() and cleanup() surround each test and each data
// row, and a slot ending in _data supplies the rows for the slot of the same name. One object
// serves the whole run, so state left in members would reach the next test.
class TestCoursePracticeState : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    PlatformRegistry m_registry;
    std::unique_ptr<FakePlatform> m_platform;
    std::unique_ptr<FakeLearningService> m_service;
    std::unique_ptr<ApiClient> m_client;
    WriteFaults m_writeFaults;
    std::unique_ptr<OfflineLearningStore> m_store;
    QList<std::shared_ptr<CourseUnit>> m_units;
    // Read by the panel through a callback, so a test can change the learner while a panel is
    // alive, as wordUnderAChangedAccount does.
    std::optional<qint64> m_userId;
    int m_changed = 0;
    int m_logins = 0;
    // Keeps each busyChanged value in order: {true, false} means one start and one end, and an
    // empty list means the panel never reported being busy.
    QList<bool> m_busy;

    // Copies the pointers, not the units. The panel gets read-only access to the same objects that
    // the fixture changes, so an applied grade is visible to both.
    QList<std::shared_ptr<const CourseUnit>> constUnits() const
    {
        return QList<std::shared_ptr<const CourseUnit>>(m_units.cbegin(), m_units.cend());
    }

    // The test owns the units, as the course page's state does: it applies the graded answers.
    std::unique_ptr<CoursePracticeState> practice(bool guest = false, std::optional<qint64> offlineUser = std::nullopt)
    {
        // The two arguments choose the route of an answer: by default it goes to the service, with
        // guest set it is graded on the device, and with offlineUser set it goes into that user's
        // queue in the store.
        CoursePracticeConfig config;
        config.client = m_client.get();
        config.courseId = 5;
        config.units = constUnits();
        config.guest = guest;
        config.offlineStore = m_store.get();
        config.offlineUserId = offlineUser;
        // Looks up m_userId at the moment of the call. Passing the value instead would freeze the
        // learner at the time the panel was built.
        config.currentUserId = [this] { return m_userId; };
        auto p = std::make_unique<CoursePracticeState>(std::move(config));
        connect(p.get(), &CoursePracticeState::answerGraded, this, [this](qint64 unitId, PracticeMode mode, const UnitGrade& grade) {
            // Finds the unit by id rather than by the panel's current index. m_changed goes up
            // once per signal, whether or not a unit matched, so it counts the grades emitted.
            for (const auto& unit : std::as_const(m_units)) {
                if (unit->id == unitId)
                    unit->applyResult(mode, grade);
            }
            ++m_changed;
        });
        connect(p.get(), &CoursePracticeState::loginRequested, this, [this] { ++m_logins; });
        connect(p.get(), &CoursePracticeState::busyChanged, this, [this](bool busy) { m_busy.append(busy); });
        return p;
    }

    // Answers the mode with the unit's own sentence (or `wrong`).
    static void answer(CoursePracticeState& p, bool right)
    {
        // In order mode the answer is built from word positions. Ascending picks 0, 1, 2 give
        // "Good morning, Lin."; descending picks 2, 1, 0 give "Lin. morning, Good". The wrong
        // branch needs a sentence that reads differently backwards, so a single word would not do.
        if (p.mode() == PracticeMode::order) {
            const QStringList words = p.words();
            for (int i = right ? 0 : words.size() - 1; right ? i < words.size() : i >= 0; right ? ++i : --i)
                p.chooseWord(i);
        } else {
            p.setInput(right ? p.unit().sentence : u"Good evening, Lin."_s);
        }
    }

    // Bodies come out in the order the requests were recorded, which the tests rely on when they
    // compare one attempt with the next.
    std::vector<json::Document> postedBodies(qint64 unit) const
    {
        std::vector<json::Document> out;
        for (const auto& r : m_service->requestsTo(attemptsPath(unit)))
            out.push_back(parse(r.body));
        return out;
    }

private Q_SLOTS:
    void init()
    {
        // The order matters: the token is in the key store before a client exists to read it, and
        // the service is started before its base URL is handed to the client.
        m_dir = std::make_unique<QTemporaryDir>();
        m_platform = std::make_unique<FakePlatform>(m_registry);
        m_platform->keyStore->items[kTokenKey] = u"tok-1"_s;
        m_service = std::make_unique<FakeLearningService>();
        QVERIFY(m_service->start());
        m_client = std::make_unique<ApiClient>(m_service->baseUrl(), m_registry);
        // The store asks for its folder and the time through callbacks. The clock always answers
        // 1000, so nothing here depends on the real time.
        m_store = std::make_unique<OfflineLearningStore>([this] { return m_dir->path(); }, [] { return qint64(1000); },
                                                         m_writeFaults.injector());
        m_units = {makeUnit(10, u"Good morning, Lin."_s, u"早上好，林。"_s), makeUnit(11, u"See you."_s, u"再见。"_s)};
        m_userId = kUser;
        // The counters belong to the one object shared by all tests, so they are cleared here or
        // the exact counts below would include earlier rows.
        m_changed = 0;
        m_logins = 0;
        m_busy.clear();
    }

    void cleanup()
    {
        // Takes things down in reverse order of creation: the store goes before the folder it
        // writes to, and the client before the service it talks to and the platform it was built
        // on.
        m_store.reset();
        m_client.reset();
        m_service.reset();
        m_platform.reset();
        m_dir.reset();
    }

    void gradedOnline_data()
    {
        QTest::addColumn<QString>("wireMode");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("hinted");
        // Three modes with three outcomes give nine rows. The hinted rows all have a right answer,
        // which separates the effect of the hint from that of a mistake.
        for (const QString& mode : {u"order"_s, u"typing"_s, u"dictation"_s}) {
            QTest::addRow("%s correct", qPrintable(mode)) << mode << true << false;
            QTest::addRow("%s wrong", qPrintable(mode)) << mode << false << false;
            QTest::addRow("%s with a hint", qPrintable(mode)) << mode << true << true;
        }
    }

    void gradedOnline()
    {
        QFETCH(QString, wireMode);
        QFETCH(bool, right);
        QFETCH(bool, hinted);
        const PracticeMode mode = *practiceModeFromWire(wireMode);
        // The scripted verdict mirrors the row. For "typing wrong" it begins
        // {"correct":false,"used_hint":false, so the grade that reaches the unit is the one the
        // checks below expect.
        const QByteArray verdict = QByteArray(R"({"correct":)") + (right ? "true" : "false") + R"(,"used_hint":)"
            + (hinted ? "true" : "false") + R"(,"reference":"Good morning, Lin."})";
        m_service->onJson("POST", attemptsPath(10), 200, verdict);

        auto p = practice();
        p->switchMode(mode);
        QCOMPARE(p->index(), 0);
        // A dictation answer is refused until the sentence has been heard, as refusedBeforeSending
        // shows, so without this step no request would go out.
        if (mode == PracticeMode::dictation)
            p->markListened();
        if (hinted) {
            p->hint();
            QCOMPARE(*p->notice(), u"第一个词：Good"_s);
        }
        answer(*p, right);
        runTask(p->submit());

        QCOMPARE(p->error(), std::nullopt);
        const std::vector<json::Document> bodies = postedBodies(10);
        QCOMPARE(bodies.size(), size_t(1));
        const RecordedRequest request = m_service->requestsTo(attemptsPath(10)).first();
        // Keys in their order, the answer as typed or built, submission id last.
        const QString expectedAnswer = right ? u"Good morning, Lin."_s
                                             : (mode == PracticeMode::order ? u"Lin. morning, Good"_s : u"Good evening, Lin."_s);
        // The comparison stops just after the opening quote of submission_id, because the id is
        // made by the panel and not known here. Comparing raw bytes instead of parsed JSON is what
        // pins the order of the keys.
        const QString prefixText = u"{\"unit_revision\":3,\"mode\":\"%1\",\"answer\":\"%2\",\"used_hint\":%3,\"submission_id\":\""_s
                                       .arg(wireMode, expectedAnswer, hinted ? u"true"_s : u"false"_s);
        const QByteArray prefix = prefixText.toUtf8();
        QVERIFY2(request.body.startsWith(prefix), request.body.constData());

        QVERIFY(p->result().has_value());
        QCOMPARE(p->result()->correct, right);
        // Only a right answer locks the panel; after a wrong one the learner can try again.
        QCOMPARE(p->locked(), right);
        // A hint spoils completion even when the answer is right: with right and hinted both true,
        // the mode is not completed and the unit is marked for review.
        QCOMPARE(m_units[0]->completed(mode), right && !hinted);
        QCOMPARE(m_units[0]->needsReview(mode), !right || hinted);
        QCOMPARE(m_changed, 1);
        QCOMPARE(m_busy, (QList<bool>{true, false}));
        // The id is dropped once the answer is graded, so the next answer cannot be taken for a
        // repeat of this one.
        QVERIFY(!p->submissionId());
    }

    void sameContentRetriesWithTheSameId()
    {
        // The scripted failure answers all four submissions. The first two share their content,
        // the third changes the text and the fourth the hint, so the expected ids run A, A, B, C.
        m_service->on("POST", attemptsPath(10), ScriptedResponse::error(500, "INTERNAL"));
        auto p = practice();
        p->switchMode(PracticeMode::typing);
        p->setInput(u"Good morning, Lin."_s);
        runTask(p->submit());
        QVERIFY(p->error()->endsWith(u"。可重试，已保存的作答不会重复累计。"_s));
        const QString first = *p->submissionId();
        runTask(p->submit());
        // Only the final full stop goes. Grading on the device ignores such a difference, but the
        // submission id does not: it follows the text as typed.
        p->setInput(u"Good morning, Lin"_s);
        runTask(p->submit());
        p->hint();
        runTask(p->submit());

        const std::vector<json::Document> bodies = postedBodies(10);
        QCOMPARE(bodies.size(), size_t(4));
        auto id = [&](size_t i) { return *json::string(json::member(bodies[i], "submission_id")); };
        QCOMPARE(id(0), first);
        QCOMPARE(id(1), first);
        QVERIFY(id(2) != first);     // another answer
        QVERIFY(id(3) != id(2));     // the hint changed used_hint
        QVERIFY(json::isTrue(json::member(bodies[3], "used_hint")));
        QCOMPARE(p->input(), u"Good morning, Lin"_s);   // the answer survives the failures
        QCOMPARE(m_changed, 0);
    }

    // The access token expires while the learner practises: the answer renews it once for the
    // same learner and goes again with the same submission id, so it counts once.
    void expiredTokenIsRenewedOnceForTheSameAnswer()
    {
        // Renewal needs a refresh token in the key store, which init() does not put there. The
        // refresh reply names user 7, the same as kUser, so the answer may be sent again.
        m_platform->keyStore->items[u"korrin.app.refresh-token"_s] = u"refresh-1"_s;
        const TokenExpiry expiry{"tok-1", "tok-2"};
        expiry.serveRefresh(*m_service, R"({"id":7})");
        expiry.serve(*m_service, "POST", attemptsPath(10),
                     ScriptedResponse::json(200, R"({"correct":true,"used_hint":false,"reference":"Good morning, Lin."})"));
        auto p = practice();
        p->switchMode(PracticeMode::typing);
        p->setInput(u"Good morning, Lin."_s);
        runTask(p->submit());

        QCOMPARE(p->error(), std::nullopt);
        QVERIFY(p->result().has_value() && p->result()->correct);
        const auto sent = m_service->requestsTo(attemptsPath(10));
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].header("authorization"), QByteArray("Bearer tok-1"));
        QCOMPARE(sent[1].header("authorization"), QByteArray("Bearer tok-2"));
        QCOMPARE(sent[1].body, sent[0].body);   // the same submission id
        QCOMPARE(m_service->countTo(u"/api/v1/auth/refresh"_s), 1);
        QCOMPARE(m_changed, 1);
    }

    // The renewal finds another learner signed in: the answer is not sent for them.
    void renewalUnderAnotherAccountSendsNothingMore()
    {
        m_platform->keyStore->items[u"korrin.app.refresh-token"_s] = u"refresh-1"_s;
        const TokenExpiry expiry{"tok-1", "tok-2"};
        // User 8 differs from the kUser that started the answer. This is the only change that
        // matters compared with the test above, and it stops the second send.
        expiry.serveRefresh(*m_service, R"({"id":8})");
        expiry.serve(*m_service, "POST", attemptsPath(10), ScriptedResponse::json(200, R"({"correct":true})"));
        auto p = practice();
        p->switchMode(PracticeMode::typing);
        p->setInput(u"Good morning, Lin."_s);
        runTask(p->submit());
        // The one request counted is the first try with the expired token.
        QCOMPARE(m_service->countTo(attemptsPath(10)), 1);
        QVERIFY(p->error().has_value());
        QVERIFY(!p->result());
        QCOMPARE(m_changed, 0);
    }

    void afterAGradedAnswerTheNextIsHinted()
    {
        // The scripted reply says used_hint false each time, so the flags checked below come from
        // the panel itself. They run false, true, false: a graded answer has shown the reference,
        // which makes the next try count as helped until reset() starts afresh.
        m_service->onJson("POST", attemptsPath(10), 200, R"({"correct":false,"used_hint":false,"reference":"x"})");
        auto p = practice();
        p->switchMode(PracticeMode::typing);
        p->setInput(u"Good night"_s);
        runTask(p->submit());
        p->setInput(u"Good morning"_s);
        runTask(p->submit());
        p->reset();   // "再练本句"
        p->setInput(u"Good morning, Lin."_s);
        runTask(p->submit());
        const std::vector<json::Document> bodies = postedBodies(10);
        QCOMPARE(bodies.size(), size_t(3));
        QVERIFY(!json::isTrue(json::member(bodies[0], "used_hint")));
        QVERIFY(json::isTrue(json::member(bodies[1], "used_hint")));
        QVERIFY(!json::isTrue(json::member(bodies[2], "used_hint")));
    }

    void refusedBeforeSending_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("message");
        QTest::newRow("blanks only") << u"typing"_s << u"   "_s << u"请先输入或选出答案"_s;
        QTest::newRow("nothing chosen") << u"order"_s << QString() << u"请先输入或选出答案"_s;
        // The text is fully right, so the refusal can only come from the missing markListened().
        QTest::newRow("dictation unheard") << u"dictation"_s << u"Good morning, Lin."_s
                                           << u"请先完整听一遍本句；如无法播放，可切换其他练习模式。"_s;
    }

    void refusedBeforeSending()
    {
        QFETCH(QString, mode);
        QFETCH(QString, input);
        QFETCH(QString, message);
        auto p = practice();
        p->switchMode(*practiceModeFromWire(mode));
        p->setInput(input);
        runTask(p->submit());
        QCOMPARE(*p->error(), message);
        // The refusal comes before any work starts, so there is neither a request nor a busy
        // signal.
        QCOMPARE(m_service->requests().size(), 0);
        QVERIFY(m_busy.isEmpty());
    }

    // Each action's line replaces the previous action's: no old error beside a new success, no
    // old success beside a new error.
    void aNewActionClearsTheLastOnesLine()
    {
        // Dictation without listening gives an error that can be repeated at will without a
        // request, while collecting the sentence succeeds. Alternating the two checks the clearing
        // in both directions.
        m_service->onJson("POST", u"/api/v1/sentences/notebooks/current/items"_s, 201, R"({"id":1})");
        auto p = practice();
        p->switchMode(PracticeMode::dictation);
        p->setInput(u"Good morning, Lin."_s);
        runTask(p->submit());
        QCOMPARE(*p->error(), course_practice_text::listenFirst);

        runTask(p->collectSentence());
        QCOMPARE(*p->notice(), course_practice_text::sentenceSaved);
        QCOMPARE(p->error(), std::nullopt);

        runTask(p->submit());
        QCOMPARE(*p->error(), course_practice_text::listenFirst);
        QCOMPARE(p->notice(), std::nullopt);
    }

    void guestIsGradedOnTheDevice()
    {
        auto p = practice(true);
        p->switchMode(PracticeMode::typing);
        // Differs from the sentence in case, outer blanks and punctuation, all of which the
        // grading on the device overlooks.
        p->setInput(u"  good MORNING lin "_s);
        runTask(p->submit());
        QVERIFY(p->result()->correct);
        QCOMPARE(p->result()->reference, u"Good morning, Lin."_s);
        QCOMPARE(m_service->requests().size(), 0);
        // A grade made on the device is emitted through answerGraded too; that is how the flag
        // gets set on the fixture's unit.
        QVERIFY(m_units[0]->typedCompleted);
    }

    void offlineAnswerIsQueuedFirst()
    {
        // The course has to be in the store for this user first. Without it the store refuses the
        // answer, as the next test shows.
        runTask(m_store->saveCourse(kUser, CourseDetail::fromJson(parse(course5))));
        auto p = practice(false, kUser);
        p->switchMode(PracticeMode::typing);
        p->setInput(u"Good morning, Lin."_s);
        runTask(p->submit());
        QCOMPARE(p->error(), std::nullopt);
        QCOMPARE(*p->notice(), course_practice_text::savedOffline);
        QVERIFY(p->result()->correct);
        const auto queued = runTask(m_store->queue(kUser));
        QCOMPARE(queued.size(), 1);
        QCOMPARE(m_service->requests().size(), 0);
    }

    void refusedQueueShowsTheStoresText()
    {
        // Nothing downloaded: the store refuses with its own sentence.
        auto p = practice(false, kUser);
        p->switchMode(PracticeMode::typing);
        p->setInput(u"Good morning, Lin."_s);
        runTask(p->submit());
        QVERIFY(p->error().has_value());
        QVERIFY(p->error()->endsWith(course_practice_text::retryable));
        // The message is the store's own text followed by the fixed ending. A leading full stop
        // would mean that the store's part was empty.
        QVERIFY(!p->error()->startsWith(u"。"_s));
        QVERIFY(!p->result());
        // Nothing was graded or queued, so the id stays for a retry with the same content.
        QVERIFY(p->submissionId().has_value());
    }

    void reviewOnlyOpening()
    {
        // Unit 11 is the only one to review, and only in typing. The config is built by hand
        // because practice() has no way to set the opening mode and unit.
        m_units[1]->typedNeedsReview = true;
        CoursePracticeConfig config;
        config.client = m_client.get();
        config.units = constUnits();
        config.initialMode = PracticeMode::typing;
        config.initialUnitId = 99;   // not among the units
        CoursePracticeState p(std::move(config));
        QCOMPARE(p.mode(), PracticeMode::typing);
        QCOMPARE(p.index(), 0);
        QVERIFY(p.reviewOnly());
        // next() and previous() return an index, with -1 for none. The unit at index 1 is the one
        // that needs review.
        QCOMPARE(p.next(), 1);
        QCOMPARE(p.previous(), -1);

        // No order unit needs review: review-only ends on the first unit.
        p.choose(1);
        p.switchMode(PracticeMode::order);
        QVERIFY(!p.reviewOnly());
        QCOMPARE(p.index(), 0);
    }

    void conflictTexts_data()
    {
        QTest::addColumn<bool>("word");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("word") << true << QByteArray("VOCAB_ITEM_CONFLICT") << u"这个词已经在单词本中"_s;
        QTest::newRow("sentence") << false << QByteArray("SENTENCE_ITEM_CONFLICT") << u"这个句子已经收藏"_s;
    }

    void conflictTexts()
    {
        QFETCH(bool, word);
        QFETCH(QByteArray, code);
        QFETCH(QString, message);
        // Only the word row uses this reply: a look-up fetches the definitions before it asks
        // whether to save.
        m_service->onJson("GET", u"/dict/v1/words/en/morning"_s, 200, R"({"definitions":[{"translation":"早晨"}]})");
        m_service->on("POST", u"/api/v1/vocabulary/notebooks/current/items"_s, ScriptedResponse::error(409, code));
        m_service->on("POST", u"/api/v1/sentences/notebooks/current/items"_s, ScriptedResponse::error(409, code));
        auto p = practice();
        QList<WordLookupPrompt> prompts;
        // Stands in for the learner who confirms the dialog: true means save the word. The prompts
        // are kept so that what the dialog was given can be checked afterwards.
        p->setLookupDialog([&prompts](WordLookupPrompt prompt) -> QCoro::Task<bool> {
            prompts.append(prompt);
            co_return true;
        });
        if (word)
            runTask(p->lookup(u"morning,"_s));
        else
            runTask(p->collectSentence());
        QCOMPARE(*p->error(), message);
        QVERIFY(!p->busy());
        if (word) {
            QCOMPARE(prompts.size(), 1);
            // The look-up was given "morning," with a comma; the prompt shows the punctuation is
            // stripped before the request is made.
            QCOMPARE(prompts[0].word, u"morning"_s);
            QCOMPARE(prompts[0].definitions, u"早晨"_s);
        } else {
            const auto sent = m_service->requestsTo(u"/api/v1/sentences/notebooks/current/items"_s);
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent[0].body, QByteArray(R"({"sentence":"Good morning, Lin.","translation":"早上好，林。","lang_code":"en","source":"课程 5","context":"Good morning, Lin."})"));
        }
    }

    void wordUnderAChangedAccount_data()
    {
        QTest::addColumn<bool>("otherUser");
        QTest::newRow("another user") << true;
        QTest::newRow("another sign-in of the same user") << false;
    }

    void wordUnderAChangedAccount()
    {
        QFETCH(bool, otherUser);
        m_service->onJson("GET", u"/dict/v1/words/en/morning"_s, 200, R"({"definitions":[]})");
        m_service->onJson("POST", u"/api/v1/vocabulary/notebooks/current/items"_s, 201, R"({"id":1})");
        auto p = practice();
        p->setLookupDialog([this, otherUser](WordLookupPrompt prompt) -> QCoro::Task<bool> {
            Q_UNUSED(prompt);
            // The account changes while the dialog is open.
            m_platform->keyStore->items[kTokenKey] = u"tok-2"_s;
            // Both rows change the token, but only one changes the user. The panel thus has to
            // notice a new sign-in even when the user id stays the same.
            if (otherUser)
                m_userId = 8;
            co_return true;
        });
        runTask(p->lookup(u"morning"_s));
        QCOMPARE(m_service->countTo(u"/api/v1/vocabulary/notebooks/current/items"_s), 0);
        QVERIFY(!p->notice());
        // For another user the panel stays silent, while the same user under a new sign-in is told
        // to open the page again. The word is saved in neither case.
        if (otherUser)
            QCOMPARE(p->error(), std::nullopt);   // nothing saved, nothing shown
        else
            QCOMPARE(*p->error(), u"登录状态已变化，请重新打开收藏页面后再保存"_s);
    }

    void lookupEdges()
    {
        auto p = practice();
        // Nothing is left once the punctuation is stripped, so the look-up ends before any request
        // or busy signal.
        runTask(p->lookup(u"—!"_s));   // punctuation only
        QCOMPARE(m_service->requests().size(), 0);
        QVERIFY(m_busy.isEmpty());

        auto offline = practice(false, kUser);
        runTask(offline->lookup(u"morning"_s));
        QCOMPARE(*offline->error(), u"查词与收藏需要联网"_s);

        auto guest = practice(true);
        m_service->onJson("GET", u"/dict/v1/words/en/See"_s, 200, R"({"definitions":[{"meaning":"to look"}]})");
        // Returns the prompt's own guest flag, so the confirmation happens only if the panel
        // passed that flag on. Confirming as a guest then asks for a login instead of saving.
        guest->setLookupDialog([](WordLookupPrompt prompt) -> QCoro::Task<bool> { co_return prompt.guest; });
        runTask(guest->lookup(u"See"_s));
        QCOMPARE(m_logins, 1);
        QCOMPARE(m_service->countTo(u"/api/v1/vocabulary/notebooks/current/items"_s), 0);
    }

    void wordBankIsAPermutation()
    {
        auto p = practice();
        p->switchMode(PracticeMode::order);
        // The bank holds word positions in no promised order, so it is sorted first. The three
        // words of "Good morning, Lin." must give 0, 1 and 2, each once.
        QList<int> bank = p->wordBank();
        std::sort(bank.begin(), bank.end());
        QCOMPARE(bank, (QList<int>{0, 1, 2}));
        p->chooseWord(2);
        p->chooseWord(2);   // once only
        QCOMPARE(p->chosen(), QList<int>{2});
        // The argument is the word's position in the sentence, not its place among the chosen
        // words: here word 2 sits in place 0.
        p->removeWord(2);
        QVERIFY(p->chosen().isEmpty());
    }
};

// Runs the tests under a QCoreApplication, which gives the network code an event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestCoursePracticeState)
#include "tst_course_practice_state.moc"
