// The vocabulary, review and sentence pages as the home shell's destinations, in both layouts,
// wide and narrow, written to $VELDMARK_SCREENSHOT_DIR (or a temporary folder). A guest gets the
// sign-in prompt in their place.

#include "gui/accessible_names.h"
#include "gui/online/review_page.h"
#include "gui/online/sentences_page.h"
#include "gui/online/vocabulary_page.h"
#include "gui/dialog_driver.h"
#include "gui/named_child.h"
#include "gui/page_fixture.h"
#include "gui/shell/home_shell.h"
#include "gui/wait_painted.h"
#include "support/screenshots.h"

#include <QDialog>
#include <QPushButton>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

// The ids tie these answers together. Notebook 1 is the current vocabulary notebook and notebook 4
// the current sentence notebook, and items are scripted for just those two, so moving is_current
// to another notebook means moving the items path as well.
void scriptService(FakeLearningService& service)
{
    // The last name holds an ampersand, which Qt buttons and menus take as a shortcut mark unless
    // it is doubled.
    service.onJson("GET", u"/api/v1/vocabulary/notebooks"_s, 200,
                   R"({"items":[{"id":1,"name":"默认单词本","is_current":true,"lang_code":"en"},{"id":2,"name":"考研核心词汇"},)"
                   R"({"id":3,"name":"BBC 六分钟英语"},{"id":4,"name":"老友记 第一季 & 第二季"}]})");
    // The entries mix two dictionary states, a word with an accented first letter, and an entry
    // with an empty word and neither a status nor a review count.
    service.onJson("GET", u"/api/v1/vocabulary/notebooks/1/items"_s, 200,
                   R"({"items":[{"id":11,"word":"procrastinate","dictionary_status":"resolved","mastery_level":3,"review_count":7},)"
                   R"({"id":12,"word":"serendipity","dictionary_status":"pending","mastery_level":0,"review_count":0},)"
                   R"({"id":13,"word":"éclair","dictionary_status":"resolved","mastery_level":1,"review_count":2},)"
                   R"({"id":14,"word":"","mastery_level":0}]})");
    service.onJson("GET", u"/api/v1/sentences/notebooks"_s, 200,
                   R"({"items":[{"id":4,"name":"日常口语","is_current":true,"lang_code":"en","translation_lang_code":"zh"},)"
                   R"({"id":5,"name":"电影台词","lang_code":"en","translation_lang_code":"zh"}]})");
    // The second entry has an empty translation and source. The third has no source key at all and
    // the longest text, which matters most at 420 px.
    service.onJson("GET", u"/api/v1/sentences/notebooks/4/items"_s, 200,
                   R"({"items":[{"id":31,"sentence":"I would rather stay in tonight, if you do not mind.","translation":"如果你不介意的话，我今晚宁愿待在家里。","source":"老友记 S01E03"},)"
                   R"({"id":32,"sentence":"Break a leg!","translation":"","source":""},)"
                   R"({"id":33,"sentence":"It is not rocket science, but it does take some practice to get it right every single time.","translation":"这不是什么高深的学问，但要每次都做对确实需要练习。"}]})");
    service.onJson("GET", u"/api/v1/review/plans"_s, 200,
                   R"({"items":[{"id":1,"name":"标准复习计划","is_active":true,"intervals":[1,2,3,4,5,6,7,8,9,10,11,12]},)"
                   R"({"id":2,"name":"考前冲刺","intervals":[1,2,3,4]},{"id":3,"name":"轻松复习"}]})");
    // Three items with different due reasons, the new one without review_progress. Item 10 comes
    // last and screenshots() waits for its row, so a changed id has to be changed there too.
    service.onJson("GET", u"/api/v1/review/vocabulary/due"_s, 200,
                   R"({"items":[{"due_reason":"new","item":{"id":8,"word":"apple"}},)"
                   R"({"due_reason":"incorrect","item":{"id":9,"word":"procrastinate","review_progress":2}},)"
                   R"({"due_reason":"scheduled","item":{"id":10,"word":"serendipity","review_progress":5}}]})");
}

} // namespace

class TestNotebookReviewDisplay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The enum travels as an int, and screenshots() casts it back when it builds the fixture.
    void screenshots_data()
    {
        QTest::addColumn<int>("layout");
        QTest::newRow("classic") << int(LocalMediaLayout::classic);
        QTest::newRow("cards") << int(LocalMediaLayout::cards);
    }

    void screenshots()
    {
        QFETCH(int, layout);
        // This folder is deleted with its contents when the test function returns, so pictures
        // last only if the environment variable names another place.
        QTemporaryDir fallback;
        const QString out = screenshotDirectory(fallback.path());
        const QString prefix = layout == int(LocalMediaLayout::classic) ? u"classic"_s : u"cards"_s;
        PageFixture f{LocalMediaLayout(layout)};
        scriptService(f.service);
        // Must come before a destination is chosen: without an account the widgets named in
        // "ready" would not appear and the wait below would run out.
        f.signIn();
        VocabularyPage::registerPage(f.root->pages(), *f.api);
        ReviewPage::registerPage(f.root->pages(), *f.api);
        SentencesPage::registerPage(f.root->pages(), *f.api);
        auto* shell = new HomeShell;
        f.navigator()->setRoot(shell);

        // A row ties a destination to its part of the file name, the object name of its page, and
        // a child that shows the scripted data has arrived.
        const struct {
            HomeDestination destination;
            QString name;
            QString page;
            QString ready;
        } pages[] = {
            {HomeDestination::vocabulary, u"vocabulary"_s, u"vocabulary-page"_s, u"vocabulary-entries"_s},
            {HomeDestination::review, u"review"_s, u"review-page"_s, u"review-due-10"_s},
            {HomeDestination::sentences, u"sentences"_s, u"sentences-page"_s, u"sentences-entries"_s},
        };
        for (const auto& p : pages) {
            for (const int width : {1400, 700, 420}) {
                f.resizeTo(width, 860);
                shell->selectDestination(p.destination);
                QCOMPARE(shell->currentPage()->objectName(), p.page);
                // The child is looked up again on each turn, because it may not exist until the
                // service has answered.
                QVERIFY(spinUntil([&] {
                    auto* w = shell->currentPage()->findChild<QWidget*>(p.ready);
                    return w && w->isVisible();
                }));
                // The data being there does not mean it has been drawn, so the grab waits for a
                // paint.
                QVERIFY(waitPainted(&f.window));
                // The first arg() call fills %1 and %2 together and the second fills %3, giving
                // for example online_review_cards_420.png.
                const QString file = out + u"/online_%1_%2_%3.png"_s.arg(p.name, prefix).arg(width);
                QVERIFY(f.window.grab().save(file));
                // Checked after the picture is saved, so a failure here leaves an image to look
                // at, and the message lists the controls concerned.
                QVERIFY2(misreadControls(shell->currentPage()).isEmpty(), qPrintable(misreadControls(shell->currentPage()).join(u", ")));
                // Leaves the page, so that the next pass selects its destination afresh at the new
                // width.
                shell->selectDestination(HomeDestination::dictionary);
            }
        }
        qInfo("screenshots in %s", qPrintable(out));
    }

    // The dialogs of the sentence page: collecting a sentence and creating a notebook.
    void dialogs()
    {
        QTemporaryDir fallback;
        const QString out = screenshotDirectory(fallback.path());
        PageFixture f;
        scriptService(f.service);
        f.signIn();
        auto* page = new SentencesPage(*f.api);
        f.navigator()->push(page);
        QVERIFY(spinUntil([&] { return !page->listing().loading(); }));
        DialogDriver driver;
        QStringList saved;
        for (const QString& name : {u"sentences_collect"_s, u"sentences_create"_s}) {
            // The handlers run later, when the clicks below open the dialogs, so the loop's name
            // is captured by copy. The list is captured by reference because the test watches it
            // grow.
            driver.then([&saved, name, out](QDialog* d) {
                QVERIFY(waitPainted(d));
                // The button names are built from the dialog's own object name. Comparing the
                // joined list with an empty string makes a failure print the buttons that are cut
                // off.
                QCOMPARE(notFullyShown(d, {d->objectName() + u"-cancel"_s, d->objectName() + u"-confirm"_s}).join(u", "_s),
                         QString());
                // A picture that could not be written adds no name, and the wait after the click
                // then fails.
                if (d->grab().save(out + u"/online_%1_dialog.png"_s.arg(name)))
                    saved << name;
                // Closes the dialog without confirming, as scriptService() has no answer for a
                // POST.
                d->reject();
            });
        }
        namedChild<QPushButton>(*page, u"sentences-add"_s)->click();
        // The first dialog has to be finished before the second click, since the handlers are used
        // in the order they were added.
        QVERIFY(spinUntil([&] { return saved.size() == 1; }));
        namedChild<QPushButton>(*page, u"sentences-create"_s)->click();
        QVERIFY(spinUntil([&] { return saved.size() == 2; }));
    }

    void guestsGetTheSignInPrompt()
    {
        PageFixture f;
        VocabularyPage::registerPage(f.root->pages(), *f.api);
        ReviewPage::registerPage(f.root->pages(), *f.api);
        SentencesPage::registerPage(f.root->pages(), *f.api);
        auto* shell = new HomeShell;
        f.navigator()->setRoot(shell);
        for (const HomeDestination d : {HomeDestination::vocabulary, HomeDestination::review, HomeDestination::sentences}) {
            shell->selectDestination(d);
            QVERIFY(!qobject_cast<NotebookPage*>(shell->currentPage()));
            QVERIFY(!qobject_cast<ReviewPage*>(shell->currentPage()));
        }
        // Choosing the three destinations as a guest must not contact the service at all.
        QCOMPARE(f.service.requests().size(), 0);
    }
};

QTEST_MAIN(TestNotebookReviewDisplay)
#include "tst_notebook_review_display.moc"
