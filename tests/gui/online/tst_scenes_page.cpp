// The scenes page for a guest and for a member, against the fake learning service.

#include "core/session/api_exception.h"
#include "gui/courses/sentence_listening_card.h"
#include "gui/named_child.h"
#include "gui/online/scenes_page.h"
#include "gui/page_fixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

const QString kPublic = u"/api/v1/public/scenes"_s;
const QString kCapabilities = u"/api/v1/learning/capabilities"_s;
const QString kOwn = u"/api/v1/learning/scenes"_s;

// The two scenes differ in what they carry: the cafe has an opening and two suggestions, while the
// hotel has no opening key and an empty suggestion list. One reply therefore covers both the page
// with a line to practise and the page without one.
const QByteArray kScenes =
    R"([{"key":"cafe","title":"咖啡店点单","description":"点一杯咖啡，问问甜点。","opening":"Hi! What can I get for you today?",)"
    R"("suggestions":["Could I get a latte, please?","What do you recommend?"]},)"
    R"({"key":"hotel","title":"酒店入住","description":"办理入住，询问早餐。","suggestions":[]}])";

// The turns are spliced in raw, so the caller passes turn objects joined by commas, or an empty
// string for a conversation without turns. The id is fixed at 41, which is why the tests script
// paths such as kOwn + "/41/turns".
QByteArray conversation(int revision, const QByteArray& turns)
{
    return R"({"session":{"id":41,"revision":)" + QByteArray::number(revision) + R"(},"turns":[)" + turns + "]}";
}

// Texts go into the JSON without escaping, so they must hold no quotes or backslashes. The id
// defaults to t-1; a second turn in the same conversation takes its own, such as t-2.
QByteArray turn(const QByteArray& learner, const QByteArray& assistant, const QByteArray& status, int revision,
                const QByteArray& id = "t-1")
{
    return R"({"learner":")" + learner + R"(","assistant":")" + assistant + R"(","status":")" + status + R"(","submission_id":")" + id
        + R"(","revision":)" + QByteArray::number(revision) + "}";
}

// Searches below the given widget, so names that repeat in rows, such as
// scenes-conversation-title, are read by passing the row as root.
QString label(const QWidget& root, const QString& name)
{
    return namedChild<QLabel>(root, name)->text();
}

// Gives the member back as JSON text, so a string keeps its quotes and a number has none: revision
// 0 reads as 0, the text as "A latte, please." with the quotes. A body that does not parse gives
// an empty array; in one that does, the key must exist.
QByteArray field(const QByteArray& body, const char* key)
{
    auto doc = json::tryParse(body);
    if (!doc)
        return {};
    return json::serialize(*json::member(*doc, key));
}

} // namespace

class TestScenesPage : public QObject {
    Q_OBJECT

    ScenesPage* open(PageFixture& f)
    {
        // The page starts loading by itself once it is pushed, so the replies have to be scripted
        // before open() is called.
        auto* page = new ScenesPage(SentenceListeningEnvironment{});
        f.navigator()->push(page);
        return page;
    }

    // Scripts the two replies that a member's page asks for on top of the public scenes; the
    // caller scripts kPublic itself. The capabilities decide whether the AI dialogue is offered,
    // and own is the JSON array of stored conversations.
    void scriptMember(PageFixture& f, bool ai, const QByteArray& own = "[]")
    {
        f.service.onJson("GET", kCapabilities, 200, ai ? R"({"ai_available":true})" : R"({"ai_available":false})");
        f.service.onJson("GET", kOwn, 200, own);
    }

private Q_SLOTS:
    void guestPractisesTheOpeningLine()
    {
        PageFixture f;
        f.service.onJson("GET", kPublic, 200, kScenes);
        ScenesPage* page = open(f);
        QTRY_COMPARE(page->state().scenes().size(), 2);
        QTRY_VERIFY(!page->state().loading());
        QCOMPARE(f.service.countTo(kPublic), 1);
        QVERIFY(!f.service.requestsTo(kPublic).first().hasHeader("authorization"));
        QCOMPARE(f.service.countTo(kCapabilities), 0);
        QVERIFY(!namedChild(*page, u"scenes-scene"_s)->isVisible());

        QTest::mouseClick(namedChild(*page, u"scenes-scene-0"_s), Qt::LeftButton);
        QCOMPARE(page->state().scene()->key, u"cafe"_s);
        QVERIFY(namedChild(*page, u"scenes-scene"_s)->isVisible());
        QCOMPARE(label(*page, u"scenes-scene-title"_s), u"咖啡店点单"_s);
        QCOMPARE(label(*page, u"scenes-line"_s), u"Hi! What can I get for you today?"_s);
        QVERIFY(page->listeningCard());
        QCOMPARE(page->listeningCard()->state().config().text, u"Hi! What can I get for you today?"_s);
        QVERIFY(!page->listeningCard()->state().config().mediaUrl);
        QCOMPARE(label(*page, u"scenes-ai-note"_s), u"登录后可以使用已配置的 AI 对话，当前可跟读场景表达。"_s);
        QVERIFY(!namedChild(*page, u"scenes-start"_s)->isVisible());
        QVERIFY(!namedChild(*page, u"scenes-send"_s)->isVisible());
        // A suggestion goes into the field, which a guest can still use.
        const auto chips = page->findChildren<QPushButton*>(u"scenes-chip"_s);
        // The chips share one object name, so they are told apart by position: index 1 is the
        // second suggestion of the cafe.
        QCOMPARE(chips.size(), 2);
        chips.at(1)->click();
        auto* input = namedChild<QPlainTextEdit>(*page, u"scenes-input"_s);
        QCOMPARE(input->toPlainText(), u"What do you recommend?"_s);
        QVERIFY(input->isEnabled());

        // A scene without an opening has no line and no card.
        QTest::mouseClick(namedChild(*page, u"scenes-scene-1"_s), Qt::LeftButton);
        QCOMPARE(page->state().scene()->key, u"hotel"_s);
        QVERIFY(!page->listeningCard());
        QVERIFY(!namedChild(*page, u"scenes-line"_s)->isVisible());
        // The field still held the cafe suggestion chosen above, so this shows that switching
        // scenes empties it.
        QVERIFY(input->toPlainText().isEmpty());
    }

    void memberWithoutAssistantSeesOnlyPractice()
    {
        PageFixture f;
        f.signIn();
        f.service.onJson("GET", kPublic, 200, kScenes);
        // The key cafe matches a listed scene and gone matches none, so the two rows exercise the
        // looked-up title and the general one.
        scriptMember(f, false, R"([{"id":41,"scene_key":"cafe","created_at":"2026-12-16 09:30"},{"id":42,"scene_key":"gone","created_at":"2026-12-15"}])");
        ScenesPage* page = open(f);
        QTRY_COMPARE(page->state().conversations().size(), 2);
        QCOMPARE(f.service.countTo(kPublic), 1);   // loaded once, not twice
        QCOMPARE(f.service.requestsTo(kCapabilities).first().header("authorization"), QByteArray("Bearer access-1"));
        QTest::mouseClick(namedChild(*page, u"scenes-scene-0"_s), Qt::LeftButton);
        QCOMPARE(label(*page, u"scenes-ai-note"_s), u"AI 对话暂未启用，可以先练习场景表达与跟读。"_s);
        QVERIFY(!namedChild(*page, u"scenes-start"_s)->isVisible());
        auto* toggle = namedChild<QToolButton>(*page, u"scenes-conversations-toggle"_s);
        QVERIFY(toggle->isVisible());
        QVERIFY(!namedChild(*page, u"scenes-conversations"_s)->isVisible());
        toggle->setChecked(true);
        QCOMPARE(label(*namedChild(*page, u"scenes-conversation-0"_s), u"scenes-conversation-title"_s), u"咖啡店点单"_s);
        QCOMPARE(label(*namedChild(*page, u"scenes-conversation-1"_s), u"scenes-conversation-title"_s), u"场景对话"_s);
    }

    void memberHoldsAConversation()
    {
        PageFixture f;
        f.signIn();
        f.service.onJson("GET", kPublic, 200, kScenes);
        scriptMember(f, true);
        f.service.onJson("POST", kOwn, 200, conversation(0, ""));
        ScenesPage* page = open(f);
        QTRY_VERIFY(page->state().aiAvailable());
        QTest::mouseClick(namedChild(*page, u"scenes-scene-0"_s), Qt::LeftButton);
        auto* start = namedChild<QPushButton>(*page, u"scenes-start"_s);
        QVERIFY(start->isVisible());
        // The page reads its conversations again after creating one. The GET reply is replaced
        // before the click, or the reload would still bring the empty list from scriptMember.
        f.service.onJson("GET", kOwn, 200, R"([{"id":41,"scene_key":"cafe","created_at":"now"}])");
        start->click();
        // Waiting for the conversation alone could end before the list has been read again, so the
        // end of busy is required too.
        QTRY_VERIFY(page->state().conversation().has_value() && !page->state().busy());
        QCOMPARE(f.service.requestsTo(kOwn).last().method, QByteArray("GET"));
        QCOMPARE(page->state().conversations().size(), 1);
        QVERIFY(!start->isVisible());
        // Requests are listed by path and not by method: index 0 is the GET from loading, 1 the
        // POST that creates the conversation, 2 the GET that reloads the list.
        QCOMPARE(f.service.requestsTo(kOwn).at(1).body, QByteArray(R"({"scene_key":"cafe"})"));

        // Blank input sends nothing.
        auto* input = namedChild<QPlainTextEdit>(*page, u"scenes-input"_s);
        auto* send = namedChild<QPushButton>(*page, u"scenes-send"_s);
        input->setPlainText(u"   "_s);
        send->click();
        // Read at once after the click; a request leaving late would still show up below, where
        // exactly two turns are expected.
        QCOMPARE(f.service.countTo(kOwn + u"/41/turns"_s), 0);

        // A failed send keeps the same turn for every retry and locks the field.
        const QString turns = kOwn + u"/41/turns"_s;
        f.service.on("POST", turns, ScriptedResponse::error(500, "SERVER_ERROR"));
        input->setPlainText(u"  A latte, please. "_s);
        send->click();
        QTRY_VERIFY(page->state().actionError().has_value() && !page->state().busy());
        QCOMPARE(*page->state().actionError(), ApiException::userMessageFor(u"SERVER_ERROR"_s) + u"。未完成的轮次会使用原内容重试。"_s);
        QVERIFY(page->state().pendingTurn().has_value());
        QCOMPARE(label(*page, u"scenes-action-error"_s), *page->state().actionError());
        QVERIFY(!namedChild(*page, u"scenes-error"_s)->isVisible());
        QCOMPARE(send->text(), u"重试原轮次"_s);
        QVERIFY(!input->isEnabled());
        f.service.on("POST", turns, ScriptedResponse::json(200, conversation(1, turn("A latte, please.", "Sure! Hot or iced?", "completed", 1))));
        send->click();
        QTRY_VERIFY(!page->state().pendingTurn() && !page->state().busy());
        const auto sent = f.service.requestsTo(turns);
        QCOMPARE(sent.size(), 2);
        // Equal bodies mean an equal submission id and revision, which lets a service recognise
        // the retry as the same turn even if it had stored the first attempt.
        QCOMPARE(sent[0].body, sent[1].body);
        QCOMPARE(field(sent[0].body, "revision"), QByteArray("0"));
        QCOMPARE(field(sent[0].body, "text"), QByteArray(R"("A latte, please.")"));
        QCOMPARE(label(*namedChild(*page, u"scenes-turn-0"_s), u"scenes-turn-learner"_s), u"我：A latte, please."_s);
        // The latest answer of the assistant takes the place of the opening, in the label and in
        // the listening card alike.
        QCOMPARE(label(*page, u"scenes-line"_s), u"Sure! Hot or iced?"_s);
        QCOMPARE(page->listeningCard()->state().config().text, u"Sure! Hot or iced?"_s);
        QVERIFY(input->toPlainText().isEmpty());
        QVERIFY(input->isEnabled());

        // Suggestions for one revision carry one id; the next accepted turn makes a new one.
        const QString feedback = kOwn + u"/41/feedback"_s;
        f.service.onJson("POST", feedback, 200, R"({"text":"Try: Could I have it iced?"})");
        auto* suggest = namedChild<QPushButton>(*page, u"scenes-suggest"_s);
        QVERIFY(suggest->isEnabled());
        suggest->click();
        QTRY_COMPARE(page->state().feedback(), std::optional(u"Try: Could I have it iced?"_s));
        QTRY_VERIFY(!page->state().busy());
        suggest->click();
        // The second reply has the same text as the first, so the feedback value cannot tell when
        // it has arrived; the request count can.
        QTRY_COMPARE(f.service.countTo(feedback), 2);
        QTRY_VERIFY(!page->state().busy());
        const auto asked = f.service.requestsTo(feedback);
        QCOMPARE(field(asked[0].body, "submission_id"), field(asked[1].body, "submission_id"));
        QCOMPARE(field(asked[0].body, "revision"), QByteArray("1"));
        f.service.on("POST", turns, ScriptedResponse::json(200, conversation(2, turn("A latte, please.", "Sure! Hot or iced?", "completed", 1) + ","
                                                                                    + turn("Iced.", "Coming up!", "completed", 2, "t-2"))));
        input->setPlainText(u"Iced."_s);
        send->click();
        QTRY_COMPARE(page->state().conversation()->revision, 2);
        QTRY_VERIFY(!page->state().busy());
        // The accepted turn drops the old suggestion, which belonged to revision 1.
        QVERIFY(!page->state().feedback());
        suggest->click();
        QTRY_COMPARE(f.service.countTo(feedback), 3);
        QVERIFY(field(f.service.requestsTo(feedback).last().body, "submission_id") != field(asked[0].body, "submission_id"));
    }

    void reopeningPreparesTheUnfinishedTurn()
    {
        PageFixture f;
        f.signIn();
        f.service.onJson("GET", kPublic, 200, kScenes);
        scriptMember(f, true, R"([{"id":41,"scene_key":"cafe","created_at":"2026-12-16"}])");
        // The session stands at revision 3 with one finished turn, while a second turn, t-9, is
        // still pending with revision 4 and no answer.
        f.service.onJson("GET", kOwn + u"/41"_s, 200,
                         conversation(3, turn("Hello.", "Hi there!", "completed", 3) + "," + turn("One tea.", "", "pending", 4, "t-9")));
        ScenesPage* page = open(f);
        QTRY_COMPARE(page->state().conversations().size(), 1);
        namedChild<QToolButton>(*page, u"scenes-conversations-toggle"_s)->setChecked(true);
        QTest::mouseClick(namedChild(*page, u"scenes-conversation-0"_s), Qt::LeftButton);
        QTRY_VERIFY(page->state().pendingTurn().has_value() && !page->state().busy());
        QCOMPARE(page->state().scene()->key, u"cafe"_s);
        // The retry is prepared with the session's revision 3, not the 4 on the pending turn, and
        // with the stored id and text, so sending it repeats the same submission.
        QCOMPARE(page->state().pendingTurn()->revision, 3);
        QCOMPARE(page->state().pendingTurn()->submissionId, u"t-9"_s);
        QCOMPARE(page->state().pendingTurn()->text, u"One tea."_s);
        QCOMPARE(namedChild<QPlainTextEdit>(*page, u"scenes-input"_s)->toPlainText(), u"One tea."_s);
        QCOMPARE(namedChild<QPushButton>(*page, u"scenes-send"_s)->text(), u"重试原轮次"_s);
        QVERIFY(!namedChild<QPushButton>(*page, u"scenes-suggest"_s)->isEnabled());
        // The pending turn has no answer yet, so the line is taken from the completed turn before
        // it.
        QCOMPARE(label(*page, u"scenes-line"_s), u"Hi there!"_s);
    }

    // Choosing a scene while the list loads leaves neither the bar nor a disabled refresh behind.
    void choosingASceneDuringALoad()
    {
        PageFixture f;
        f.service.onJson("GET", kPublic, 200, kScenes);
        ScenesPage* page = open(f);
        QTRY_COMPARE(page->state().scenes().size(), 2);
        QTRY_VERIFY(!page->state().loading());
        f.service.onJson("GET", kPublic, 200, kScenes, 400);
        auto* refresh = namedChild<QToolButton>(*page, u"scenes-refresh"_s);
        refresh->click();
        // Read right after the click without spinning the event loop, so the reload is known to be
        // running when the scene is chosen.
        QVERIFY(page->state().loading());
        QVERIFY(!refresh->isEnabled());
        QTest::mouseClick(namedChild(*page, u"scenes-scene-0"_s), Qt::LeftButton);
        QCOMPARE(page->state().scene()->key, u"cafe"_s);
        QTRY_VERIFY(!page->state().loading());
        QVERIFY(refresh->isEnabled());
        QVERIFY(!namedChild(*page, u"scenes-loading"_s)->isVisible());
        // One request from opening the page and one from the refresh; choosing a scene loads
        // nothing.
        QCOMPARE(f.service.countTo(kPublic), 2);
        QCOMPARE(page->state().scene()->key, u"cafe"_s);   // a load keeps the chosen scene
    }
};

QTEST_MAIN(TestScenesPage)
#include "tst_scenes_page.moc"
