// The online pages' states without their pages: typed requests, paging, writes and what an
// account change or a newer request drops, against the fake learning service.

#include "core/online/dictionary_state.h"
#include "core/online/learning_commerce_state.h"
#include "core/online/learning_groups_state.h"
#include "core/online/learning_notes_state.h"
#include "core/online/learning_report_state.h"
#include "core/online/review_state.h"
#include "core/online/scenes_state.h"
#include "core/session/api_exception.h"
#include "core/session/app_state.h"
#include "support/fake_learning_service.h"
#include "support/run_task.h"
#include "support/test_services.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

const QString kNotes = u"/api/v1/learning/notes"_s;
const QString kGroups = u"/api/v1/learning/groups"_s;

// Notes that differ only in their id. The id goes out as a JSON number, while the state's notes
// are compared with text ids such as "3".
QByteArray note(int id)
{
    return R"({"id":)" + QByteArray::number(id) + R"(,"course_title":"旅行英语","source":"me","sentence":"Hi.","content":"c"})";
}

using Call = std::function<QCoro::Task<void>(OwnedLearningState&)>;

// A task started now and driven by the event loop while the test does other things.
template <typename T>
struct Running {
    // The driver gets a pointer to this slot, so it is declared first to be constructed first, and
    // the whole object must stay in place until the task is done.
    detail::Slot<T> slot;
    QCoro::Task<void> driver;
    // QCoro tasks start eagerly: the task has already run to its first suspension when it is
    // passed in, so a test can look at the state in between.
    explicit Running(QCoro::Task<T> task) : driver(detail::drive(std::move(task), &slot)) {}
    // Runs the event loop until the driver marks the slot done. Callers verify the result before
    // they look at what the task left behind.
    bool finish() { return spinUntil([this] { return slot.done; }); }
};

} // namespace

// Registers Call with the meta-type system for its column in the write table. The macro belongs at
// global scope, hence its place after the anonymous namespace.
Q_DECLARE_METATYPE(Call)

class TestAccountPageStates : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeLearningService> service;
    std::unique_ptr<TestServices> services;
    // Borrowed from services, so it may be used only between init() and cleanup().
    AppState* app = nullptr;

    // Scripts the answers and then logs in through the real AppState. The id in the answer of /me
    // decides which account is signed in; a second call with another id and token switches
    // accounts, and the token shows later which account sent a request.
    void signIn(qint64 id, const QByteArray& access = "access-1")
    {
        service->onJson("POST", u"/api/v1/auth/login"_s, 200,
                        R"({"access_token":")" + access + R"(","refresh_token":"refresh-1"})");
        service->onJson("GET", u"/api/v1/me"_s, 200, R"({"id":)" + QByteArray::number(id) + "}");
        runTask(app->login(u"amy"_s, u"secret"_s));
    }

private Q_SLOTS:
    // Qt Test calls this before every test and every data row, so scripted answers, recorded
    // requests and the session do not carry over.
    void init()
    {
        service = std::make_unique<FakeLearningService>();
        QVERIFY(service->start());
        services = std::make_unique<TestServices>(service->baseUrl());
        app = &(*services)->state();
        service->onJson("POST", u"/api/v1/auth/logout"_s, 200, "{}");
    }
    void cleanup()
    {
        // The client side goes first, while the service it talks to still exists. States local to
        // a test are already gone by then.
        services.reset();
        service.reset();
    }

    // Every write of the pages goes out as its own typed request, with the account's bearer.
    void typedWrites_data()
    {
        // Each call is a lambda without captures. That matters for those that are coroutines, as
        // captures live in the lambda object and not in the coroutine's frame. They await
        // functions with a result and drop it, so that all rows share one signature.
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("delete note") << Call([](OwnedLearningState& o) { return learning_notes::remove(o, u"n1"_s); })
                                     << QByteArray("DELETE") << u"/api/v1/learning/notes/n1"_s << QByteArray();
        QTest::newRow("goal") << Call([](OwnedLearningState& o) { return learning_report::saveGoal(o, 20, 15, 480); })
                              << QByteArray("PATCH") << u"/api/v1/learning/goal"_s
                              << QByteArray(R"({"target_units":20,"target_minutes":15,"utc_offset_minutes":480})");
        // The spaces around the title are trimmed before sending, as are those around the code in
        // the join row.
        QTest::newRow("create group") << Call([](OwnedLearningState& o) -> QCoro::Task<void> {
            co_await learning_groups::create(o, u" 晨读 "_s, u"class"_s);
        }) << QByteArray("POST") << kGroups << QByteArray(R"({"title":"晨读","kind":"class"})");
        QTest::newRow("join") << Call([](OwnedLearningState& o) -> QCoro::Task<void> {
            co_await learning_groups::join(o, u" AB12 "_s);
        }) << QByteArray("POST") << u"/api/v1/learning/groups/join"_s << QByteArray(R"({"code":"AB12"})");
        QTest::newRow("invite") << Call([](OwnedLearningState& o) -> QCoro::Task<void> {
            co_await learning_groups::renewInvite(o, u"12"_s);
        }) << QByteArray("POST") << u"/api/v1/learning/groups/12/invite"_s << QByteArray();
        QTest::newRow("leaderboard") << Call([](OwnedLearningState& o) -> QCoro::Task<void> {
            co_await learning_groups::setLeaderboardVisible(o, u"12"_s, true);
        }) << QByteArray("PATCH") << u"/api/v1/learning/groups/12/visibility"_s << QByteArray(R"({"visible":true})");
        QTest::newRow("scene conversation") << Call([](OwnedLearningState& o) -> QCoro::Task<void> {
            co_await scene_practice::createConversation(o, u"cafe"_s);
        }) << QByteArray("POST") << u"/api/v1/learning/scenes"_s << QByteArray(R"({"scene_key":"cafe"})");
        // Bodies are compared byte by byte, so the order of keys counts: a turn sends
        // submission_id before revision, feedback the other way round.
        QTest::newRow("scene turn") << Call([](OwnedLearningState& o) -> QCoro::Task<void> {
            co_await scene_practice::sendTurn(o, u"s1"_s, ScenePendingTurn{u"t-1"_s, 3, u"One tea."_s});
        }) << QByteArray("POST") << u"/api/v1/learning/scenes/s1/turns"_s
           << QByteArray(R"({"submission_id":"t-1","revision":3,"text":"One tea."})");
        QTest::newRow("scene feedback") << Call([](OwnedLearningState& o) -> QCoro::Task<void> {
            co_await scene_practice::fetchFeedback(o, u"s1"_s, 3, u"f-1"_s);
        }) << QByteArray("POST") << u"/api/v1/learning/scenes/s1/feedback"_s
           << QByteArray(R"({"revision":3,"submission_id":"f-1"})");
    }
    void typedWrites()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, method);
        QFETCH(QString, target);
        QFETCH(QByteArray, body);
        signIn(7);
        LearningCommerceState owner;   // any account state: its load is not scripted and fails
        // Ties the owner to the signed-in account before the write runs.
        owner.checkAccount(*app);
        // The failing load has to end before the record is cleared below, or its requests could be
        // counted with the write.
        QVERIFY(spinUntil([&] { return !owner.loading(); }));
        // One answer serves all rows; its session and turns are what the scene calls read. The
        // handler is set for the path alone, without a query.
        service->onHandler(method, QUrl(target).path(), [](const RecordedRequest&) {
            return ScriptedResponse::json(200, R"({"session":{"id":"s1","revision":4},"turns":[]})");
        });
        // Drops the requests of login and load, so the count of 1 below means the write and
        // nothing else.
        service->clearRequests();
        runTask(call(owner));
        QCOMPARE(service->requests().size(), 1);
        const RecordedRequest sent = service->requests().first();
        QCOMPARE(sent.method, method);
        QCOMPARE(sent.target, target);
        QCOMPARE(sent.body, body);
        QCOMPARE(sent.header("authorization"), QByteArray("Bearer access-1"));
    }

    // The notes page through its pages with the search it was typed with; a deletion takes the
    // note out without fetching again.
    void notesPageThroughAndDelete()
    {
        signIn(7);
        // Answers for one path are used in the order they are scripted: the first list says there
        // is more, and the second leaves has_more out, which counts as no more.
        service->onJson("GET", kNotes, 200, "{\"items\":[" + note(1) + "," + note(2) + "],\"has_more\":true}");
        service->onJson("GET", kNotes, 200, "{\"items\":[" + note(3) + "]}");
        service->onJson("DELETE", kNotes + u"/2"_s, 200, "{}");
        LearningNotesState notes;
        // Attached before the account check so that its changes are counted as well.
        QSignalSpy changes(&notes, &OwnedPageState::changed);
        notes.setSearch(u"good morning"_s);
        QVERIFY(notes.checkAccount(*app));
        QVERIFY(notes.search().isEmpty());   // the account check clears the previous search
        QVERIFY(spinUntil([&] { return notes.notes().size() == 2 && !notes.loading(); }));
        QVERIFY(notes.hasMore());
        QVERIFY(changes.size() >= 2);
        notes.setSearch(u"good morning"_s);
        // Passing true asks for the next page. The request carries the id of the last note held,
        // before=2, and the search with its space as a plus; the answer is appended, so 2 + 1
        // gives 3 notes.
        runTask(notes.fetch(true));
        QCOMPARE(service->requestsTo(kNotes).last().target, u"/api/v1/learning/notes?q=good+morning&before=2"_s);
        QCOMPARE(notes.notes().size(), 3);
        QVERIFY(!notes.hasMore());
        runTask(notes.remove(u"2"_s));
        QCOMPARE(notes.notes().size(), 2);
        // With 2 gone from 1, 2, 3, the note at index 1 is 3, so the right one was taken out.
        QCOMPARE(notes.notes()[1].id, u"3"_s);
        QVERIFY(!notes.removing());
        // The two page requests; the deletion went to its own path, and no list followed it.
        QCOMPARE(service->countTo(kNotes), 2);
    }

    // A list still on its way when the account changes is dropped, even when it arrives before
    // the other account's; that account's notes show.
    void lateListOfAnotherAccountIsDropped()
    {
        signIn(7);
        // The last argument delays the answer. 300 here against 900 for the second account makes
        // the old list arrive while the new one is still awaited.
        service->onJson("GET", kNotes, 200, "{\"items\":[" + note(1) + "]}", 300);
        LearningNotesState notes;
        notes.checkAccount(*app);
        // The first request must have reached the service before the next answer is scripted and
        // the account changes, otherwise nothing would be on its way to be dropped.
        QTRY_COMPARE(service->countTo(kNotes), 1);
        service->onJson("GET", kNotes, 200, "{\"items\":[" + note(8) + "," + note(9) + "]}", 900);
        signIn(8, "access-2");
        QVERIFY(notes.checkAccount(*app));
        // The switch empties the list at once, so the former account's notes do not show during
        // the load.
        QVERIFY(notes.notes().isEmpty());
        QVERIFY(notes.loading());
        // If the late list also ended the loading, this wait would stop early and the two notes
        // expected below would not be there.
        QVERIFY(spinUntil([&] { return !notes.loading(); }));
        QCOMPARE(notes.notes().size(), 2);
        QCOMPARE(notes.notes().first().id, u"8"_s);
        QCOMPARE(service->requestsTo(kNotes).last().header("authorization"), QByteArray("Bearer access-2"));
    }

    // A goal out of range sends nothing; a saved goal shows its notice and the report of the
    // chosen period is fetched again.
    void reportSavesTheGoal()
    {
        signIn(7);
        const QByteArray report = R"({"today":{"date":"2026-12-17","attempts":1},"goal":{"target_units":20,"target_minutes":15}})";
        service->onJson("GET", u"/api/v1/learning/report"_s, 200, report);
        service->onJson("PATCH", u"/api/v1/learning/goal"_s, 200, "{}");
        LearningReportState state;
        state.checkAccount(*app);
        QVERIFY(spinUntil([&] { return state.report().has_value() && !state.loading(); }));
        // The period is remembered: the reload after saving asks for days=7 again without being
        // told.
        runTask(state.choosePeriod(7));
        QCOMPARE(service->requestsTo(u"/api/v1/learning/report"_s).last().target, u"/api/v1/learning/report?days=7"_s);
        // Cleared so that the checks below see only what saving sends.
        service->clearRequests();
        // 0 is below the lowest allowed 1 sentence, while 15 minutes is fine; one bad value is
        // enough to stop the request.
        runTask(state.save(u"0"_s, u"15"_s));
        QCOMPARE(state.error(), std::optional(u"目标需为1–200句、1–180分钟"_s));
        QVERIFY(service->requests().isEmpty());
        runTask(state.save(u"30"_s, u"20"_s));
        QVERIFY(!state.error());
        QCOMPARE(state.notice(), std::optional(u"每日目标已保存"_s));
        QVERIFY(!state.saving());
        // Worked out from the machine's own time zone, as the body depends on it. Qt gives
        // seconds, so 28800 becomes 480 minutes.
        const int offset = QDateTime::currentDateTime().offsetFromUtc() / 60;
        QCOMPARE(service->requestsTo(u"/api/v1/learning/goal"_s).first().body,
                 learning_report::goalBody(30, 20, offset));
        QCOMPARE(service->requestsTo(u"/api/v1/learning/report"_s).first().target, u"/api/v1/learning/report?days=7"_s);
    }

    // A group action's answer becomes the shown group and the list is fetched again; a failed
    // one leaves the group shown and ends busy.
    void groupActions()
    {
        signIn(7);
        service->onJson("GET", kGroups, 200, R"([{"id":12,"title":"晨读","member_count":3}])");
        // Creating uses the same path as the list and is told apart by its method, which is why
        // countTo below counts both.
        service->on("POST", kGroups, ScriptedResponse::json(200, R"({"group":{"id":12,"title":"晨读","join_code":"AB12"}})"));
        service->on("POST", u"/api/v1/learning/groups/12/invite"_s, ScriptedResponse::error(404, "NOT_FOUND"));
        LearningGroupsState groups;
        groups.checkAccount(*app);
        QVERIFY(spinUntil([&] { return groups.groups().size() == 1 && !groups.loading(); }));
        groups.setKind(u"class"_s);
        runTask(groups.create(u"晨读"_s));
        // The last request being a GET shows that the list was fetched after the creation and not
        // before it.
        QCOMPARE(service->requestsTo(kGroups).last().method, QByteArray("GET"));
        QCOMPARE(service->countTo(kGroups), 3);   // list, create, list again
        // The join code appears only in the creation's answer, so the shown group comes from there
        // and not from the list.
        QCOMPARE(groups.detail()->joinCode, std::optional(u"AB12"_s));
        QVERIFY(!groups.busy());
        runTask(groups.renewInvite(u"12"_s));
        QCOMPARE(groups.error(), std::optional(ApiException::userMessageFor(u"NOT_FOUND"_s)));
        // The refused invite leaves the created group in place beside the error.
        QCOMPARE(groups.detail()->id, u"12"_s);
        QVERIFY(!groups.busy());
    }

    // A turn the service did not accept is resent unchanged, its submission id kept; the
    // accepted turn clears the expression.
    void sceneTurnIsResentUnchanged()
    {
        signIn(7);
        // These three answers feed the first load: the public scenes, whether AI is available, and
        // the learner's own conversations.
        service->onJson("GET", u"/api/v1/public/scenes"_s, 200, R"([{"key":"cafe","title":"咖啡店","opening":"Hi!"}])");
        service->onJson("GET", u"/api/v1/learning/capabilities"_s, 200, R"({"ai_available":true})");
        service->onJson("GET", u"/api/v1/learning/scenes"_s, 200, "[]");
        service->onJson("POST", u"/api/v1/learning/scenes"_s, 200, R"({"session":{"id":"s1","revision":0},"turns":[]})");
        ScenesState scenes;
        scenes.checkAccount(*app);
        QVERIFY(spinUntil([&] { return scenes.scenes().size() == 1 && !scenes.loading(); }));
        QVERIFY(scenes.aiAvailable());
        scenes.select(scenes.scenes().first());
        runTask(scenes.create());
        QVERIFY(scenes.conversation());
        // Kept to tell two cases apart: typing leaves the version alone, while clearing the input
        // after an accepted turn must change it so that the field is redrawn.
        const int shownInput = scenes.inputVersion();
        scenes.typeInput(u"  One tea.  "_s);
        QCOMPARE(scenes.inputVersion(), shownInput);   // the learner's typing is not drawn back
        // The failed turn stays pending, and the error text is the usual message with a sentence
        // about retrying added.
        service->on("POST", u"/api/v1/learning/scenes/s1/turns"_s, ScriptedResponse::error(500, "SERVER_ERROR"));
        runTask(scenes.submit());
        QCOMPARE(scenes.actionError(), std::optional(ApiException::userMessageFor(u"SERVER_ERROR"_s) + u"。未完成的轮次会使用原内容重试。"_s));
        QVERIFY(scenes.pendingTurn());
        // Typed while a turn is pending, so it must not reach the request; submit() sends the
        // stored turn again.
        scenes.typeInput(u"Something else"_s);
        service->onJson("POST", u"/api/v1/learning/scenes/s1/turns"_s, 200,
                        R"({"session":{"id":"s1","revision":1},"turns":[{"learner":"One tea.","assistant":"Sure!","status":"completed"}]})");
        runTask(scenes.submit());
        const auto sent = service->requestsTo(u"/api/v1/learning/scenes/s1/turns"_s);
        QCOMPARE(sent.size(), 2);
        // Equal bodies mean that submission id, revision and text are all unchanged, so the
        // service can recognise the repeat.
        QCOMPARE(sent[1].body, sent[0].body);
        QVERIFY(sent[0].body.contains(R"("text":"One tea.")"));
        QVERIFY(!scenes.pendingTurn());
        // The words typed during the retry are cleared as well.
        QVERIFY(scenes.input().isEmpty());
        QVERIFY(scenes.inputVersion() != shownInput);
    }

    // The review's answer goes out with its key and exercise, tells its result and reloads the
    // lists; one answer at a time.
    void reviewAnswersAndReloads()
    {
        signIn(7);
        const QString answers = u"/api/v1/review/vocabulary/items/8/answers"_s;
        service->onJson("GET", u"/api/v1/review/plans"_s, 200, R"({"items":[{"id":1,"name":"标准复习计划","is_active":true}]})");
        service->onJson("GET", u"/api/v1/review/vocabulary/due"_s, 200, R"({"items":[{"due_reason":"new","item":{"id":8,"word":"apple"}}]})");
        // The delay keeps the first answer in flight long enough for the second attempt to meet
        // it.
        service->onJson("POST", answers, 200, R"({"review_progress":3})", 200);
        ReviewState review((*services)->api());
        QSignalSpy notices(&review, &ReviewState::notice);
        review.start();
        // A second start while the first still loads sends nothing more, as the single request for
        // due items shows.
        review.start();
        QVERIFY(spinUntil([&] { return !review.loading(); }));
        QCOMPARE(service->countTo(u"/api/v1/review/vocabulary/due"_s), 1);
        QCOMPARE(review.due().size(), 1);
        review.setExercise(review_api::exerciseKinds().last().value);
        // Started but not awaited, so answeringId() can be read while the request is out.
        Running<void> answering(review.answer(8, true));
        QCOMPARE(review.answeringId(), std::optional<qint64>(8));
        runTask(review.answer(8, false));   // refused while the first one runs
        QVERIFY(answering.finish());
        QCOMPARE(service->countTo(answers), 1);
        const RecordedRequest sent = service->requestsTo(answers).first();
        QCOMPARE(sent.body, review_api::answerBody(review_api::exerciseKinds().last().value, true));
        QVERIFY(!sent.header("idempotency-key").isEmpty());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), u"回答正确，进度 3"_s);
        // One load from the start and one after the answer; the refused second answer caused
        // neither a request nor a reload.
        QCOMPARE(service->countTo(u"/api/v1/review/vocabulary/due"_s), 2);
        QVERIFY(!review.answeringId());
    }

    // The dictionary's languages load once; a look-up overtaken by a change of pair is dropped,
    // and one for a source without targets is not sent.
    void dictionaryDropsAnOvertakenLookUp()
    {
        // No sign-in comes before this, so the dictionary has to work without an account. English
        // lists ja before zh and zh is still the one picked; French has no target at all.
        service->onJson("GET", u"/dict/v1/languages"_s, 200,
                        R"({"sources":[{"code":"en","targets":[{"code":"ja"},{"code":"zh"}]},{"code":"fr","targets":[]}]})");
        service->onJson("GET", u"/dict/v1/words/en/slow"_s, 200, R"({"word":"slow"})", 300);
        DictionaryState dictionary;
        dictionary.start((*services)->api());
        dictionary.start((*services)->api());
        QVERIFY(spinUntil([&] { return !dictionary.loadingLanguages() && dictionary.hasLanguagePair(); }));
        QCOMPARE(service->countTo(u"/dict/v1/languages"_s), 1);
        QCOMPARE(dictionary.targetLang(), u"zh"_s);
        // The word is trimmed before it goes into the path, where the delayed answer for "slow" is
        // scripted.
        Running<void> looking(dictionary.lookup(u" slow "_s));
        QVERIFY(dictionary.lookingUp());
        dictionary.chooseTargetLanguage(u"ja"_s);
        // The look-up ends for the state at once, though its task is still waiting for the answer.
        QVERIFY(!dictionary.lookingUp());
        // Lets the late answer arrive first; checked any earlier, the missing result would prove
        // nothing.
        QVERIFY(looking.finish());
        QVERIFY(!dictionary.hasResult());
        dictionary.chooseSource(u"fr"_s);
        QVERIFY(!dictionary.hasLanguagePair());
        // French leaves no language pair, so lookup() returns without a request.
        runTask(dictionary.lookup(u"bonjour"_s));
        QCOMPARE(service->countTo(u"/dict/v1/words/fr/bonjour"_s), 0);
    }
};

QTEST_GUILESS_MAIN(TestAccountPageStates)
#include "tst_account_page_states.moc"
