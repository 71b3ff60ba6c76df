/*
 * Builds the scene practice page once, then keeps its widgets in step with a ScenesState. Clicks
 * and typed text go to the state, either as plain calls or as tasks given to startTask(), and
 * render() carries the state back into the widgets. The lists are rebuilt only when their version
 * number in the state differs from the one last drawn, while visibility, enabled flags and notices
 * are set on every render. The listening card follows a rule of its own: renewCard() replaces it
 * only when the line to practise counts as a new exercise.
 */
#include "gui/online/scenes_page.h"

#include "core/base/task.h"
#include "core/base/text_util.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"
#include "gui/ui/text_area.h"
#include "gui/courses/sentence_listening_card.h"
#include "gui/ui/flow_layout.h"
#include "gui/ui/notice_line.h"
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

// Hands the same label back, so that the call can wrap plainLabel() inside a single assignment.
QLabel* selectable(QLabel* label)
{
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

} // namespace

// m_listening stays empty here, so renewCard() takes the card's environment from the services it
// finds through ServiceScope.
ScenesPage::ScenesPage(QWidget* parent)
    : OwnedLearningPage(u"scenes"_s, u"场景口语"_s, u"刷新场景"_s, parent), m_state(new ScenesState(this))
{
    build();
}

// The given environment is kept and copied into each new card, which skips the service lookup in
// renewCard().
ScenesPage::ScenesPage(SentenceListeningEnvironment listening, QWidget* parent)
    : OwnedLearningPage(u"scenes"_s, u"场景口语"_s, u"刷新场景"_s, parent), m_state(new ScenesState(this)),
      m_listening(std::move(listening))
{
    build();
}

ScenesPage::~ScenesPage() = default;

// Null while there is no line to practise. m_card is a QPointer, so it also turns null by itself
// when the card is deleted.
SentenceListeningCard* ScenesPage::listeningCard() const
{
    return m_card;
}

// Both constructors run this once. The widget pointers have no value before it, and render() uses
// them unchecked, so a widget that render() touches has to be created here.
void ScenesPage::build()
{
    attach(m_state);
    QWidget* b = bodyWidget();
    m_progress = busyBar(name(u"loading"_s), b);
    body()->addWidget(m_progress);
    m_errorLabel = plainLabel(QString(), b, {.role = u"error"_s, .objectName = name(u"error"_s), .wrap = true});
    body()->addWidget(m_errorLabel);
    body()->addWidget(plainLabel(u"选择场景，先练表达，再尝试对话。表达建议基于文字，不是发音评分。"_s, b,
                                 {.role = u"secondary"_s, .objectName = name(u"intro"_s), .wrap = true}));
    m_sceneRows = new Rows(name(u"list"_s), b, cardSpacing(8));
    body()->addWidget(m_sceneRows);

    // Holds everything that belongs to a chosen scene, so render() can hide it with one
    // setVisible() call when no scene is selected.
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
    // A fixed place for the listening card. Cards come and go in renewCard(), and the holder keeps
    // each new one between the line and the assistant note instead of at the end of the column.
    m_cardHolder = new QWidget(m_sceneArea);
    auto* holder = new QVBoxLayout(m_cardHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    area->addWidget(m_cardHolder);
    m_aiNote = plainLabel(QString(), m_sceneArea, {.role = u"secondary"_s, .objectName = name(u"ai-note"_s), .wrap = true});
    area->addWidget(m_aiNote);
    m_start = button(u"开始新对话"_s, u"filled"_s, name(u"start"_s), m_sceneArea);
    // A click handler cannot co_await, so the state's task is handed to startTask(). The send and
    // suggestion buttons below work the same way.
    connect(m_start, &QPushButton::clicked, this, [this] { startTask(this, m_state->create()); });
    area->addWidget(m_start, 0, Qt::AlignLeft);
    m_turns = new Rows(name(u"turns"_s), m_sceneArea, cardSpacing(8));
    area->addWidget(m_turns);
    area->addWidget(plainLabel(u"你的英文表达"_s, m_sceneArea, {.role = u"caption"_s}));
    m_input = growingTextArea(name(u"input"_s), u"你的英文表达"_s, 2, 4, m_sceneArea);
    m_input->setPlaceholderText(u"你的英文表达"_s);
    // Enforces the length limit by running twice. With 1005 characters the first pass cuts the
    // text to 1000 and calls setInput(), which fires textChanged again; that second pass stores
    // the text and sets the counter to 1000/1000. The return keeps the first pass from doing the
    // same work again. Lengths are QString sizes, so an emoji outside the basic plane counts as
    // two.
    connect(m_input, &QPlainTextEdit::textChanged, this, [this] {
        QString text = m_input->toPlainText();
        if (text.size() > maxInput) {
            text.truncate(maxInput);
            setInput(text);
            return;
        }
        m_state->typeInput(text);
        m_counter->setText(u"%1/%2"_s.arg(text.size()).arg(maxInput));
    });
    area->addWidget(m_input);
    m_counter = plainLabel(u"0/%1"_s.arg(maxInput), m_sceneArea, {.role = u"caption"_s, .objectName = name(u"counter"_s)});
    m_counter->setAlignment(Qt::AlignRight);
    area->addWidget(m_counter);
    // Sending and asking for suggestions both need a conversation, so the two buttons share a row
    // that render() shows or hides as one.
    m_sendRow = new QWidget(m_sceneArea);
    auto* sendFlow = new FlowLayout(m_sendRow, 10, 10);
    m_send = button(u"发送本轮表达"_s, u"filled"_s, name(u"send"_s), m_sendRow);
    connect(m_send, &QPushButton::clicked, this, [this] { startTask(this, m_state->submit()); });
    sendFlow->addWidget(m_send);
    m_suggest = button(u"查看表达建议"_s, u"tonal"_s, name(u"suggest"_s), m_sendRow);
    connect(m_suggest, &QPushButton::clicked, this, [this] { startTask(this, m_state->suggest()); });
    sendFlow->addWidget(m_suggest);
    area->addWidget(m_sendRow);
    // A failed turn or suggestion shows beside the buttons that sent it.
    m_actionErrorLabel = plainLabel(QString(), m_sceneArea, {.role = u"error"_s, .objectName = name(u"action-error"_s), .wrap = true});
    area->addWidget(m_actionErrorLabel);
    m_feedbackLabel = selectable(plainLabel(QString(), m_sceneArea, {.role = u"body"_s, .objectName = name(u"feedback"_s), .wrap = true}));
    area->addWidget(m_feedbackLabel);
    m_busyBar = busyBar(name(u"busy"_s), m_sceneArea);
    area->addWidget(m_busyBar);
    body()->addWidget(m_sceneArea);

    m_conversationsToggle = new QToolButton(b);
    m_conversationsToggle->setObjectName(name(u"conversations-toggle"_s));
    m_conversationsToggle->setText(u"继续之前的对话"_s);
    // The button's checked state is the only record of whether the list of earlier conversations
    // is open; render() reads it from here.
    m_conversationsToggle->setCheckable(true);
    m_conversationsToggle->setAutoRaise(true);
    m_conversationsToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_conversationsToggle->setIcon(KorrinTheme::icon(u"expand_more"_s, ThemeColor::primary));
    // Opening the list changes nothing in ScenesState, so the handler has to call render() itself
    // to show or hide the rows.
    connect(m_conversationsToggle, &QToolButton::toggled, this, [this](bool open) {
        m_conversationsToggle->setIcon(KorrinTheme::icon(open ? u"expand_less"_s : u"expand_more"_s, ThemeColor::primary));
        render();
    });
    body()->addWidget(m_conversationsToggle, 0, Qt::AlignLeft);
    m_conversationRows = new Rows(name(u"conversations"_s), b, 4);
    body()->addWidget(m_conversationRows);
    // Takes up the spare height, so a short page stays at the top.
    body()->addStretch(1);
}

// setPlainText() puts the cursor at the start, so it is moved to the end to let the learner type
// on. textCursor() returns a copy, which has no effect until it is set back. The change also fires
// textChanged, and through that handler the state and the counter follow.
void ScenesPage::setInput(const QString& text)
{
    m_input->setPlainText(text);
    QTextCursor cursor = m_input->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_input->setTextCursor(cursor);
}

// Neither constructor calls start(); the state is set going from this hook of the base class.
void ScenesPage::accountChecked()
{
    m_state->start();
}

// Redraws the scene cards, including the mark on the selected one. The mark is drawn nowhere else,
// so a new selection shows only if scenesVersion() changes with it.
void ScenesPage::rebuildScenes()
{
    m_sceneRows->clear();
    const QColor selected = KorrinTheme::current().primary;
    int index = 0;
    const std::optional<SceneRecord>& current = m_state->scene();
    for (const SceneRecord& scene : m_state->scenes()) {
        const QString objectName = name(u"scene-%1"_s.arg(index++));
        // The record is captured by value, because the card can outlive the list element this loop
        // is looking at.
        auto* row = new ClickableCard([this, scene] { m_state->select(scene); }, objectName, m_sceneRows);
        const bool chosen = current && current->key == scene.key;
        row->setProperty("selected", chosen);
        // The object name limits the border to this card. QLabel derives from QFrame, so a plain
        // QFrame rule would also draw a border around the labels inside.
        if (chosen)
            row->setStyleSheet(u"QFrame#%1 { border: 2px solid %2; }"_s.arg(objectName, selected.name()));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 12, 16, 12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(plainLabel(scene.title, row, {.role = u"subtitle"_s, .objectName = name(u"scene-name"_s), .wrap = true}));
        texts->addWidget(plainLabel(scene.description, row, {.role = u"secondary"_s, .objectName = name(u"scene-description"_s), .wrap = true}));
        // The stretch of 1 gives the texts all the spare width and pushes the check mark to the
        // right edge.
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

// Redraws the suggestion chips and the finished turns of the selected scene.
void ScenesPage::rebuildSceneArea()
{
    // Both lists are cleared before the scene is checked, so nothing of the former scene stays
    // behind when none is selected. The title may keep its old text, as render() hides the whole
    // area then.
    m_chips->clear();
    m_turns->clear();
    const std::optional<SceneRecord>& scene = m_state->scene();
    if (!scene)
        return;
    m_sceneTitle->setText(scene->title);
    auto* chipBox = new QWidget(m_chips);
    auto* chipFlow = new FlowLayout(chipBox, 8, 8);
    for (const QString& suggestion : scene->suggestions) {
        auto* chip = button(suggestion, u"chip"_s, name(u"chip"_s), chipBox);
        // The chip does not write into the text box. Text set by the state gets there through the
        // inputVersion() check in render().
        connect(chip, &QPushButton::clicked, this, [this, suggestion] { m_state->chooseSuggestion(suggestion); });
        m_chips->track(chip);
        chipFlow->addWidget(chip);
    }
    m_chips->column()->addWidget(chipBox);
    if (const std::optional<SceneConversation>& conversation = m_state->conversation()) {
        int index = 0;
        // Only finished turns get a card. A pending one shows in render() as a locked input and a
        // retry label on the send button.
        for (const SceneTurn& turn : conversation->finishedTurns()) {
            QFrame* c = card(name(u"turn-%1"_s.arg(index++)), m_turns);
            // The cast is unchecked, so card() has to give its frame a QVBoxLayout.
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
    const QList<SceneRecord>& scenes = m_state->scenes();
    for (const SceneSummary& summary : m_state->conversations()) {
        // The title is looked up by scene key. A conversation whose scene is not in the list gets
        // the general title "场景对话".
        const auto found = std::find_if(scenes.cbegin(), scenes.cend(), [&](const SceneRecord& s) { return s.key == summary.sceneKey; });
        auto* row = new ClickableCard([this, summary] { startTask(this, m_state->resume(summary)); }, name(u"conversation-%1"_s.arg(index++)),
                                      m_conversationRows, u"panel"_s);
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(16, 8, 16, 8);
        column->setSpacing(2);
        column->addWidget(plainLabel(found == scenes.cend() ? u"场景对话"_s : found->title, row,
                                     {.role = u"body"_s, .objectName = name(u"conversation-title"_s)}));
        column->addWidget(plainLabel(summary.createdAt, row, {.role = u"caption"_s, .objectName = name(u"conversation-time"_s)}));
        m_conversationRows->track(row);
        m_conversationRows->column()->addWidget(row);
    }
}

// Shows the current line and gives it a new listening card if the exercise has changed. It runs on
// every render, so the key comparison is what lets a playback or recording survive renders caused
// by something else, such as a change of the busy flag.
void ScenesPage::renewCard()
{
    const std::optional<SceneRecord>& scene = m_state->scene();
    const std::optional<SceneConversation>& conversation = m_state->conversation();
    const std::optional<QString> line = scene ? scene_practice::currentLine(&*scene, conversation ? &*conversation : nullptr)
                                              : std::nullopt;
    const qint64 revision = conversation ? conversation->revision : 0;
    // Generation 2, scene serial 5, revision 3 and the line "Hello" give "scene-2-5-3|Hello". The
    // revision makes a line that comes up again later in the conversation a new exercise. The line
    // is filled in last, since a later arg() call would replace a marker such as %1 inside it.
    // Without a line the key is empty, which equals the initial m_cardKey, so nothing is built.
    const QString key = line ? u"scene-%1-%2-%3|%4"_s.arg(m_state->generation()).arg(m_state->sceneSerial()).arg(revision).arg(*line)
                             : QString();
    m_line->setText(line.value_or(QString()));
    m_line->setVisible(line.has_value());
    if (key == m_cardKey)
        return;
    m_cardKey = key;
    // Deleting null does nothing, so the first card needs no special case. A deleted widget leaves
    // its parent and layout, and the QPointer becomes null.
    delete m_card;   // ends its playback and deletes its recording
    if (!line)
        return;
    // A given environment comes first, then one made from the services around the page. If neither
    // exists, the card gets a default-constructed one.
    SentenceListeningEnvironment environment;
    if (m_listening)
        environment = *m_listening;
    else if (AppServices* services = ServiceScope::maybeOf(this))
        environment = SentenceListeningCard::defaultEnvironment(services->platform());
    SentenceListeningConfig config;
    config.text = *line;
    // This page does nothing when a line is heard or practice starts. onStart still has to return
    // a task, and this one finishes without waiting.
    config.onListened = [] {};
    config.onStart = []() -> QCoro::Task<void> { co_return; };
    m_card = new SentenceListeningCard(std::move(config), std::move(environment), m_cardHolder);
    m_cardHolder->layout()->addWidget(m_card);
}

// Copies the state into the widgets. The rebuilds come first, because the enabled flags further
// down must reach the newly made buttons too. The shown list versions start at -1, so a state that
// counts from 0 has its lists drawn on the first render.
void ScenesPage::render()
{
    const ScenesState& s = *m_state;
    if (m_shownScenes != s.scenesVersion()) {
        m_shownScenes = s.scenesVersion();
        rebuildScenes();
    }
    if (m_shownArea != s.areaVersion()) {
        m_shownArea = s.areaVersion();
        rebuildSceneArea();
    }
    if (m_shownConversations != s.conversationsVersion()) {
        m_shownConversations = s.conversationsVersion();
        rebuildConversations();
    }
    if (m_shownInput != s.inputVersion()) {
        // The version is noted before setInput(), whose textChanged signal calls back into the
        // state; a render set off from there finds this step already done. Equal text is left
        // alone, since setting it would throw the cursor to the end.
        m_shownInput = s.inputVersion();
        if (m_input->toPlainText() != s.input())
            setInput(s.input());
    }
    const bool busy = s.busy();
    const std::optional<SceneConversation>& conversation = s.conversation();
    refreshButton()->setEnabled(!s.loading() && !busy);
    m_progress->setVisible(s.loading());
    setLine(m_errorLabel, s.error().value_or(QString()));
    m_sceneRows->setButtonsEnabled(!busy);

    m_sceneArea->setVisible(s.scene().has_value());
    renewCard();
    // While a turn is pending, chips, input and suggestions stay locked and the send button offers
    // a retry, so the text cannot be edited away from the turn being retried. After a failed send,
    // for example, busy is false and pendingTurn is true: only the send button of these is
    // enabled.
    m_chips->setButtonsEnabled(!busy && !s.pendingTurn());
    if (!s.aiAvailable())
        m_aiNote->setText(s.accountId() ? u"AI 对话暂未启用，可以先练习场景表达与跟读。"_s
                                        : u"登录后可以使用已配置的 AI 对话，当前可跟读场景表达。"_s);
    m_aiNote->setVisible(!s.aiAvailable());
    // With the assistant available, either the start button or the send row is shown, depending on
    // whether a conversation exists. Without it, both are hidden.
    m_start->setVisible(s.aiAvailable() && !conversation);
    m_start->setEnabled(!busy);
    m_input->setEnabled(!busy && !s.pendingTurn());
    m_sendRow->setVisible(conversation && s.aiAvailable());
    m_send->setText(s.pendingTurn() ? u"重试原轮次"_s : u"发送本轮表达"_s);
    m_send->setEnabled(!busy);
    // Needs at least one finished turn. The conversation is tested before it is dereferenced.
    m_suggest->setEnabled(!busy && conversation && !conversation->finishedTurns().isEmpty() && !s.pendingTurn());
    setNoticeLine(m_actionErrorLabel, s.actionError());
    setLine(m_feedbackLabel, s.feedback().value_or(QString()));
    m_busyBar->setVisible(busy);

    m_conversationsToggle->setVisible(!s.conversations().isEmpty());
    // The toggle keeps its checked state while it is hidden, so an open list is open again when
    // conversations return.
    m_conversationRows->setVisible(!s.conversations().isEmpty() && m_conversationsToggle->isChecked());
    m_conversationRows->setButtonsEnabled(!busy);
}
