// The overview, the catalogue, the dictionary and the tools menu as they look in both layouts,
// wide and narrow.

#include "gui/accessible_names.h"
#include "gui/online/courses_page.h"
#include "gui/online/dashboard_page.h"
#include "gui/online/dictionary_page.h"
#include "gui/online/learning_tools_page.h"
#include "gui/online/online_fixtures.h"
#include "gui/page_fixture.h"
#include "gui/wait_painted.h"
#include "support/screenshots.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

// Grabs four pages in both layouts at three widths, 24 rows in all, and checks that
// misreadControls has nothing to report in the window. Each row signs in, installs the service's
// fixtures, builds its page, waits on that page's own state and only then saves the picture.
class TestOnlinePagesDisplay : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void screenshots_data()
    {
        QTest::addColumn<QString>("pageName");
        QTest::addColumn<LocalMediaLayout>("layout");
        QTest::addColumn<int>("width");
        for (const QString& name : {u"dashboard"_s, u"courses"_s, u"dictionary"_s, u"tools"_s}) {
            for (const LocalMediaLayout layout : {LocalMediaLayout::classic, LocalMediaLayout::cards}) {
                const char* layoutName = layout == LocalMediaLayout::classic ? "classic" : "cards";
                // The tag names both the row and its picture: dashboard, classic and 1400 give
                // "dashboard-classic-1400", saved as online-dashboard-classic-1400.png. Tags must
                // stay unique, or one picture overwrites another.
                for (const int width : {1400, 700, 420})
                    QTest::addRow("%s-%s-%d", qPrintable(name), layoutName, width) << name << layout << width;
            }
        }
    }

    void screenshots()
    {
        QFETCH(QString, pageName);
        QFETCH(LocalMediaLayout, layout);
        QFETCH(int, width);
        PageFixture f(layout);
        f.signIn();
        // The replies go in before the page exists, so its first requests already find them.
        serveOnlineFixtures(f.service);

        QWidget* page = nullptr;
        if (pageName == u"dashboard")
            page = new DashboardPage([] {}, {});
        else if (pageName == u"courses")
            page = new CoursesPage;
        else if (pageName == u"dictionary")
            page = new DictionaryPage;
        else
            page = new LearningToolsPage;
        f.navigator()->setRoot(page);
        f.resizeTo(width, 1000);
        // The cast is null for the other pages, so at most one of these three waits runs; the
        // tools page has none.
        if (auto* dashboard = qobject_cast<DashboardPage*>(page))
            QTRY_VERIFY(dashboard->state().overview().has_value());
        if (auto* courses = qobject_cast<CoursesPage*>(page))
            QTRY_COMPARE(courses->state().itemCount(), 2);
        if (auto* dictionary = qobject_cast<DictionaryPage*>(page)) {
            // The search is pressed only after the language pair has loaded, and its result needs
            // a second wait because it arrives through the event loop.
            QTRY_VERIFY(dictionary->state().hasLanguagePair());
            dictionary->findChild<QPushButton*>(u"dictionary-search"_s)->click();
            QTRY_VERIFY(dictionary->state().hasResult());
        }
        // The page has settled once the window painted; some pages keep a busy bar animating, so
        // a grab taken after the events have run is as good.
        waitPainted(&f.window, 2000);
        const QString dir = screenshotDirectory(m_dir.path());
        QVERIFY(f.window.grab().save(dir + u"/online-%1.png"_s.arg(QString::fromLatin1(QTest::currentDataTag()))));
        QVERIFY2(misreadControls(&f.window).isEmpty(), qPrintable(misreadControls(&f.window).join(u", ")));
    }
};

QTEST_MAIN(TestOnlinePagesDisplay)
#include "tst_online_pages_display.moc"
