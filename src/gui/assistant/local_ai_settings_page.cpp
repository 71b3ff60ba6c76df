/*
 * Shows the stored chat-completions configuration in a form and saves the edited values through a
 * LocalAiSettings object, either handed in or created here. The constructor builds a spinner page
 * and the form, then starts load, which fills the fields and lets render switch to the form.
 * Handlers and coroutines change the flags and optional messages, and render turns those into
 * widget state. render never writes the input texts, so a change signal can't overwrite what is
 * being typed. load and save can resume after the page is gone, so both test a QPointer before
 * touching members again.
 */
#include "gui/assistant/local_ai_settings_page.h"

#include "gui/ui/text_area.h"

#include "core/app/app_services.h"
#include "core/assistant/local_ai_settings.h"
#include "core/base/task.h"
#include "core/base/text_util.h"
#include "gui/ui/page_factories.h"
#include "gui/ui/busy_indicator.h"
#include "gui/ui/centered_column.h"
#include "gui/ui/form_field.h"
#include "gui/ui/page_top_bar.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/theme.h"

#include <QCheckBox>
#include <QCoro/QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Appends a caption and a growing editor to `list` and returns the editor, so the caller keeps the
// only handle it needs for reading the text later. The caption's object name is derived from the
// key: "local-ai-word-prompt" gives "local-ai-word-prompt-label".
QPlainTextEdit* templateField(const QString& key, const QString& label, int minLines, int maxLines, QWidget* parent,
                              QVBoxLayout* list)
{
    auto* caption = plainLabel(label, parent, {.role = u"field-label"_s, .objectName = key + u"-label"_s, .pixelSize = 13, .weight = QFont::DemiBold});
    list->addWidget(caption);
    list->addSpacing(6);
    auto* edit = growingTextArea(key, label, minLines, maxLines, parent);
    caption->setBuddy(edit);
    list->addWidget(edit);
    return edit;
}

} // namespace

void LocalAiSettingsPage::registerPage(PageFactories& pages, AppServices& services)
{
    // The factory holds `services` by reference, so it must outlive the registration. The null
    // settings argument makes each page opened this way create and dispose its own object.
    pages.set(PageSlot::localAiSettings,
              [&services](const PageContext&) -> QWidget* { return new LocalAiSettingsPage(services, nullptr); });
}

LocalAiSettingsPage::LocalAiSettingsPage(AppServices& services, LocalAiSettings* settings, QWidget* parent)
    : QWidget(parent), m_settings(settings)
{
    setObjectName(u"local-ai-settings-page"_s);
    // The flag has to be kept apart from the pointer, because the destructor can't tell from
    // m_settings alone whether disposing is this page's job.
    if (!m_settings) {
        m_settings = services.newLocalAiSettings(this);
        m_ownsSettings = true;
    }
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new PageTopBar(u"本地媒体 AI 设置"_s, true, this));
    m_stack = new QStackedWidget(this);
    page->addWidget(m_stack, 1);

    auto* loading = new QWidget(m_stack);
    auto* centre = new QVBoxLayout(loading);
    auto* spinner = new BusyIndicator(36, loading);
    spinner->setObjectName(u"local-ai-settings-loading"_s);
    spinner->setColor(KorrinTheme::current().color(ThemeColor::primary));
    centre->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(loading);
    // The order of the two addWidget calls matters: render selects index 0 for the spinner and
    // index 1 for the form.
    m_stack->addWidget(buildForm());

    // Connect and render only after buildForm, since render dereferences the form widgets without
    // null checks.
    connect(m_settings, &LocalAiSettings::changed, this, &LocalAiSettingsPage::render);
    render();
    startTask(this, load(false));
}

// m_settings is a QPointer, so it reads as null here if the settings object was deleted first.
LocalAiSettingsPage::~LocalAiSettingsPage()
{
    // A settings object handed in stays with its owner.
    if (m_ownsSettings && m_settings)
        m_settings->dispose();
}

// Creates the form and returns it for the caller to put on the stack. Texts and states that vary,
// such as the save button's label or the key helper, stay unset until render runs.
QWidget* LocalAiSettingsPage::buildForm()
{
    auto* scroll = new CenteredColumn(820, false, m_stack);
    QWidget* column = scroll->column();
    QVBoxLayout* list = scroll->columnLayout();
    const PlainLabelStyle secondary{.role = u"secondary"_s, .wrap = true, .pixelSize = 14};

    list->addWidget(plainLabel(u"配置兼容 Chat Completions 的服务。只在播放学习中点击“发送提问”时发送文字；媒体文件不会上传。"_s, column, secondary));
    list->addSpacing(6);
    list->addWidget(plainLabel(u"配置供本设备使用，与 Veldmark 账号无关。API 密钥保存在系统安全存储中。"_s, column, secondary));
    list->addSpacing(18);

    m_endpoint = new FormField(u"local-ai-endpoint"_s, u"完整 API 地址"_s, column);
    m_endpoint->setHelper(u"远程服务用 HTTPS，本机 localhost / 127.0.0.1 可用 HTTP。"_s);
    m_endpoint->setHint(u"https://服务商/v1/chat/completions"_s);
    // These hints steer input methods such as on-screen keyboards. They don't validate anything,
    // so pasted text arrives unchanged and save trims it.
    m_endpoint->edit()->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    list->addWidget(m_endpoint);
    list->addSpacing(12);

    m_model = new FormField(u"local-ai-model"_s, u"模型名称"_s, column);
    m_model->setHelper(u"填写此服务支持的模型标识"_s);
    m_model->edit()->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    list->addWidget(m_model);
    list->addSpacing(12);

    m_apiKey = new FormField(u"local-ai-key"_s, u"API 密钥"_s, column);
    m_apiKey->setPassword(true);
    m_apiKey->edit()->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase
                                          | Qt::ImhNoPredictiveText);
    list->addWidget(m_apiKey);
    list->addSpacing(4);

    m_removeKey = new QCheckBox(u"不使用密钥，并移除当前配置的密钥"_s, column);
    m_removeKey->setObjectName(u"local-ai-remove-key"_s);
    // Ticking the box must redraw at once, because the key field's enabled state depends on it.
    connect(m_removeKey, &QCheckBox::toggled, this, &LocalAiSettingsPage::render);
    list->addWidget(m_removeKey);
    list->addSpacing(22);

    list->addWidget(plainLabel(u"学习提示词"_s, column, {.role = u"subtitle"_s, .wrap = true, .pixelSize = 16, .weight = QFont::DemiBold}));
    list->addSpacing(6);
    list->addWidget(plainLabel(u"沿用旧版词语与句子讲解模板。{word}、{sentence}、{translation} 会替换为当前内容，发送前还可以修改本次提问。"_s, column, secondary));
    list->addSpacing(12);
    m_wordPrompt = templateField(u"local-ai-word-prompt"_s, u"词语模板（保留 {word}）"_s, 4, 8, column, list);
    list->addSpacing(12);
    m_sentencePrompt = templateField(u"local-ai-sentence-prompt"_s, u"句子模板（保留 {sentence}）"_s, 5, 9, column, list);
    list->addSpacing(10);

    m_restore = new QPushButton(u"恢复旧版提示词"_s, column);
    m_restore->setObjectName(u"local-ai-restore-prompts"_s);
    m_restore->setProperty("variant", u"text"_s);
    connect(m_restore, &QPushButton::clicked, this, [this] {
        // Only the form changes; nothing is stored until the learner saves.
        m_wordPrompt->setPlainText(defaultLocalAiWordPrompt);
        m_sentencePrompt->setPlainText(defaultLocalAiSentencePrompt);
    });
    list->addWidget(m_restore, 0, Qt::AlignLeft);
    list->addSpacing(12);

    m_errorLabel = plainLabel(QString(), column, {.role = u"error"_s, .objectName = u"local-ai-settings-error"_s, .wrap = true, .pixelSize = 14});
    list->addWidget(m_errorLabel);
    m_reload = new QPushButton(u"重新读取配置"_s, column);
    m_reload->setObjectName(u"local-ai-reload"_s);
    m_reload->setProperty("variant", u"text"_s);
    // Reading again replaces unsaved edits of the address, model and templates with the
    // configuration's values; a typed key and the checkbox are left alone.
    connect(m_reload, &QPushButton::clicked, this, [this] { startTask(this, load(true)); });
    list->addWidget(m_reload, 0, Qt::AlignLeft);
    m_savedLabel = plainLabel(QString(), column, {.role = u"success"_s, .objectName = u"local-ai-settings-saved"_s, .wrap = true, .pixelSize = 14});
    list->addWidget(m_savedLabel);
    list->addSpacing(8);

    auto* saveRow = new QHBoxLayout;
    m_save = new QPushButton(column);
    m_save->setObjectName(u"local-ai-save"_s);
    m_save->setProperty("variant", u"filled"_s);
    m_save->setMinimumHeight(44);
    connect(m_save, &QPushButton::clicked, this, [this] { startTask(this, save()); });
    m_saveBusy = new BusyIndicator(18, column);
    saveRow->addWidget(m_saveBusy);
    saveRow->addWidget(m_save, 1);
    list->addLayout(saveRow);
    list->addStretch(1);
    return scroll;
}

// Derives labels, visibility and enabled states from the members and the settings object. It keeps
// no state of its own, so it can be called after any change and in any number.
void LocalAiSettingsPage::render()
{
    m_stack->setCurrentIndex(m_loaded ? 1 : 0);
    const bool keyHeld = m_settings && m_settings->hasApiKey();
    m_apiKey->setHelper(keyHeld ? u"密钥已安全保存；留空保留，输入新密钥替换。"_s
                                : u"需要认证的服务请填写；不需要密钥的本机服务可留空。"_s);
    m_endpoint->setEnabled(!m_saving);
    m_model->setEnabled(!m_saving);
    // With the box ticked, save ignores the key field, so typing there is blocked too.
    m_apiKey->setEnabled(!m_saving && !m_removeKey->isChecked());
    m_removeKey->setEnabled(!m_saving);
    m_wordPrompt->setEnabled(!m_saving);
    m_sentencePrompt->setEnabled(!m_saving);
    m_restore->setEnabled(!m_saving);
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    // The reload button follows the settings object's own error, not m_error: a failed save that
    // leaves that error unset shows a message but no reload button.
    m_reload->setVisible(m_settings && m_settings->error().has_value());
    m_reload->setEnabled(!m_saving);
    m_savedLabel->setText(m_saved.value_or(QString()));
    m_savedLabel->setVisible(m_saved.has_value());
    m_save->setText(m_saving ? u"保存中…"_s : u"保存设置"_s);
    m_save->setIcon(m_saving ? QIcon() : KorrinTheme::icon(u"save"_s, ThemeColor::onPrimary));
    m_save->setEnabled(!m_saving);
    m_saveBusy->setVisible(m_saving);
}

QCoro::Task<void> LocalAiSettingsPage::load(bool reload)
{
    // Taken before the first suspension, because `this` may be dangling once the coroutine
    // resumes.
    QPointer<LocalAiSettingsPage> self(this);
    if (!m_settings)
        co_return;
    QFuture<void> loading = m_settings->load(reload);
    co_await loading;
    // `self` must be tested first, as reading m_settings already needs a living page. The settings
    // object is tested separately since its owner may delete it during the wait.
    if (!self || !m_settings)
        co_return;
    const LocalAiConfiguration& c = m_settings->configuration();
    m_endpoint->edit()->setText(c.endpoint);
    m_model->edit()->setText(c.model);
    m_wordPrompt->setPlainText(c.wordPrompt);
    m_sentencePrompt->setPlainText(c.sentencePrompt);
    // Set even when the settings object reports an error, so the form opens with the message and
    // the reload button instead of spinning on.
    m_loaded = true;
    m_error = m_settings->error();
    render();
}

QCoro::Task<void> LocalAiSettingsPage::save()
{
    // m_saving is set before the first suspension, so a second click during a running save returns
    // here.
    if (!m_settings || m_saving)
        co_return;
    QPointer<LocalAiSettingsPage> self(this);
    m_saving = true;
    m_error.reset();
    m_saved.reset();
    render();

    LocalAiConfiguration configuration;
    configuration.endpoint = text::trim(m_endpoint->text());
    configuration.model = text::trim(m_model->text());
    configuration.wordPrompt = m_wordPrompt->toPlainText();
    configuration.sentencePrompt = m_sentencePrompt->toPlainText();
    // Three cases are passed on. A ticked box gives an empty string, whatever was typed; otherwise
    // " abc " gives "abc", and a blank field leaves the optional unset, which the helper text
    // describes as keeping the stored key.
    std::optional<QString> key;
    const QString typed = text::trim(m_apiKey->text());
    if (m_removeKey->isChecked())
        key = QString();
    else if (!typed.isEmpty())
        key = typed;

    try {
        QCoro::Task<void> saving = m_settings->save(std::move(configuration), std::move(key));
        co_await std::move(saving);
        if (!self)
            co_return;
        // Cleared only after success, so a failed save leaves the typed key in place for another
        // try. Unticking the box emits toggled and runs render while m_saving is still true; the
        // render at the end corrects that.
        m_apiKey->edit()->clear();
        m_removeKey->setChecked(false);
        m_saved = u"AI 设置已保存在本设备，重启后继续使用"_s;
    } catch (const LocalAiException& e) {
        // An exception can also arrive after the page was destroyed, so the handlers need the same
        // test as the success path.
        if (!self)
            co_return;
        m_error = e.message();
    } catch (...) {
        if (!self)
            co_return;
        m_error = u"保存失败，请重试"_s;
    }
    // Success and both kinds of failure meet here, which is what enables the form again.
    m_saving = false;
    render();
}
