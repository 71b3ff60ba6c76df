/*
 * Drives the notebook page through its own widgets against a fake service, then compares the
 * page's message, its marks and the requests the service recorded. Each test gets a fresh
 * PageFixture from init(), and its answers are scripted before the click that needs them. The
 * usual path is signIn(), open(), a click on a save button, then waitIdle() before anything is
 * compared, because the requests run asynchronously. The helpers share one raw page pointer, which
 * holds only as long as the fixture keeps the page.
 */
#include "gui/local_learning/notebook_page.h"

#include "core/base/task.h"
#include "core/session/notebook_additions.h"
#include "gui/page_fixture.h"
#include "gui/session/login_page.h"

#include <QPlainTextEdit>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

const QString kSentences = QString::fromLatin1(currentSentenceNotebookPath);
const QString kWords = QString::fromLatin1(currentVocabularyNotebookPath);
const QString kMe = u"/api/v1/me"_s;
const QString kAccessKey = QString::fromLatin1(SecureTokenStore::accessTokenKey);
// A failure message is the reason followed by one of these two endings. A failed sentence save
// asks the learner to look in the notebook first, while a failed word save says the words already
// saved are kept.
const QString kSentenceSuffix = u"。请先查看句子本是否已收藏，再决定是否重试。"_s;
const QString kWordsSuffix = u"。已成功收藏的单词会保留，可重试剩余项。"_s;

LocalMediaItem lesson()
{
    LocalMediaItem::Fields f;
    f.id = u"item-1"_s;
    f.title = u"Lesson 3"_s;
    f.path = u"/media/lesson3.mp4"_s;
    // Only the first subtitle has a translation, so saving the second one must send
    // "translation":null.
    f.subtitles = {LocalSubtitle(0, 2000, u"Good morning."_s, u"早上好。"_s),
                   LocalSubtitle(12500, 15000, u"Where are you going, Tom?"_s)};
    // Notes are keyed by the zero-based subtitle index, so this one belongs to the second
    // sentence, which open() picks by default.
    f.notes.insert(1, u"ask the way"_s);
    return LocalMediaItem(f);
}

} // namespace

class TestNotebookPage : public QObject {
    Q_OBJECT

    std::unique_ptr<PageFixture> fx;
    // Not owned here: the navigator disposes of the page when it is popped, so this must be
    // cleared whenever the page goes away.
    LocalMediaNotebookPage* page = nullptr;

    void open(int index = 1)
    {
        page = new LocalMediaNotebookPage(lesson(), index);
        fx->navigator()->push(page);
        QTRY_VERIFY(page->isVisible());
    }
    QPushButton* button(const QString& key) const { return page->findChild<QPushButton*>(key); }
    // Clicks the chips in the given order, which is also the order in which the page sends the
    // words. Keys are lower case: "Where" in the sentence is chosen as "where".
    void choose(const QStringList& words)
    {
        for (const QString& word : words) {
            QPushButton* chip = button(u"local-notebook-word-"_s + word);
            // Returns before a missing chip would be dereferenced, and puts the word in the
            // failure text.
            QVERIFY2(chip, qPrintable(word));
            chip->click();
        }
    }
    // Runs the event loop until the save has ended. It belongs after a click that has made the
    // page busy; on an idle page it returns at once.
    void waitIdle() { QTRY_VERIFY(!page->busy()); }
    QString message() const { return page->findChild<QLabel*>(u"local-notebook-message"_s)->text(); }

private Q_SLOTS:
    void init() { fx = std::make_unique<PageFixture>(); }
    void cleanup()
    {
        page = nullptr;
        fx.reset();
    }

    // Signed out: the sign-in text and a button to the sign-in page instead of the controls.
    void signedOutOffersSignIn()
    {
        open();
        // Both panels exist whichever state the page is in, so the test compares visibility and
        // not presence.
        QVERIFY(!page->findChild<QWidget*>(u"local-notebook-signed-in"_s)->isVisible());
        QVERIFY(page->findChild<QWidget*>(u"local-notebook-signed-out"_s)->isVisible());
        button(u"local-notebook-login"_s)->click();
        QTRY_VERIFY(qobject_cast<LoginPage*>(fx->navigator()->top()));
    }

    // The sentence and the chosen words go to the current notebooks, each word once; the
    // chips tick what was saved and the button stays off until another word is chosen.
    void savesSentenceAndChosenWords()
    {
        fx->signIn();
        fx->service.onJson("POST", kSentences, 201, "{}");
        fx->service.onJson("POST", kWords, 201, "{}");
        open();
        QCOMPARE(page->findChild<QPlainTextEdit*>(u"local-notebook-note"_s)->toPlainText(), u"ask the way"_s);
        QVERIFY(!button(u"local-save-words"_s)->isEnabled());
        // Drops the requests made by signing in and opening, so the single account check counted
        // below belongs to the sentence save.
        fx->service.clearRequests();

        button(u"local-save-sentence"_s)->click();
        waitIdle();
        QCOMPARE(message(), u"已加入当前句子本"_s);
        QVERIFY(page->sentenceSaved());
        QCOMPARE(button(u"local-save-sentence"_s)->text(), u"句子已收藏"_s);
        QVERIFY(!button(u"local-save-sentence"_s)->isEnabled());
        QCOMPARE(fx->service.countTo(kMe), 1);
        const RecordedRequest sentence = fx->service.requestsTo(kSentences).value(0);
        QCOMPARE(sentence.header("authorization"), "Bearer access-1"_ba);
        // The source is built from the title, the index plus one and the start time: index 1 gives
        // sentence 2, and 12500 ms gives 12.5 seconds. Sentence and context carry the same text.
        QCOMPARE(QString::fromUtf8(sentence.body),
                 uR"({"sentence":"Where are you going, Tom?","translation":null,"lang_code":"en","note":"ask the way","source":"Lesson 3 · 第 2 句 · 12.5 秒","context":"Where are you going, Tom?","status":0})"_s);

        // Chosen against the order of the sentence, so that finding "going" first in the requests
        // shows the click order is kept.
        choose({u"going"_s, u"where"_s});
        QVERIFY(button(u"local-save-words"_s)->isEnabled());
        button(u"local-save-words"_s)->click();
        waitIdle();
        QCOMPARE(message(), u"已收藏 2 个单词"_s);
        QList<QByteArray> sent;
        for (const RecordedRequest& r : fx->service.requestsTo(kWords))
            sent.append(r.body);
        QCOMPARE(sent.size(), 2);
        // Compares only the start of the body. The note joins source, sentence and learner's note;
        // in the raw string \n stays a JSON escape of two characters.
        QVERIFY(sent[0].startsWith(R"({"word":"going","lang_code":"en","target_lang":"zh","note":"Lesson 3 · 第 2 句 · 12.5 秒\nWhere are you going, Tom?\nask the way"})"));
        QVERIFY(sent[1].startsWith(R"({"word":"where",)"));
        QCOMPARE(button(u"local-notebook-word-going"_s)->text(), u"going ✓"_s);
        QVERIFY(!button(u"local-save-words"_s)->isEnabled());

        // Only the newly chosen word goes out the second time.
        choose({u"tom"_s});
        button(u"local-save-words"_s)->click();
        waitIdle();
        // Two words from the first save plus one now. The message below counts all the words saved
        // on this page, not just the last batch.
        QCOMPARE(fx->service.countTo(kWords), 3);
        QVERIFY(fx->service.requestsTo(kWords).last().body.startsWith(R"({"word":"tom",)"));
        QCOMPARE(message(), u"已收藏 3 个单词"_s);
    }

    // The service names another user than the one signed in here: nothing is written.
    void serviceNamingAnotherAccountStopsTheSave()
    {
        fx->signIn();
        // Scripted after signIn(), so the sign-in keeps its own user and only the check before the
        // save sees id 9.
        fx->service.onJson("GET", kMe, 200, R"({"id":9,"username":"bob"})");
        fx->service.onJson("POST", kSentences, 201, "{}");
        open();
        button(u"local-save-sentence"_s)->click();
        waitIdle();
        QCOMPARE(message(), u"账号已变化，请重新打开此页面后保存"_s + kSentenceSuffix);
        QCOMPARE(fx->service.countTo(kSentences), 0);
        QVERIFY(button(u"local-save-sentence"_s)->isEnabled());
    }

    // Another account signs in while the first word is on its way: its answer is not shown, the
    // remaining words are not sent, and the page starts afresh for the new account.
    void accountChangingDuringTheRequestStopsTheWords()
    {
        fx->signIn();
        // The 1500 ms delay keeps the first word unanswered long enough for the other account to
        // finish signing in.
        fx->service.onJson("POST", kWords, 201, "{}", 1500);
        open();
        choose({u"where"_s, u"going"_s, u"tom"_s});
        // Starting the login from the request signal guarantees that a word is already on its way.
        // The account answer is replaced first, so that the login resolves to user 8.
        QMetaObject::Connection switcher = connect(&fx->service, &FakeLearningService::requestReceived, this,
                                                   [this](const RecordedRequest& r) {
            if (r.path != kWords)
                return;
            fx->service.onJson("GET", kMe, 200, R"({"id":8,"username":"bob"})");
            startTask(fx->state, fx->state->login(u"bob"_s, u"secret-2"_s));
        });
        button(u"local-save-words"_s)->click();
        // Waits for the new user before waitIdle(), so the checks below cannot run ahead of the
        // switch.
        QTRY_COMPARE(fx->state->userId(), std::optional<qint64>(8));
        disconnect(switcher);
        waitIdle();
        QCOMPARE(fx->service.countTo(kWords), 1);
        QVERIFY(page->savedWords().isEmpty());
        QVERIFY(!page->message());
        // The choice survives the switch in click order. With nothing marked as saved, all three
        // words can be sent again for the new account.
        QCOMPARE(page->chosenWords(), (QStringList{u"where"_s, u"going"_s, u"tom"_s}));
        QCOMPARE(button(u"local-notebook-word-where"_s)->text(), u"where"_s);
        QVERIFY(button(u"local-save-words"_s)->isEnabled());
    }

    // The stored token is replaced while the account is checked: the client refuses to send and
    // the page says why.
    void replacedTokenEndsInSessionChanged()
    {
        fx->signIn();
        fx->service.onJson("POST", kSentences, 201, "{}");
        open();
        // Swapping the token on the account request places the change between the check and the
        // POST that would follow it.
        connect(&fx->service, &FakeLearningService::requestReceived, this, [this](const RecordedRequest& r) {
            if (r.path == kMe)
                fx->services.platform.keyStore->items.insert(kAccessKey, u"access-9"_s);
        });
        button(u"local-save-sentence"_s)->click();
        waitIdle();
        QCOMPARE(message(), u"登录状态已变化，请重新打开收藏页面后再保存"_s + kSentenceSuffix);
        QCOMPARE(fx->service.countTo(kSentences), 0);
    }

    // Closing the page while words are on their way does not stop them.
    void closingThePageLetsTheWordsFinish()
    {
        fx->signIn();
        fx->service.onJson("POST", kWords, 201, "{}", 200);
        open();
        choose({u"where"_s, u"going"_s, u"tom"_s});
        // Turns null when the page is destroyed. That keeps the handler from popping it again on
        // the later words and gives the test something to wait for.
        QPointer<LocalMediaNotebookPage> watched(page);
        connect(&fx->service, &FakeLearningService::requestReceived, this, [this, watched](const RecordedRequest& r) {
            if (r.path == kWords && watched)
                fx->navigator()->popPage(watched);
        });
        button(u"local-save-words"_s)->click();
        QTRY_VERIFY(!watched);
        // The page is gone, so the shared pointer must not reach the helpers again.
        page = nullptr;
        QTRY_COMPARE(fx->service.countTo(kWords), 3);
        QVERIFY(fx->service.requestsTo(kWords).last().body.startsWith(R"({"word":"tom",)"));
    }

    // A failing word stops the rest; the words before it keep their ticks.
    void failingWordStopsTheRest()
    {
        fx->signIn();
        fx->service.onJson("POST", kWords, 201, "{}");
        // Answers for one path are used in the order they are scripted: "where" gets the 201,
        // "going" gets the 409, and "tom" is not sent, which makes two requests.
        fx->service.on("POST", kWords, ScriptedResponse::error(409, "VOCAB_ITEM_CONFLICT"));
        open();
        choose({u"where"_s, u"going"_s, u"tom"_s});
        button(u"local-save-words"_s)->click();
        waitIdle();
        QCOMPARE(fx->service.countTo(kWords), 2);
        QCOMPARE(page->savedWords(), QSet<QString>{u"where"_s});
        QCOMPARE(message(), u"这个词已经在单词本中"_s + kWordsSuffix);
        // "going" and "tom" are still chosen but unsaved, so there is something to retry.
        QVERIFY(button(u"local-save-words"_s)->isEnabled());
    }

    // Signing out replaces the controls; signing in again as the same user starts unmarked.
    void signOutResetsTheMarks()
    {
        fx->signIn();
        fx->service.onJson("POST", kSentences, 201, "{}");
        open();
        button(u"local-save-sentence"_s)->click();
        waitIdle();
        QVERIFY(page->sentenceSaved());
        fx->service.onJson("POST", u"/api/v1/auth/logout"_s, 204, "");
        // Runs the logout to its end, so the panels can be checked without a further wait.
        runTask(fx->state->logout());
        QVERIFY(page->findChild<QWidget*>(u"local-notebook-signed-out"_s)->isVisible());
        fx->signIn();
        QVERIFY(!page->sentenceSaved());
        QVERIFY(!page->message());
        QVERIFY(button(u"local-save-sentence"_s)->isEnabled());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated meta-object code has to be
// included after it.
QTEST_MAIN(TestNotebookPage)
#include "tst_notebook_page.moc"
