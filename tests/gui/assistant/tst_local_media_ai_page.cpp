/*
 * Drives the AI question page and its settings page through their widgets, with the fake service
 * and key store that PageFixture supplies. A typical test stores a configuration with configure(),
 * pushes a page, waits for loaded(), then clicks buttons and reads labels found by object name.
 * Loading, saving and sending finish asynchronously, so their results are awaited while the event
 * loop runs. A settings page opened from the question page works on that page's own settings
 * object, which is how a save reaches the question; one opened from the general settings has its
 * own.
 */
#include "core/assistant/local_ai_settings.h"
#include "gui/appearance/settings_page.h"
#include "gui/assistant/local_ai_settings_page.h"
#include "gui/assistant/local_media_ai_page.h"
#include "gui/ui/page_factories.h"
#include "gui/ui/form_field.h"
#include "gui/page_fixture.h"
#include "gui/wait_painted.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextCursor>
#include <QToolButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace test_support;

namespace {

const QString kPath = u"/v1/chat/completions"_s;

// Builds a chat completion reply with one choice. The content is pasted into the JSON unescaped,
// so it must hold no quotes, backslashes or line breaks. A finish of "length" marks an answer cut
// off by the length limit.
QByteArray answerBody(const QByteArray& content, const QByteArray& finish = "stop")
{
    return R"({"choices":[{"message":{"content":")" + content + R"("},"finish_reason":")" + finish + R"("}]})";
}

// Saves through a temporary settings object that is gone on return, so the page under test has to
// load the configuration from storage. Call it before creating the page. Passing std::nullopt as
// the key stores none.
void configure(PageFixture& f, const QString& endpoint, std::optional<QString> key, const QString& wordPrompt = {})
{
    std::unique_ptr<LocalAiSettings> settings(f.services->newLocalAiSettings());
    LocalAiConfiguration c;
    c.endpoint = endpoint;
    c.model = u"m1"_s;
    // An empty argument leaves the template that LocalAiConfiguration starts with, instead of
    // overwriting it with nothing.
    if (!wordPrompt.isEmpty())
        c.wordPrompt = wordPrompt;
    runTask(settings->save(c, std::move(key)));
}

// Finds a descendant by type and object name. A missing one aborts the whole run through qFatal,
// so callers can use the result without a null check. The search stays inside the given page, so
// two open pages may use the same names.
template <typename T>
T* child(QWidget* page, const QString& name)
{
    T* found = page->findChild<T*>(name);
    if (!found)
        qFatal("no child %s", qPrintable(name));
    return found;
}

} // namespace

class TestLocalMediaAiPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void settingsEntryOpensOwnSettingsPage()
    {
        PageFixture f;
        LocalAiSettingsPage::registerPage(f.root->pages(), *f.services);
        f.navigator()->setRoot(new QWidget);
        openSettingsPage(f.navigator()->root());
        QWidget* entry = nullptr;
        // The assignment sits inside the macro so that the lookup is repeated until the entry
        // exists; a single search could come too early.
        QTRY_VERIFY((entry = f.find<QWidget>(u"settings-local-ai"_s)) != nullptr);
        QVERIFY(entry->isEnabled());
        QTest::mouseClick(entry, Qt::LeftButton);
        auto* page = qobject_cast<LocalAiSettingsPage*>(f.navigator()->top());
        QVERIFY(page);
        QTRY_VERIFY(page->loaded());
        // A QPointer turns null when its object is deleted, so the wait after pop() proves that
        // the settings object goes away with the page that owns it.
        QPointer<LocalAiSettings> own = page->settings();
        f.navigator()->pop();
        QTRY_VERIFY(!own);
    }

    void settingsPageKeepsReplacesAndRemovesTheKey()
    {
        PageFixture f;
        configure(f, u"https://a.example/v1/chat/completions"_s, u"sk-1"_s);
        auto* page = new LocalAiSettingsPage(*f.services, nullptr);
        f.navigator()->push(page);
        QTRY_VERIFY(page->loaded());
        auto* key = child<QLineEdit>(page, u"local-ai-key"_s);
        QCOMPARE(key->echoMode(), QLineEdit::Password);
        QVERIFY(key->text().isEmpty());   // never filled from storage
        QCOMPARE(child<QLineEdit>(page, u"local-ai-endpoint"_s)->text(), u"https://a.example/v1/chat/completions"_s);
        QCOMPARE(child<QLabel>(page, u"local-ai-key-helper"_s)->text(), u"密钥已安全保存；留空保留，输入新密钥替换。"_s);
        // Points at the live map of the fake key store, so later comparisons see what is stored at
        // that moment.
        auto* items = &f.services.platform.keyStore->items;
        auto* save = child<QPushButton>(page, u"local-ai-save"_s);

        // Empty key field: the key stays.
        save->click();
        QTRY_VERIFY(!child<QLabel>(page, u"local-ai-settings-saved"_s)->isHidden());
        QCOMPARE(items->values(), QList<QString>{u"sk-1"_s});

        // A new key replaces it; the field is emptied again.
        key->setText(u"sk-2"_s);
        save->click();
        // The field is emptied after a successful save, so an empty field together with saving()
        // being false marks the end of this save.
        QTRY_VERIFY(!page->saving() && key->text().isEmpty());
        QCOMPARE(items->values(), QList<QString>{u"sk-2"_s});

        // The checkbox removes it.
        child<QCheckBox>(page, u"local-ai-remove-key"_s)->setChecked(true);
        // Removing and replacing exclude each other: while the box is ticked, no new key can be
        // typed.
        QVERIFY(!key->isEnabled());
        save->click();
        QTRY_VERIFY(!page->saving() && items->isEmpty());
        // The box is cleared after the save, so a later save does not ask for removal again.
        QVERIFY(!child<QCheckBox>(page, u"local-ai-remove-key"_s)->isChecked());
        QCOMPARE(child<QLabel>(page, u"local-ai-key-helper"_s)->text(), u"需要认证的服务请填写；不需要密钥的本机服务可留空。"_s);

        // Plain http to another machine: refused, nothing stored.
        child<QLineEdit>(page, u"local-ai-endpoint"_s)->setText(u"http://192.168.1.2/v1/chat/completions"_s);
        save->click();
        QTRY_COMPARE(child<QLabel>(page, u"local-ai-settings-error"_s)->text(),
                     u"请填写完整的 HTTPS /chat/completions 地址；本机服务可用 HTTP。地址不能含密钥、查询参数或片段。"_s);
        // The configuration still holds the last accepted endpoint, while the rejected one exists
        // only in the form.
        QCOMPARE(page->settings()->configuration().endpoint, u"https://a.example/v1/chat/completions"_s);
    }

    void openedWithOrWithoutWord()
    {
        PageFixture f;
        configure(f, f.service.baseUrl() + kPath, std::nullopt, u"词 {word} 句 {sentence} 译 {translation}"_s);
        // The word is passed with spaces around it and must appear trimmed: " go " fills {word} as
        // "go", and the other two placeholders take the sentence and its translation.
        auto* withWord = new LocalMediaAiPage(*f.services, u"I go home."_s, u"我回家。"_s, u" go "_s);
        f.navigator()->push(withWord);
        QTRY_VERIFY(withWord->loaded());
        QCOMPARE(withWord->mode(), LocalMediaAiPage::Mode::word);
        QCOMPARE(child<QPlainTextEdit>(withWord, u"local-ai-prompt"_s)->toPlainText(), u"词 go 句 I go home. 译 我回家。"_s);
        QCOMPARE(child<QLabel>(withWord, u"local-ai-target"_s)->text(),
                 u"发送目标：127.0.0.1:"_s + QString::number(f.service.port()) + u" · m1\n仅发送上方提问文字，不发送媒体文件。"_s);

        // No word at all selects sentence mode, and the empty translation hides its label instead
        // of leaving a blank line.
        auto* withoutWord = new LocalMediaAiPage(*f.services, u"I go home."_s, QString(), std::nullopt);
        f.navigator()->push(withoutWord);
        QTRY_VERIFY(withoutWord->loaded());
        QCOMPARE(withoutWord->mode(), LocalMediaAiPage::Mode::sentence);
        QVERIFY(child<QLabel>(withoutWord, u"local-ai-translation"_s)->isHidden());
        QVERIFY(child<QPlainTextEdit>(withoutWord, u"local-ai-prompt"_s)->toPlainText().startsWith(u"我正在学习句子：\nI go home."_s));
    }

    // Nothing is configured here, so the page offers the setup block and keeps the send button
    // disabled.
    void unconfiguredShowsSetup()
    {
        PageFixture f;
        auto* page = new LocalMediaAiPage(*f.services, u"s"_s, QString(), std::nullopt);
        f.navigator()->push(page);
        QTRY_VERIFY(page->loaded());
        QVERIFY(!child<QWidget>(page, u"local-ai-setup"_s)->isHidden());
        QCOMPARE(child<QLabel>(page, u"local-ai-setup-text"_s)->text(), u"先设置 AI 服务地址和模型，即可使用旧版词语与句子讲解。"_s);
        QVERIFY(!child<QPushButton>(page, u"local-ai-send"_s)->isEnabled());
    }

    void sendShowsTheAnswer()
    {
        PageFixture f;
        configure(f, f.service.baseUrl() + kPath, u"sk"_s);
        // The reply finishes with "length", which is why the truncation hint is expected next to
        // the answer.
        f.service.onJson("POST", kPath, 200, answerBody("讲解", "length"));
        auto* page = new LocalMediaAiPage(*f.services, u"s"_s, QString(), std::nullopt);
        f.navigator()->push(page);
        QTRY_VERIFY(page->loaded());
        auto* prompt = child<QPlainTextEdit>(page, u"local-ai-prompt"_s);
        prompt->setPlainText(u"  我的问题  "_s);
        child<QPushButton>(page, u"local-ai-send"_s)->click();
        QTRY_COMPARE(child<QLabel>(page, u"local-ai-answer"_s)->text(), u"讲解"_s);
        QVERIFY(!child<QLabel>(page, u"local-ai-truncated"_s)->isHidden());
        // The body is checked as sent: the spaces typed around the question are gone.
        QVERIFY(f.service.requestsTo(kPath).first().body.contains("\"content\":\"我的问题\""));
    }

    void emptyWordIsRefused()
    {
        PageFixture f;
        configure(f, f.service.baseUrl() + kPath, std::nullopt);
        // A blank word differs from no word. Sending is refused with a request to fill in the
        // word, and the zero count shows that the check comes before any network traffic.
        auto* page = new LocalMediaAiPage(*f.services, u"s"_s, QString(), u"  "_s);
        f.navigator()->push(page);
        QTRY_VERIFY(page->loaded());
        child<QPushButton>(page, u"local-ai-send"_s)->click();
        QTRY_COMPARE(child<QLabel>(page, u"local-ai-error"_s)->text(), u"请先填写要学习的词语"_s);
        QCOMPARE(f.service.countTo(kPath), 0);
    }

    void cancelDropsTheLateAnswer()
    {
        PageFixture f;
        configure(f, f.service.baseUrl() + kPath, std::nullopt);
        // The 600 ms delay keeps the request open long enough to be cancelled while the page is
        // busy.
        f.service.on("POST", kPath, ScriptedResponse::json(200, answerBody("late"), 600));
        auto* page = new LocalMediaAiPage(*f.services, u"s"_s, QString(), std::nullopt);
        f.navigator()->push(page);
        QTRY_VERIFY(page->loaded());
        child<QPushButton>(page, u"local-ai-send"_s)->click();
        // Wait for the request to reach the service first; otherwise the test could cancel before
        // anything was sent and prove nothing about late answers.
        QTRY_VERIFY(f.service.countTo(kPath) == 1);
        QVERIFY(page->busy());
        child<QPushButton>(page, u"local-ai-cancel"_s)->click();
        QCOMPARE(child<QLabel>(page, u"local-ai-notice"_s)->text(), u"已取消本次等待"_s);
        QVERIFY(!page->busy());
        // Sent again and dropped by opening the settings (the one control left enabled).
        child<QPushButton>(page, u"local-ai-send"_s)->click();
        QTRY_VERIFY(f.service.countTo(kPath) == 2);
        QVERIFY(!child<QPushButton>(page, u"local-ai-mode-word"_s)->isEnabled());
        QTest::mouseClick(child<QToolButton>(page, u"local-ai-open-settings"_s), Qt::LeftButton);
        QVERIFY(!page->busy());
        f.navigator()->pop();
        // The aborted request never answers; wait past its scripted delay.
        QVERIFY(!spinUntil([&] { return !child<QWidget>(page, u"local-ai-answer-card"_s)->isHidden(); }, 1200));
        // A request dropped on purpose must not surface as an error either.
        QVERIFY(child<QLabel>(page, u"local-ai-error"_s)->isHidden());
    }

    void savedSettingsResetTheQuestion()
    {
        PageFixture f;
        configure(f, f.service.baseUrl() + kPath, std::nullopt);
        auto* page = new LocalMediaAiPage(*f.services, u"s"_s, QString(), std::nullopt);
        f.navigator()->push(page);
        QTRY_VERIFY(page->loaded());
        auto* prompt = child<QPlainTextEdit>(page, u"local-ai-prompt"_s);
        // Typed by hand so that the later check can tell a rebuilt prompt from one that was left
        // alone.
        prompt->setPlainText(u"edited"_s);
        QTest::mouseClick(child<QToolButton>(page, u"local-ai-open-settings"_s), Qt::LeftButton);
        auto* settingsPage = qobject_cast<LocalAiSettingsPage*>(f.navigator()->top());
        QVERIFY(settingsPage);
        // Both pages hold the same object, so the save below changes the configuration that the
        // question page reads.
        QCOMPARE(settingsPage->settings(), page->settings());
        QTRY_VERIFY(settingsPage->loaded());
        child<QPlainTextEdit>(settingsPage, u"local-ai-sentence-prompt"_s)->setPlainText(u"新模板 {sentence}"_s);
        child<QPushButton>(settingsPage, u"local-ai-save"_s)->click();
        QTRY_VERIFY(!settingsPage->saving() && !child<QLabel>(settingsPage, u"local-ai-settings-saved"_s)->isHidden());
        f.navigator()->pop();
        QTRY_COMPARE(f.navigator()->top(), static_cast<QWidget*>(page));
        // The edited text has been replaced: {sentence} in the new template takes the page's
        // sentence "s".
        QCOMPARE(prompt->toPlainText(), u"新模板 s"_s);
        QCOMPARE(child<QLabel>(page, u"local-ai-notice"_s)->text(), u"AI 配置已更新，请重新发送提问"_s);
        QVERIFY(page->settings());   // the page's own object outlives the settings page
    }

    // The template fields stand as tall as their lines (the word template's six, the sentence
    // template's eight), with no scroll bar of their own, in both layouts and window widths.
    void templateFieldsShowEveryLine_data()
    {
        // The narrow row is the hard one, because lines that fit at 700 px may wrap at 420 px and
        // need a taller field.
        QTest::addColumn<LocalMediaLayout>("layout");
        QTest::addColumn<int>("width");
        QTest::newRow("classic 700") << LocalMediaLayout::classic << 700;
        QTest::newRow("cards 700") << LocalMediaLayout::cards << 700;
        QTest::newRow("cards 420") << LocalMediaLayout::cards << 420;
    }
    void templateFieldsShowEveryLine()
    {
        QFETCH(LocalMediaLayout, layout);
        QFETCH(int, width);
        // Chosen on the settings page while the program runs, as a learner switches.
        PageFixture f;
        // Size and layout are set before the page is created, so it is laid out for them from the
        // start.
        f.resizeTo(width, 900);
        runTask(f.appearance->selectLayout(layout));
        auto* page = new LocalAiSettingsPage(*f.services, nullptr);
        f.navigator()->push(page);
        QTRY_VERIFY(page->loaded());
        for (const QString& name : {u"local-ai-word-prompt"_s, u"local-ai-sentence-prompt"_s}) {
            auto* field = child<QPlainTextEdit>(page, name);
            QTRY_VERIFY(field->isVisible());
            // At 420 px the second field lies below the fold: bring it into view, or it is
            // never painted.
            for (QWidget* w = field->parentWidget(); w; w = w->parentWidget()) {
                // Walks up to the nearest enclosing QScrollArea and stops there. The search starts
                // at the parent because the area sought is the page's, not the field's own
                // scrolling.
                if (auto* area = qobject_cast<QScrollArea*>(w)) {
                    area->ensureWidgetVisible(field, 0, 0);
                    break;
                }
            }
            QVERIFY(waitPainted(field));
            // The first line from the top, the last one whole above the bottom.
            QTextCursor first(field->document());
            // A new cursor stands at the start of the document, and this one is moved to the end,
            // so the two rectangles bracket the whole text.
            QTextCursor last(field->document());
            last.movePosition(QTextCursor::End);
            QVERIFY(field->cursorRect(first).top() >= 0);
            // cursorRect() is in viewport coordinates and bottom() is the last pixel row inside
            // the rectangle. In a viewport 120 px high the rows run from 0 to 119, so a bottom of
            // 119 still fits and 120 is cut off.
            QVERIFY2(field->cursorRect(last).bottom() < field->viewport()->height(),
                     qPrintable(u"%1: line ends at %2 of %3"_s.arg(name).arg(field->cursorRect(last).bottom())
                                    .arg(field->viewport()->height())));
            // Checked apart from the rectangles, since a scroll bar could show even when both ends
            // of the text are in view.
            QVERIFY(!field->verticalScrollBar()->isVisible());
        }
    }
};

QTEST_MAIN(TestLocalMediaAiPage)
#include "tst_local_media_ai_page.moc"
