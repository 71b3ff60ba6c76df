// The account pages as they look in both layouts, wide and narrow.

#include "gui/accessible_names.h"
#include "core/base/task.h"
#include "core/courses/offline_learning_store.h"
#include "gui/online/learning_commerce_page.h"
#include "gui/online/learning_groups_page.h"
#include "gui/online/learning_notes_page.h"
#include "gui/online/learning_report_page.h"
#include "gui/online/offline_courses_page.h"
#include "gui/online/scenes_page.h"
#include "gui/page_fixture.h"
#include "gui/wait_painted.h"
#include "support/screenshots.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

// Lays down the saved state the offline page starts from: an account file with two courses and two
// queued submissions. The identity inside the JSON is the same 7 as in the file name, so change
// them together. It has to run before the page is constructed, which is the order makePage keeps.
void writeOfflineAccount(OfflineLearningStore& store)
{
    const QByteArray now = QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    // Both times come from the clock at run time, so the second course stays eight days old (8 *
    // 86400000 = 691200000 ms) whenever the test runs. A fixed date would grow older with the
    // calendar.
    const QByteArray old = QByteArray::number(QDateTime::currentMSecsSinceEpoch() - 8LL * 86400000);
    QFile f(store.filePath(u"learning-7"_s));
    // A failed open ends the whole run through qFatal, since this helper returns nothing by which
    // a test could notice it.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the account file");
    // The queue has one pending entry for course 5 and one conflicting entry for course 6, and
    // settle waits for exactly these two. The file is closed by its destructor on return, which
    // flushes the text before the page is created.
    f.write("{\"version\":1,\"identity\":7,\"courses\":["
            "{\"saved_at\":" + now + ",\"detail\":{\"course\":{\"id\":5,\"title\":\"旅行英语 · 出行三十句\"},\"chapters\":[]}},"
            "{\"saved_at\":" + old + ",\"detail\":{\"course\":{\"id\":6,\"title\":\"商务英语 · 会议与邮件\"},\"chapters\":[]}}],\"queue\":["
            "{\"course\":5,\"unit\":10,\"body\":{\"mode\":\"typing\",\"submission_id\":\"a\"},\"queued_at\":1,\"sequence\":1,\"state\":\"pending\"},"
            "{\"course\":6,\"unit\":11,\"body\":{\"mode\":\"dictation\",\"submission_id\":\"b\"},\"queued_at\":2,\"sequence\":2,\"state\":\"conflict\"}]}");
}

// Scripts the answers first and constructs the page last, so a request sent early already finds
// its answer. The caller gets a page without a parent and hands it to the navigator. A kind that
// matches no branch ends up as the scenes page, just as it does in settle.
QWidget* makePage(const QString& kind, PageFixture& f)
{
    auto& s = f.service;
    if (kind == u"offline") {
        writeOfflineAccount(f.services->offlineLearning());
        return new OfflineCoursesPage;
    }
    if (kind == u"notes") {
        // One note carries a course id and the other does not, and they differ in source. settle
        // waits for two notes, so a change in their number has to be made there too.
        s.onJson("GET", u"/api/v1/learning/notes"_s, 200,
                 "{\"items\":[{\"id\":2,\"course_title\":\"旅行英语\",\"source\":\"ai\",\"sentence\":\"Could you tell me where the station is?\","
                 "\"translation\":\"你能告诉我车站在哪里吗？\",\"content\":\"用 Could you 开头比 Where is 更礼貌，句末的 is 要放在后面。\",\"course_id\":5},"
                 "{\"id\":1,\"course_title\":\"商务英语\",\"source\":\"me\",\"sentence\":\"Let's circle back to this later.\",\"translation\":\"我们稍后再讨论这个。\","
                 "\"content\":\"circle back = 回头再谈，会议里很常用。\"}],\"has_more\":true}");
        return new LearningNotesPage;
    }
    if (kind == u"report") {
        // The day is left short of its goal: 9 of 12 units, and 1330 seconds, about 22 of 30
        // minutes. The middle day of the history has no attempts and omits the unit fields, which
        // covers zeros and missing keys together. Today's totals appear again in the last history
        // entry, so keep the two in step.
        s.onJson("GET", u"/api/v1/learning/report"_s, 200,
                 "{\"today\":{\"date\":\"2026-12-17\",\"attempts\":24,\"assisted_attempts\":4,\"independent_correct\":15,\"independent_units\":9,\"seconds\":1330},"
                 "\"goal\":{\"target_units\":12,\"target_minutes\":30},\"streak_days\":6,\"pending_reviews\":14,\"history\":["
                 "{\"date\":\"2026-12-15\",\"attempts\":18,\"assisted_attempts\":2,\"independent_units\":7,\"seconds\":960},"
                 "{\"date\":\"2026-12-16\",\"attempts\":0,\"seconds\":0},"
                 "{\"date\":\"2026-12-17\",\"attempts\":24,\"assisted_attempts\":4,\"independent_units\":9,\"seconds\":1330}]}");
        return new LearningReportPage;
    }
    if (kind == u"commerce") {
        // Amounts are in cents, so 1990 stands for 19.90. One order is paid and one pending, to
        // have both states in the same picture.
        s.onJson("GET", u"/api/v1/learning/commerce"_s, 200,
                 "{\"membership_expires_at\":\"2027-03-01\",\"channels\":[],\"orders\":["
                 "{\"title\":\"旅行英语 · 出行三十句\",\"amount_cents\":1990,\"status\":\"paid\",\"course_id\":5},"
                 "{\"title\":\"商务英语 · 会议与邮件\",\"amount_cents\":4900,\"status\":\"pending\",\"course_id\":6}]}");
        return new LearningCommercePage;
    }
    if (kind == u"groups") {
        // settle waits for two groups and then opens number 12, the one with a detail answer
        // below. Group 13 leaves out is_owner.
        s.onJson("GET", u"/api/v1/learning/groups"_s, 200,
                 "[{\"id\":12,\"title\":\"晨读小组\",\"member_count\":8,\"is_owner\":true},{\"id\":13,\"title\":\"高二（3）班\",\"member_count\":41}]");
        // One member stands at 12 of the 20 target units and the other at 20 of 20, so the
        // assignment has both an unfinished and a finished row.
        s.onJson("GET", u"/api/v1/learning/groups/12"_s, 200,
                 "{\"group\":{\"id\":12,\"title\":\"晨读小组\",\"join_code\":\"MORNING8\",\"invite_expires_at\":\"2026-12-31\",\"is_owner\":true,\"leaderboard_visible\":true},"
                 "\"assignments\":[{\"title\":\"第一周 · 问路\",\"mode\":\"typing\",\"target_units\":20,\"due_at\":\"2026-12-24\","
                 "\"progress\":[{\"username\":\"amy.chen\",\"independent_units\":12},{\"username\":\"li.wei\",\"independent_units\":20}],\"course_title\":\"旅行英语\",\"course_id\":5}],"
                 "\"leaderboard\":[{\"username\":\"li.wei\",\"independent_units\":31},{\"username\":\"amy.chen\",\"independent_units\":18}]}");
        return new LearningGroupsPage;
    }
    // The second scene has no opening and an empty list of suggestions, next to a first one that
    // has both.
    s.onJson("GET", u"/api/v1/public/scenes"_s, 200,
             "[{\"key\":\"cafe\",\"title\":\"咖啡店点单\",\"description\":\"点一杯咖啡，问问今天的甜点。\",\"opening\":\"Hi! What can I get for you today?\","
             "\"suggestions\":[\"Could I get a latte, please?\",\"What do you recommend?\",\"For here, please.\"]},"
             "{\"key\":\"hotel\",\"title\":\"酒店入住\",\"description\":\"办理入住，询问早餐时间。\",\"suggestions\":[]}]");
    s.onJson("GET", u"/api/v1/learning/capabilities"_s, 200, "{\"ai_available\":true}");
    // The id 41 ties this list to the path of the next answer; settle resumes this conversation,
    // so the two must agree.
    s.onJson("GET", u"/api/v1/learning/scenes"_s, 200, "[{\"id\":41,\"scene_key\":\"cafe\",\"created_at\":\"2026-12-16 09:30\"}]");
    s.onJson("GET", u"/api/v1/learning/scenes/41"_s, 200,
             "{\"session\":{\"id\":41,\"revision\":1},\"turns\":[{\"learner\":\"Could I get a latte, please?\",\"assistant\":\"Sure! Would you like it hot or iced?\","
             "\"status\":\"completed\",\"submission_id\":\"t-1\",\"revision\":1}]}");
    return new ScenesPage(SentenceListeningEnvironment{});
}

// Brings the page to the state worth looking at.
bool settle(const QString& kind, QWidget* page)
{
    // The static casts check nothing at run time, so kind must be the one the page was made with.
    // The sizes waited for are those of the scripted data, and a result of false means the state
    // was not reached.
    if (kind == u"offline")
        return spinUntil([&] { return static_cast<OfflineCoursesPage*>(page)->state().queue().size() == 2; });
    if (kind == u"notes")
        return spinUntil([&] { return static_cast<LearningNotesPage*>(page)->state().notes().size() == 2; });
    if (kind == u"report")
        return spinUntil([&] { return static_cast<LearningReportPage*>(page)->state().report().has_value(); });
    if (kind == u"commerce")
        return spinUntil([&] { return static_cast<LearningCommercePage*>(page)->state().data().has_value(); });
    if (kind == u"groups") {
        LearningGroupsState* groups = &static_cast<LearningGroupsPage*>(page)->state();
        // The list has to be in before a group is opened, so the picture has both the list and the
        // detail.
        if (!spinUntil([&] { return groups->groups().size() == 2; }))
            return false;
        startTask(groups, groups->open(u"12"_s));
        // Having the detail is not enough: the wait goes on until the state is no longer busy, so
        // the picture is not taken in the middle of the work.
        return spinUntil([&] { return groups->detail().has_value() && !groups->busy(); });
    }
    ScenesState* scenes = &static_cast<ScenesPage*>(page)->state();
    // This wait also guards the call to first() below, which must not be made on an empty list.
    if (!spinUntil([&] { return scenes->conversations().size() == 1 && !scenes->loading(); }))
        return false;
    startTask(scenes, scenes->resume(scenes->conversations().first()));
    return spinUntil([&] { return scenes->conversation().has_value() && !scenes->busy(); });
}

} // namespace

// One data-driven test takes a picture of six pages in two layouts at three widths, 36 rows in
// all, and checks the controls in each. A row goes through makePage, the navigator, a resize,
// settle and waitPainted before it is grabbed, and the order matters: the answers are scripted
// before the page exists, and the picture waits for both data and painting. The temporary
// directory is shared by the rows and removed with the test object.
class TestAccountPagesDisplay : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void screenshots_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<LocalMediaLayout>("layout");
        QTest::addColumn<int>("width");
        for (const QString& kind : {u"offline"_s, u"notes"_s, u"report"_s, u"commerce"_s, u"groups"_s, u"scenes"_s}) {
            for (const auto& [layoutName, layout] : {std::pair{"classic", LocalMediaLayout::classic}, std::pair{"cards", LocalMediaLayout::cards}}) {
                for (const int width : {1400, 700, 420}) {
                    // The tag names both the row and its picture, for example
                    // offline-classic-1400, so it must stay unique and fit for a file name.
                    const QByteArray tag = kind.toLatin1() + "-" + layoutName + "-" + QByteArray::number(width);
                    // The values are streamed in the order in which the columns were added.
                    QTest::newRow(tag.constData()) << kind << layout << width;
                }
            }
        }
    }

    void screenshots()
    {
        QFETCH(QString, kind);
        QFETCH(LocalMediaLayout, layout);
        QFETCH(int, width);
        PageFixture f(layout);
        f.signIn();
        QWidget* page = makePage(kind, f);
        f.navigator()->push(page);
        f.resizeTo(width, 1300);
        QVERIFY(settle(kind, page));
        QVERIFY(waitPainted(&f.window));
        const QString dir = screenshotDirectory(m_dir.path());
        // The picture is saved before the controls are checked, so a row that fails the check
        // below still leaves its image to look at.
        QVERIFY(f.window.grab().save(dir + u"/account-page-%1.png"_s.arg(QString::fromLatin1(QTest::currentDataTag()))));
        QVERIFY2(misreadControls(&f.window).isEmpty(), qPrintable(misreadControls(&f.window).join(u", ")));
    }
};

QTEST_MAIN(TestAccountPagesDisplay)
#include "tst_account_pages_display.moc"
