/*
 * Builds a collapsible panel where a learner can ask about a sentence, keep the answer as a note
 * or write one. UnitAssistantState does the work and holds the results; ask() and save() pass it
 * the text of the fields, and its changed signal leads to render(), which shows, hides and enables
 * the parts. Opening the panel starts the check for the AI service. The fields' text lives in the
 * widgets themselves, so render() never writes to it.
 */
#include "gui/courses/unit_assistant.h"

#include "core/base/task.h"
#include "gui/ui/notice_line.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/text_area.h"
#include "gui/ui/theme.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A range from 0 to 0 makes Qt show a moving busy indicator without a percentage, which suits work
// of unknown length.
QProgressBar* thinBar(const QString& key, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(key);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    return bar;
}

// Cuts text typed or pasted past `limit` characters.
void limitLength(QPlainTextEdit* edit, int limit)
{
    // setPlainText() emits textChanged again, so this handler is entered a second time from within
    // itself. The text then fits the limit and the inner call returns at once, which ends the
    // recursion. The length is counted in QString's UTF-16 units, so a character outside the basic
    // plane counts as two.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit] {
        const QString text = edit->toPlainText();
        if (text.size() <= limit)
            return;
        QTextCursor cursor = edit->textCursor();
        // setPlainText() puts the cursor back at the start, so its place is remembered first and
        // kept inside the shortened text. With a limit of 1000, a cursor at 1005 after a paste
        // lands at 1000, and one at 40 stays at 40.
        const int at = std::min(cursor.position(), limit);
        edit->setPlainText(text.left(limit));
        cursor = edit->textCursor();
        cursor.setPosition(at);
        edit->setTextCursor(cursor);
    });
}

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    return plainLabel(text, parent, {.role = u"caption"_s});
}

} // namespace

UnitAssistant::UnitAssistant(ApiClient& client, std::shared_ptr<const CourseUnit> unit, bool guest,
                             std::function<void()> onLogin, QWidget* parent)
    : QWidget(parent), m_state(new UnitAssistantState(client, std::move(unit), guest, this)),
      m_onLogin(std::move(onLogin))
{
    setObjectName(u"unit-assistant"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_header = new QToolButton(this);
    m_header->setObjectName(u"unit-assistant-toggle"_s);
    m_header->setText(u"讲解与学习笔记"_s);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setCheckable(true);
    m_header->setAutoRaise(true);
    // The checkable button has already flipped itself when clicked arrives, and its new state is
    // the wish passed on.
    connect(m_header, &QToolButton::clicked, this, [this](bool on) { setExpanded(on); });
    column->addWidget(m_header);

    m_body = new QWidget(this);
    m_body->setObjectName(u"unit-assistant-body"_s);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(12, 0, 0, 0);
    body->setSpacing(8);
    column->addWidget(m_body);

    m_login = new QPushButton(u"登录提问或保存笔记"_s, m_body);
    m_login->setObjectName(u"unit-assistant-login"_s);
    m_login->setProperty("variant", u"text"_s);
    connect(m_login, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function would throw, so a panel made without a sign-in action
        // ignores the press.
        if (m_onLogin)
            m_onLogin();
    });
    body->addWidget(m_login, 0, Qt::AlignLeft);

    // Holds what a signed-in learner sees, so render() can swap it against the sign-in button with
    // a single visibility switch.
    m_member = new QWidget(m_body);
    auto* member = new QVBoxLayout(m_member);
    member->setContentsMargins(0, 0, 0, 0);
    member->setSpacing(8);
    body->addWidget(m_member);

    m_checking = thinBar(u"unit-assistant-checking"_s, m_member);
    member->addWidget(m_checking);
    m_unavailable = plainLabel(u"AI 讲解暂未启用。你仍可以保存自己的学习笔记。"_s, m_member,
                               {.role = u"secondary"_s, .objectName = u"unit-assistant-unavailable"_s, .wrap = true});
    member->addWidget(m_unavailable);
    m_recheck = new QPushButton(u"重新检查 AI 服务"_s, m_member);
    m_recheck->setObjectName(u"unit-assistant-recheck"_s);
    m_recheck->setProperty("variant", u"text"_s);
    connect(m_recheck, &QPushButton::clicked, this, [this] { startTask(this, m_state->checkCapabilities()); });
    member->addWidget(m_recheck, 0, Qt::AlignLeft);

    m_askArea = new QWidget(m_member);
    auto* askLayout = new QVBoxLayout(m_askArea);
    askLayout->setContentsMargins(0, 0, 0, 0);
    askLayout->setSpacing(6);
    askLayout->addWidget(fieldLabel(u"向 AI 提问"_s, m_askArea));
    m_question = growingTextArea(u"unit-assistant-question"_s, u"向 AI 提问"_s, 2, 2, m_askArea);
    m_question->setPlainText(UnitAssistantState::defaultQuestion());
    // The limit is attached after the default question is set, so it takes effect from the next
    // change of the text.
    limitLength(m_question, questionLimit);
    askLayout->addWidget(m_question);
    m_askButton = new QPushButton(u"讲解当前句子"_s, m_askArea);
    m_askButton->setObjectName(u"unit-assistant-ask"_s);
    m_askButton->setProperty("variant", u"filled"_s);
    connect(m_askButton, &QPushButton::clicked, this, &UnitAssistant::ask);
    askLayout->addWidget(m_askButton, 0, Qt::AlignLeft);
    member->addWidget(m_askArea);

    m_answerArea = new QWidget(m_member);
    auto* answerLayout = new QVBoxLayout(m_answerArea);
    answerLayout->setContentsMargins(0, 0, 0, 0);
    answerLayout->setSpacing(6);
    m_answer = plainLabel(QString(), m_answerArea, {.role = u"body"_s, .objectName = u"unit-assistant-answer"_s, .wrap = true});
    // Lets the learner mark and copy parts of the answer, which a plain label does not allow by
    // default.
    m_answer->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    answerLayout->addWidget(m_answer);
    m_saveAnswer = new QPushButton(u"将讲解保存为笔记"_s, m_answerArea);
    m_saveAnswer->setObjectName(u"unit-assistant-save-answer"_s);
    m_saveAnswer->setProperty("variant", u"text"_s);
    connect(m_saveAnswer, &QPushButton::clicked, this, [this] { save(true); });
    answerLayout->addWidget(m_saveAnswer, 0, Qt::AlignLeft);
    member->addWidget(m_answerArea);

    member->addWidget(fieldLabel(u"自己的学习笔记"_s, m_member));
    m_note = growingTextArea(u"unit-assistant-note"_s, u"自己的学习笔记"_s, 2, 5, m_member);
    limitLength(m_note, noteLimit);
    member->addWidget(m_note);
    m_saveNote = new QPushButton(u"保存笔记"_s, m_member);
    m_saveNote->setObjectName(u"unit-assistant-save-note"_s);
    m_saveNote->setProperty("variant", u"outlined"_s);
    connect(m_saveNote, &QPushButton::clicked, this, [this] { save(false); });
    member->addWidget(m_saveNote, 0, Qt::AlignLeft);

    // The busy bar and the two message lines belong to the body and not to the member area, so
    // hiding that area for a guest does not hide them.
    m_busy = thinBar(u"unit-assistant-busy"_s, m_body);
    body->addWidget(m_busy);
    m_error = plainLabel(QString(), m_body, {.role = u"error"_s, .objectName = u"unit-assistant-error"_s, .wrap = true});
    body->addWidget(m_error);
    m_notice = plainLabel(QString(), m_body, {.role = u"success"_s, .objectName = u"unit-assistant-notice"_s, .wrap = true});
    body->addWidget(m_notice);

    connect(m_state, &UnitAssistantState::changed, this, &UnitAssistant::render);
    // The field is emptied on the state's word that the learner's own note was saved, not on the
    // press, so the text is still there until then.
    connect(m_state, &UnitAssistantState::ownNoteSaved, m_note, &QPlainTextEdit::clear);
    render();
}

void UnitAssistant::setExpanded(bool expanded)
{
    // Nothing changes and no new check starts, but render() still runs to bring the header's check
    // mark back in line with m_expanded.
    if (expanded == m_expanded) {
        render();
        return;
    }
    m_expanded = expanded;
    render();
    // The check starts on each change from closed to open, so closing and opening the panel again
    // asks once more. Closing starts nothing.
    if (expanded)
        startTask(this, m_state->checkCapabilities());
}

void UnitAssistant::ask()
{
    startTask(this, m_state->ask(m_question->toPlainText()));
}

void UnitAssistant::save(bool fromAnswer)
{
    // For the answer no text is passed, because the state holds the answer itself; a draft in the
    // note field is left out of that save.
    startTask(this, m_state->saveNote(fromAnswer, fromAnswer ? QString() : m_note->toPlainText()));
}

// Sets visibility from the outside in: the body from m_expanded, then sign-in or member area, then
// the parts inside. A part marked visible here still stays unseen while an area around it is
// hidden.
void UnitAssistant::render()
{
    const UnitAssistantState& s = *m_state;
    m_header->setChecked(m_expanded);
    m_header->setIcon(KorrinTheme::icon(m_expanded ? u"expand_less"_s : u"expand_more"_s));
    m_body->setVisible(m_expanded);

    const bool guest = s.guest();
    m_login->setVisible(guest);
    m_member->setVisible(!guest);
    m_checking->setVisible(s.checking());
    m_unavailable->setVisible(s.aiAvailable() == false);
    // Hidden while a check is running, so it cannot be started twice from here, and hidden once
    // the AI is available.
    m_recheck->setVisible(!s.aiAvailable() && !s.checking());
    m_askArea->setVisible(s.aiAvailable() == true);
    // The answer area, with its save button, exists for the learner only while there is an answer;
    // the label is emptied when the answer goes.
    m_answerArea->setVisible(s.answer().has_value());
    m_answer->setText(s.answer() ? s.answer()->text : QString());

    // Asking and saving share one busy flag, which locks both fields and the three action buttons.
    // The text cannot be edited while it is being handled, and no second request can be started
    // from these buttons.
    const bool idle = !s.busy();
    m_question->setEnabled(idle);
    m_askButton->setEnabled(idle);
    m_saveAnswer->setEnabled(idle);
    m_note->setEnabled(idle);
    m_saveNote->setEnabled(idle);

    m_busy->setVisible(s.busy());
    setNoticeLine(m_error, s.error());
    setNoticeLine(m_notice, s.notice());
}
