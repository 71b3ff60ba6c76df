// The catalogue, the overview and the dictionary against the fake learning service.

#include "gui/courses/course_detail_page.h"
#include "gui/named_child.h"
#include "gui/online/courses_page.h"
#include "gui/online/dashboard_page.h"
#include "gui/online/dictionary_page.h"
#include "core/base/json.h"
#include "core/base/task.h"
#include "core/courses/offline_learning_store.h"
#include "core/session/secure_token_store.h"
#include "gui/page_fixture.h"
#include "gui/ui/notice.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

// Builds a catalogue answer whose ids start at 10, so coursesAnswer(3, false) holds courses 10, 11
// and 12. The first course alone has a lesson to resume, which changes the text of its button for
// a member. "more" becomes has_more and decides whether the next-page button is enabled.
QByteArray coursesAnswer(int count, bool more)
{
    QByteArray items;
    for (int i = 0; i < count; ++i)
        items += (i ? "," : "") + QByteArray(R"({"id":)") + QByteArray::number(10 + i)
            + R"(,"title":"课程)" + QByteArray::number(i) + R"(","category":"travel","level":"beginner","description":"d","lesson_count":8,"completed_count":3)"
            + (i == 0 ? R"(,"resume_lesson_id":5)" : "") + "}";
    return R"({"items":[)" + items + R"(],"has_more":)" + (more ? "true" : "false") + "}";
}

// English has two targets with Chinese second, and French has an empty list. The tests use the
// first to check which pair is chosen at the start and the second to check what happens when no
// pair is possible.
const QByteArray kLanguages =
    R"({"sources":[{"code":"en","chinese_name":"英语","targets":[{"code":"ja","name":"Japanese"},{"code":"zh","chinese_name":"中文"}]},)"
    R"({"code":"fr","name":"French","targets":[]}]})";

} // namespace

// Each test gets a fresh fixture with its own fake service, window and session. A test scripts the
// answers first, shows a page, then polls the page's state, because requests finish in the event
// loop. Scripting the same path again replaces the answer for later requests, and several tests
// use this to change what the service says halfway through.
class TestOnlinePages : public QObject {
    Q_OBJECT

    std::unique_ptr<PageFixture> f;

    // Makes the page the navigator's root and hands it back with its own type, so a test can build
    // and show it in one expression.
    template <typename T>
    T* show(T* page)
    {
        f->navigator()->setRoot(page);
        return page;
    }
    template <typename T = QWidget>
    T* find(QWidget* page, const QString& name) const { return namedChild<T>(*page, name); }

    // Gives the full targets, query included, in the order the requests came, so that at(1) is the
    // second query a test caused.
    QStringList targets(const QString& path) const
    {
        QStringList out;
        for (const auto& r : f->service.requestsTo(path))
            out.append(r.target);
        return out;
    }

    // A catalogue of 20 courses in a window short enough to scroll, the window active.
    CoursesPage* showLongCatalogue()
    {
        // The delay of 200 ms keeps the page loading long enough for a test to look at it in that
        // state. The same 20 courses are the answer for any offset.
        f->service.onJson("GET", u"/api/v1/public/courses"_s, 200, coursesAnswer(20, true), 200);
        auto* page = show(new CoursesPage);
        f->resizeTo(900, 600);
        f->window.activateWindow();
        // A window that stays inactive gives a warning and no failure, so the tests also run where
        // the platform does not activate windows.
        if (!QTest::qWaitForWindowActive(&f->window))
            qWarning("the window did not become active");
        return page;
    }

private Q_SLOTS:
    // Runs before each test function and each data row, so scripted answers and requests do not
    // carry over.
    void init() { f = std::make_unique<PageFixture>(); }
    void cleanup() { f.reset(); }

    // ---- the catalogue

    void guestQueriesThePublicCatalogue()
    {
        f->service.onJson("GET", u"/api/v1/public/courses"_s, 200, coursesAnswer(2, false));
        auto* page = show(new CoursesPage);
        QTRY_COMPARE(page->state().itemCount(), 2);
        const auto sent = f->service.requestsTo(u"/api/v1/public/courses"_s);
        // Filters without a value are sent as bare names with no equals sign, while favorites,
        // limit and offset have values from the start.
        QCOMPARE(sent.first().target, u"/api/v1/public/courses?q&category&level&favorites=false&limit=20&offset=0"_s);
        QVERIFY(!sent.first().hasHeader("authorization"));
        QVERIFY(!find<QPushButton>(page, u"courses-favorites"_s)->isVisible());
        // The first course has a lesson to resume, yet a guest sees the trial text on it as well.
        // The completed count is left out of the lessons label in the same way.
        for (QPushButton* open : page->findChildren<QPushButton*>(u"course-card-open"_s))
            QCOMPARE(open->text(), u"体验课程"_s);
        QCOMPARE(page->findChildren<QLabel*>(u"course-card-lessons"_s).first()->text(), u"8 课时"_s);

        // Blanks only are no search; a guest's favourites stay false.
        find<QLineEdit>(page, u"courses-search"_s)->setText(u"   "_s);
        find<QPushButton>(page, u"courses-filter"_s)->click();
        // Waits for the second request and not for the items, since the answer is the same and the
        // count of two would prove nothing.
        QTRY_COMPARE(f->service.requestsTo(u"/api/v1/public/courses"_s).size(), 2);
        QCOMPARE(targets(u"/api/v1/public/courses"_s).last(),
                 u"/api/v1/public/courses?q&category&level&favorites=false&limit=20&offset=0"_s);
    }

    void memberQueriesWithFilters()
    {
        f->signIn();
        f->service.onJson("GET", u"/api/v1/courses"_s, 200, coursesAnswer(1, false));
        auto* page = show(new CoursesPage);
        QTRY_COMPARE(page->state().itemCount(), 1);
        QVERIFY(f->service.requestsTo(u"/api/v1/courses"_s).first().hasHeader("authorization"));
        // The single course is the one with resume_lesson_id, which turns the button into
        // "continue" for a member.
        QCOMPARE(find<QPushButton>(page, u"course-card-open"_s)->text(), u"继续学习"_s);
        QCOMPARE(find<QLabel>(page, u"course-card-lessons"_s)->text(), u"8 课时 · 已完成 3 课时"_s);
        QCOMPARE(find<QLabel>(page, u"course-card-labels"_s)->text(), u"旅行出行 · 入门"_s);

        // Typing sends nothing by itself. The text goes out with the next query, which is why the
        // request at index 1 holds both the search and the topic.
        find<QLineEdit>(page, u"courses-search"_s)->setText(u" daily 英语 "_s);
        auto* topic = find<QComboBox>(page, u"courses-topic"_s);
        topic->setCurrentIndex(2);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user, so the test emits it.
        Q_EMIT topic->activated(2);
        // The first query has to finish before the favourites are switched on, so that the two
        // changes give two requests in a known order.
        QTRY_VERIFY(!page->state().loading());
        find<QPushButton>(page, u"courses-favorites"_s)->click();
        QTRY_VERIFY(!page->state().loading());
        const QStringList sent = targets(u"/api/v1/courses"_s);
        // The outer blanks are gone, the inner one is a plus sign, and the Chinese characters are
        // percent-encoded UTF-8.
        QCOMPARE(sent.at(1), u"/api/v1/courses?q=daily+%E8%8B%B1%E8%AF%AD&category=travel&level&favorites=false&limit=20&offset=0"_s);
        QCOMPARE(sent.at(2), u"/api/v1/courses?q=daily+%E8%8B%B1%E8%AF%AD&category=travel&level&favorites=true&limit=20&offset=0"_s);
    }

    void pagesReplaceAndAFailedPageKeepsThePrevious()
    {
        f->service.onJson("GET", u"/api/v1/public/courses"_s, 200, coursesAnswer(20, true));
        auto* page = show(new CoursesPage);
        QTRY_COMPARE(page->state().itemCount(), 20);
        auto* previous = find<QPushButton>(page, u"courses-previous"_s);
        auto* next = find<QPushButton>(page, u"courses-next"_s);
        QVERIFY(!previous->isEnabled());
        QVERIFY(next->isEnabled());
        // Replaces the answer before the click, so the second page gets three courses and no
        // further page.
        f->service.onJson("GET", u"/api/v1/public/courses"_s, 200, coursesAnswer(3, false));
        next->click();
        // The offset moves by the limit of 20, so 20 is the second page, and the label counts from
        // one.
        QTRY_COMPARE(page->state().offset(), 20);
        QCOMPARE(page->state().itemCount(), 3);
        QCOMPARE(find<QLabel>(page, u"courses-page-label"_s)->text(), u"第 2 页"_s);
        QVERIFY(!next->isEnabled());

        // Going back would ask for offset 0. The request fails, and the page must keep its offset
        // and its three courses, not end up between two pages.
        f->service.on("GET", u"/api/v1/public/courses"_s, ScriptedResponse::error(503, "UNAVAILABLE"));
        previous->click();
        QTRY_VERIFY(page->state().error().has_value());
        QCOMPARE(page->state().offset(), 20);
        QCOMPARE(page->state().itemCount(), 3);
        f->service.onJson("GET", u"/api/v1/public/courses"_s, 200, coursesAnswer(3, false));
        find<QPushButton>(page, u"courses-retry"_s)->click();   // repeats the page shown
        QTRY_VERIFY(!page->state().loading() && !page->state().error());
        // The failed request asked for offset 0, so an offset of 20 here shows that the retry did
        // not repeat that one.
        QVERIFY(targets(u"/api/v1/public/courses"_s).last().endsWith(u"offset=20"_s));
    }

    // "筛选课程" keeps the list where it was and the focus on the button.
    void filteringKeepsThePlace()
    {
        auto* page = showLongCatalogue();
        QTRY_COMPARE(page->state().itemCount(), 20);
        QScrollBar* place = page->findChild<QScrollArea*>()->verticalScrollBar();
        auto* filter = find<QPushButton>(page, u"courses-filter"_s);
        // A scroll bar cuts a value down to its maximum, so setting 40 before the list has been
        // laid out would leave it at a smaller place.
        QTRY_VERIFY(place->maximum() > 40);
        place->setValue(40);
        QTest::mouseClick(filter, Qt::LeftButton);
        // The place is checked twice, during the load and after it, because the list could jump
        // when the old cards go or when the new ones come. The delayed answer makes the first
        // check possible.
        QTRY_VERIFY(page->state().loading());
        QCOMPARE(place->value(), 40);
        QTRY_VERIFY(!page->state().loading());
        QCOMPARE(place->value(), 40);
        // focusWidget() of a window names the child that holds its focus even while the window is
        // not active, so this works without activation.
        QTRY_COMPARE(f->window.focusWidget(), filter);
    }

    // "下一页" at the end of the list opens the next page at its top.
    void aNewPageOpensAtItsTop()
    {
        auto* page = showLongCatalogue();
        QTRY_COMPARE(page->state().itemCount(), 20);
        QScrollBar* place = page->findChild<QScrollArea*>()->verticalScrollBar();
        auto* next = find<QPushButton>(page, u"courses-next"_s);
        QTRY_VERIFY(place->maximum() > 0);
        place->setValue(place->maximum());
        // The click goes to the middle of the button, so the test waits until its full height has
        // been scrolled into view.
        QTRY_VERIFY(next->visibleRegion().boundingRect().height() == next->height());
        QTest::mouseClick(next, Qt::LeftButton);
        // The offset changes to 20 for the new page, and the place is read after the load has
        // ended, when the cards of that page are in.
        QTRY_COMPARE(page->state().offset(), 20);
        QTRY_VERIFY(!page->state().loading());
        QCOMPARE(place->value(), 0);
    }

    // The page is built for a guest and stays open while the account signs in. It has to switch to
    // the member path by itself and take the typed search with it.
    void signingInReloadsForTheAccount()
    {
        f->service.onJson("GET", u"/api/v1/public/courses"_s, 200, coursesAnswer(2, false));
        auto* page = show(new CoursesPage);
        QTRY_COMPARE(page->state().itemCount(), 2);
        // Typed but never submitted, and still part of the first member query below.
        find<QLineEdit>(page, u"courses-search"_s)->setText(u"trip"_s);
        // Scripted before the sign-in, because the sign-in is what starts the reload.
        f->service.onJson("GET", u"/api/v1/courses"_s, 200, coursesAnswer(1, false));
        f->signIn();
        QTRY_VERIFY(!page->state().guest());
        QTRY_COMPARE(page->state().itemCount(), 1);
        QCOMPARE(targets(u"/api/v1/courses"_s).first(),
                 u"/api/v1/courses?q=trip&category&level&favorites=false&limit=20&offset=0"_s);
        QVERIFY(find<QPushButton>(page, u"courses-favorites"_s)->isVisible());
    }

    void openingACourseReloadsOnReturn()
    {
        f->service.onJson("GET", u"/api/v1/public/courses"_s, 200, coursesAnswer(1, false));
        // Course 10 is the first id that coursesAnswer() gives out, so this path has to follow
        // that number.
        f->service.onJson("GET", u"/api/v1/public/courses/10"_s, 200,
                          R"({"course":{"id":10,"title":"T"},"chapters":[]})");
        auto* page = show(new CoursesPage);
        QTRY_COMPARE(page->state().itemCount(), 1);
        find<QPushButton>(page, u"course-card-open"_s)->click();
        QTRY_VERIFY(qobject_cast<CourseDetailPage*>(f->navigator()->top()));
        QCOMPARE(qobject_cast<CourseDetailPage*>(f->navigator()->top())->courseId(), 10);
        f->navigator()->back();
        // The first request was made when the page was shown, and the second can come only from
        // the return.
        QTRY_COMPARE(f->service.requestsTo(u"/api/v1/public/courses"_s).size(), 2);
    }

    // ---- the overview

    void dashboardForAMember()
    {
        f->signIn();
        f->service.onJson("GET", u"/api/v1/statistics/overview"_s, 200,
                          R"({"study_days":12,"date":"2026-12-17","vocabulary":{"total_items":0,"resolved_items":0,"due_items":0,"mastered_items":0},)"
                          R"("activity":{"review_answers":9,"correct_answers":7,"wrong_answers":2},"cumulative":{"total_study_time_seconds":7500.4,"total_learned_words":30}})");
        int opened = 0;
        // The first callback opens the vocabulary and the second the courses. This test passes an
        // empty second one, as it does not press that button.
        auto* page = show(new DashboardPage([&opened] { ++opened; }, {}));
        QTRY_VERIFY(page->state().overview().has_value());
        const auto sent = f->service.requestsTo(u"/api/v1/statistics/overview"_s);
        // The offset is sent in whole minutes, while Qt gives seconds: two hours east of UTC is
        // 7200 / 60 = 120.
        QCOMPARE(sent.first().query.queryItemValue(u"utc_offset_minutes"_s).toInt(),
                 QDateTime::currentDateTime().offsetFromUtc() / 60);
        // A total of zero words brings up the hint with its button, which the click below uses.
        QVERIFY(find<QWidget>(page, u"dashboard-empty-vocabulary"_s)->isVisible());
        find<QPushButton>(page, u"dashboard-to-vocabulary"_s)->click();
        QCOMPARE(opened, 1);
        const QList<QLabel*> values = page->findChildren<QLabel*>(u"dashboard-value"_s);
        // The four figure cards share one object name and are told apart by position. Index 0 is
        // the study days and index 3 the review answers, and the captions follow the same order.
        QCOMPARE(values.at(0)->text(), u"12"_s);
        QCOMPARE(values.at(3)->text(), u"9"_s);
        const QList<QLabel*> captions = page->findChildren<QLabel*>(u"dashboard-caption"_s);
        QCOMPARE(captions.at(0)->text(), u"2026-12-17"_s);
        QCOMPARE(captions.at(3)->text(), u"正确 7 · 错误 2"_s);
        const QList<QLabel*> totals = page->findChildren<QLabel*>(u"dashboard-inline-value"_s);
        // 7500.4 seconds are two full hours (7200) and 300 seconds more, which makes five minutes;
        // the fraction is dropped.
        QCOMPARE(totals.at(0)->text(), u"2小时 5分"_s);
        QCOMPARE(totals.at(1)->text(), u"30"_s);
        // The answer has no value for the third total, and a missing figure is shown as a dash and
        // not as zero.
        QCOMPARE(totals.at(2)->text(), u"—"_s);

        // A failed refresh shows the message instead of the figures.
        f->service.on("GET", u"/api/v1/statistics/overview"_s, ScriptedResponse::error(503, "UNAVAILABLE"));
        find<QToolButton>(page, u"dashboard-refresh"_s)->click();
        QTRY_VERIFY(page->state().error().has_value());
        QVERIFY(find<QLabel>(page, u"dashboard-message"_s)->isVisible());
        QVERIFY(!find<QWidget>(page, u"dashboard-grid"_s)->isVisible());
    }

    // Signed in from the offline profile the overview cannot load; "联网恢复" brings the same
    // account back online and the overview loads without a refresh.
    void dashboardReloadsWhenTheConnectionReturns()
    {
        // The tokens go straight into the key store in place of signIn(), so that the session is
        // first restored while the service is failing.
        f->services.platform.keyStore->items.insert(QString::fromLatin1(SecureTokenStore::accessTokenKey), u"access-1"_s);
        f->services.platform.keyStore->items.insert(QString::fromLatin1(SecureTokenStore::refreshTokenKey), u"refresh-1"_s);
        const json::Document user = json::parse(R"({"id":7,"username":"amy.chen"})", QString());
        // Stores the profile that restore() falls back on. Its id has to match the one in the
        // later answer, since the test is about the same account coming back.
        runTask(f->services->offlineLearning().rememberIdentity(user));
        f->service.on("GET", u"/api/v1/me"_s, ScriptedResponse::error(503, "UNAVAILABLE"));
        // The overview fails as well, so the page starts from an error and holds no figures.
        f->service.on("GET", u"/api/v1/statistics/overview"_s, ScriptedResponse::error(503, "UNAVAILABLE"));
        runTask(f->state->restore());
        QVERIFY(f->state->offline());
        auto* page = show(new DashboardPage({}, {}));
        QTRY_VERIFY(page->state().error().has_value());

        f->service.onJson("GET", u"/api/v1/me"_s, 200, R"({"id":7,"username":"amy.chen"})");
        // Both answers are replaced before the second restore(), because the overview may be asked
        // for as soon as the account is online. All fields but the study days are missing, which
        // the page has to accept.
        f->service.onJson("GET", u"/api/v1/statistics/overview"_s, 200, R"({"study_days":3})");
        runTask(f->state->restore());
        QVERIFY(!f->state->offline());
        // Nothing on the page is clicked between the two restores, so the overview can come only
        // from the page noticing the change.
        QTRY_VERIFY(page->state().overview().has_value());
        QVERIFY(!page->state().error());
        QCOMPARE(page->findChildren<QLabel*>(u"dashboard-value"_s).at(0)->text(), u"3"_s);
    }

    // At 420 px every figure card keeps its whole figure, in both layouts.
    void narrowOverviewKeepsItsFigures_data()
    {
        QTest::addColumn<LocalMediaLayout>("layout");
        QTest::newRow("classic") << LocalMediaLayout::classic;
        QTest::newRow("cards") << LocalMediaLayout::cards;
    }
    void narrowOverviewKeepsItsFigures()
    {
        QFETCH(LocalMediaLayout, layout);
        // The layout is fixed when the fixture is built, so the one that init() made is replaced
        // before anything uses it.
        f = std::make_unique<PageFixture>(layout);
        f->signIn();
        f->service.onJson("GET", u"/api/v1/statistics/overview"_s, 200,
                          R"({"study_days":12,"date":"2026-12-17","vocabulary":{"total_items":240,"resolved_items":231,"due_items":18,"mastered_items":96},)"
                          R"("activity":{"review_answers":42,"correct_answers":37,"wrong_answers":5}})");
        auto* page = show(new DashboardPage({}, {}));
        f->resizeTo(420, 900);
        QTRY_VERIFY(page->state().overview().has_value());
        const QList<QLabel*> values = page->findChildren<QLabel*>(u"dashboard-value"_s);
        // Also guards the loop below, which would pass without checking anything if the labels
        // were not found.
        QCOMPARE(values.size(), 4);
        for (QLabel* value : values) {
            // Polled because the layout settles some time after the resize. A label lower than its
            // size hint would cut off its figure, and the message gives both heights.
            QTRY_VERIFY2(value->height() >= value->sizeHint().height(),
                         qPrintable(u"%1 < %2"_s.arg(value->height()).arg(value->sizeHint().height())));
            auto* card = value->parentWidget();
            // A label's geometry is in the coordinates of its parent, as is the parent's contents
            // rectangle, so the two can be compared directly.
            QVERIFY(card->contentsRect().contains(value->geometry()));
        }
    }

    // The vocabulary callback is left empty, as the button pressed here leads to the courses.
    void dashboardForAGuest()
    {
        int courses = 0;
        auto* page = show(new DashboardPage({}, [&courses] { ++courses; }));
        QTRY_VERIFY(page->isVisible());
        QVERIFY(!find<QToolButton>(page, u"dashboard-refresh"_s)->isVisible());
        find<QPushButton>(page, u"dashboard-to-courses"_s)->click();
        QCOMPARE(courses, 1);
        // A guest has no figures, so the page must not ask for them.
        QCOMPARE(f->service.requests().size(), 0);
    }

    // Values on both sides of the hour, where the format changes. 3599 seconds are 59.98 minutes
    // and are cut to 59, not rounded to 60. A full hour keeps its zero minutes.
    void durationsAndColumns_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("under an hour") << 3599.0 << u"59 分钟"_s;
        QTest::newRow("an hour") << 3600.0 << u"1小时 0分"_s;
        QTest::newRow("two hours five") << 7500.9 << u"2小时 5分"_s;
    }

    void durationsAndColumns()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(DashboardPage::duration(seconds), text);
        QCOMPARE(DashboardPage::duration(std::nullopt), u"—"_s);
        // The widths lie directly on both sides of the two limits, 560 and 1050. The grid goes
        // from two columns to four and skips three, so that four cards leave no gap.
        QCOMPARE(DashboardPage::gridColumns(559), 1);
        QCOMPARE(DashboardPage::gridColumns(560), 2);
        QCOMPARE(DashboardPage::gridColumns(1049), 2);
        QCOMPARE(DashboardPage::gridColumns(1050), 4);
    }

    // ---- the dictionary

    void dictionaryLooksUpAndSaves()
    {
        f->service.onJson("GET", u"/dict/v1/languages"_s, 200, kLanguages);
        // The path is scripted in decoded form with a plain blank, while the request itself
        // carries %20. The six examples are one more than the page shows.
        f->service.onJson("GET", u"/dict/v1/words/en/ice cream"_s, 200,
                          R"({"word":"ice cream","phonetic":"aɪs kriːm","definitions":[{"pos":"n.","translation":"冰淇淋"}],)"
                          R"("examples":[{"sentence":"1"},{"sentence":"2"},{"sentence":"3"},{"sentence":"4"},{"sentence":"5"},{"sentence":"6"}]})");
        auto* page = show(new DictionaryPage);
        QTRY_VERIFY(page->state().hasLanguagePair());
        QCOMPARE(page->state().sourceLang(), u"en"_s);
        // Chinese is chosen although Japanese comes first in the list.
        QCOMPARE(page->state().targetLang(), u"zh"_s);
        // The field starts with a word in it, but that alone does not look anything up.
        QCOMPARE(find<QLineEdit>(page, u"dictionary-word"_s)->text(), u"water"_s);
        QVERIFY(!page->state().hasResult());

        find<QLineEdit>(page, u"dictionary-word"_s)->setText(u" ice cream "_s);
        find<QPushButton>(page, u"dictionary-search"_s)->click();
        QTRY_VERIFY(page->state().hasResult());
        QCOMPARE(targets(u"/dict/v1/words/en/ice cream"_s).first(), u"/dict/v1/words/en/ice%20cream?target_lang=zh"_s);
        QCOMPARE(page->findChildren<QLabel*>(u"dictionary-example"_s).size(), 5);
        // The answer has the phonetic text without slashes; the page adds them.
        QCOMPARE(find<QLabel>(page, u"dictionary-phonetic"_s)->text(), u"/aɪs kriːm/"_s);

        // The look-up was made as a guest, and its result has to survive the sign-in for the word
        // to be saved.
        f->signIn();
        f->service.onJson("POST", u"/api/v1/vocabulary/notebooks/current/items"_s, 201, R"({"id":3})");
        find<QPushButton>(page, u"dictionary-learn"_s)->click();
        QTRY_COMPARE(f->root->notices()->currentText(), u"已加入当前单词本"_s);
        // Compared byte for byte, so the order of the keys counts too. The word goes out without
        // the blanks that were typed around it.
        QCOMPARE(f->service.requestsTo(u"/api/v1/vocabulary/notebooks/current/items"_s).first().body,
                 QByteArray(R"({"word":"ice cream","lang_code":"en","target_lang":"zh"})"));
    }

    void dictionaryNotFoundAndALateAnswer()
    {
        f->service.onJson("GET", u"/dict/v1/languages"_s, 200, kLanguages);
        f->service.on("GET", u"/dict/v1/words/en/zzz"_s, ScriptedResponse::error(404, "DICTIONARY_ENTRY_NOT_FOUND"));
        f->service.onJson("GET", u"/dict/v1/words/en/slow"_s, 200, R"({"word":"slow"})", 400);
        auto* page = show(new DictionaryPage);
        QTRY_VERIFY(page->state().hasLanguagePair());
        auto* word = find<QLineEdit>(page, u"dictionary-word"_s);
        word->setText(u"zzz"_s);
        // Waits for the look-up to finish, so the error can be read right after it.
        runTask(page->lookup());
        QCOMPARE(*page->state().error(), u"词典中暂未找到这个词条"_s);

        // A look-up overtaken by an edit is dropped.
        word->setText(u"slow"_s);
        // Leaves the look-up running while the test goes on, so that the edit can come before the
        // answer, which takes 400 ms.
        startTask(page, page->lookup());
        QTRY_VERIFY(page->state().lookingUp());
        word->setText(u"slower"_s);
        // Read without waiting: the edit itself ends the look-up, not the late answer.
        QVERIFY(!page->state().lookingUp());
        // A request answered after the old one has its answer in: by then the old answer came.
        f->service.onJson("GET", u"/barrier"_s, 200, "{}", 700);
        ApiRequestOptions unauthenticated;
        // No account is signed in here, so the request has to go out without a token.
        unauthenticated.authenticated = false;
        runTask(f->api->request(u"/barrier"_s, unauthenticated));
        QVERIFY(!page->state().hasResult());
        QVERIFY(!page->state().error());
        QVERIFY(!page->state().lookingUp());
    }

    // The source has no targets key at all, where kLanguages has an empty list for French. Both
    // cases have to end without a language pair.
    void dictionaryWithoutTargets()
    {
        f->service.onJson("GET", u"/dict/v1/languages"_s, 200, R"({"sources":[{"code":"fr","name":"French"}]})");
        auto* page = show(new DictionaryPage);
        QTRY_VERIFY(!page->state().loadingLanguages() && page->state().error().has_value());
        // The source stays chosen even though it cannot be used.
        QCOMPARE(page->state().sourceLang(), u"fr"_s);
        QCOMPARE(*page->state().error(), u"暂时没有可用的词典语言"_s);
        QVERIFY(!find<QPushButton>(page, u"dictionary-search"_s)->isEnabled());
        QVERIFY(find<QPushButton>(page, u"dictionary-reload-languages"_s)->isVisible());
    }

    // Choosing a source without targets says why "查询" went disabled, and keeps saying it while
    // the learner types.
    void choosingASourceWithoutTargetsSaysWhy()
    {
        f->service.onJson("GET", u"/dict/v1/languages"_s, 200, kLanguages);
        auto* page = show(new DictionaryPage);
        QTRY_VERIFY(page->state().hasLanguagePair());
        auto* search = find<QPushButton>(page, u"dictionary-search"_s);
        auto* reason = find<QLabel>(page, u"dictionary-error"_s);
        QVERIFY(search->isEnabled());
        QVERIFY(!reason->isVisible());

        auto* source = find<QComboBox>(page, u"dictionary-source"_s);
        source->setFocus();
        // The key goes through the combo box as a learner's choice would, and the state is read
        // directly afterwards, so the page has to react within the key event.
        QTest::keyClick(source, Qt::Key_Down);   // French, which has no targets
        QCOMPARE(page->state().sourceLang(), u"fr"_s);
        QVERIFY(!search->isEnabled());
        QVERIFY(reason->isVisible());
        QCOMPARE(reason->text(), DictionaryState::noLanguagePair());

        // An edit usually clears what the last look-up left behind. This reason is about the
        // languages and has to stay until the pair is possible again.
        QTest::keyClicks(find<QLineEdit>(page, u"dictionary-word"_s), u"s"_s);
        QVERIFY(reason->isVisible());
        QCOMPARE(reason->text(), DictionaryState::noLanguagePair());
        // Goes back to English, which has targets, so the button works again and the reason
        // disappears without a new request for the languages.
        QTest::keyClick(source, Qt::Key_Up);
        QVERIFY(search->isEnabled());
        QVERIFY(!reason->isVisible());
    }
};

QTEST_MAIN(TestOnlinePages)
#include "tst_online_pages.moc"
