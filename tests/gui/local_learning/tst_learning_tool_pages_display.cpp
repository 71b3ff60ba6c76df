// Screenshots of the notebook page and the review plans page with its plan editor, wide and
// narrow, for looking at. The PNGs go to $VELDMARK_SCREENSHOT_DIR, or a temporary directory.

#include "gui/local_learning/notebook_page.h"
#include "gui/local_learning/review_settings_page.h"

#include "core/base/task.h"
#include "core/local_learning/local_review_settings.h"
#include "gui/dialog_driver.h"
#include "gui/page_fixture.h"
#include "gui/wait_painted.h"
#include "support/screenshots.h"

#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;
using std::chrono::seconds;

namespace {

// Gives the notebook page an item to show. The note and the translation belong to index 1, the cue
// the page is opened on. notebook() clicks the words "nothing", "guy" and "work" of that cue by
// object name, so a new sentence there needs new names in the test, or findChild() returns null
// and the click crashes.
LocalMediaItem lesson()
{
    LocalMediaItem::Fields f;
    f.id = u"item-1"_s;
    f.title = u"Friends S01E01"_s;
    f.path = u"/media/friends.mp4"_s;
    f.subtitles = {LocalSubtitle(0, 2000, u"Hi."_s),
                   LocalSubtitle(62500, 66000, u"There's nothing to tell! He's just some guy I work with!"_s,
                                 u"没什么好说的！他只是我的一个同事！"_s)};
    f.notes.insert(1, u"nothing to tell：没什么可说的"_s);
    return LocalMediaItem(f);
}

} // namespace

// Each data row picks a layout and a width, builds the page in its own PageFixture and ends in
// save(). The only checks on the picture are that the window was painted and the named controls
// are shown whole; the look itself is left to the eye.
class TestLearningToolPagesDisplay : public QObject {
    Q_OBJECT
    QTemporaryDir m_temp;
    // Filled once by initTestCase(). When it lies inside m_temp the pictures go away with the test
    // object, as QTemporaryDir removes its directory on destruction.
    QString m_dir;

    // Takes the screenshot once the named controls are shown whole.
    void save(QWidget* window, const QString& name, const QStringList& shown)
    {
        // A failed QVERIFY returns from save() alone, so the calling test goes on. In
        // reviewPlans() this means that Cancel is still clicked and the editor closes even when
        // its picture fails.
        QVERIFY(waitPainted(window));
        const QStringList wrong = notFullyShown(window, shown);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u", "_s)));
        const QString path = m_dir + u'/' + name + u".png"_s;
        QVERIFY(window->grab().save(path));
        qInfo("%s", qPrintable(path));
    }

private Q_SLOTS:
    void initTestCase() { m_dir = screenshotDirectory(m_temp.path()); }

    void notebook_data()
    {
        QTest::addColumn<bool>("cards");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("name");
        QTest::newRow("classic wide") << false << true << 1200 << "notebook-classic-wide";
        QTest::newRow("cards narrow") << true << true << 460 << "notebook-cards-narrow";
        QTest::newRow("signed out") << false << false << 900 << "notebook-signed-out";
    }
    void notebook()
    {
        QFETCH(bool, cards);
        QFETCH(bool, signedIn);
        QFETCH(int, width);
        QFETCH(QString, name);
        PageFixture f(cards ? LocalMediaLayout::cards : LocalMediaLayout::classic);
        if (signedIn)
            f.signIn();
        // The reply has to be in place before page->save() below sends its request.
        f.service.onJson("POST", QString::fromLatin1("/api/v1/vocabulary/notebooks/current/items"), 201, "{}");
        f.navigator()->setRoot(new QWidget);
        auto* page = new LocalMediaNotebookPage(lesson(), 1);
        f.navigator()->push(page);
        f.resizeTo(width, 760);
        // Two words are chosen and saved, then a third is clicked after the save, so the picture
        // also holds a choice made since.
        if (signedIn) {
            page->findChild<QPushButton*>(u"local-notebook-word-nothing"_s)->click();
            page->findChild<QPushButton*>(u"local-notebook-word-guy"_s)->click();
            runTask(page->save(false));
            page->findChild<QPushButton*>(u"local-notebook-word-work"_s)->click();
        }
        save(&f.window, name, signedIn ? QStringList{u"local-notebook-words"_s, u"local-notebook-word-work"_s}
                                       : QStringList{u"local-notebook-sign-in-text"_s, u"local-notebook-login"_s});
    }

    void reviewPlans_data()
    {
        QTest::addColumn<bool>("cards");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("name");
        QTest::newRow("classic wide") << false << 1200 << "review-plans-classic-wide";
        QTest::newRow("cards narrow") << true << 460 << "review-plans-cards-narrow";
    }
    void reviewPlans()
    {
        QFETCH(bool, cards);
        QFETCH(int, width);
        QFETCH(QString, name);
        PageFixture f(cards ? LocalMediaLayout::cards : LocalMediaLayout::classic);
        f.signIn();
        LocalReviewSettings& settings = f.services->reviewSettings();
        // Steps of 10 minutes, 1 hour and 1 day here; 1 hour, 3 days and 30 days in the next plan,
        // which leaves out the last two arguments.
        runTask(settings.savePlan(u"考前冲刺"_s, {seconds(600), seconds(3600), seconds(86400)}, true, 7, 31));
        runTask(settings.savePlan(u"慢速复习"_s, {seconds(3600), seconds(86400 * 3), seconds(86400 * 30)}, false));
        f.navigator()->setRoot(new QWidget);
        auto* page = new LocalReviewSettingsPage(settings);
        f.navigator()->push(page);
        f.resizeTo(width, 900);
        // Spins the event loop until the page has finished its work; a picture taken earlier could
        // show it half loaded.
        QTRY_VERIFY(!page->busy());
        save(&f.window, name, {u"local-review-plans"_s});

        // The editor over the page, with an input error shown inside it.
        DialogDriver driver;
        // Set inside the dialog step and checked at the end, so the test fails if the editor never
        // opened.
        bool shot = false;
        // Queued before edit() is started, because the step has to act while that task is waiting
        // on its dialog. Cancel comes last and ends the task.
        driver.then([&](QDialog* d) {
            d->findChild<QPlainTextEdit*>(u"local-review-intervals"_s)->setPlainText(u"5m, 1.5h, 1d"_s);
            d->findChild<QPushButton*>(u"local-review-save"_s)->click();
            save(d, name + u"-editor"_s, {u"local-review-intervals"_s, u"local-review-save"_s, u"local-review-cancel"_s});
            shot = true;
            d->findChild<QPushButton*>(u"local-review-cancel"_s)->click();
        });
        QCoro::Task<void> editing = page->edit(settings.plans().at(1), true);
        runTask(std::move(editing));
        QVERIFY(shot);
    }
};

QTEST_MAIN(TestLearningToolPagesDisplay)
#include "tst_learning_tool_pages_display.moc"
