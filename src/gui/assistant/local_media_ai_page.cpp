/*
 * Builds an editable question from a subtitle sentence, or a word from it, and sends it to the
 * configured service when the send button is clicked. load waits for the settings, fills the
 * question and opens the body. Mode changes, word edits and new configurations then go through
 * invalidate and renderPrompt, followed by render, which copies the state to the widgets. send
 * stores a result only while m_generation still equals the number it took at its start, so raising
 * that number detaches an outdated request. The settings page opened by configure edits the same
 * settings object, and its changes come back through the changed signal.
 */
#include "gui/assistant/local_media_ai_page.h"

#include "core/app/app_services.h"
#include "core/assistant/local_ai_settings.h"
#include "core/base/task.h"
#include "core/base/text_util.h"
#include "gui/assistant/local_ai_settings_page.h"
#include "gui/ui/text_area.h"
#include "gui/ui/busy_indicator.h"
#include "gui/ui/centered_column.h"
#include "gui/ui/form_field.h"
#include "gui/ui/navigator.h"
#include "gui/ui/page_top_bar.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/theme.h"

#include <QCoro/QCoroFuture>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Returns the host, plus the port when it isn't the scheme's default, for the line that tells the
// learner where the question goes. With http, localhost on port 8080 gives "localhost:8080", while
// port 80 gives "localhost". Path and query are left out.
QString targetAuthority(const QString& endpoint)
{
    const QUrl url(text::trim(endpoint));
    QString host = url.host();
    // QUrl::host returns an IPv6 address without brackets. They are put back so that a port can be
    // told apart: "::1" with port 8080 becomes "[::1]:8080".
    if (host.contains(u':'))
        host = u'[' + host + u']';
    const int defaultPort = url.scheme() == "https"_L1 ? 443 : 80;
    // QUrl::port returns -1 when the address names no port.
    if (url.port() != -1 && url.port() != defaultPort)
        host += u':' + QString::number(url.port());
    return host;
}

QFrame* card(const QString& key, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(key);
    frame->setProperty("surface", u"card"_s);
    return frame;
}

} // namespace

// A given word starts the page in word mode, none in sentence mode. Members are initialised in
// declaration order, so m_word has to be declared before m_mode, whose initialiser reads it.
LocalMediaAiPage::LocalMediaAiPage(AppServices& services, QString sentence, QString translation,
                                   std::optional<QString> word, QWidget* parent)
    : QWidget(parent), m_services(&services), m_sentence(std::move(sentence)), m_translation(std::move(translation)),
      m_word(std::move(word)), m_settings(services.newLocalAiSettings(this)), m_client(services.network()),
      m_mode(m_word ? Mode::word : Mode::sentence)
{
    setObjectName(u"local-media-ai-page"_s);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto* bar = new PageTopBar(u"AI 词句讲解"_s, true, this);
    QToolButton* settingsButton = PageTopBar::iconButton(u"settings"_s, u"AI 设置"_s, u"local-ai-open-settings"_s,
                                                         KorrinTheme::current().color(ThemeColor::topBarText), bar);
    connect(settingsButton, &QToolButton::clicked, this, [this] { startTask(this, configure()); });
    bar->addTrailing(settingsButton);
    page->addWidget(bar);

    m_stack = new QStackedWidget(this);
    page->addWidget(m_stack, 1);
    auto* loading = new QWidget(m_stack);
    auto* centre = new QVBoxLayout(loading);
    auto* spinner = new BusyIndicator(36, loading);
    spinner->setObjectName(u"local-ai-loading"_s);
    spinner->setColor(KorrinTheme::current().color(ThemeColor::primary));
    centre->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(loading);
    // The body must be the second page, because render selects it by index 1. It also has to exist
    // before the word field is filled and render runs.
    m_stack->addWidget(buildBody());

    // setText doesn't emit textEdited, so this doesn't trigger the handler that rebuilds the
    // question; load does that once the templates are there.
    m_wordField->edit()->setText(m_word.value_or(QString()));
    connect(m_settings, &LocalAiSettings::changed, this, &LocalMediaAiPage::configurationChanged);
    render();
    startTask(this, load());
}

LocalMediaAiPage::~LocalMediaAiPage()
{
    // A QPointer to this page is still set while this body runs. Raising the generation is what
    // keeps send from writing results if cancelling resumes it immediately.
    ++m_generation;
    if (m_call)
        m_call->cancel();
    // Disconnecting before dispose keeps a late changed signal from reaching a page that is being
    // torn down.
    disconnect(m_settings, nullptr, this, nullptr);
    m_settings->dispose();
}

// Creates the widgets and their connections and returns the scroll area for the stack. Which parts
// are visible, and the texts that vary, are decided in render.
QWidget* LocalMediaAiPage::buildBody()
{
    auto* scroll = new CenteredColumn(900, false, m_stack);
    QWidget* column = scroll->column();
    QVBoxLayout* list = scroll->columnLayout();

    list->addWidget(plainLabel(u"当前字幕"_s, column, {.role = u"subtitle"_s, .wrap = true, .pixelSize = 16, .weight = QFont::DemiBold}));
    list->addSpacing(6);
    m_sentenceLabel = plainLabel(m_sentence, column, {.role = u"body"_s, .objectName = u"local-ai-sentence"_s, .wrap = true, .pixelSize = 16});
    m_sentenceLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    list->addWidget(m_sentenceLabel);
    m_translationLabel = plainLabel(m_translation, column, {.role = u"secondary"_s, .objectName = u"local-ai-translation"_s, .wrap = true, .pixelSize = 14});
    m_translationLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    list->addWidget(m_translationLabel);
    list->addSpacing(14);

    m_setupCard = card(u"local-ai-setup"_s, column);
    auto* setup = new QVBoxLayout(m_setupCard);
    setup->setContentsMargins(18, 16, 18, 16);
    m_setupText = plainLabel(QString(), m_setupCard, {.role = u"body"_s, .objectName = u"local-ai-setup-text"_s, .wrap = true, .pixelSize = 14});
    setup->addWidget(m_setupText);
    auto* openSettings = new QPushButton(u"打开 AI 设置"_s, m_setupCard);
    openSettings->setObjectName(u"local-ai-setup-open"_s);
    openSettings->setProperty("variant", u"tonal"_s);
    connect(openSettings, &QPushButton::clicked, this, [this] { startTask(this, configure()); });
    setup->addWidget(openSettings, 0, Qt::AlignLeft);
    list->addWidget(m_setupCard);
    list->addSpacing(14);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    // The helper captures locals by reference and is used only inside this function. The click
    // handler outlives it, so it copies the mode instead.
    const auto chip = [&](const QString& text, const QString& key, Mode mode) {
        auto* b = new QPushButton(text, column);
        b->setObjectName(key);
        b->setProperty("variant", u"chip"_s);
        // A checkable button flips itself on a click, so clicking the active chip would switch it
        // off. chooseMode ends in render, which sets both chips from m_mode again.
        b->setCheckable(true);
        connect(b, &QPushButton::clicked, this, [this, mode] { chooseMode(mode); });
        chips->addWidget(b);
        return b;
    };
    m_sentenceChip = chip(u"句子讲解"_s, u"local-ai-mode-sentence"_s, Mode::sentence);
    m_wordChip = chip(u"词语讲解"_s, u"local-ai-mode-word"_s, Mode::word);
    chips->addStretch(1);
    list->addLayout(chips);
    list->addSpacing(12);

    m_wordField = new FormField(u"local-ai-word"_s, u"要学习的词语"_s, column);
    // textEdited: only the learner's typing rebuilds the question.
    connect(m_wordField->edit(), &QLineEdit::textEdited, this, [this] {
        // A changed word makes the old answer obsolete, and rebuilding the question from the
        // template discards manual edits to it.
        invalidate();
        renderPrompt();
        render();
    });
    list->addWidget(m_wordField);
    list->addSpacing(12);

    auto* promptLabel = plainLabel(u"本次提问（可修改）"_s, column, {.role = u"field-label"_s, .pixelSize = 13, .weight = QFont::DemiBold});
    list->addWidget(promptLabel);
    list->addSpacing(6);
    m_prompt = growingTextArea(u"local-ai-prompt"_s, u"本次提问（可修改）"_s, 5, 12, column);
    promptLabel->setBuddy(m_prompt);
    // textChanged also fires when the program sets the text, so m_fillingPrompt filters out the
    // refills done by renderPrompt. A real edit drops the shown answer, which belonged to the
    // previous question.
    connect(m_prompt, &QPlainTextEdit::textChanged, this, [this] {
        if (m_fillingPrompt)
            return;
        invalidate();
        render();
    });
    list->addWidget(m_prompt);
    list->addSpacing(10);

    m_target = plainLabel(QString(), column, {.role = u"caption"_s, .objectName = u"local-ai-target"_s, .wrap = true, .pixelSize = 12});
    list->addWidget(m_target);
    list->addSpacing(10);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    m_send = new QPushButton(column);
    m_send->setObjectName(u"local-ai-send"_s);
    m_send->setProperty("variant", u"filled"_s);
    m_send->setMinimumHeight(44);
    connect(m_send, &QPushButton::clicked, this, [this] { startTask(this, send()); });
    actions->addWidget(m_send, 1);
    m_cancel = new QPushButton(u"取消"_s, column);
    m_cancel->setObjectName(u"local-ai-cancel"_s);
    m_cancel->setProperty("variant", u"outlined"_s);
    m_cancel->setMinimumHeight(44);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // The notice has to be set after invalidate, which clears it.
        invalidate();
        m_notice = u"已取消本次等待"_s;
        render();
    });
    actions->addWidget(m_cancel);
    list->addLayout(actions);
    list->addSpacing(8);

    m_progress = new QProgressBar(column);
    m_progress->setObjectName(u"local-ai-progress"_s);
    // An empty range from 0 to 0 makes the bar show activity without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    list->addWidget(m_progress);
    m_noticeLabel = plainLabel(QString(), column, {.role = u"secondary"_s, .objectName = u"local-ai-notice"_s, .wrap = true, .pixelSize = 14});
    list->addWidget(m_noticeLabel);
    m_errorLabel = plainLabel(QString(), column, {.role = u"error"_s, .objectName = u"local-ai-error"_s, .wrap = true, .pixelSize = 14});
    list->addWidget(m_errorLabel);
    list->addSpacing(8);

    m_answerCard = card(u"local-ai-answer-card"_s, column);
    auto* answer = new QVBoxLayout(m_answerCard);
    answer->setContentsMargins(18, 16, 18, 16);
    answer->setSpacing(8);
    answer->addWidget(plainLabel(u"AI 回答"_s, m_answerCard, {.role = u"subtitle"_s, .pixelSize = 16, .weight = QFont::DemiBold}));
    m_answerText = plainLabel(QString(), m_answerCard, {.role = u"body"_s, .objectName = u"local-ai-answer"_s, .wrap = true, .pixelSize = 14});
    m_answerText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    answer->addWidget(m_answerText);
    m_truncated = plainLabel(u"服务返回的内容达到输出长度限制；可缩短问题后再次提问。"_s, m_answerCard,
                             {.role = u"caption"_s, .objectName = u"local-ai-truncated"_s, .wrap = true, .pixelSize = 12});
    answer->addWidget(m_truncated);
    list->addWidget(m_answerCard);
    list->addStretch(1);
    return scroll;
}

// Copies members and settings to the widgets. It leaves the texts of the word field and the
// question alone, so calling it never costs the learner an edit.
void LocalMediaAiPage::render()
{
    m_stack->setCurrentIndex(m_loaded ? 1 : 0);
    const LocalAiConfiguration& c = m_settings->configuration();
    const bool configured = c.configured();
    const std::optional<QString>& settingsError = m_settings->error();

    m_translationLabel->setText(m_translation);
    m_translationLabel->setVisible(!m_translation.isEmpty());
    m_sentenceLabel->setText(m_sentence);
    // The card covers two cases: an incomplete configuration shows the default hint, and a
    // settings error shows its own message, even if the configuration is complete.
    m_setupCard->setVisible(!configured || settingsError.has_value());
    m_setupText->setText(settingsError.value_or(u"先设置 AI 服务地址和模型，即可使用旧版词语与句子讲解。"_s));

    m_sentenceChip->setChecked(m_mode == Mode::sentence);
    m_wordChip->setChecked(m_mode == Mode::word);
    m_sentenceChip->setEnabled(!m_busy);
    m_wordChip->setEnabled(!m_busy);
    m_wordField->setVisible(m_mode == Mode::word);
    m_wordField->setEnabled(!m_busy);
    m_prompt->setReadOnly(m_busy);
    m_prompt->setEnabled(!m_busy);

    m_target->setVisible(configured);
    if (configured)
        m_target->setText(u"发送目标："_s + targetAuthority(c.endpoint) + u" · "_s + c.model
                          + u"\n仅发送上方提问文字，不发送媒体文件。"_s);

    m_send->setText(m_busy ? u"正在请求…"_s : u"发送提问"_s);
    m_send->setIcon(KorrinTheme::icon(u"send"_s, ThemeColor::onPrimary));
    // A settings error blocks sending even when address and model are present, which matches the
    // setup card being shown then.
    m_send->setEnabled(!m_busy && configured && !settingsError);
    m_cancel->setVisible(m_busy);
    m_progress->setVisible(m_busy);
    m_noticeLabel->setText(m_notice.value_or(QString()));
    m_noticeLabel->setVisible(m_notice.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    m_answerCard->setVisible(m_answer.has_value());
    m_answerText->setText(m_answer ? m_answer->text : QString());
    m_truncated->setVisible(m_answer && m_answer->truncated);
}

// Replaces the whole question with the current mode's template filled with sentence, translation
// and trimmed word. Callers set m_mode and the word field first, because both are read here.
void LocalMediaAiPage::renderPrompt()
{
    const LocalAiConfiguration& c = m_settings->configuration();
    const QString& templateText = m_mode == Mode::word ? c.wordPrompt : c.sentencePrompt;
    const QString filled = renderLocalAiPrompt(templateText, m_sentence, m_translation, text::trim(m_wordField->text()));
    // Filling the question is no edit of the learner's.
    m_fillingPrompt = true;
    // setPlainText emits textChanged before it returns, so the flag needs to cover just this call.
    m_prompt->setPlainText(filled);
    m_fillingPrompt = false;
}

// Drops the running request together with the answer, error and notice. It doesn't redraw, so
// callers set any new notice and then call render.
void LocalMediaAiPage::invalidate()
{
    // Raised before cancelling, so a send that resumes during cancel already counts as outdated.
    // If a send took 5, this makes it 6 and the next send takes 7; the first one still compares
    // with 5 and writes nothing.
    ++m_generation;
    if (m_call)
        m_call->cancel();
    m_call.reset();
    m_busy = false;
    m_answer.reset();
    m_error.reset();
    m_notice.reset();
}

void LocalMediaAiPage::chooseMode(Mode mode)
{
    // The current mode's chip resets the question to its template as well.
    invalidate();
    m_mode = mode;
    renderPrompt();
    render();
}

QCoro::Task<void> LocalMediaAiPage::load()
{
    QPointer<LocalMediaAiPage> self(this);
    QFuture<void> loading = m_settings->load();
    co_await loading;
    if (!self)
        co_return;
    // Remembers the revision the question is built from, so a later changed signal with the same
    // revision only redraws.
    m_seenRevision = m_settings->revision();
    renderPrompt();
    m_loaded = true;
    render();
}

void LocalMediaAiPage::configurationChanged()
{
    // Until load has finished there is no question to rebuild, and load reads the final
    // configuration itself.
    if (!m_loaded)
        return;
    // A new revision may change the templates or the target, so the request, the answer and manual
    // edits to the question are dropped. Signals without a new revision keep them.
    if (m_settings->revision() != m_seenRevision) {
        m_seenRevision = m_settings->revision();
        invalidate();
        renderPrompt();
        m_notice = u"AI 配置已更新，请重新发送提问"_s;
    }
    render();
}

// Runs one request from click to result. All failures, including a missing word, end in the
// handlers below, so the busy state is taken back in one place.
QCoro::Task<void> LocalMediaAiPage::send()
{
    if (m_busy)
        co_return;
    QPointer<LocalMediaAiPage> self(this);
    // This number identifies the run; invalidate or a later send makes it outdated.
    const int generation = ++m_generation;
    m_busy = true;
    m_answer.reset();
    m_error.reset();
    m_notice.reset();
    render();
    // `self` is tested first, since m_generation can't be read once the page is destroyed.
    const auto current = [&] { return self && m_generation == generation; };
    try {
        if (m_mode == Mode::word && text::trim(m_wordField->text()).isEmpty())
            throw LocalAiException(u"请先填写要学习的词语"_s);
        const LocalAiAccess access = m_settings->access();
        // The local pointer keeps the call alive during the wait, even after invalidate has reset
        // m_call.
        std::shared_ptr<LocalAiCall> call = m_client.start(access, m_prompt->toPlainText());
        m_call = call;
        QCoro::Task<LocalAiAnswer> answering = call->answer();
        LocalAiAnswer answer = co_await std::move(answering);
        if (current())
            m_answer = std::move(answer);
    } catch (const LocalAiCancelled&) {
        // Whoever cancelled has already said so.
    } catch (const LocalAiException& e) {
        // An outdated request must not put its error over the state of a newer one.
        if (current())
            m_error = e.message();
    } catch (...) {
        if (current())
            m_error = u"AI 请求未能完成，请手动重试"_s;
    }
    // Only the current run may clean up. After a cancel and a new send, m_busy and m_call belong
    // to the newer request, and clearing them here would unlock the form while it is still
    // running.
    if (current()) {
        m_busy = false;
        m_call.reset();
        render();
    }
}

QCoro::Task<void> LocalMediaAiPage::configure()
{
    QPointer<LocalMediaAiPage> self(this);
    // Opening the settings ends a running request and removes the answer, even if nothing is
    // changed there or no navigator is found.
    invalidate();
    render();
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    // Handing over m_settings leaves its ownership here, so closing the settings page doesn't
    // dispose it, and its changed signals reach configurationChanged while that page is still
    // open.
    auto* settingsPage = new LocalAiSettingsPage(*m_services, m_settings);
    QCoro::Task<QVariant> closing = navigator->pushAndWait(settingsPage);
    co_await std::move(closing);
    // This page may have been destroyed while the settings were open, so it is tested before the
    // redraw.
    if (self)
        render();
}
