#include "gui/online/scenes_page.h"

#include "core/base/task.h"
#include "core/base/text_util.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"
#include "gui/ui/text_area.h"
#include "gui/courses/sentence_listening_card.h"
#include "gui/ui/flow_layout.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/service_scope.h"
#include "gui/ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace owned_page;

namespace {

const QString retryNote = u"。未完成的轮次会使用原内容重试。"_s;

QLabel* selectable(QLabel* label)
{
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

} // namespace

ScenesPage::ScenesPage(QWidget* parent) : OwnedLearningPage(u"scenes"_s, u"场景口语"_s, u"刷新场景"_s, parent)
{
    build();
}

ScenesPage::ScenesPage(SentenceListeningEnvironment listening, QWidget* parent)
    : OwnedLearningPage(u"scenes"_s, u"场景口语"_s, u"刷新场景"_s, parent), m_listening(std::move(listening))
{
    build();
}

ScenesPage::~ScenesPage() = default;

SentenceListeningCard* ScenesPage::listeningCard() const
{
    return m_card;
}

void ScenesPage::build()
{
    QWidget* b = bodyWidget();
    m_progress = busyBar(name(u"loading"_s), b);
    body()->addWidget(m_progress);
    m_errorLabel = plainLabel(QString(), b, {.role = u"error"_s, .objectName = name(u"error"_s), .wrap = true});
    body()->addWidget(m_errorLabel);
    body()->addWidget(plainLabel(u"选择场景，先练表达，再尝试对话。表达建议基于文字，不是发音评分。"_s, b,
                                 {.role = u"secondary"_s, .objectName = name(u"intro"_s), .wrap = true}));
    m_sceneRows = new Rows(name(u"list"_s), b, cardSpacing(8));
    body()->addWidget(m_sceneRows);

    m_sceneArea = new QWidget(b);
    m_sceneArea->setObjectName(name(u"scene"_s));
    auto* area = new QVBoxLayout(m_sceneArea);
    area->setContentsMargins(0, 8, 0, 0);
    area->setSpacing(10);
    m_sceneTitle = plainLabel(QString(), m_sceneArea, {.role = u"title"_s, .objectName = name(u"scene-title"_s), .wrap = true});
    area->addWidget(m_sceneTitle);
    m_chips = new Rows(name(u"suggestions"_s), m_sceneArea, 0);
    area->addWidget(m_chips);
    m_line = selectable(plainLabel(QString(), m_sceneArea, {.role = u"subtitle"_s, .objectName = name(u"line"_s), .wrap = true}));
    area->addWidget(m_line);
    m_cardHolder = new QWidget(m_sceneArea);
    auto* holder = new QVBoxLayout(m_cardHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    area->addWidget(m_cardHolder);
    m_aiNote = plainLabel(QString(), m_sceneArea, {.role = u"secondary"_s, .objectName = name(u"ai-note"_s), .wrap = true});
    area->addWidget(m_aiNote);
    m_start = button(u"开始新对话"_s, u"filled"_s, name(u"start"_s), m_sceneArea);
    connect(m_start, &QPushButton::clicked, this, [this] { startTask(this, create()); });
    area->addWidget(m_start, 0, Qt::AlignLeft);
    m_turns = new Rows(name(u"turns"_s), m_sceneArea, cardSpacing(8));
    area->addWidget(m_turns);
    area->addWidget(plainLabel(u"你的英文表达"_s, m_sceneArea, {.role = u"caption"_s}));
    m_input = growingTextArea(name(u"input"_s), u"你的英文表达"_s, 2, 4, m_sceneArea);
    m_input->setPlaceholderText(u"你的英文表达"_s);
    connect(m_input, &QPlainTextEdit::textChanged, this, [this] {
        QString text = m_input->toPlainText();
        if (text.size() > maxInput) {
            text.truncate(maxInput);
            setInput(text);
            return;
        }
        m_counter->setText(u"%1/%2"_s.arg(text.size()).arg(maxInput));
    });
    area->addWidget(m_input);
    m_counter = plainLabel(u"0/%1"_s.arg(maxInput), m_sceneArea, {.role = u"caption"_s, .objectName = name(u"counter"_s)});
    m_counter->setAlignment(Qt::AlignRight);
    area->addWidget(m_counter);
    m_sendRow = new QWidget(m_sceneArea);
    auto* sendFlow = new FlowLayout(m_sendRow, 10, 10);
    m_send = button(u"发送本轮表达"_s, u"filled"_s, name(u"send"_s), m_sendRow);
    connect(m_send, &QPushButton::clicked, this, [this] { startTask(this, submit()); });
    sendFlow->addWidget(m_send);
    m_suggest = button(u"查看表达建议"_s, u"tonal"_s, name(u"suggest"_s), m_sendRow);
    connect(m_suggest, &QPushButton::clicked, this, [this] { startTask(this, suggest()); });
    sendFlow->addWidget(m_suggest);
    area->addWidget(m_sendRow);
    m_feedbackLabel = selectable(plainLabel(QString(), m_sceneArea, {.role = u"body"_s, .objectName = name(u"feedback"_s), .wrap = true}));
    area->addWidget(m_feedbackLabel);
    m_busyBar = busyBar(name(u"busy"_s), m_sceneArea);
    area->addWidget(m_busyBar);
    body()->addWidget(m_sceneArea);

    m_conversationsToggle = new QToolButton(b);
    m_conversationsToggle->setObjectName(name(u"conversations-toggle"_s));
    m_conversationsToggle->setText(u"继续之前的对话"_s);
    m_conversationsToggle->setCheckable(true);
    m_conversationsToggle->setAutoRaise(true);
    m_conversationsToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_conversationsToggle->setIcon(KorrinTheme::icon(u"expand_more"_s, ThemeColor::primary));
    connect(m_conversationsToggle, &QToolButton::toggled, this, [this](bool open) {
        m_conversationsToggle->setIcon(KorrinTheme::icon(open ? u"expand_less"_s : u"expand_more"_s, ThemeColor::primary));
        render();
    });
    body()->addWidget(m_conversationsToggle, 0, Qt::AlignLeft);
    m_conversationRows = new Rows(name(u"conversations"_s), b, 4);
    body()->addWidget(m_conversationRows);
    body()->addStretch(1);
}

QString ScenesPage::input() const
{
    return m_input->toPlainText();
}

void ScenesPage::setInput(const QString& text)
{
    m_input->setPlainText(text);
    QTextCursor cursor = m_input->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_input->setTextCursor(cursor);
}

void ScenesPage::resetAccount()
{
    m_conversations.clear();
    m_scene.reset();
    m_conversation.reset();
    m_pendingTurn.reset();
    m_feedback.reset();
    m_feedbackSubmissionId.reset();
    m_feedbackRevision.reset();
    m_error.reset();
    m_input->clear();
    m_aiAvailable = false;
    m_busy = false;
    m_loading = false;
    ++m_sceneSerial;
    ++m_scenesVersion;
    ++m_areaVersion;
    ++m_conversationsVersion;
}

void ScenesPage::accountChecked()
{
    // A guest gets no load from the account check; the public scenes load once here.
    if (m_started)
        return;
    m_started = true;
    if (!accountId())
        startTask(this, load());
}

QCoro::Task<void> ScenesPage::load()
{
    ApiClient* client = api();
    if (!client)
        co_return;
    // Choosing a scene does not touch a load: only a newer load or an account change does.
    Fetch fetch = [this, client, account = accountId()](Applies applies) -> QCoro::Task<Apply> {
        auto asking = scene_practice::fetchPublicScenes(*client);
        QList<SceneRecord> scenes = co_await std::move(asking);
        if (!applies())
            co_return Apply();
        bool available = false;
        QList<SceneSummary> conversations;
        if (account) {
            auto askingCapabilities = ownedRequest(scene_practice::capabilitiesPath);
            const json::Document capabilities = co_await std::move(askingCapabilities);
            if (!applies())
                co_return Apply();
            available = scene_practice::aiAvailable(capabilities);
            auto askingOwn = ownedRequest(scene_practice::conversationsPath);
            const json::Document own = co_await std::move(askingOwn);
            conversations = scene_practice::summaries(own);
        }
        co_return [this, scenes, available, conversations] {
            m_scenes = scenes;
            m_aiAvailable = available;
            m_conversations = conversations;
            ++m_scenesVersion;
            ++m_areaVersion;
            ++m_conversationsVersion;
        };
    };
    QCoro::Task<void> loading = runLoad(std::move(fetch));
    co_await std::move(loading);
}

void ScenesPage::select(const SceneRecord& scene)
{
    if (m_busy)
        return;
    ++m_sceneSerial;
    m_scene = scene;
    m_conversation.reset();
    m_pendingTurn.reset();
    m_input->clear();
    m_error.reset();
    m_feedback.reset();
    m_feedbackSubmissionId.reset();
    m_feedbackRevision.reset();
    ++m_scenesVersion;
    ++m_areaVersion;
    render();
}

QCoro::Task<void> ScenesPage::runAction(std::function<QCoro::Task<void>(int sceneSerial)> action)
{
    if (m_busy)
        co_return;
    QPointer<ScenesPage> self(this);
    const int g = generation();
    const int scene = m_sceneSerial;
    m_busy = true;
    m_error.reset();
    render();
    std::exception_ptr failure;
    try {
        auto running = action(scene);
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !current(g))
        co_return;
    if (failure)
        m_error = errorMessage(failure) + retryNote;
    m_busy = false;
    ++m_areaVersion;
    render();
}

QCoro::Task<void> ScenesPage::create()
{
    if (!m_scene || !m_aiAvailable || !accountId())
        co_return;
    const QString key = m_scene->key;
    QPointer<ScenesPage> self(this);
    const int g = generation();
    std::function<QCoro::Task<void>(int)> action = [self, g, key](int scene) -> QCoro::Task<void> {
        auto creating = self->ownedRequest(scene_practice::conversationsPath, "POST", scene_practice::createBody(key));
        const json::Document answer = co_await std::move(creating);
        if (!self || !self->sceneCurrent(g, scene))
            co_return;
        self->m_conversation = SceneConversation::fromJson(answer);
        ++self->m_areaVersion;
        auto listing = self->ownedRequest(scene_practice::conversationsPath);
        const json::Document own = co_await std::move(listing);
        if (!self || !self->sceneCurrent(g, scene))
            co_return;
        self->m_conversations = scene_practice::summaries(own);
        ++self->m_conversationsVersion;
    };
    auto running = runAction(std::move(action));
    co_await std::move(running);
}

QCoro::Task<void> ScenesPage::resume(SceneSummary summary)
{
    if (m_busy)
        co_return;
    const auto found = std::find_if(m_scenes.cbegin(), m_scenes.cend(), [&](const SceneRecord& s) { return s.key == summary.sceneKey; });
    if (found == m_scenes.cend())
        co_return;
    select(*found);
    QPointer<ScenesPage> self(this);
    const int g = generation();
    const QString id = summary.id;
    std::function<QCoro::Task<void>(int)> action = [self, g, id](int scene) -> QCoro::Task<void> {
        auto reading = self->ownedRequest(scene_practice::conversationPath(id));
        const json::Document answer = co_await std::move(reading);
        if (!self || !self->sceneCurrent(g, scene))
            co_return;
        self->m_conversation = SceneConversation::fromJson(answer);
        if (const auto unfinished = self->m_conversation->unfinishedTurn()) {
            self->setInput(unfinished->text);
            self->m_pendingTurn = unfinished;
        }
        ++self->m_areaVersion;
    };
    auto running = runAction(std::move(action));
    co_await std::move(running);
}

QCoro::Task<void> ScenesPage::submit()
{
    const QString text = text::trim(input());
    if (m_busy || !m_conversation || text.isEmpty() || !m_aiAvailable)
        co_return;
    if (!m_pendingTurn)
        m_pendingTurn = ScenePendingTurn{newRequestId(), m_conversation->revision, text};
    const ScenePendingTurn turn = *m_pendingTurn;
    const QString session = m_conversation->sessionId;
    QPointer<ScenesPage> self(this);
    const int g = generation();
    std::function<QCoro::Task<void>(int)> action = [self, g, turn, session](int scene) -> QCoro::Task<void> {
        auto sending = self->ownedRequest(scene_practice::turnsPath(session), "POST", turn.toJson());
        const json::Document answer = co_await std::move(sending);
        if (!self || !self->sceneCurrent(g, scene))
            co_return;
        self->m_conversation = SceneConversation::fromJson(answer);
        self->m_pendingTurn.reset();
        self->m_input->clear();
        self->m_feedback.reset();
        self->m_feedbackSubmissionId.reset();
        self->m_feedbackRevision.reset();
        ++self->m_areaVersion;
    };
    auto running = runAction(std::move(action));
    co_await std::move(running);
}

QCoro::Task<void> ScenesPage::suggest()
{
    if (m_busy || !m_conversation || !m_aiAvailable)
        co_return;
    const qint64 revision = m_conversation->revision;
    if (m_feedbackRevision != revision) {
        m_feedbackRevision = revision;
        m_feedbackSubmissionId = newRequestId();
    }
    const QByteArray body = scene_practice::feedbackBody(revision, *m_feedbackSubmissionId);
    const QString session = m_conversation->sessionId;
    QPointer<ScenesPage> self(this);
    const int g = generation();
    std::function<QCoro::Task<void>(int)> action = [self, g, body, session](int scene) -> QCoro::Task<void> {
        auto asking = self->ownedRequest(scene_practice::feedbackPath(session), "POST", body);
        const json::Document answer = co_await std::move(asking);
        if (!self || !self->sceneCurrent(g, scene))
            co_return;
        self->m_feedback = json::string(json::member(answer, "text")).value_or(QString());
        ++self->m_areaVersion;
    };
    auto running = runAction(std::move(action));
    co_await std::move(running);
}

void ScenesPage::rebuildScenes()
{
    m_sceneRows->clear();
    const QColor selected = KorrinTheme::current().primary;
    int index = 0;
    for (const SceneRecord& scene : m_scenes) {
        const QString objectName = name(u"scene-%1"_s.arg(index++));
        auto* row = new ClickableCard([this, scene] { select(scene); }, objectName, m_sceneRows);
        const bool chosen = m_scene && m_scene->key == scene.key;
        row->setProperty("selected", chosen);
        if (chosen)
            row->setStyleSheet(u"QFrame#%1 { border: 2px solid %2; }"_s.arg(objectName, selected.name()));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 12, 16, 12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(plainLabel(scene.title, row, {.role = u"subtitle"_s, .objectName = name(u"scene-name"_s), .wrap = true}));
        texts->addWidget(plainLabel(scene.description, row, {.role = u"secondary"_s, .objectName = name(u"scene-description"_s), .wrap = true}));
        line->addLayout(texts, 1);
        if (chosen) {
            auto* mark = new QLabel(row);
            mark->setPixmap(KorrinTheme::icon(u"check_circle"_s, ThemeColor::primary).pixmap(24, 24));
            line->addWidget(mark, 0, Qt::AlignVCenter);
        }
        m_sceneRows->track(row);
        m_sceneRows->column()->addWidget(row);
    }
}

void ScenesPage::rebuildSceneArea()
{
    m_chips->clear();
    m_turns->clear();
    if (!m_scene)
        return;
    m_sceneTitle->setText(m_scene->title);
    auto* chipBox = new QWidget(m_chips);
    auto* chipFlow = new FlowLayout(chipBox, 8, 8);
    for (const QString& suggestion : m_scene->suggestions) {
        auto* chip = button(suggestion, u"chip"_s, name(u"chip"_s), chipBox);
        connect(chip, &QPushButton::clicked, this, [this, suggestion] {
            if (!m_busy && !m_pendingTurn)
                setInput(suggestion);
        });
        m_chips->track(chip);
        chipFlow->addWidget(chip);
    }
    m_chips->column()->addWidget(chipBox);
    if (m_conversation) {
        int index = 0;
        for (const SceneTurn& turn : m_conversation->finishedTurns()) {
            QFrame* c = card(name(u"turn-%1"_s.arg(index++)), m_turns);
            auto* column = static_cast<QVBoxLayout*>(c->layout());
            column->addWidget(plainLabel(u"我："_s + turn.learner, c, {.role = u"body"_s, .objectName = name(u"turn-learner"_s), .wrap = true}));
            column->addWidget(selectable(plainLabel(u"对话："_s + turn.assistant, c,
                                                    {.role = u"secondary"_s, .objectName = name(u"turn-assistant"_s), .wrap = true})));
            m_turns->column()->addWidget(c);
        }
    }
}

void ScenesPage::rebuildConversations()
{
    m_conversationRows->clear();
    int index = 0;
    for (const SceneSummary& summary : m_conversations) {
        const auto found = std::find_if(m_scenes.cbegin(), m_scenes.cend(), [&](const SceneRecord& s) { return s.key == summary.sceneKey; });
        auto* row = new ClickableCard([this, summary] { startTask(this, resume(summary)); }, name(u"conversation-%1"_s.arg(index++)),
                                      m_conversationRows, u"panel"_s);
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(16, 8, 16, 8);
        column->setSpacing(2);
        column->addWidget(plainLabel(found == m_scenes.cend() ? u"场景对话"_s : found->title, row,
                                     {.role = u"body"_s, .objectName = name(u"conversation-title"_s)}));
        column->addWidget(plainLabel(summary.createdAt, row, {.role = u"caption"_s, .objectName = name(u"conversation-time"_s)}));
        m_conversationRows->track(row);
        m_conversationRows->column()->addWidget(row);
    }
}

void ScenesPage::renewCard()
{
    const std::optional<QString> line = m_scene ? scene_practice::currentLine(&*m_scene, m_conversation ? &*m_conversation : nullptr)
                                                : std::nullopt;
    const qint64 revision = m_conversation ? m_conversation->revision : 0;
    const QString key = line ? u"scene-%1-%2-%3|%4"_s.arg(generation()).arg(m_sceneSerial).arg(revision).arg(*line) : QString();
    m_line->setText(line.value_or(QString()));
    m_line->setVisible(line.has_value());
    if (key == m_cardKey)
        return;
    m_cardKey = key;
    delete m_card;   // ends its playback and deletes its recording
    if (!line)
        return;
    SentenceListeningEnvironment environment;
    if (m_listening)
        environment = *m_listening;
    else if (AppServices* services = ServiceScope::maybeOf(this))
        environment = SentenceListeningCard::defaultEnvironment(services->platform());
    SentenceListeningConfig config;
    config.text = *line;
    config.onListened = [] {};
    config.onStart = []() -> QCoro::Task<void> { co_return; };
    m_card = new SentenceListeningCard(std::move(config), std::move(environment), m_cardHolder);
    m_cardHolder->layout()->addWidget(m_card);
}

void ScenesPage::render()
{
    if (m_shownScenes != m_scenesVersion) {
        m_shownScenes = m_scenesVersion;
        rebuildScenes();
    }
    if (m_shownArea != m_areaVersion) {
        m_shownArea = m_areaVersion;
        rebuildSceneArea();
    }
    if (m_shownConversations != m_conversationsVersion) {
        m_shownConversations = m_conversationsVersion;
        rebuildConversations();
    }
    refreshButton()->setEnabled(!m_loading && !m_busy);
    m_progress->setVisible(m_loading);
    setLine(m_errorLabel, m_error.value_or(QString()));
    m_sceneRows->setButtonsEnabled(!m_busy);

    m_sceneArea->setVisible(m_scene.has_value());
    renewCard();
    m_chips->setButtonsEnabled(!m_busy && !m_pendingTurn);
    if (!m_aiAvailable)
        m_aiNote->setText(accountId() ? u"AI 对话暂未启用，可以先练习场景表达与跟读。"_s
                                      : u"登录后可以使用已配置的 AI 对话，当前可跟读场景表达。"_s);
    m_aiNote->setVisible(!m_aiAvailable);
    m_start->setVisible(m_aiAvailable && !m_conversation);
    m_start->setEnabled(!m_busy);
    m_input->setEnabled(!m_busy && !m_pendingTurn);
    m_sendRow->setVisible(m_conversation && m_aiAvailable);
    m_send->setText(m_pendingTurn ? u"重试原轮次"_s : u"发送本轮表达"_s);
    m_send->setEnabled(!m_busy);
    m_suggest->setEnabled(!m_busy && m_conversation && !m_conversation->finishedTurns().isEmpty() && !m_pendingTurn);
    setLine(m_feedbackLabel, m_feedback.value_or(QString()));
    m_busyBar->setVisible(m_busy);

    m_conversationsToggle->setVisible(!m_conversations.isEmpty());
    m_conversationRows->setVisible(!m_conversations.isEmpty() && m_conversationsToggle->isChecked());
    m_conversationRows->setButtonsEnabled(!m_busy);
}
