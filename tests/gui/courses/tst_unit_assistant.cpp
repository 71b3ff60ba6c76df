// The unit assistant panel against the fake learning service.

#include "gui/named_child.h"
#include "gui/courses/unit_assistant.h"
#include "support/run_task.h"
#include "support/service_client.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

// Tests the unit assistant panel from both ends: what it shows, and which requests arrive at the
// fake service. init builds a client with its service and a course unit, makePanel puts a visible
// panel on them, and the tests press its controls by object name. A closed panel has asked nothing
// yet, so a test scripts the capabilities answer before calling expand(). Paths come from the
// constants of UnitAssistantState, so scripts and checks follow the panel's own addresses.
const QString kCapabilities = QString::fromLatin1(UnitAssistantState::capabilitiesPath);
const QString kAssistance = QString::fromLatin1(UnitAssistantState::assistancePath);
const QString kNotes = QString::fromLatin1(UnitAssistantState::notesPath);

} // namespace

// Each panel is a local of its test and so dies before cleanup drops the fixture, whose client it
// was given by reference.
class TestUnitAssistant : public QObject {
    Q_OBJECT

    std::unique_ptr<ServiceClient> fixture;
    // Points into fixture, which owns the service; it dangles from cleanup until the next init
    // sets it again.
    FakeLearningService* service = nullptr;
    std::shared_ptr<CourseUnit> unit;
    int logins = 0;

    // Needs init to have run, for the client and the unit. The panel is shown at once because
    // isVisible() on its children is false while their window is hidden. The callback counts the
    // requests to sign in.
    std::unique_ptr<UnitAssistant> makePanel(bool guest)
    {
        auto panel = std::make_unique<UnitAssistant>(*fixture->client, unit, guest, [this] { ++logins; });
        panel->resize(600, 700);
        panel->show();
        return panel;
    }

    template <typename T>
    static T* find(const QWidget& root, const QString& name)
    {
        return test_support::namedChild<T>(root, name);
    }

    static void expand(UnitAssistant& panel) { find<QToolButton>(panel, u"unit-assistant-toggle"_s)->click(); }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ServiceClient>();
        service = &fixture->service;
        unit = std::make_shared<CourseUnit>();
        unit->id = 11;
        unit->revision = 3;
        logins = 0;
    }
    void cleanup()
    {
        fixture.reset();
    }

    void aGuestIsOfferedTheSignIn()
    {
        auto panel = makePanel(true);
        QVERIFY(!find<QWidget>(*panel, u"unit-assistant-body"_s)->isVisible());
        expand(*panel);
        QVERIFY(panel->isExpanded());
        auto* login = find<QPushButton>(*panel, u"unit-assistant-login"_s);
        QVERIFY(login->isVisible());
        QVERIFY(!find<QPlainTextEdit>(*panel, u"unit-assistant-note"_s)->isVisible());
        login->click();
        QCOMPARE(logins, 1);
        // Gives a request that was merely queued the chance to go out, so the empty list below
        // means that a guest's panel asked for nothing.
        QCoreApplication::processEvents();
        QVERIFY(service->requests().isEmpty());
    }

    void expandingChecksAndAsks()
    {
        service->onJson("GET", kCapabilities, 200, R"({"ai_available":true})");
        // The text holds tags and an ampersand on purpose: they have to reach the label as plain
        // characters. The id r1 comes back later in the saved note.
        service->onJson("POST", kAssistance, 200, R"({"text":"<b>Hello</b> & welcome.","id":"r1"})", 100);
        service->onJson("POST", kNotes, 201, "{}");
        auto panel = makePanel(false);
        QCOMPARE(service->countTo(kCapabilities), 0);   // closed: nothing asked yet
        expand(*panel);
        // The state holds an optional, which keeps "not answered yet" apart from a plain no.
        QTRY_COMPARE(panel->state().aiAvailable(), std::optional(true));
        auto* question = find<QPlainTextEdit>(*panel, u"unit-assistant-question"_s);
        QVERIFY(question->isVisible());
        QCOMPARE(question->toPlainText(), u"请解释本句的用法，并给出一个简短的例子。"_s);
        QVERIFY(!find<QPushButton>(*panel, u"unit-assistant-recheck"_s)->isVisible());
        // No explanation yet: nothing to save from it.
        QVERIFY(!find<QPushButton>(*panel, u"unit-assistant-save-answer"_s)->isVisible());

        find<QPushButton>(*panel, u"unit-assistant-ask"_s)->click();
        // While the request runs, the fields and buttons wait.
        QVERIFY(panel->state().busy());
        QVERIFY(find<QProgressBar>(*panel, u"unit-assistant-busy"_s)->isVisible());
        QVERIFY(!question->isEnabled());
        QVERIFY(!find<QPushButton>(*panel, u"unit-assistant-save-note"_s)->isEnabled());
        QTRY_VERIFY(!panel->state().busy());
        auto* answer = find<QLabel>(*panel, u"unit-assistant-answer"_s);
        QCOMPARE(answer->textFormat(), Qt::PlainText);
        QCOMPARE(answer->text(), u"<b>Hello</b> & welcome."_s);
        // The suggested question was left as it stood, so the same sentence must be in the request
        // body.
        QCOMPARE(service->requestsTo(kAssistance).first().body.contains("\"question\":\"请解释本句的用法，并给出一个简短的例子。\""), true);

        auto* note = find<QPlainTextEdit>(*panel, u"unit-assistant-note"_s);
        // Typed before the explanation is saved, to show that the two kinds of note do not mix.
        note->setPlainText(u"keep me"_s);
        find<QPushButton>(*panel, u"unit-assistant-save-answer"_s)->click();
        QTRY_COMPARE(find<QLabel>(*panel, u"unit-assistant-notice"_s)->text(), u"已保存到学习笔记"_s);
        QCOMPARE(note->toPlainText(), u"keep me"_s);   // saving the explanation leaves the note alone
        // The explanation is saved by reference: empty content plus the id r1 from the scripted
        // answer. The words "keep me" must not be sent.
        QVERIFY(service->requestsTo(kNotes).first().body.contains("\"content\":\"\",\"ai_request_id\":\"r1\""));
    }

    void anOwnNoteEmptiesItsField()
    {
        service->onJson("GET", kCapabilities, 200, R"({"ai_available":false})");
        service->onJson("POST", kNotes, 201, "{}");
        auto panel = makePanel(false);
        expand(*panel);
        QTRY_VERIFY(find<QLabel>(*panel, u"unit-assistant-unavailable"_s)->isVisible());
        QVERIFY(!find<QPlainTextEdit>(*panel, u"unit-assistant-question"_s)->isVisible());
        // The check succeeded and said no, so there is nothing to repeat; only a failed check
        // offers the button.
        QVERIFY(!find<QPushButton>(*panel, u"unit-assistant-recheck"_s)->isVisible());
        auto* note = find<QPlainTextEdit>(*panel, u"unit-assistant-note"_s);
        // The blanks at both ends must be gone from the request, which is expected to carry "my
        // own words".
        note->setPlainText(u"  my own words  "_s);
        find<QPushButton>(*panel, u"unit-assistant-save-note"_s)->click();
        // The field is looked at only after the notice, since it is emptied once the note has been
        // saved.
        QTRY_COMPARE(find<QLabel>(*panel, u"unit-assistant-notice"_s)->text(), u"已保存到学习笔记"_s);
        QVERIFY(note->toPlainText().isEmpty());
        QVERIFY(service->requestsTo(kNotes).first().body.contains("\"content\":\"my own words\""));
    }

    void aFailedCheckOffersAnotherOne()
    {
        service->on("GET", kCapabilities, ScriptedResponse::error(500, "BROKEN"));
        auto panel = makePanel(false);
        expand(*panel);
        auto* recheck = find<QPushButton>(*panel, u"unit-assistant-recheck"_s);
        QTRY_VERIFY(find<QLabel>(*panel, u"unit-assistant-error"_s)->isVisible());
        QCOMPARE(find<QLabel>(*panel, u"unit-assistant-error"_s)->text(), u"请求未能完成"_s);
        QVERIFY(recheck->isVisible());
        // Replaces the failing answer before the click, so the second check gets through.
        service->onJson("GET", kCapabilities, 200, R"({"ai_available":true})");
        recheck->click();
        QTRY_VERIFY(find<QPlainTextEdit>(*panel, u"unit-assistant-question"_s)->isVisible());
        QVERIFY(!recheck->isVisible());
    }

    void fieldsKeepTheirLimits()
    {
        service->onJson("GET", kCapabilities, 200, R"({"ai_available":true})");
        auto panel = makePanel(false);
        expand(*panel);
        auto* question = find<QPlainTextEdit>(*panel, u"unit-assistant-question"_s);
        QTRY_VERIFY(question->isVisible());
        // Setting the text from code passes by the keyboard, so the limit has to hold for the
        // document itself. 1500 characters must come out cut to questionLimit.
        question->setPlainText(QString(1500, u'x'));
        QCOMPARE(question->toPlainText().size(), UnitAssistant::questionLimit);
        auto* note = find<QPlainTextEdit>(*panel, u"unit-assistant-note"_s);
        note->setPlainText(QString(12000, u'y'));
        QCOMPARE(note->toPlainText().size(), UnitAssistant::noteLimit);
    }
};

QTEST_MAIN(TestUnitAssistant)
#include "tst_unit_assistant.moc"
