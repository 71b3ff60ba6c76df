// The notes, report and membership pages against the fake learning service.

#include "core/session/api_exception.h"
#include "gui/courses/course_detail_page.h"
#include "gui/dialog_driver.h"
#include "gui/named_child.h"
#include "gui/online/account_pages.h"
#include "gui/online/learning_commerce_page.h"
#include "gui/online/learning_groups_page.h"
#include "gui/online/learning_notes_page.h"
#include "gui/online/learning_report_page.h"
#include "gui/online/learning_tools_page.h"
#include "gui/online/offline_courses_page.h"
#include "gui/online/scenes_page.h"
#include "gui/page_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

// Paths are given without a query. `requestsTo(kNotes)` also finds targets such as
// `/api/v1/learning/notes?q`, while a longer path such as `/notes/1` is counted apart. Requests of
// different methods to one path share a list, in the order they arrived.
const QString kNotes = u"/api/v1/learning/notes"_s;
const QString kReport = u"/api/v1/learning/report"_s;
const QString kGoal = u"/api/v1/learning/goal"_s;
const QString kCommerce = u"/api/v1/learning/commerce"_s;
const QString kGroups = u"/api/v1/learning/groups"_s;

// `groupExtra` is pasted inside the `group` object after its title, so it must be empty or start
// with a comma, as in `,"join_code":"ABC123"`. Of the two assignments, the first has a due date
// and one learner's progress and the second has neither, which lets a test check both forms of the
// row.
QByteArray groupDetail(const QByteArray& groupExtra)
{
    return R"({"group":{"id":12,"title":"晨读小组")" + groupExtra + R"(},)"
           R"("assignments":[{"title":"第一周","mode":"typing","target_units":20,"due_at":"2026-12-24",)"
           R"("progress":[{"username":"amy","independent_units":12}],"course_title":"旅行英语","course_id":5},)"
           R"({"title":"听写挑战","mode":"dictation","target_units":10,"progress":[],"course_title":"商务英语","course_id":6}],)"
           R"("leaderboard":[{"username":"li","independent_units":30},{"username":"amy","independent_units":12}]})";
}

// An odd id makes a note from "ai", an even one a note from "me". Without a course the `course_id`
// field is missing altogether, while the course title stays.
QByteArray note(int id, bool withCourse)
{
    return R"({"id":)" + QByteArray::number(id) + R"(,"course_title":"旅行英语","source":")" + (id % 2 ? "ai" : "me")
        + R"(","sentence":"Where is the station?","translation":"车站在哪里？","content":"问路的常用句。")"
        + (withCourse ? R"(,"course_id":5)" : "") + "}";
}

// `goal` is pasted in as a JSON value, so it must be a complete object, `{}` included. The other
// figures are fixed and the expected labels are worked out from them: 125 seconds today, 6
// independent correct answers, and 10 attempts of which 2 were assisted. The oldest day of the
// history has no attempts.
QByteArray reportJson(const QByteArray& goal)
{
    return R"({"today":{"date":"2026-12-17","attempts":10,"assisted_attempts":2,"independent_correct":6,"independent_units":4,"seconds":125},)"
           R"("goal":)" + goal + R"(,"streak_days":3,"pending_reviews":8,)"
           R"("history":[{"date":"2026-12-15","attempts":0,"seconds":0},{"date":"2026-12-16","attempts":5,"assisted_attempts":1,"independent_units":2,"seconds":90},)"
           R"({"date":"2026-12-17","attempts":10,"assisted_attempts":2,"independent_units":4,"seconds":125}]})";
}

// Needs no null check: `namedChild` ends the run with the missing name when there is no such
// label.
QString label(const QWidget& root, const QString& name)
{
    return namedChild<QLabel>(root, name)->text();
}

// The navigator takes the page over. The returned pointer is good until the page is popped, since
// popping destroys it, as `closedPagesLeaveNothingBehind` checks.
template <typename Page>
Page* open(PageFixture& f)
{
    auto* page = new Page;
    f.navigator()->push(page);
    return page;
}

} // namespace

// Each test has its own `PageFixture`, and with it a fake service whose replies and request counts
// start afresh. Replies are scripted before the action that fetches them. Several `on` calls for
// one route are answered in turn and the last keeps answering, which the refresh in
// `reportGoalIsValidatedThenSaved` relies on. Most waiting is done with the QTRY macros, which run
// the event loop while they poll.
class TestAccountPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The tools menu opens every account page once they are registered.
    void toolsMenuOpensTheAccountPages()
    {
        // The pages are registered before the menu is created, and nobody signs in: the entries
        // have to be enabled for a guest too.
        PageFixture f;
        registerAccountPages(f.root->pages());
        LearningToolsPage::registerPage(f.root->pages());
        QWidget* menu = f.root->pages().createPushed(PageSlot::learningTools);
        f.navigator()->push(menu);
        QTRY_VERIFY(menu->isVisible());
        // Pairs each button's object name with the meta object of the page it must open. Comparing
        // meta object pointers demands that exact class; a base class or a subclass would not
        // match.
        const QList<std::pair<QString, const QMetaObject*>> entries{
            {u"tool-insights"_s, &LearningReportPage::staticMetaObject},
            {u"tool-edit_note"_s, &LearningNotesPage::staticMetaObject},
            {u"tool-record_voice_over"_s, &ScenesPage::staticMetaObject},
            {u"tool-groups"_s, &LearningGroupsPage::staticMetaObject},
            {u"tool-receipt_long"_s, &LearningCommercePage::staticMetaObject},
            {u"tool-offline_pin"_s, &OfflineCoursesPage::staticMetaObject},
        };
        for (const auto& [entry, type] : entries) {
            auto* button = namedChild<QPushButton>(*menu, entry);
            QVERIFY2(button->isEnabled(), qPrintable(entry));
            button->click();
            QTRY_VERIFY(f.navigator()->top() != menu);
            QCOMPARE(f.navigator()->top()->metaObject(), type);
            f.navigator()->pop();
            // The menu has to be on top again before the next entry is clicked; otherwise the wait
            // for "not the menu" would be satisfied by the page that is still closing.
            QTRY_COMPARE(f.navigator()->top(), menu);
        }
    }

    // Every account page, opened and closed, leaves nothing behind: what it built goes with it
    // (the AddressSanitizer build reports a leak at exit).
    void closedPagesLeaveNothingBehind()
    {
        PageFixture f;
        // Factories rather than pages, so that one page exists at a time and each is created just
        // before it is pushed.
        const QList<std::function<OwnedLearningPage*()>> pages{
            [] { return new LearningReportPage; },  [] { return new LearningNotesPage; },
            [] { return new ScenesPage; },          [] { return new LearningGroupsPage; },
            [] { return new LearningCommercePage; }, [] { return new OfflineCoursesPage; },
        };
        for (const auto& make : pages) {
            // QPointer turns null when the page is destroyed, so the last check of the loop tests
            // the deletion itself. It polls because the deletion may need another turn of the
            // event loop after `pop()`.
            QPointer<OwnedLearningPage> page = make();
            f.navigator()->push(page);
            QTRY_VERIFY(page->isVisible());
            // A guest's scenes load the public list: let it end, so no request outlives the test.
            QTRY_VERIFY(!page->pageState().loading());
            f.navigator()->pop();
            QTRY_VERIFY(!page);
        }
    }

    // ---- notes

    void notesPageThroughTheList()
    {
        PageFixture f;
        f.signIn();
        // Two replies for the same route, served in order: the first page of notes says there are
        // more, the second leaves `has_more` out, which the page must take as the end of the list.
        f.service.on("GET", kNotes, ScriptedResponse::json(200, "{\"items\":[" + note(1, true) + "," + note(2, false) + "],\"has_more\":true}"));
        f.service.on("GET", kNotes, ScriptedResponse::json(200, "{\"items\":[" + note(3, true) + "]}"));
        auto* page = open<LearningNotesPage>(f);
        QTRY_COMPARE(page->state().notes().size(), 2);
        // With no search text the target carries a bare `q`, without an equals sign.
        QCOMPARE(f.service.requestsTo(kNotes).first().target, u"/api/v1/learning/notes?q"_s);
        QCOMPARE(f.service.requestsTo(kNotes).first().header("authorization"), QByteArray("Bearer access-1"));
        const QWidget* first = namedChild(*page, u"notes-note-0"_s);
        // Note 1 is odd and so comes from "ai"; note 2 is even and comes from "me". The same two
        // notes differ in their course id, so one has the button that opens the course and the
        // other must not.
        QCOMPARE(label(*first, u"notes-note-source"_s), u"旅行英语 · AI 讲解"_s);
        QCOMPARE(label(*namedChild(*page, u"notes-note-1"_s), u"notes-note-source"_s), u"旅行英语 · 我的笔记"_s);
        QVERIFY(first->findChild<QPushButton*>(u"notes-note-open"_s));
        QVERIFY(!namedChild(*page, u"notes-note-1"_s)->findChild<QPushButton*>(u"notes-note-open"_s));
        auto* more = namedChild<QPushButton>(*page, u"notes-more"_s);
        QVERIFY(more->isVisible());
        more->click();
        QTRY_COMPARE(page->state().notes().size(), 3);
        // `before` carries the id of the last note already listed, here 2, and the reply is
        // appended: 2 notes become 3.
        QCOMPARE(f.service.requestsTo(kNotes).last().target, u"/api/v1/learning/notes?q&before=2"_s);
        QCOMPARE(page->state().notes().last().id, u"3"_s);
        QVERIFY(!more->isVisible());
    }

    void notesSearchJoinsWordsWithPlus()
    {
        PageFixture f;
        f.signIn();
        f.service.onJson("GET", kNotes, 200, R"({"items":[]})");
        auto* page = open<LearningNotesPage>(f);
        // Both waits are needed: the count rises as soon as the service sees the request, while
        // `loading()` ends when the page has dealt with the answer.
        QTRY_COMPARE(f.service.countTo(kNotes), 1);
        QTRY_VERIFY(!page->state().loading());
        QVERIFY(namedChild(*page, u"notes-empty"_s)->isVisible());
        namedChild<QLineEdit>(*page, u"notes-search"_s)->setText(u"good morning"_s);
        // The search runs on the click. One more request is expected in total, so filling in the
        // field must not send one of its own.
        namedChild<QPushButton>(*page, u"notes-search-button"_s)->click();
        QTRY_COMPARE(f.service.countTo(kNotes), 2);
        QCOMPARE(f.service.requestsTo(kNotes).last().target, u"/api/v1/learning/notes?q=good+morning"_s);
    }

    void notesDeleteAsksFirst()
    {
        PageFixture f;
        f.signIn();
        f.service.onJson("GET", kNotes, 200, "{\"items\":[" + note(1, true) + "," + note(2, true) + "]}");
        f.service.onJson("DELETE", kNotes + u"/1"_s, 200, "{}");
        auto* page = open<LearningNotesPage>(f);
        QTRY_COMPARE(page->state().notes().size(), 2);
        // The answers are used in the order given: the first dialog is declined, the second
        // confirmed. Both are queued before the click that opens a dialog.
        DialogDriver dialogs;
        dialogs.click(u"notes-delete-dialog-keep"_s);
        dialogs.click(u"notes-delete-dialog-yes"_s);
        namedChild<QPushButton>(*namedChild(*page, u"notes-note-0"_s), u"notes-note-delete"_s)->click();
        QTRY_COMPARE(dialogs.titles.size(), 1);
        // The title is recorded while the dialog may still be open, so its disappearance is
        // awaited before checking that nothing was sent.
        QTRY_VERIFY(!page->findChild<QDialog*>());
        QCOMPARE(f.service.countTo(kNotes + u"/1"_s), 0);
        // The row is looked up again by its position. After the refusal, note 1 must still be at
        // index 0.
        namedChild<QPushButton>(*namedChild(*page, u"notes-note-0"_s), u"notes-note-delete"_s)->click();
        // Goes from 2 to 1 without a new list from the service: the page removes the note from the
        // list it holds.
        QTRY_COMPARE(page->state().notes().size(), 1);
        QCOMPARE(dialogs.titles, (QStringList{u"删除学习笔记？"_s, u"删除学习笔记？"_s}));
        QCOMPARE(f.service.requestsTo(kNotes + u"/1"_s).first().method, QByteArray("DELETE"));
        QCOMPARE(page->state().notes().first().id, u"2"_s);
        QCOMPARE(f.service.countTo(kNotes), 1);   // no fetch follows
    }

    // First a guest, who gets the sign-in prompt and causes no request, then a signed-in learner
    // whose fetch fails.
    void notesFailureAndGuest()
    {
        PageFixture f;
        auto* guestPage = open<LearningNotesPage>(f);
        QTRY_VERIFY(guestPage->isVisible());
        QVERIFY(namedChild(*guestPage, u"notes-sign-in"_s)->isVisible());
        QCOMPARE(f.service.countTo(kNotes), 0);
        // The guest's page is closed before signing in, so the request that follows comes from the
        // second page.
        f.navigator()->pop();

        f.signIn();
        f.service.on("GET", kNotes, ScriptedResponse::error(500, "SERVER_ERROR"));
        auto* page = open<LearningNotesPage>(f);
        QTRY_VERIFY(page->state().error().has_value());
        // The expected text is taken from the same mapping of error codes, so a change of wording
        // does not break the test. The label below must show that same text.
        QCOMPARE(*page->state().error(), ApiException::userMessageFor(u"SERVER_ERROR"_s));
        QCOMPARE(label(*page, u"notes-error"_s), *page->state().error());
    }

    // ---- report

    void reportShowsTodayAndHistory()
    {
        PageFixture f;
        f.signIn();
        f.service.onJson("GET", kReport, 200, reportJson(R"({"target_units":8,"target_minutes":10})"));
        auto* page = open<LearningReportPage>(f);
        QTRY_VERIFY(page->state().report().has_value());
        // 30 days is the period a newly opened page asks for.
        QCOMPARE(f.service.requestsTo(kReport).first().target, u"/api/v1/learning/report?days=30"_s);
        QCOMPARE(label(*page, u"report-heading"_s), u"今日目标 · 2026-12-17"_s);
        // The expected labels follow from `reportJson`: 4 independent units against a goal of 8,
        // and 125 / 60 = 2.08 minutes, shown as 2.1.
        QCOMPARE(label(*page, u"report-units"_s), u"独立答对 4 / 8 句"_s);
        QCOMPARE(label(*page, u"report-minutes"_s), u"有效学习 2.1 / 10 分钟"_s);
        auto* units = namedChild<QProgressBar>(*page, u"report-units-bar"_s);
        // 4 of 8 is half, and comparing with half the maximum keeps the test free of the scale the
        // bar uses.
        QCOMPARE(units->value(), units->maximum() / 2);
        // Assisted attempts are taken out before dividing: 6 / (10 - 2) = 75%. Dividing by all 10
        // attempts would give 60%.
        QCOMPARE(label(*page, u"report-accuracy"_s), u"独立正确率 75%"_s);
        QCOMPARE(label(*page, u"report-streak"_s), u"连续 3 天"_s);
        QCOMPARE(label(*page, u"report-pending"_s), u"待巩固 8 项"_s);
        QCOMPARE(namedChild<QLineEdit>(*page, u"report-target-units"_s)->text(), u"8"_s);
        // Newest first, days without practice left out.
        QCOMPARE(label(*namedChild(*page, u"report-day-0"_s), u"report-day-date"_s), u"2026-12-17"_s);
        // The second row is 2026-12-16, with 2 units and 90 / 60 = 1.5 minutes. 2026-12-15 has no
        // attempts and gets no row, so index 2 must not exist.
        QCOMPARE(label(*namedChild(*page, u"report-day-1"_s), u"report-day-figures"_s), u"独立答对 2 句\n1.5 分钟"_s);
        QVERIFY(!page->findChild<QWidget*>(u"report-day-2"_s));
    }

    // A goal of zero and a goal without any fields must behave alike.
    void reportWithGoalZeroShowsEmptyBars_data()
    {
        QTest::addColumn<QByteArray>("goal");
        QTest::newRow("zero") << QByteArray(R"({"target_units":0,"target_minutes":0})");
        QTest::newRow("empty") << QByteArray("{}");
    }
    void reportWithGoalZeroShowsEmptyBars()
    {
        QFETCH(QByteArray, goal);
        PageFixture f;
        f.signIn();
        f.service.onJson("GET", kReport, 200, reportJson(goal));
        auto* page = open<LearningReportPage>(f);
        QTRY_VERIFY(page->state().report().has_value());
        // 4 units and 125 seconds were done, so a share of the goal would mean dividing by zero.
        // The bars are expected to stand at 0 and the rest of the report to be shown as usual.
        QCOMPARE(namedChild<QProgressBar>(*page, u"report-units-bar"_s)->value(), 0);
        QCOMPARE(namedChild<QProgressBar>(*page, u"report-minutes-bar"_s)->value(), 0);
        QVERIFY(namedChild(*page, u"report-content"_s)->isVisible());
    }

    // Covers one save that is refused and one that goes through, the second at the upper bounds of
    // both fields, 200 and 180.
    void reportGoalIsValidatedThenSaved()
    {
        PageFixture f;
        f.signIn();
        f.service.on("GET", kReport, ScriptedResponse::json(200, reportJson(R"({"target_units":8,"target_minutes":10})")));
        f.service.onJson("PATCH", kGoal, 200, "{}");
        auto* page = open<LearningReportPage>(f);
        QTRY_VERIFY(page->state().report().has_value());
        auto* unitsField = namedChild<QLineEdit>(*page, u"report-target-units"_s);
        auto* minutesField = namedChild<QLineEdit>(*page, u"report-target-minutes"_s);
        // `setText` is not held back by an input validator as typing is, so 201 gets into the
        // field and the check made on saving has to catch it.
        unitsField->setText(u"201"_s);
        namedChild<QPushButton>(*page, u"report-save"_s)->click();
        // Compared at once, without waiting: the refusal is set during the click itself, and no
        // PATCH goes out.
        QCOMPARE(page->state().error(), std::optional(u"目标需为1–200句、1–180分钟"_s));
        QCOMPARE(f.service.countTo(kGoal), 0);

        // Scripted before the click because a successful save fetches the report again. The new
        // figures let the test tell the reloaded goal from the old one.
        f.service.on("GET", kReport, ScriptedResponse::json(200, reportJson(R"({"target_units":200,"target_minutes":180})")));
        unitsField->setText(u"200"_s);
        minutesField->setText(u"180"_s);
        namedChild<QPushButton>(*page, u"report-save"_s)->click();
        QTRY_COMPARE(f.service.countTo(kReport), 2);
        QTRY_VERIFY(!page->state().saving() && !page->state().loading());
        const QByteArray body = f.service.requestsTo(kGoal).first().body;
        // The offset in minutes is worked out from the clock of the machine running the test, so
        // the check holds in any time zone: at UTC+8 it is 28800 / 60 = 480.
        const int offset = QDateTime::currentDateTime().offsetFromUtc() / 60;
        // The body is compared byte for byte, so the order of the fields and the absence of spaces
        // count as well.
        QCOMPARE(body, R"({"target_units":200,"target_minutes":180,"utc_offset_minutes":)" + QByteArray::number(offset) + "}");
        QCOMPARE(page->state().notice(), std::optional(u"每日目标已保存"_s));
        // The message from the refused save must be gone once a save succeeds.
        QVERIFY(!page->state().error());
        // A refresh replaces what was typed with the saved goal.
        unitsField->setText(u"12"_s);
        // No further reply is scripted, so the service repeats the last one, with its goal of 200.
        namedChild<QToolButton>(*page, u"report-refresh"_s)->click();
        QTRY_COMPARE(f.service.countTo(kReport), 3);
        QTRY_COMPARE(unitsField->text(), u"200"_s);
    }

    // The goal fields take digits only, and no number above their bound, as the learner types.
    void reportGoalFieldsTakeDigitsInRange()
    {
        PageFixture f;
        f.signIn();
        f.service.on("GET", kReport, ScriptedResponse::json(200, reportJson(R"({"target_units":8,"target_minutes":10})")));
        auto* page = open<LearningReportPage>(f);
        QTRY_VERIFY(page->state().report().has_value());
        auto* unitsField = namedChild<QLineEdit>(*page, u"report-target-units"_s);
        auto* minutesField = namedChild<QLineEdit>(*page, u"report-target-minutes"_s);
        // The fields already hold the loaded goal, 8 and 10, and typed digits would be added to
        // it.
        unitsField->clear();
        QTest::keyClicks(unitsField, u"1a2-,x0"_s);
        // Key by key, "a", "-", "," and "x" are refused and 1, 2 and 0 remain, giving 120, which
        // is within the bound of 200.
        QCOMPARE(unitsField->text(), u"120"_s);
        minutesField->clear();
        QTest::keyClicks(minutesField, u"999"_s);
        // The third 9 would make 999, above 180, so that key is refused and 99 stays. The bound
        // itself, 180, can be typed, as the next lines show.
        QCOMPARE(minutesField->text(), u"99"_s);
        minutesField->clear();
        QTest::keyClicks(minutesField, u"180"_s);
        QCOMPARE(minutesField->text(), u"180"_s);
    }

    void reportPeriodReloads()
    {
        PageFixture f;
        f.signIn();
        f.service.onJson("GET", kReport, 200, reportJson(R"({"target_units":8,"target_minutes":10})"));
        auto* page = open<LearningReportPage>(f);
        QTRY_VERIFY(page->state().report().has_value());
        auto* period = namedChild<QComboBox>(*page, u"report-period"_s);
        QCOMPARE(period->currentText(), u"最近 30 天"_s);
        // QComboBox emits `activated` when the user makes a choice, not when code sets the index,
        // so the test emits it by hand. The first entry stands for 7 days.
        period->setCurrentIndex(0);
        Q_EMIT period->activated(0);
        QTRY_COMPARE(f.service.countTo(kReport), 2);
        QCOMPARE(f.service.requestsTo(kReport).last().target, u"/api/v1/learning/report?days=7"_s);
        QCOMPARE(page->state().days(), 7);
    }

    void reportFailureKeepsTheLastReport()
    {
        PageFixture f;
        f.signIn();
        f.service.on("GET", kReport, ScriptedResponse::json(200, reportJson(R"({"target_units":8,"target_minutes":10})")));
        auto* page = open<LearningReportPage>(f);
        QTRY_VERIFY(page->state().report().has_value());
        // The failure is scripted after the first report has arrived, so it is the refresh that
        // meets it.
        f.service.on("GET", kReport, ScriptedResponse::error(500, "SERVER_ERROR"));
        namedChild<QToolButton>(*page, u"report-refresh"_s)->click();
        QTRY_VERIFY(page->state().error().has_value());
        QCOMPARE(*page->state().error(), ApiException::userMessageFor(u"SERVER_ERROR"_s));
        // The error comes in addition to the report loaded before; neither the data nor the
        // content on screen may be cleared by it.
        QVERIFY(page->state().report().has_value());
        QVERIFY(namedChild(*page, u"report-content"_s)->isVisible());
    }

    // ---- groups

    void groupsGuestCannotCreateOrJoin()
    {
        // Without signing in the prompt is shown, both actions are disabled and the list is not
        // fetched.
        PageFixture f;
        auto* page = open<LearningGroupsPage>(f);
        QTRY_VERIFY(page->isVisible());
        QVERIFY(namedChild(*page, u"groups-sign-in"_s)->isVisible());
        QVERIFY(!namedChild<QPushButton>(*page, u"groups-create-button"_s)->isEnabled());
        QVERIFY(!namedChild<QPushButton>(*page, u"groups-join"_s)->isEnabled());
        QCOMPARE(f.service.countTo(kGroups), 0);
    }

    // The fields keep their labels while the learner types; the buttons beside them stand as high.
    void groupsFieldsKeepTheirLabels()
    {
        PageFixture f;
        auto* page = open<LearningGroupsPage>(f);
        QTRY_VERIFY(page->isVisible());
        // Opens the part of the page with the fields for a new group, so that both rows can be
        // checked while visible.
        namedChild<QToolButton>(*page, u"groups-create-toggle"_s)->click();
        // Each row names a label, its field and the button beside it, followed by the text the
        // label must still show after typing.
        const struct {
            QString label, field, button, text;
        } rows[] = {{u"groups-title-label"_s, u"groups-title"_s, u"groups-create-button"_s, u"名称"_s},
                    {u"groups-code-label"_s, u"groups-code"_s, u"groups-join"_s, u"邀请码"_s}};
        for (const auto& row : rows) {
            auto* label = namedChild<QLabel>(*page, row.label);
            auto* field = namedChild<QLineEdit>(*page, row.field);
            auto* button = namedChild<QPushButton>(*page, row.button);
            QTRY_VERIFY(label->isVisible() && field->isVisible());
            QTest::keyClicks(field, u"abc"_s);
            QCOMPARE(label->text(), row.text);
            // Label and field may have different parents, so both are mapped to the page's
            // coordinates before the label's bottom edge is compared with the field's top edge.
            QVERIFY(label->mapTo(page, QPoint(0, label->height())).y() <= field->mapTo(page, QPoint(0, 0)).y());
            // Polled because the layout may give the button its final height in a later turn of
            // the event loop.
            QTRY_COMPARE(button->height(), field->height());
        }
    }

    void groupsCreateAndJoin()
    {
        PageFixture f;
        f.signIn();
        // The group is marked as not owned, so its row must lack the owner label that the created
        // group has further down.
        f.service.on("GET", kGroups, ScriptedResponse::json(200, R"([{"id":3,"title":"旧小组","member_count":4,"is_owner":false}])"));
        // Creating answers with a code, an expiry date and ownership, joining with the bare group.
        // The difference is what the last check of this test rests on.
        f.service.onJson("POST", kGroups, 200, groupDetail(R"(,"join_code":"ABC123","invite_expires_at":"2026-12-31","is_owner":true)"));
        f.service.onJson("POST", kGroups + u"/join"_s, 200, groupDetail(""));
        auto* page = open<LearningGroupsPage>(f);
        QTRY_COMPARE(page->state().groups().size(), 1);
        QCOMPARE(label(*namedChild(*page, u"groups-group-0"_s), u"groups-group-title"_s), u"旧小组 · 4 人"_s);
        QVERIFY(!namedChild(*page, u"groups-group-0"_s)->findChild<QLabel*>(u"groups-group-owner"_s));

        // An empty name is sent as it is, with the chosen kind.
        auto* kind = namedChild<QComboBox>(*page, u"groups-kind"_s);
        // As with the report's period, the choice is announced by hand, since setting the index
        // does not emit `activated`. Index 1 is the kind "class".
        kind->setCurrentIndex(1);
        Q_EMIT kind->activated(1);
        QCOMPARE(page->state().kind(), u"class"_s);
        // Creating a group is followed by a new fetch of the list; this reply has the new group in
        // second place, which is where the owner label is looked for.
        f.service.on("GET", kGroups, ScriptedResponse::json(200, R"([{"id":3,"title":"旧小组","member_count":4},{"id":12,"title":"晨读小组","member_count":1,"is_owner":true}])"));
        namedChild<QPushButton>(*page, u"groups-create-button"_s)->click();
        QTRY_COMPARE(page->state().groups().size(), 2);
        QTRY_VERIFY(!page->state().busy());
        // Requests to this path are listed together whatever their method: index 0 is the GET of
        // the opening page, index 1 the POST that created the group.
        QCOMPARE(f.service.requestsTo(kGroups).at(1).body, QByteArray(R"({"title":"","kind":"class"})"));
        QCOMPARE(label(*page, u"groups-group-heading"_s), u"晨读小组"_s);
        QCOMPARE(label(*page, u"groups-invite-code"_s), u"邀请码：ABC123"_s);
        QCOMPARE(label(*page, u"groups-invite-expiry"_s), u"有效期至 2026-12-31"_s);
        QVERIFY(page->findChild<QLabel*>(u"groups-owner-note"_s));
        QCOMPARE(label(*namedChild(*page, u"groups-group-1"_s), u"groups-group-owner"_s), u"我创建的"_s);

        // Joining trims the code; a longer code cannot be typed.
        auto* code = namedChild<QLineEdit>(*page, u"groups-code"_s);
        QCOMPARE(code->maxLength(), 24);
        // The spaces are removed from what is sent, not from the field, which must still hold the
        // text as entered.
        code->setText(u"  XYZ789 "_s);
        namedChild<QPushButton>(*page, u"groups-join"_s)->click();
        QTRY_COMPARE(f.service.countTo(kGroups + u"/join"_s), 1);
        QTRY_VERIFY(!page->state().busy());
        QCOMPARE(f.service.requestsTo(kGroups + u"/join"_s).first().body, QByteArray(R"({"code":"XYZ789"})"));
        QCOMPARE(code->text(), u"  XYZ789 "_s);
        // Without a code there is neither code, expiry nor renewal.
        QVERIFY(!page->findChild<QWidget*>(u"groups-invite"_s));
    }

    void groupsDetailAndLeaderboard()
    {
        PageFixture f;
        f.signIn();
        f.service.onJson("GET", kGroups, 200, R"([{"id":12,"title":"晨读小组","member_count":2}])");
        // The first detail says nothing about the leaderboard's visibility. Renewing the
        // invitation and each change of visibility answer with a whole group detail that replaces
        // the one shown.
        f.service.onJson("GET", kGroups + u"/12"_s, 200, groupDetail(R"(,"join_code":"ABC123","invite_expires_at":"2026-12-31")"));
        f.service.onJson("POST", kGroups + u"/12/invite"_s, 200, groupDetail(R"(,"join_code":"NEW456","invite_expires_at":"2027-01-07")"));
        f.service.on("PATCH", kGroups + u"/12/visibility"_s, ScriptedResponse::json(200, groupDetail(R"(,"leaderboard_visible":true)")));
        f.service.on("PATCH", kGroups + u"/12/visibility"_s, ScriptedResponse::json(200, groupDetail(R"(,"leaderboard_visible":false)")));
        auto* page = open<LearningGroupsPage>(f);
        QTRY_COMPARE(page->state().groups().size(), 1);
        QTest::mouseClick(namedChild(*page, u"groups-group-0"_s), Qt::LeftButton);
        // The next action waits until the page is no longer busy, here and after the later
        // requests, so that no click falls into a request still running.
        QTRY_VERIFY(page->state().detail().has_value() && !page->state().busy());
        QCOMPARE(f.service.requestsTo(kGroups + u"/12"_s).first().method, QByteArray("GET"));
        const QWidget* first = namedChild(*page, u"groups-assignment-0"_s);
        // The mode "typing" is shown as 中译英, and `target_units` gives the 20. amy's 12 units are
        // set against that same target below.
        QCOMPARE(label(*first, u"groups-assignment-goal"_s), u"中译英 · 独立答对 20 句"_s);
        QCOMPARE(label(*first, u"groups-assignment-due"_s), u"截止 2026-12-24"_s);
        QCOMPARE(label(*first, u"groups-assignment-progress"_s), u"amy：12 / 20"_s);
        QCOMPARE(namedChild<QPushButton>(*first, u"groups-assignment-course"_s)->text(), u"旅行英语 →"_s);
        // The second assignment comes without `due_at`, so it gets no label for the date rather
        // than an empty one.
        QVERIFY(!namedChild(*page, u"groups-assignment-1"_s)->findChild<QLabel*>(u"groups-assignment-due"_s));
        // The first row is li with 30 units, ahead of amy with 12.
        QCOMPARE(label(*namedChild(*page, u"groups-leader-0"_s), u"groups-leader-units"_s), u"30 句"_s);

        namedChild<QPushButton>(*page, u"groups-invite-renew"_s)->click();
        QTRY_COMPARE(label(*page, u"groups-invite-code"_s), u"邀请码：NEW456"_s);
        QTRY_VERIFY(!page->state().busy());

        // With no `leaderboard_visible` in the detail the learner counts as not taking part, so
        // the button offers to join.
        auto* toggle = namedChild<QPushButton>(*page, u"groups-leaderboard-toggle"_s);
        QCOMPARE(toggle->text(), u"自愿参加榜单"_s);
        toggle->click();
        // The button is looked up by name again instead of through `toggle`, because that pointer
        // belongs to the detail shown before the reply.
        QTRY_COMPARE(namedChild<QPushButton>(*page, u"groups-leaderboard-toggle"_s)->text(), u"退出榜单"_s);
        QTRY_VERIFY(!page->state().busy());
        // Each click sends the opposite of the current state: true while hidden, then false once
        // the reply has said visible.
        QCOMPARE(f.service.requestsTo(kGroups + u"/12/visibility"_s).first().body, QByteArray(R"({"visible":true})"));
        namedChild<QPushButton>(*page, u"groups-leaderboard-toggle"_s)->click();
        QTRY_COMPARE(f.service.countTo(kGroups + u"/12/visibility"_s), 2);
        QCOMPARE(f.service.requestsTo(kGroups + u"/12/visibility"_s).last().body, QByteArray(R"({"visible":false})"));
    }

    void groupsFailureKeepsTheList()
    {
        PageFixture f;
        f.signIn();
        f.service.onJson("GET", kGroups, 200, R"([{"id":12,"title":"晨读小组","member_count":2}])");
        f.service.on("POST", kGroups + u"/join"_s, ScriptedResponse::error(404, "NOT_FOUND"));
        auto* page = open<LearningGroupsPage>(f);
        QTRY_COMPARE(page->state().groups().size(), 1);
        // No code has been entered, yet the request still goes out: the error expected next is the
        // one the service answers with.
        namedChild<QPushButton>(*page, u"groups-join"_s)->click();
        QTRY_VERIFY(page->state().error().has_value());
        QCOMPARE(*page->state().error(), ApiException::userMessageFor(u"NOT_FOUND"_s));
        // The list loaded before the failed join stays, and the page must not remain busy, or its
        // actions would stay blocked.
        QCOMPARE(page->state().groups().size(), 1);
        QVERIFY(!page->state().busy());
    }

    // ---- membership and orders

    void commerceShowsMembershipAndOrders()
    {
        PageFixture f;
        f.signIn();
        // The three orders cover the cases for the button that opens a course: pending with a
        // course, paid with a course, and paid without one. The second alone may have it.
        f.service.onJson("GET", kCommerce, 200,
                         R"({"channels":[],"orders":[{"title":"旅行英语","amount_cents":1990,"status":"pending","course_id":5},)"
                         R"({"title":"商务英语","amount_cents":500,"status":"paid","course_id":6},{"title":"年度会员","amount_cents":19900,"status":"paid"}]})");
        auto* page = open<LearningCommercePage>(f);
        QTRY_VERIFY(page->state().data().has_value());
        // Without `membership_expires_at` the membership counts as not taken out, and the empty
        // list of channels brings up the notice checked next.
        QCOMPARE(label(*page, u"commerce-membership"_s), u"尚未开通会员"_s);
        QVERIFY(namedChild(*page, u"commerce-closed"_s)->isVisible());
        const QWidget* pending = namedChild(*page, u"commerce-order-0"_s);
        // Amounts arrive in cents: 1990 becomes ¥19.90.
        QCOMPARE(label(*pending, u"commerce-order-detail"_s), u"¥19.90 · 等待付款"_s);
        QVERIFY(!pending->findChild<QPushButton*>(u"commerce-order-open"_s));
        QVERIFY(!namedChild(*page, u"commerce-order-2"_s)->findChild<QPushButton*>(u"commerce-order-open"_s));
        // The course page loads its course as it opens, so the reply has to be ready before the
        // click.
        f.service.onJson("GET", u"/api/v1/courses/6"_s, 200, R"({"course":{"id":6,"title":"商务英语"},"chapters":[]})");
        namedChild<QPushButton>(*namedChild(*page, u"commerce-order-1"_s), u"commerce-order-open"_s)->click();
        QTRY_VERIFY(qobject_cast<CourseDetailPage*>(f.navigator()->top()));
        // The id comes from the order clicked, not from its position: the order at index 1 has
        // course 6.
        QCOMPARE(qobject_cast<CourseDetailPage*>(f.navigator()->top())->courseId(), 6);
    }

    void commerceGuestAndFailure()
    {
        PageFixture f;
        auto* guestPage = open<LearningCommercePage>(f);
        QTRY_VERIFY(guestPage->isVisible());
        QVERIFY(namedChild(*guestPage, u"commerce-sign-in"_s)->isVisible());
        QVERIFY(namedChild(*guestPage, u"commerce-note"_s)->isVisible());
        // A guest may press refresh, but without an account it must not reach the service.
        namedChild<QToolButton>(*guestPage, u"commerce-refresh"_s)->click();
        QCOMPARE(f.service.countTo(kCommerce), 0);
        f.navigator()->pop();

        f.signIn();
        f.service.on("GET", kCommerce, ScriptedResponse::error(403, "FORBIDDEN"));
        auto* page = open<LearningCommercePage>(f);
        QTRY_VERIFY(page->state().error().has_value());
        QCOMPARE(*page->state().error(), ApiException::userMessageFor(u"FORBIDDEN"_s));
        // A failed fetch has to end the loading state as well as set the error.
        QVERIFY(!page->state().loading());
    }

    // Signing in as another learner while the page is shown drops the old account's answer.
    void anotherAccountDropsTheOldAnswer()
    {
        PageFixture f;
        f.signIn();
        // This answer is held back for 400 ms, which leaves time to change the account while the
        // request is under way. It has an expiry date, so it could be told apart if it were shown.
        f.service.onJson("GET", kCommerce, 200, R"({"membership_expires_at":"2027-01-01","channels":[],"orders":[]})", 400);
        auto* page = open<LearningCommercePage>(f);
        // Signing in again before this request had reached the service would leave no old answer
        // to drop.
        QTRY_COMPARE(f.service.countTo(kCommerce), 1);
        f.service.onJson("GET", kCommerce, 200, R"({"channels":[],"orders":[]})");
        // Another user id on the same open page must cause a second fetch, without the page being
        // opened again.
        f.signIn(R"({"id":8,"username":"li"})");
        QTRY_COMPARE(f.service.countTo(kCommerce), 2);
        QTRY_VERIFY(page->state().data().has_value() && !page->state().loading());
        // The text for no membership belongs to the second reply; the first one's date,
        // 2027-01-01, must not appear. Dropping the old request must not show up as an error
        // either.
        QCOMPARE(label(*page, u"commerce-membership"_s), u"尚未开通会员"_s);
        QVERIFY(!page->state().error());
    }
};

QTEST_MAIN(TestAccountPages)
#include "tst_account_pages.moc"
