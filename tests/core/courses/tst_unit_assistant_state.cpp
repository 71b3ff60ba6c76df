// The unit assistant's requests against the fake learning service: the capability check, the
// explanation and the note, with their retryable submission ids.

#include "core/courses/unit_assistant_state.h"
#include "core/base/json.h"
#include "support/run_task.h"
#include "support/service_client.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

const QString kCapabilities = QString::fromLatin1(UnitAssistantState::capabilitiesPath);
const QString kAssistance = QString::fromLatin1(UnitAssistantState::assistancePath);
const QString kNotes = QString::fromLatin1(UnitAssistantState::notesPath);
const QString kRefresh = u"/api/v1/auth/refresh"_s;

QString submissionId(const RecordedRequest& r)
{
    const json::Document body = json::parse(r.body, u"bad body"_s);
    return json::string(json::member(body, "submission_id")).value_or(QString());
}

// The body with its submission id replaced by "ID", to compare the rest exactly.
QByteArray withoutId(const RecordedRequest& r)
{
    // Matches 36 characters of lowercase hex digits and hyphens, the length of a hyphenated UUID.
    // An id in another form stays in the body and makes the exact comparison with "ID" fail, so
    // the callers check the id's form as well.
    static const QRegularExpression id(uR"("submission_id":"[0-9a-f-]{36}")"_s);
    return QString::fromUtf8(r.body).replace(id, uR"("submission_id":"ID")"_s).toUtf8();
}

} // namespace

class TestUnitAssistantState : public QObject {
    Q_OBJECT

    std::unique_ptr<ServiceClient> fixture;
    // Points into fixture and is set again by init(); it must not be used once cleanup() has reset
    // the fixture.
    FakeLearningService* service = nullptr;
    // Shared with the states made from it, so a test can change the unit under a living state, as
    // theSameQuestionKeepsItsSubmissionId does with the revision.
    std::shared_ptr<CourseUnit> unit;

    // The state works with the client that fixture owns, so it has to go before cleanup() resets
    // the fixture. Holding it in a local variable of the test takes care of that.
    std::unique_ptr<UnitAssistantState> makeState(bool guest = false)
    {
        return std::make_unique<UnitAssistantState>(*fixture->client, unit, guest);
    }

    // A state whose capability check found the AI available.
    std::unique_ptr<UnitAssistantState> availableState()
    {
        service->onJson("GET", kCapabilities, 200, R"({"ai_available":true})");
        auto state = makeState();
        runTask(state->checkCapabilities());
        // An unknown result (an empty optional) also differs from true and ends here. It throws
        // because QVERIFY contains a return without a value, which does not compile in a function
        // that returns a state.
        if (state->aiAvailable() != true)
            throw std::runtime_error("the AI should be available");
        return state;
    }

private Q_SLOTS:
    void init()
    {
        // Each test scripts the answers it needs: a scripted answer not yet used stays first.
        fixture = std::make_unique<ServiceClient>();
        // With a refresh token in the store a refresh would be possible, which gives the zero
        // count of refresh requests in anExpiredTokenIsReportedNotRefreshed its meaning.
        fixture->platform.keyStore->items.insert(QString::fromLatin1(SecureTokenStore::refreshTokenKey), u"ref"_s);
        service = &fixture->service;
        unit = std::make_shared<CourseUnit>();
        unit->id = 11;
        unit->revision = 3;
        unit->sentence = u"Hello there."_s;
    }
    void cleanup()
    {
        fixture.reset();
    }

    void checksCapabilities_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<std::optional<bool>>("available");
        QTest::newRow("available") << QByteArray(R"({"ai_available":true})") << std::optional<bool>(true);
        QTest::newRow("not enabled") << QByteArray(R"({"ai_available":false})") << std::optional<bool>(false);
        // A value of the wrong type settles the check as false instead of leaving it unknown, so
        // this row too expects no second request.
        QTest::newRow("not a boolean") << QByteArray(R"({"ai_available":"yes"})") << std::optional<bool>(false);
    }
    void checksCapabilities()
    {
        QFETCH(QByteArray, answer);
        QFETCH(std::optional<bool>, available);
        service->onJson("GET", kCapabilities, 200, answer);
        auto state = makeState();
        runTask(state->checkCapabilities());
        QCOMPARE(state->aiAvailable().has_value(), true);
        QCOMPARE(*state->aiAvailable(), *available);
        QVERIFY(!state->checking());
        QCOMPARE(service->requestsTo(kCapabilities).first().header("authorization"), QByteArray("Bearer acc"));
        // Known once: no second check for as long as the panel lives.
        runTask(state->checkCapabilities());
        QCOMPARE(service->countTo(kCapabilities), 1);
    }

    void aFailedCheckCanBeRepeated()
    {
        service->on("GET", kCapabilities, ScriptedResponse::error(503, "CHECK_FAILED"));
        auto state = makeState();
        runTask(state->checkCapabilities());
        QCOMPARE(state->error().value_or(QString()), (u"请求未能完成"_s));
        // This tests for an empty optional, not for false: after a 503 the availability is still
        // unknown, and that is what lets the next call send a request again.
        QVERIFY(!state->aiAvailable());
        service->onJson("GET", kCapabilities, 200, R"({"ai_available":true})");
        runTask(state->checkCapabilities());
        QCOMPARE(state->aiAvailable(), std::optional(true));
    }

    void aGuestSendsNothing()
    {
        auto state = makeState(true);
        runTask(state->checkCapabilities());
        runTask(state->ask(u"What?"_s));
        runTask(state->saveNote(false, u"my note"_s));
        QVERIFY(service->requests().isEmpty());
        QVERIFY(!state->aiAvailable());
    }

    void asksAboutTheSentence()
    {
        auto state = availableState();
        service->onJson("POST", kAssistance, 200, R"({"text":"It means hello.","id":"req-9"})");
        runTask(state->ask(u"  请解释 there。 \n"_s));
        const RecordedRequest sent = service->requestsTo(kAssistance).first();
        QCOMPARE(withoutId(sent), QByteArray(R"({"submission_id":"ID","unit_id":11,"unit_revision":3,"question":"请解释 there。"})"));
        QCOMPARE(sent.header("authorization"), QByteArray("Bearer acc"));
        QVERIFY(state->answer());
        QCOMPARE(state->answer()->text, u"It means hello."_s);
        // The id is kept as JSON text, quotes included, so a text id and a number (77 in the test
        // of repeated questions) stay distinct and can go into a note's ai_request_id unchanged.
        QCOMPARE(state->answer()->id, QByteArray("\"req-9\""));
        QVERIFY(!state->busy());
        QVERIFY(!state->error());
    }

    void aQuestionOfBlanksSendsNothing()
    {
        auto state = availableState();
        // U+3000 is the ideographic space; it counts as blank like the ASCII ones, so nothing is
        // left to ask after trimming.
        runTask(state->ask(u" \t\n\u3000"_s));
        QCOMPARE(service->countTo(kAssistance), 0);
        QVERIFY(!state->busy());
    }

    // The id belongs to the trimmed question together with the unit's revision. Five requests go
    // out: the failed one, its retry and a repeat after success share one id, the edited question
    // gets another, and the new revision changes it once more.
    void theSameQuestionKeepsItsSubmissionId()
    {
        auto state = availableState();
        service->on("POST", kAssistance, ScriptedResponse::error(500, "AI_FAILED"));
        runTask(state->ask(u"Why?"_s));
        QCOMPARE(state->error().value_or(QString()), (u"请求未能完成。相同问题重试会复用原请求。"_s));
        QVERIFY(!state->answer());
        service->onJson("POST", kAssistance, 200, R"({"text":"Because.","id":77})");
        runTask(state->ask(u"Why? "_s));       // the same question once trimmed
        QVERIFY(!state->error());
        runTask(state->ask(u"Why?"_s));        // asked again after a success
        runTask(state->ask(u"Why not?"_s));    // edited
        unit->revision = 4;
        runTask(state->ask(u"Why not?"_s));    // a new revision of the unit
        const QList<RecordedRequest> sent = service->requestsTo(kAssistance);
        QCOMPARE(sent.size(), 5);
        QCOMPARE(submissionId(sent[1]), submissionId(sent[0]));
        QCOMPARE(submissionId(sent[2]), submissionId(sent[0]));
        QVERIFY(submissionId(sent[3]) != submissionId(sent[0]));
        QVERIFY(submissionId(sent[4]) != submissionId(sent[3]));
        QCOMPARE(state->answer()->id, QByteArray("77"));
    }

    void anExpiredTokenIsReportedNotRefreshed()
    {
        auto state = availableState();
        service->on("POST", kAssistance, ScriptedResponse::error(401, "TOKEN_INVALID"));
        runTask(state->ask(u"Why?"_s));
        // The text has two parts: the cause, here the lost sign-in, and a hint on retrying that
        // differs between a question and a note.
        QCOMPARE(state->error().value_or(QString()), (u"登录已失效，请重新登录。相同问题重试会复用原请求。"_s));
        service->on("POST", kNotes, ScriptedResponse::error(401, "TOKEN_INVALID"));
        runTask(state->saveNote(false, u"note"_s));
        QCOMPARE(state->error().value_or(QString()), (u"登录已失效，请重新登录。可重试保存，不会重复生成笔记。"_s));
        QCOMPARE(service->countTo(kRefresh), 0);
    }

    void savesAnOwnNote()
    {
        // No capability check has run, so the AI's availability is unknown; a learner's own note
        // does not depend on it.
        auto state = makeState();
        QSignalSpy emptied(state.get(), &UnitAssistantState::ownNoteSaved);
        runTask(state->saveNote(false, u"   "_s));
        QCOMPARE(service->countTo(kNotes), 0);

        service->on("POST", kNotes, ScriptedResponse::error(503, "BUSY"));
        runTask(state->saveNote(false, u"  记住 there 的用法 "_s));
        QCOMPARE(state->error().value_or(QString()), (u"请求未能完成。可重试保存，不会重复生成笔记。"_s));
        QCOMPARE(emptied.size(), 0);
        service->onJson("POST", kNotes, 201, "{}");
        runTask(state->saveNote(false, u"记住 there 的用法"_s));
        QCOMPARE(state->notice().value_or(QString()), (u"已保存到学习笔记"_s));
        QVERIFY(!state->error());
        QCOMPARE(emptied.size(), 1);
        // A saved note gives up its id, unlike an answered question, which keeps it. Saving the
        // same text again therefore makes a second note under a new id.
        QVERIFY(state->noteSubmission().isEmpty());
        runTask(state->saveNote(false, u"记住 there 的用法"_s));   // the same text again: a new note

        const QList<RecordedRequest> sent = service->requestsTo(kNotes);
        QCOMPARE(sent.size(), 3);
        QCOMPARE(withoutId(sent[0]),
                 QByteArray(R"({"unit_id":11,"unit_revision":3,"content":"记住 there 的用法","ai_request_id":null,"submission_id":"ID"})"));
        QCOMPARE(submissionId(sent[1]), submissionId(sent[0]));
        QVERIFY(submissionId(sent[2]) != submissionId(sent[0]));
    }

    void savesTheExplanation()
    {
        auto state = availableState();
        service->onJson("POST", kAssistance, 200, R"({"text":"It means hello.","id":"req-9"})");
        service->onJson("POST", kNotes, 201, R"({"id":5})");
        // Nothing to save before an explanation arrived.
        runTask(state->saveNote(true, QString()));
        QCOMPARE(service->countTo(kNotes), 0);
        runTask(state->ask(u"Why?"_s));
        QSignalSpy emptied(state.get(), &UnitAssistantState::ownNoteSaved);
        // The passed text is not used for an explanation: the body has empty content and names the
        // answer by its id instead.
        runTask(state->saveNote(true, u"ignored"_s));
        const RecordedRequest sent = service->requestsTo(kNotes).first();
        QCOMPARE(withoutId(sent),
                 QByteArray(R"({"unit_id":11,"unit_revision":3,"content":"","ai_request_id":"req-9","submission_id":"ID"})"));
        QCOMPARE(state->notice().value_or(QString()), (u"已保存到学习笔记"_s));
        QCOMPARE(emptied.size(), 0);
        // The explanation's own id stays for a repeated question.
        QVERIFY(!state->askSubmission().isEmpty());
    }

    void oneRequestAtATime()
    {
        auto state = availableState();
        service->onJson("POST", kAssistance, 200, R"({"text":"Slow.","id":1})", 300);
        service->onJson("POST", kNotes, 201, "{}");
        // The task starts at the call and runs up to its first wait, so busy() is already true
        // before the event loop turns. The 300 ms delay keeps it so while the next two calls come
        // in.
        QCoro::Task<void> asking = state->ask(u"Why?"_s);
        QVERIFY(state->busy());
        runTask(state->saveNote(false, u"note"_s));
        runTask(state->ask(u"Other?"_s));
        runTask(std::move(asking));
        // The two calls made meanwhile were dropped, not queued: nothing more is sent once the
        // first answer is in.
        QCOMPARE(service->countTo(kAssistance), 1);
        QCOMPARE(service->countTo(kNotes), 0);
        QVERIFY(!state->busy());
    }

    void aLateAnswerAfterThePanelWentIsDropped()
    {
        auto state = availableState();
        service->onJson("POST", kAssistance, 200, R"({"text":"Late.","id":1})", 200);
        QCoro::Task<void> asking = state->ask(u"Why?"_s);
        // Destroys the state while its coroutine waits for the answer 200 ms away. The coroutine
        // still runs to its end below and must not touch the state's members by then.
        state.reset();
        runTask(std::move(asking));
        QCOMPARE(service->countTo(kAssistance), 1);
    }
};

QTEST_GUILESS_MAIN(TestUnitAssistantState)
#include "tst_unit_assistant_state.moc"
