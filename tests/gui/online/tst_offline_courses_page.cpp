// The offline courses page over a real store file and the fake learning service.

#include "core/courses/offline_learning_store.h"
#include "gui/courses/course_detail_page.h"
#include "gui/online/offline_courses_page.h"
#include "gui/dialog_driver.h"
#include "gui/named_child.h"
#include "gui/page_fixture.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

// The text for an unreachable service, kept here so that a store refusal can be shown to read
// differently.
const QString kNoConnection = u"无法连接服务，请检查网络和服务器地址"_s;

// Builds one saved course as the account file holds it, with savedAt in milliseconds since the
// epoch. The title is pasted in without escaping, so a quote or backslash in it would break the
// JSON.
QByteArray courseEntry(qint64 id, const QByteArray& title, qint64 savedAt)
{
    return R"({"saved_at":)" + QByteArray::number(savedAt) + R"(,"detail":{"course":{"id":)" + QByteArray::number(id)
        + R"(,"title":")" + title + R"("},"chapters":[]}})";
}

// Builds one queued attempt. The unit is fixed at 10, and the sync test relies on that in the path
// it counts. The mode decides the title of the row and the state its status text: queued(6,
// "order", "b", "conflict") is shown as course 6, 组句, with the advice to practise again.
QByteArray queued(qint64 course, const QByteArray& mode, const QByteArray& id, const QByteArray& state)
{
    return R"({"course":)" + QByteArray::number(course) + R"(,"unit":10,"body":{"mode":")" + mode + R"(","submission_id":")" + id
        + R"("},"queued_at":1,"sequence":1,"state":")" + state + "\"}";
}

// Writes the file of account 7 directly, without going through the store. The number stands both
// in the file name and in "identity", and the two must agree for the store to accept it. Callers
// join several entries with commas themselves; an empty argument gives an empty array.
void writeAccount(OfflineLearningStore& store, const QByteArray& courses, const QByteArray& queue)
{
    QFile f(store.filePath(u"learning-7"_s));
    // Ends the whole run, because a QVERIFY here would leave just this helper and let the test go
    // on without its data.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the account file");
    f.write(R"({"version":1,"identity":7,"courses":[)" + courses + R"(],"queue":[)" + queue + "]}");
}

// The search starts at root, so passing a single row picks that row's label even though other rows
// use the same names.
QString text(const QWidget& root, const QString& name)
{
    return namedChild<QLabel>(root, name)->text();
}

} // namespace

// Most tests follow one order: write the account file, sign in, push the page, then poll its
// state, since the lists are read in the background. The file has to be in place before the page
// opens, or the first read would find nothing.
class TestOfflineCoursesPage : public QObject {
    Q_OBJECT

    OfflineCoursesPage* open(PageFixture& f)
    {
        auto* page = new OfflineCoursesPage;
        f.navigator()->push(page);
        return page;
    }

private Q_SLOTS:
    void signedOutShowsTheFixedTextsOnly()
    {
        PageFixture f;
        OfflineCoursesPage* page = open(f);
        QTRY_VERIFY(page->isVisible());
        QVERIFY(namedChild(*page, u"offline-courses-sign-in"_s)->isVisible());
        QVERIFY(namedChild(*page, u"offline-courses-empty"_s)->isVisible());
        QCOMPARE(text(*page, u"offline-courses-queue-heading"_s), u"待同步练习 · 0 条"_s);
        QVERIFY(!namedChild<QPushButton>(*page, u"offline-courses-sync"_s)->isEnabled());
        // Opening the page signed out must not create an account file as a side effect.
        QVERIFY(!QFile::exists(f.services->offlineLearning().filePath(u"learning-7"_s)));
    }

    // Rows carry their position in the file as a number in the object name, so the order of the
    // entries written here decides which row each check looks at.
    void listsDownloadsAndQueue()
    {
        PageFixture f;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The second course was saved 8 × 86,400,000 = 691,200,000 ms ago, which is eight days.
        // The test shows that this is too old and that a copy saved just now is not; the exact
        // limit lies somewhere between.
        writeAccount(f.services->offlineLearning(),
                     courseEntry(5, "旅行英语", now) + "," + courseEntry(6, "商务英语", now - 8LL * 86400000),
                     queued(5, "typing", "a", "pending") + "," + queued(6, "order", "b", "conflict") + ","
                         + queued(6, "dictation", "c", "unavailable"));
        f.signIn();
        OfflineCoursesPage* page = open(f);
        // The queue is waited for and the courses are then checked at once, so both lists have to
        // be in the state by the time the queue has three entries.
        QTRY_COMPARE(page->state().queue().size(), 3);
        QCOMPARE(page->state().courses().size(), 2);
        QVERIFY(!namedChild(*page, u"offline-courses-sign-in"_s)->isVisible());
        QVERIFY(!namedChild(*page, u"offline-courses-empty"_s)->isVisible());
        const QWidget* fresh = namedChild(*page, u"offline-courses-course-0"_s);
        const QWidget* old = namedChild(*page, u"offline-courses-course-1"_s);
        QCOMPARE(text(*fresh, u"offline-courses-course-title"_s), u"旅行英语"_s);
        QCOMPARE(text(*fresh, u"offline-courses-course-state"_s), u"文字已保存，可离线练习"_s);
        QCOMPARE(text(*old, u"offline-courses-course-state"_s), u"已过期，请联网重新保存"_s);
        QCOMPARE(text(*page, u"offline-courses-queue-heading"_s), u"待同步练习 · 3 条"_s);
        // Both lists run parallel to the queue. Row 1, for example, is course 6 with mode "order"
        // and state "conflict".
        const QStringList titles{u"课程 5 · 中译英"_s, u"课程 6 · 组句"_s, u"课程 6 · 听写"_s};
        const QStringList states{u"等待同步"_s, u"句子已更新，请回课程重新练习"_s, u"课程已下架或权限不足，请联网确认"_s};
        for (int i = 0; i < 3; ++i) {
            const QWidget* row = namedChild(*page, u"offline-courses-attempt-%1"_s.arg(i));
            QCOMPARE(text(*row, u"offline-courses-attempt-title"_s), titles[i]);
            QCOMPARE(text(*row, u"offline-courses-attempt-state"_s), states[i]);
        }
        // Two of the three attempts are blocked, yet the button stays enabled.
        QVERIFY(namedChild<QPushButton>(*page, u"offline-courses-sync"_s)->isEnabled());
    }

    // A download opens its course; back on this page the lists are read again.
    void openingACourseAndComingBack()
    {
        PageFixture f;
        writeAccount(f.services->offlineLearning(), courseEntry(5, "旅行英语", QDateTime::currentMSecsSinceEpoch()), {});
        f.signIn();
        // The course page asks the service for its details even though a saved copy exists, so the
        // request needs an answer.
        f.service.onJson("GET", u"/api/v1/courses/5"_s, 200, R"({"course":{"id":5,"title":"旅行英语"},"chapters":[]})");
        OfflineCoursesPage* page = open(f);
        QTRY_COMPARE(page->state().courses().size(), 1);
        QTest::mouseClick(namedChild(*page, u"offline-courses-course-0"_s), Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<CourseDetailPage*>(f.navigator()->top()));
        QCOMPARE(qobject_cast<CourseDetailPage*>(f.navigator()->top())->courseId(), 5);
        // Changes the file while the course page is on top. The queue grows from none to one,
        // which this page can show only if it reads the file again on return.
        writeAccount(f.services->offlineLearning(), courseEntry(5, "旅行英语", QDateTime::currentMSecsSinceEpoch()), queued(5, "typing", "a", "pending"));
        f.navigator()->pop();
        QTRY_COMPARE(page->state().queue().size(), 1);
    }

    // Records the service refused earlier are not sent again and count as blocked.
    void syncOfBlockedRecordsSendsNothing()
    {
        PageFixture f;
        // Neither record is pending, so the sync has nothing it may send.
        writeAccount(f.services->offlineLearning(), {}, queued(6, "order", "b", "conflict") + "," + queued(6, "typing", "c", "unavailable"));
        f.signIn();
        OfflineCoursesPage* page = open(f);
        QTRY_COMPARE(page->state().queue().size(), 2);
        // Forgets the requests made by signing in and loading, so that the count below is about
        // the sync alone.
        f.service.clearRequests();
        namedChild<QPushButton>(*page, u"offline-courses-sync"_s)->click();
        QTRY_VERIFY(!page->state().syncing());
        QCOMPARE(page->state().message(), std::optional(u"已同步 0 条练习，2 条需要处理"_s));
        QCOMPARE(text(*page, u"offline-courses-message"_s), u"已同步 0 条练习，2 条需要处理"_s);
        // Course 6 comes from the two records and unit 10 from queued().
        QCOMPARE(f.service.countTo(u"/api/v1/courses/6/units/10/attempts"_s), 0);
        // The message stays across a refresh.
        namedChild<QToolButton>(*page, u"offline-courses-refresh"_s)->click();
        QTRY_COMPARE(page->state().queue().size(), 2);
        QVERIFY(page->state().message().has_value());
    }

    void discardAsksFirst_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("kept") << false;
        QTest::newRow("discarded") << true;
    }
    void discardAsksFirst()
    {
        QFETCH(bool, accept);
        PageFixture f;
        writeAccount(f.services->offlineLearning(), {}, queued(5, "typing", "a", "pending"));
        f.signIn();
        OfflineCoursesPage* page = open(f);
        QTRY_COMPARE(page->state().queue().size(), 1);
        DialogDriver dialogs;
        // The answer is lined up before the button is pressed, so that it is ready when the dialog
        // opens.
        dialogs.click(accept ? u"offline-courses-discard-dialog-yes"_s : u"offline-courses-discard-dialog-keep"_s);
        namedChild<QPushButton>(*page, u"offline-courses-attempt-discard"_s)->click();
        QTRY_VERIFY(dialogs.done());
        // The list holds the title of each dialog seen, so this also proves that the question came
        // exactly once.
        QCOMPARE(dialogs.titles, QStringList{u"丢弃尚未同步的练习？"_s});
        // After a discard the page itself has to drop the row. When the record is kept, the store
        // is asked directly, which shows that the file still has it and not just the page.
        if (accept)
            QTRY_VERIFY(page->state().queue().isEmpty());
        else
            QTRY_COMPARE(runTask(f.services->offlineLearning().queue(7)).size(), 1);
        QVERIFY(!page->state().error());
    }

    // A store that refuses says why in its own words, not as a connection failure.
    void storeRefusalShowsTheStoresMessage_data()
    {
        // Each row pairs a button on the page with the confirming button of the dialog it opens,
        // so one test body covers both actions.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialogYes");
        QTest::newRow("discard") << u"offline-courses-attempt-discard"_s << u"offline-courses-discard-dialog-yes"_s;
        QTest::newRow("remove") << u"offline-courses-course-remove"_s << u"offline-courses-remove-dialog-yes"_s;
    }
    // The page first loads a valid file, so that there are rows to act on, and the file is
    // replaced afterwards. The refusal then comes from the action and not from the first load.
    void storeRefusalShowsTheStoresMessage()
    {
        QFETCH(QString, button);
        QFETCH(QString, dialogYes);
        PageFixture f;
        OfflineLearningStore& store = f.services->offlineLearning();
        writeAccount(store, courseEntry(5, "旅行英语", QDateTime::currentMSecsSinceEpoch()), queued(5, "typing", "a", "pending"));
        f.signIn();
        OfflineCoursesPage* page = open(f);
        QTRY_COMPARE(page->state().queue().size(), 1);
        // Another program left the file unreadable for this account.
        QFile file(store.filePath(u"learning-7"_s));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is named for account 7 but says identity 8, which the store refuses to read as
        // this account's.
        file.write(R"({"version":1,"identity":8,"courses":[],"queue":[]})");
        // Closing writes out the buffer, so the store meets the new content when the button is
        // clicked.
        file.close();
        DialogDriver dialogs;
        dialogs.click(dialogYes);
        page->findChild<QAbstractButton*>(button)->click();
        QTRY_VERIFY(page->state().error().has_value());
        QCOMPARE(*page->state().error(), u"离线存储无法读取，请保留待同步记录并重新登录"_s);
        QVERIFY(*page->state().error() != kNoConnection);
        QCOMPARE(text(*page, u"offline-courses-error"_s), *page->state().error());
    }

    // Signed in from the offline profile (the service cannot be reached), the page still works.
    void worksFromTheOfflineProfile()
    {
        PageFixture f;
        writeAccount(f.services->offlineLearning(), {}, queued(5, "typing", "a", "pending"));
        // A normal sign-in comes first, so that there is an account to fall back on when the
        // service stops answering.
        f.signIn();
        f.api->setTimeout(std::chrono::milliseconds(200));
        // The answer takes 2000 ms against a timeout of 200 ms, so the request fails as if the
        // service were unreachable and restore() ends in the offline profile.
        f.service.onJson("GET", u"/api/v1/me"_s, 200, R"({"id":7})", 2000);
        runTask(f.state->restore());
        QVERIFY(f.state->offline());
        OfflineCoursesPage* page = open(f);
        QTRY_COMPARE(page->state().queue().size(), 1);
        QVERIFY(!namedChild(*page, u"offline-courses-sign-in"_s)->isVisible());
    }

    void signOutClearsThePage()
    {
        PageFixture f;
        writeAccount(f.services->offlineLearning(), {}, queued(5, "typing", "a", "pending"));
        f.signIn();
        OfflineCoursesPage* page = open(f);
        QTRY_COMPARE(page->state().queue().size(), 1);
        // Logging out calls the service, so it needs an answer.
        f.service.onJson("POST", u"/api/v1/auth/logout"_s, 200, "{}");
        runTask(f.state->logout());
        // The page is already open and gets no click; it has to notice the sign-out by itself.
        QTRY_VERIFY(page->state().queue().isEmpty());
        QVERIFY(namedChild(*page, u"offline-courses-sign-in"_s)->isVisible());
        QCOMPARE(text(*page, u"offline-courses-queue-heading"_s), u"待同步练习 · 0 条"_s);
    }
};

QTEST_MAIN(TestOfflineCoursesPage)
#include "tst_offline_courses_page.moc"
