// The vocabulary and sentence notebook pages against the fake learning service: the first load
// and its selection, chips, search, the actions with their exact bodies and notices, and a word
// list that arrives after another notebook was chosen.

#include "core/session/api_client.h"
#include "core/session/app_state.h"
#include "gui/app/app.h"
#include "gui/app/veldmark_app.h"
#include "gui/online/review_page.h"
#include "gui/shell/home_shell.h"
#include "support/fake_platform.h"
#include "support/temp_app_dirs.h"
#include "gui/dialog_driver.h"
#include "gui/named_child.h"
#include "gui/online/sentences_page.h"
#include "gui/online/vocabulary_page.h"
#include "gui/page_fixture.h"
#include "gui/ui/app_root.h"
#include "gui/ui/notice.h"

#include <QDialog>
#include <QMainWindow>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

// The two list paths serve both to script answers and to look up recorded requests, so a test and
// the fake service cannot disagree on them.
const QString vocabNotebooks = u"/api/v1/vocabulary/notebooks"_s;
const QString sentenceNotebooks = u"/api/v1/sentences/notebooks"_s;

// Path of one notebook's entries: items(vocabNotebooks, 2) gives
// /api/v1/vocabulary/notebooks/2/items. The query string is not part of it; tests that care about
// the query compare the recorded target.
QString items(const QString& root, int id) { return root + u"/"_s + QString::number(id) + u"/items"_s; }

// The current notebook is the second, so a page that simply picked the first would be caught.
// Notebook 1 is the one with a language, which the add dialog is expected to take over, and
// notebook 3 leaves out both the flag and the language.
const QByteArray threeNotebooks =
    R"({"items":[{"id":1,"name":"A","is_current":false,"lang_code":"de"},{"id":2,"name":"B","is_current":true},{"id":3,"name":"C"}]})";

// A word list with a single entry. The word is pasted into the JSON without escaping, so it must
// not contain quotes or backslashes. The id matters to the tests that delete: 11 by default, 12
// where Apfel is used.
QByteArray words(const QByteArray& word, int id = 11)
{
    return R"({"items":[{"id":)" + QByteArray::number(id) + R"(,"word":")" + word
           + R"(","dictionary_status":"resolved","mastery_level":2,"review_count":5}]})";
}

} // namespace

// Drives the notebook pages through their widgets and then checks three things: what the page
// displays, what its listing holds and which requests the fake service recorded. A test scripts
// its answers, opens the page, acts, and waits with the QTRY macros, since loads finish
// asynchronously. Requests are counted per path across methods, so a GET and a POST to the same
// path share one numbering. The fixture is rebuilt for each test, and the start-up test replaces
// it with a whole program window.
class TestNotebookPages : public QObject {
    Q_OBJECT

    std::unique_ptr<PageFixture> f;

    // Builds the page on the fixture's API client and pushes it. Script the answers before calling
    // this, because the page starts its first load by itself.
    template <typename Page>
    Page* open()
    {
        auto* page = new Page(*f->api);
        f->navigator()->push(page);
        return page;
    }

    QString notice() const { return f->root->notices()->currentText(); }

    // Collects the labels that share the entry name of the given page, so the result is an empty
    // list while no entry is there. That makes it fit for QTRY_COMPARE during a load.
    QStringList entryTexts(QWidget* page, const QString& key) const
    {
        QStringList out;
        for (auto* label : page->findChildren<QLabel*>(key + u"-entry-text"_s))
            out << label->text();
        return out;
    }

    // Fields are found by object name, first as a single-line edit and otherwise as a plain text
    // edit, so callers need not know which kind the dialog uses. Existing text, such as a preset
    // language, is replaced.
    void typeInto(QDialog* d, const QString& name, const QString& text)
    {
        if (auto* edit = d->findChild<QLineEdit*>(name))
            edit->setText(text);
        else
            namedChild<QPlainTextEdit>(*d, name)->setPlainText(text);
    }

    // Looks at visible dialogs, not existing ones, because a closed dialog may still be among the
    // top-level widgets until it is deleted.
    static bool noDialog()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w) && w->isVisible())
                return false;
        return true;
    }

    // A widget that does not exist yet counts as not shown, so this can be polled while the page
    // is still building its content.
    static bool shown(QWidget* page, const QString& name)
    {
        auto* w = page->findChild<QWidget*>(name);
        return w && w->isVisible();
    }

private Q_SLOTS:
    // Qt Test calls this before each test function, so recorded requests and notices do not carry
    // over from one test to the next.
    void init()
    {
        f = std::make_unique<PageFixture>();
        f->signIn();
    }
    // Runs after a failed test as well. In the start-up test the pointer is already empty, and
    // resetting it again does nothing.
    void cleanup() { f.reset(); }

    void firstLoadSelectsTheCurrentNotebook()
    {
        f->service.onJson("GET", vocabNotebooks, 200, threeNotebooks);
        f->service.onJson("GET", items(vocabNotebooks, 2), 200, words("apple"));
        auto* page = open<VocabularyPage>();
        QTRY_COMPARE(entryTexts(page, u"vocabulary"_s), QStringList{u"apple"_s});
        QVERIFY(namedChild<QPushButton>(*page, u"vocabulary-notebook-2"_s)->isChecked());
        QVERIFY(!namedChild<QPushButton>(*page, u"vocabulary-notebook-1"_s)->isChecked());
        // The first load sends the limit alone; without search text there is no query parameter at
        // all.
        QCOMPARE(f->service.requestsTo(items(vocabNotebooks, 2)).at(0).target,
                 u"/api/v1/vocabulary/notebooks/2/items?limit=100"_s);
        // Notebook 2 is already the current one, so there is nothing to make current.
        QVERIFY(namedChild<QPushButton>(*page, u"vocabulary-make-current"_s)->isHidden());
        // The numbers are the mastery_level and review_count from words().
        QCOMPARE(namedChild<QLabel>(*page, u"vocabulary-entry-detail"_s)->text(), u"掌握 2 · 复习 5 次"_s);
        QCOMPARE(f->service.countTo(vocabNotebooks), 1);
    }

    void noNotebookOffersToCreateOne()
    {
        f->service.onJson("GET", sentenceNotebooks, 200, R"({"items":[]})");
        auto* page = open<SentencesPage>();
        QTRY_VERIFY(shown(page, u"sentences-none"_s));
        // With no notebook there is nothing to search in, so the search card stays away too.
        QVERIFY(!namedChild(*page, u"sentences-search-card"_s)->isVisible());
    }

    void chipAndSearchLoadTheWords()
    {
        f->service.onJson("GET", vocabNotebooks, 200, threeNotebooks);
        f->service.onJson("GET", items(vocabNotebooks, 2), 200, words("apple"));
        f->service.onJson("GET", items(vocabNotebooks, 1), 200, words("Apfel", 12));
        auto* page = open<VocabularyPage>();
        QTRY_COMPARE(entryTexts(page, u"vocabulary"_s), QStringList{u"apple"_s});
        // Typing alone loads nothing; Enter loads with the trimmed text.
        auto* search = namedChild<QLineEdit>(*page, u"vocabulary-search"_s);
        // The text has outer spaces, to be trimmed, and an inner one, to be kept.
        search->setText(u" 苹果 pie "_s);
        QCOMPARE(f->service.countTo(items(vocabNotebooks, 2)), 1);
        QTest::keyClick(search, Qt::Key_Return);
        QTRY_COMPARE(f->service.countTo(items(vocabNotebooks, 2)), 2);
        // The outer spaces are gone, the two characters are percent-encoded as UTF-8, three bytes
        // each, and the inner space has become a plus sign.
        QCOMPARE(f->service.requestsTo(items(vocabNotebooks, 2)).at(1).target,
                 u"/api/v1/vocabulary/notebooks/2/items?limit=100&query=%E8%8B%B9%E6%9E%9C+pie"_s);
        // A chip keeps the search text.
        namedChild<QPushButton>(*page, u"vocabulary-notebook-1"_s)->click();
        QTRY_COMPARE(entryTexts(page, u"vocabulary"_s), QStringList{u"Apfel"_s});
        QVERIFY(namedChild<QPushButton>(*page, u"vocabulary-notebook-1"_s)->isChecked());
        QVERIFY(f->service.requestsTo(items(vocabNotebooks, 1)).at(0).target.endsWith(u"&query=%E8%8B%B9%E6%9E%9C+pie"_s));
        // Notebook 1 is selected but not current, so selecting by chip alone does not change the
        // current notebook.
        QVERIFY(namedChild<QPushButton>(*page, u"vocabulary-make-current"_s)->isVisible());
    }

    // The late list of the notebook left behind does not replace the list of the one chosen since:
    // notebook 1's words arrive while notebook 3 is selected and still loading.
    void lateListIsDropped()
    {
        f->service.onJson("GET", vocabNotebooks, 200, threeNotebooks);
        f->service.onJson("GET", items(vocabNotebooks, 2), 200, words("apple"));
        auto* page = open<VocabularyPage>();
        QTRY_COMPARE(entryTexts(page, u"vocabulary"_s), QStringList{u"apple"_s});
        // The delays set the order of the answers: the list of notebook 1 comes after 300 ms and
        // that of notebook 3 after 1500 ms, so the late one lands while the other is still
        // awaited.
        f->service.onJson("GET", items(vocabNotebooks, 1), 200, words("late", 12), 300);
        f->service.onJson("GET", items(vocabNotebooks, 3), 200, words("cherry", 13), 1500);
        bool lateShown = false;
        // Watches each change of the listing, because a wrong list that appeared briefly and was
        // then replaced by cherry would escape a check at the end.
        connect(&page->listing(), &NotebookListing::changed, this, [&] {
            for (const NotebookEntry& e : page->listing().entries())
                lateShown = lateShown || e.text == u"late"_s;
        });
        namedChild<QPushButton>(*page, u"vocabulary-notebook-1"_s)->click();
        // The request for notebook 1 must have reached the service before the next click;
        // otherwise there might be no late answer to drop.
        QTRY_COMPARE(f->service.countTo(items(vocabNotebooks, 1)), 1);
        namedChild<QPushButton>(*page, u"vocabulary-notebook-3"_s)->click();
        QTRY_COMPARE_WITH_TIMEOUT(entryTexts(page, u"vocabulary"_s), QStringList{u"cherry"_s}, 10000);
        QVERIFY(!lateShown);
        QVERIFY(namedChild<QPushButton>(*page, u"vocabulary-notebook-3"_s)->isChecked());
        // The dropped answer must leave no trace in the state either: neither an endless load nor
        // an error.
        QVERIFY(!page->listing().loading());
        QVERIFY(page->listing().error().isEmpty());
    }

    // Goes through create, add, make current and delete on one page, with notebook 1 selected. The
    // steps build on each other: the request counts and indexes below include those of the earlier
    // steps, so a step added or removed shifts the ones after it.
    void vocabularyActions()
    {
        f->service.onJson("GET", vocabNotebooks, 200, threeNotebooks);
        f->service.onJson("GET", items(vocabNotebooks, 2), 200, words("apple"));
        f->service.onJson("GET", items(vocabNotebooks, 1), 200, words("Apfel", 12));
        f->service.onJson("POST", vocabNotebooks, 201, R"({"id":9})");
        f->service.onJson("POST", items(vocabNotebooks, 1), 201, "{}");
        f->service.onJson("PATCH", vocabNotebooks + u"/1"_s, 200, "{}");
        f->service.onJson("DELETE", u"/api/v1/vocabulary/items/12"_s, 204, "");
        auto* page = open<VocabularyPage>();
        QTRY_COMPARE(entryTexts(page, u"vocabulary"_s), QStringList{u"apple"_s});
        namedChild<QPushButton>(*page, u"vocabulary-notebook-1"_s)->click();
        QTRY_COMPARE(entryTexts(page, u"vocabulary"_s), QStringList{u"Apfel"_s});

        DialogDriver driver;
        // Cancelled, and confirmed without a name: nothing is sent.
        driver.click(u"vocabulary-create-dialog-cancel"_s);
        driver.click(u"vocabulary-create-dialog-confirm"_s);
        // The padded name and the upper-case language are there to be cleaned up: the body
        // compared below has the name trimmed and EN sent as en.
        driver.then([this](QDialog* d) {
            typeInto(d, u"vocabulary-notebook-name"_s, u"  考研词汇 "_s);
            typeInto(d, u"vocabulary-notebook-lang"_s, u" EN "_s);
            namedChild<QPushButton>(*d, u"vocabulary-create-dialog-confirm"_s)->click();
        });
        auto* create = namedChild<QPushButton>(*page, u"vocabulary-create"_s);
        create->click();
        // Waits until the dialog was met and is closed again, so that the next click does not land
        // while it is still open.
        QTRY_VERIFY(driver.titles.size() == 1 && noDialog());
        create->click();
        QTRY_COMPARE(driver.titles.size(), 2);
        QTRY_VERIFY(noDialog());
        // Confirming without a name closes the dialog just like cancelling, and neither of them
        // sends a POST.
        QCOMPARE(f->service.requestsTo(vocabNotebooks).size(), 1);   // the first load only
        create->click();
        QTRY_COMPARE(f->service.countTo(vocabNotebooks), 3);        // the create and the reload
        QCOMPARE(driver.titles.last(), u"新建单词本"_s);
        const auto posts = f->service.requestsTo(vocabNotebooks);
        // Index 0 is the first load, 1 the POST and 2 the reload.
        QCOMPARE(posts.at(1).method, QByteArray("POST"));
        QCOMPARE(posts.at(1).body, QByteArray(R"({"name":"考研词汇","lang_code":"en"})"));
        QTRY_COMPARE(notice(), u"操作成功"_s);
        QTRY_VERIFY(!page->listing().loading());
        // The answer to the POST names id 9, but the scripted list still has no such notebook, and
        // the selection stays on 1.
        QCOMPARE(page->listing().selectedId(), std::optional<qint64>(1));   // still the one chosen

        // Adding: the source language is the notebook's own.
        QStringList presets;
        // The presets are read before anything is typed. The list is captured by reference, so it
        // has to outlive the dialog step.
        driver.then([&presets, this](QDialog* d) {
            presets << namedChild<QLineEdit>(*d, u"vocabulary-word-lang"_s)->text()
                    << namedChild<QLineEdit>(*d, u"vocabulary-word-target"_s)->text();
            typeInto(d, u"vocabulary-word"_s, u" Haus "_s);
            namedChild<QPushButton>(*d, u"vocabulary-add-dialog-confirm"_s)->click();
        });
        namedChild<QPushButton>(*page, u"vocabulary-add"_s)->click();
        // The chip's load, the one after creating, the post and the reload.
        QTRY_COMPARE(f->service.countTo(items(vocabNotebooks, 1)), 4);
        // The source language de is the lang_code of notebook 1, and zh is filled in by the
        // dialog, as nothing here typed it.
        QCOMPARE(presets, (QStringList{u"de"_s, u"zh"_s}));
        const auto adds = f->service.requestsTo(items(vocabNotebooks, 1));
        // Two GETs come before it, so the POST is at index 2 and its reload at 3.
        QCOMPARE(adds.at(2).method, QByteArray("POST"));
        QCOMPARE(adds.at(2).body, QByteArray(R"({"word":"Haus","lang_code":"de","target_lang":"zh"})"));
        QCOMPARE(adds.at(3).method, QByteArray("GET"));

        // Make current, then the notebooks again.
        namedChild<QPushButton>(*page, u"vocabulary-make-current"_s)->click();
        QTRY_COMPARE(f->service.countTo(vocabNotebooks + u"/1"_s), 1);
        QCOMPARE(f->service.requestsTo(vocabNotebooks + u"/1"_s).at(0).body, QByteArray(R"({"is_current":true})"));
        // The fourth request to this path is the reload: GET, POST and GET came from the first
        // load and the create.
        QTRY_COMPARE(f->service.countTo(vocabNotebooks), 4);

        // Deleting asks nothing, then reloads the words.
        QTRY_VERIFY(!page->listing().loading());
        // The count is taken once loading has stopped, because the reload after making the
        // notebook current fetches words as well. Comparing with loads + 1 then measures the
        // delete alone.
        const int loads = f->service.countTo(items(vocabNotebooks, 1));
        namedChild<QAbstractButton>(*page, u"vocabulary-entry-remove"_s)->click();
        QTRY_COMPARE(f->service.countTo(u"/api/v1/vocabulary/items/12"_s), 1);
        QTRY_COMPARE(notice(), u"操作成功"_s);
        QTRY_COMPARE(f->service.countTo(items(vocabNotebooks, 1)), loads + 1);
        // Two rejected creates, one real create and one add make four; deleting a word opened no
        // dialog.
        QCOMPARE(driver.titles.size(), 4);
    }

    void failuresShowInRedAndAsNotices()
    {
        f->service.on("GET", vocabNotebooks, ScriptedResponse::error(500, "INTERNAL_ERROR"));
        auto* page = open<VocabularyPage>();
        auto* error = namedChild<QLabel>(*page, u"vocabulary-error"_s);
        QTRY_VERIFY(error->isVisible());
        QVERIFY(!error->text().isEmpty());
        // After a failed load there is no notebook either, so the empty state stands beside the
        // error.
        QVERIFY(namedChild(*page, u"vocabulary-none"_s)->isVisible());

        // A chip's load does not clear it; the next notebook load does.
        f->service.onJson("GET", vocabNotebooks, 200, threeNotebooks);
        f->service.onJson("GET", items(vocabNotebooks, 2), 200, words("apple"));
        // The answer scripted anew above replaces the error, so this second load succeeds and must
        // hide the red text.
        page->refresh();
        QTRY_COMPARE(entryTexts(page, u"vocabulary"_s), QStringList{u"apple"_s});
        QVERIFY(!error->isVisible());

        // Item 11 is the default id from words().
        f->service.on("DELETE", u"/api/v1/vocabulary/items/11"_s, ScriptedResponse::error(404, "NOT_FOUND"));
        namedChild<QAbstractButton>(*page, u"vocabulary-entry-remove"_s)->click();
        QTRY_VERIFY(!notice().isEmpty());
        // The wording of the error is left open; it must merely be there and not be the success
        // text.
        QVERIFY(notice() != u"操作成功"_s);
    }

    // The sentence page's counterpart of vocabularyActions, with its differences: removing asks
    // first, and notices have their own wording. Notebook 4 is current and has both languages,
    // while notebook 5 has none and serves for the null cases.
    void sentenceActions()
    {
        f->service.onJson("GET", sentenceNotebooks, 200,
                          R"({"items":[{"id":4,"name":"口语","is_current":true,"lang_code":"en","translation_lang_code":"zh"},{"id":5,"name":"无语言"}]})");
        f->service.onJson("GET", items(sentenceNotebooks, 4), 200,
                          R"({"items":[{"id":31,"sentence":"See you.","translation":"","source":"电影"}]})");
        f->service.onJson("GET", items(sentenceNotebooks, 5), 200, R"({"items":[]})");
        auto* page = open<SentencesPage>();
        QTRY_COMPARE(entryTexts(page, u"sentences"_s), QStringList{u"See you."_s});
        // The empty translation is replaced by a placeholder text, and the source is appended
        // after it.
        QCOMPARE(namedChild<QLabel>(*page, u"sentences-entry-detail"_s)->text(), u"暂无翻译 · 来源：电影"_s);
        // Missing languages are written out as null on the chip, in the direction from source to
        // translation.
        QCOMPARE(namedChild<QPushButton>(*page, u"sentences-notebook-5"_s)->text(), u"无语言 · null→null"_s);
        QVERIFY(namedChild<QPushButton>(*page, u"sentences-make-current"_s)->isHidden());

        // Removing asks first.
        f->service.onJson("DELETE", u"/api/v1/sentences/items/31"_s, 204, "");
        DialogDriver driver;
        // The answers are used up in order, one per dialog: the first removal is cancelled and the
        // second confirmed.
        driver.click(u"sentences-remove-dialog-cancel"_s);
        driver.click(u"sentences-remove-dialog-confirm"_s);
        namedChild<QAbstractButton>(*page, u"sentences-entry-remove"_s)->click();
        QTRY_VERIFY(driver.titles.size() == 1 && noDialog());
        // The cancelled dialog is closed by now, and no DELETE was sent.
        QCOMPARE(f->service.countTo(u"/api/v1/sentences/items/31"_s), 0);
        namedChild<QAbstractButton>(*page, u"sentences-entry-remove"_s)->click();
        QTRY_COMPARE(notice(), u"句子已移除"_s);
        QCOMPARE(f->service.countTo(u"/api/v1/sentences/items/31"_s), 1);
        QCOMPARE(driver.titles, (QStringList{u"移除句子"_s, u"移除句子"_s}));

        // Collecting into a notebook without a language: only the sentence, the rest null.
        namedChild<QPushButton>(*page, u"sentences-notebook-5"_s)->click();
        QTRY_VERIFY(shown(page, u"sentences-empty"_s));
        QVERIFY(namedChild<QPushButton>(*page, u"sentences-make-current"_s)->isVisible());
        // The two actions side by side are one height, whatever their looks.
        QTRY_COMPARE(namedChild<QPushButton>(*page, u"sentences-add"_s)->height(),
                     namedChild<QPushButton>(*page, u"sentences-make-current"_s)->height());
        f->service.onJson("POST", items(sentenceNotebooks, 5), 201, "{}");
        driver.then([this](QDialog* d) {
            typeInto(d, u"sentences-sentence"_s, u"  Break a leg. "_s);
            // A note of nothing but spaces is trimmed to empty and has to arrive as null, not as
            // an empty string.
            typeInto(d, u"sentences-note"_s, u"   "_s);
            namedChild<QPushButton>(*d, u"sentences-add-dialog-confirm"_s)->click();
        });
        namedChild<QPushButton>(*page, u"sentences-add"_s)->click();
        QTRY_COMPARE(notice(), u"句子已收藏"_s);
        const auto posted = f->service.requestsTo(items(sentenceNotebooks, 5));
        // Every field is sent even when it has no value. Index 0 is the load from the chip, so the
        // POST is at 1.
        QCOMPARE(posted.at(1).body, QByteArray(R"({"sentence":"Break a leg.","translation":null,"lang_code":null,"note":null,"source":null,"context":null,"status":0})"));
        // Read from a snapshot without waiting, which holds because the notice comes after the
        // reload has been requested.
        QCOMPARE(posted.at(2).method, QByteArray("GET"));

        // Make current, then the notice after the reload.
        f->service.onJson("PATCH", sentenceNotebooks + u"/5"_s, 200, "{}");
        namedChild<QPushButton>(*page, u"sentences-make-current"_s)->click();
        QTRY_COMPARE(notice(), u"已设为当前句子本"_s);
        QCOMPARE(f->service.requestsTo(sentenceNotebooks + u"/5"_s).at(0).body, QByteArray(R"({"is_current":true})"));
        // The first load and the reload after the PATCH; nothing else in this test asked for the
        // notebooks again.
        QCOMPARE(f->service.countTo(sentenceNotebooks), 2);
    }

    // Unlike on the vocabulary page, a newly created notebook becomes the selected one here, even
    // though notebook 4 remains the current one.
    void createdSentenceNotebookIsSelected()
    {
        f->service.onJson("GET", sentenceNotebooks, 200, R"({"items":[{"id":4,"name":"口语","is_current":true}]})");
        f->service.onJson("GET", items(sentenceNotebooks, 4), 200, R"({"items":[]})");
        // Notebook 6 is not in the list yet, but its entries will be requested as soon as it is
        // selected.
        f->service.onJson("GET", items(sentenceNotebooks, 6), 200, R"({"items":[]})");
        f->service.onJson("POST", sentenceNotebooks, 201, R"({"id":6})");
        auto* page = open<SentencesPage>();
        QTRY_VERIFY(!page->listing().loading());
        // The list is swapped after the first load has ended, so that the new notebook appears
        // with the reload and not before the dialog.
        f->service.onJson("GET", sentenceNotebooks, 200,
                          R"({"items":[{"id":4,"name":"口语","is_current":true},{"id":6,"name":"新闻"}]})");
        DialogDriver driver;
        driver.then([this](QDialog* d) {
            typeInto(d, u"sentences-notebook-name"_s, u"新闻"_s);
            typeInto(d, u"sentences-notebook-translation-lang"_s, u"ZH-Hans"_s);
            namedChild<QPushButton>(*d, u"sentences-create-dialog-confirm"_s)->click();
        });
        namedChild<QPushButton>(*page, u"sentences-create"_s)->click();
        QTRY_COMPARE(notice(), u"句子本已创建"_s);
        // The translation language typed as ZH-Hans is sent in lower case, the source language en
        // comes from the dialog itself, and the untouched description is null.
        QCOMPARE(f->service.requestsTo(sentenceNotebooks).at(1).body,
                 QByteArray(R"({"name":"新闻","description":null,"lang_code":"en","translation_lang_code":"zh-hans"})"));
        QCOMPARE(page->listing().selectedId(), std::optional<qint64>(6));
        QVERIFY(namedChild<QPushButton>(*page, u"sentences-notebook-6"_s)->isChecked());
        QVERIFY(namedChild(*page, u"sentences-empty"_s)->isVisible());
    }

    // The program's start-up puts the three pages behind the home shell's destinations.
    void theProgramOpensThePagesFromTheShell()
    {
        f.reset();   // the program's window is the only root
        // These three are declared before the window and so destroyed after it; the program's
        // widgets can still use them while the window goes down.
        FakePlatform platform;
        TempAppDirs dirs;
        FakeLearningService service;
        QVERIFY(service.start());
        // Login needs both answers: the tokens, and the user they belong to.
        service.onJson("POST", u"/api/v1/auth/login"_s, 200, R"({"access_token":"a","refresh_token":"r"})");
        service.onJson("GET", u"/api/v1/me"_s, 200, R"({"id":1,"username":"lin"})");
        service.onJson("GET", vocabNotebooks, 200, R"({"items":[]})");
        QMainWindow window;
        QVERIFY(startApplication(&window, {service.baseUrl(), {}, dirs.directories(),
                                           [&](PlatformRegistry& registry) { platform.registerIn(registry); }}));
        window.resize(1200, 800);
        window.show();
        auto* root = qobject_cast<AppRoot*>(window.centralWidget());
        auto* app = qobject_cast<VeldmarkApp*>(root->navigator()->root());
        // Start-up settles the session first; logging in waits for the signed-out phase so that
        // the two do not overlap.
        QVERIFY(spinUntil([&] { return app->state()->phase() == SessionPhase::signedOut; }));
        runTask(app->state()->login(u"lin"_s, u"password1"_s));
        auto* shell = qobject_cast<HomeShell*>(app->currentPage());
        QVERIFY(shell);
        // The page is checked right after each switch, so the shell has to change its current page
        // within the call. For review and sentences only the type of the page matters here, and no
        // notebook list is scripted for them.
        shell->selectDestination(HomeDestination::review);
        QVERIFY(qobject_cast<ReviewPage*>(shell->currentPage()));
        shell->selectDestination(HomeDestination::sentences);
        QVERIFY(qobject_cast<SentencesPage*>(shell->currentPage()));
        shell->selectDestination(HomeDestination::vocabulary);
        QVERIFY(qobject_cast<VocabularyPage*>(shell->currentPage()));
        // Reaching the empty state shows that the page in the shell has loaded its list, not just
        // been created.
        QTRY_VERIFY(shown(shell, u"vocabulary-none"_s));
    }

    void sentenceButtonsBeforeTheFirstList()
    {
        // The 400 ms delay keeps the page in its loading state long enough to look at the buttons.
        f->service.onJson("GET", sentenceNotebooks, 200, R"({"items":[]})", 400);
        auto* page = open<SentencesPage>();
        // Checked without waiting: the load must already be under way when open() returns.
        QVERIFY(page->listing().loading());
        QVERIFY(!namedChild<QPushButton>(*page, u"sentences-add"_s)->isEnabled());
        QVERIFY(namedChild<QPushButton>(*page, u"sentences-make-current"_s)->isHidden());
        // Lets the delayed answer arrive before cleanup takes the page and the service down.
        QTRY_VERIFY(!page->listing().loading());
    }
};

QTEST_MAIN(TestNotebookPages)
#include "tst_notebook_pages.moc"
