// The review page against the fake learning service: both lists at once, answers with their
// notices and reload, the answer's key across a lost reply, the standard plan and activation.

#include "core/session/api_client.h"
#include "gui/named_child.h"
#include "gui/online/review_page.h"
#include "gui/page_fixture.h"
#include "gui/ui/theme.h"
#include "gui/ui/app_root.h"
#include "gui/ui/notice.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

// These bare paths serve both to script replies and to count requests. The page adds a query such
// as "?limit=100", yet its requests are still found under the path alone.
const QString plans = u"/api/v1/review/plans"_s;
const QString due = u"/api/v1/review/vocabulary/due"_s;
// The path holds item id 8, so the answer tests press the buttons of "apple"; an answer to word 9
// would go unscripted.
const QString answers = u"/api/v1/review/vocabulary/items/8/answers"_s;

// Plan 2 leaves out is_active and intervals on purpose of coverage: the page must read it as
// inactive with 0 stages.
const QByteArray onePlan = R"({"items":[{"id":1,"name":"标准复习计划","is_active":true,"intervals":[1,2,3]},{"id":2,"name":"冲刺"}]})";
const QByteArray twoWords =
    R"({"items":[{"due_reason":"new","item":{"id":8,"word":"apple"}},{"due_reason":"incorrect","item":{"id":9,"word":"pear","review_progress":2}}]})";

} // namespace

// Drives the review page through its widgets, found by object name, and checks both what it shows
// and what reached the fake service. A test scripts the replies first, then calls open(), then
// waits with the QTRY macros, since replies arrive only while events run. Every test and data row
// gets its own signed-in fixture, so scripts and request counts never carry over.
class TestReviewPage : public QObject {
    Q_OBJECT

    std::unique_ptr<PageFixture> f;

    // The page works on the fixture's api, so replies, and any timeout, should be set before this
    // call. The page is handed to the navigator and not deleted here.
    ReviewPage* open()
    {
        auto* page = new ReviewPage(*f->api);
        f->navigator()->push(page);
        return page;
    }
    QString notice() const { return f->root->notices()->currentText(); }
    QPushButton* button(ReviewPage* page, qint64 item, const QString& name) const
    {
        // The lookup goes through the card first, because the answer buttons have the same names
        // in every card.
        return namedChild<QPushButton>(*namedChild(*page, u"review-due-"_s + QString::number(item)), name);
    }
    // The card's answer button exists and can be pressed.
    static bool answerable(ReviewPage* page, qint64 item)
    {
        // A missing card or button counts as "not answerable" instead of being dereferenced, so
        // this can be polled while the list is being replaced.
        auto* card = page->findChild<QWidget*>(u"review-due-"_s + QString::number(item));
        auto* b = card ? card->findChild<QPushButton*>(u"review-known"_s) : nullptr;
        return b && b->isEnabled();
    }

    static bool shown(QWidget* page, const QString& name)
    {
        // isVisible() is also false when a parent is hidden, so a widget that exists inside a
        // hidden section does not count as shown.
        auto* w = page->findChild<QWidget*>(name);
        return w && w->isVisible();
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<PageFixture>();
        f->signIn();
    }
    void cleanup() { f.reset(); }

    // Both lists are asked for at once: the due request arrives while the plans still wait.
    void loadsBothListsAtOnce()
    {
        // The 1500 ms delay is what proves the point: were the page to wait for the plans before
        // asking for the due words, the plans would already be in and the create button gone when
        // the checks below run.
        f->service.onJson("GET", plans, 200, onePlan, 1500);
        f->service.onJson("GET", due, 200, twoWords);
        auto* page = open();
        QTRY_COMPARE(f->service.countTo(due), 1);
        QCOMPARE(f->service.countTo(plans), 1);
        QVERIFY(namedChild(*page, u"review-loading"_s)->isVisible());
        QVERIFY(namedChild(*page, u"review-create-plan"_s)->isVisible());   // no plans yet
        // The plan chips below are checked without waiting, so they rely on the plans being in by
        // the time this card is visible.
        QTRY_VERIFY_WITH_TIMEOUT(shown(page, u"review-due-9"_s), 10000);
        QCOMPARE(f->service.requestsTo(due).at(0).target, u"/api/v1/review/vocabulary/due?include_new=true&limit=100"_s);
        QCOMPARE(f->service.requestsTo(plans).at(0).target, u"/api/v1/review/plans?limit=100"_s);
        QCOMPARE(namedChild<QLabel>(*page, u"review-due-count"_s)->text(), u"2"_s);
        QVERIFY(!namedChild<QPushButton>(*page, u"review-plan-1"_s)->isEnabled());
        // The text is derived from the scripted plan: intervals [1,2,3] make 3 stages, and
        // is_active adds the last part, which plan 2 lacks.
        QCOMPARE(namedChild<QPushButton>(*page, u"review-plan-1"_s)->text(), u"标准复习计划 · 3 阶段 · 已启用"_s);
        QCOMPARE(namedChild<QPushButton>(*page, u"review-plan-2"_s)->text(), u"冲刺 · 0 阶段"_s);
        QVERIFY(namedChild<QPushButton>(*page, u"review-create-plan"_s)->isHidden());
        const auto details = namedChild(*page, u"review-due-9"_s)->findChild<QLabel*>(u"review-due-detail"_s);
        QCOMPARE(details->text(), u"上次答错，立即重学 · 进度 2"_s);
    }

    // The active plan's chip cannot be pressed, yet it is drawn as the chosen one, not greyed.
    void activePlanChipReadsAsChosen_data()
    {
        QTest::addColumn<LocalMediaLayout>("layout");
        QTest::newRow("classic") << LocalMediaLayout::classic;
        QTest::newRow("cards") << LocalMediaLayout::cards;
    }
    void activePlanChipReadsAsChosen()
    {
        QFETCH(LocalMediaLayout, layout);
        // Replaces the fixture made by init(), which has the default layout. The new one is built
        // before the old one is destroyed, and it has to be signed in again.
        f = std::make_unique<PageFixture>(layout);
        f->signIn();
        f->service.onJson("GET", plans, 200, onePlan);
        f->service.onJson("GET", due, 200, twoWords);
        auto* page = open();
        QTRY_VERIFY(shown(page, u"review-plan-1"_s));
        auto* active = namedChild<QPushButton>(*page, u"review-plan-1"_s);
        auto* other = namedChild<QPushButton>(*page, u"review-plan-2"_s);
        QVERIFY(!active->isEnabled());
        // Samples one pixel close to the left edge at half height, to catch the chip's fill and
        // not its text. A chip 32 pixels high is read at (4, 16).
        const auto fill = [](QPushButton* chip) { return chip->grab().toImage().pixelColor(4, chip->height() / 2); };
        QCOMPARE(fill(active).rgb(), KorrinTheme::current().secondaryContainer.rgb());
        QVERIFY(fill(other).rgb() != KorrinTheme::current().secondaryContainer.rgb());
    }

    // At 420 px the answers go under their word and the exercise menu under the heading: nothing
    // runs past the right edge.
    void narrowPageKeepsEverythingInside()
    {
        f->service.onJson("GET", plans, 200, onePlan);
        f->service.onJson("GET", due, 200, twoWords);
        auto* page = open();
        f->resizeTo(420, 900);
        QTRY_VERIFY(shown(page, u"review-due-9"_s));
        // Global coordinates let widgets at different nesting depths be compared with one edge. A
        // page starting at x = 100 and 420 wide gives 520, and each right end must be at most
        // that.
        const int right = page->mapToGlobal(QPoint(page->width(), 0)).x();
        for (const QString& name : {u"review-exercise"_s, u"review-refresh"_s}) {
            auto* control = namedChild(*page, name);
            QTRY_VERIFY2(control->mapToGlobal(QPoint(control->width(), 0)).x() <= right, qPrintable(name));
        }
        for (QPushButton* answer : page->findChildren<QPushButton*>(u"review-known"_s))
            QTRY_VERIFY(answer->mapToGlobal(QPoint(answer->width(), 0)).x() <= right);
    }

    void failedLoadKeepsTheLists()
    {
        f->service.onJson("GET", plans, 200, onePlan);
        f->service.onJson("GET", due, 200, twoWords);
        auto* page = open();
        QTRY_VERIFY(shown(page, u"review-due-8"_s));
        // Only the due request now fails; the plans still answer with 200. The earlier cards must
        // stay even though the refresh could not replace them.
        f->service.on("GET", due, ScriptedResponse::error(500, "INTERNAL_ERROR"));
        namedChild<QToolButton>(*page, u"review-refresh"_s)->click();
        auto* error = namedChild<QLabel>(*page, u"review-error"_s);
        QTRY_VERIFY(error->isVisible());
        QVERIFY(!error->text().isEmpty());
        QTRY_VERIFY(shown(page, u"review-due-8"_s));
        QVERIFY(namedChild(*page, u"review-plan-2"_s)->isVisible());
    }

    void answersShowTheirNoticesAndReload_data()
    {
        QTest::addColumn<bool>("known");
        QTest::addColumn<QString>("text");
        QTest::newRow("known") << true << u"回答正确，进度 4"_s;
        QTest::newRow("unknown") << false << u"已加入待重学队列"_s;
    }

    void answersShowTheirNoticesAndReload()
    {
        QFETCH(bool, known);
        QFETCH(QString, text);
        f->service.onJson("GET", plans, 200, onePlan);
        f->service.onJson("GET", due, 200, twoWords);
        // The 300 ms delay keeps the answer in flight while the checks right after the click look
        // at the indicator and the disabled buttons.
        f->service.onJson("POST", answers, 200, R"({"review_progress":4})", 300);
        auto* page = open();
        QTRY_VERIFY(shown(page, u"review-due-8"_s));
        // The kind travels with the answer only.
        auto* kinds = namedChild<QComboBox>(*page, u"review-exercise"_s);
        QCOMPARE(kinds->currentText(), u"母语 → 目标语"_s);
        kinds->setCurrentIndex(2);
        // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user,
        // so the signal is sent by hand. Index 2 is the kind that appears as "spell" in the body.
        Q_EMIT kinds->activated(2);
        button(page, 8, known ? u"review-known"_s : u"review-unknown"_s)->click();
        // While it is in flight: the card's indicator, and no answer anywhere.
        QVERIFY(namedChild(*page, u"review-due-8"_s)->findChild<QWidget*>(u"review-answering"_s));
        // Answering word 8 locks word 9 as well, so a second answer cannot start before the first
        // is settled.
        QVERIFY(!button(page, 9, u"review-known"_s)->isEnabled());
        QTRY_COMPARE(notice(), text);
        // One request from opening the page and one from the reload after the answer. The buttons
        // must come back after that.
        QTRY_COMPARE(f->service.countTo(due), 2);
        QTRY_VERIFY(answerable(page, 9));
        const auto sent = f->service.requestsTo(answers);
        QCOMPARE(sent.size(), 1);
        // The body is compared byte for byte, so a change in field order or spacing fails here
        // too.
        QCOMPARE(sent.at(0).body, known ? QByteArray(R"({"exercise":"spell","correct":true})")
                                        : QByteArray(R"({"exercise":"spell","correct":false})"));
        // 36 characters is the length of a UUID in text with hyphens and without braces.
        QCOMPARE(sent.at(0).header("idempotency-key").size(), 36);
    }

    // A reply that never came keeps the key for the retry; a definite refusal does not.
    void retriedAnswerCarriesTheSameKey()
    {
        f->service.onJson("GET", plans, 200, onePlan);
        f->service.onJson("GET", due, 200, twoWords);
        // The client gives up after 400 ms while the reply takes 3000 ms, so the request reaches
        // the service but its outcome stays unknown to the page.
        f->api->setTimeout(std::chrono::milliseconds(400));
        f->service.on("POST", answers, ScriptedResponse::json(200, R"({"review_progress":1})", 3000));
        auto* page = open();
        QTRY_VERIFY(shown(page, u"review-due-8"_s));
        button(page, 8, u"review-known"_s)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!notice().isEmpty(), 10000);
        QCOMPARE(notice(), u"无法连接服务，请检查网络和服务器地址"_s);
        QTRY_VERIFY(answerable(page, 8));
        QCOMPARE(f->service.countTo(due), 1);   // no reload after a failure

        f->service.on("POST", answers, ScriptedResponse::error(409, "CONFLICT"));
        // Without this the notice of the first failure would still be up, and the wait for a
        // non-empty notice would pass before the refusal arrived.
        f->root->notices()->dismiss();
        button(page, 8, u"review-known"_s)->click();
        QTRY_VERIFY(!notice().isEmpty());
        QTRY_VERIFY(answerable(page, 8));

        f->service.onJson("POST", answers, 200, R"({"review_progress":1})");
        button(page, 8, u"review-known"_s)->click();
        QTRY_COMPARE(notice(), u"回答正确，进度 1"_s);
        // The three posts are the timed-out one, the refused one and the accepted one. The second
        // repeats the first's key, as the service may already have recorded that answer; the 409
        // settles the matter, so the third has a new key.
        QTRY_COMPARE(f->service.countTo(answers), 3);
        const auto sent = f->service.requestsTo(answers);
        QCOMPARE(sent.at(1).header("idempotency-key"), sent.at(0).header("idempotency-key"));
        QVERIFY(sent.at(2).header("idempotency-key") != sent.at(1).header("idempotency-key"));
    }

    void createsTheStandardPlanOnce()
    {
        f->service.onJson("GET", plans, 200, R"({"items":[]})");
        f->service.onJson("GET", due, 200, R"({"items":[]})");
        // The same path is scripted for GET and POST separately. The 400 ms delay leaves the
        // creation pending while the button is pressed again.
        f->service.onJson("POST", plans, 201, R"({"id":1})", 400);
        auto* page = open();
        QTRY_VERIFY(shown(page, u"review-due-empty"_s));
        QCOMPARE(namedChild<QLabel>(*page, u"review-due-count"_s)->text(), u"0"_s);
        QVERIFY(namedChild(*page, u"review-plans-empty"_s)->isVisible());
        auto* create = namedChild<QPushButton>(*page, u"review-create-plan"_s);
        create->click();
        QVERIFY(!create->isEnabled());
        // click() does nothing on a disabled button, so this second press must not lead to a
        // second post.
        create->click();
        // Swapped in before the wait below lets events run, so the reload that follows the
        // creation gets the plans and not the empty list.
        f->service.onJson("GET", plans, 200, onePlan);
        QTRY_COMPARE(notice(), u"标准复习计划已创建并启用"_s);
        QTRY_VERIFY(shown(page, u"review-plan-1"_s));
        const auto sent = f->service.requestsTo(plans);
        QList<QByteArray> posts;
        // Requests are recorded by path, so the loads of the list are mixed in and have to be
        // filtered out by method.
        for (const auto& r : sent)
            if (r.method == "POST")
                posts << r.body;
        // A mismatch returns from the test here, so at(0) below is never reached with an empty
        // list.
        QCOMPARE(posts.size(), 1);
        const json::Document body = json::parse(posts.at(0), u"bad"_s);
        QCOMPARE(json::member(body, "intervals")->Size(), 12u);
        // Only the start of the body is fixed: the name, the type and a first interval whose
        // progress counts from 1, not 0.
        QVERIFY(posts.at(0).startsWith(R"({"name":"标准复习计划","plan_type":1,"intervals":[{"review_progress":1,)"));
    }

    void activatesAnotherPlan()
    {
        f->service.onJson("GET", plans, 200, onePlan);
        f->service.onJson("GET", due, 200, twoWords);
        f->service.onJson("POST", u"/api/v1/review/plans/2/activate"_s, 200, "{}");
        auto* page = open();
        QTRY_VERIFY(shown(page, u"review-plan-2"_s));
        // Plan 1 is the active one and its chip is disabled, so plan 2 is the one that can be
        // pressed.
        namedChild<QPushButton>(*page, u"review-plan-2"_s)->click();
        QTRY_COMPARE(notice(), u"复习计划已启用"_s);
        // There is no retry here: the second request must have reached the service by the time the
        // notice is up.
        QCOMPARE(f->service.countTo(plans), 2);
        // The plan is named by the path alone, so nothing is sent in the body.
        QVERIFY(f->service.requestsTo(u"/api/v1/review/plans/2/activate"_s).at(0).body.isEmpty());
    }
};

QTEST_MAIN(TestReviewPage)
#include "tst_review_page.moc"
