/*
 * Lists the account's notes as cards, with a search field above and a button for further pages
 * below. The field writes its text into a LearningNotesState as it changes; Return, the search
 * button and the paging button start loads on that state. render() carries the results back,
 * rebuilding the cards only when the state's version has moved. Deleting runs through remove(), a
 * coroutine that asks first and checks after the answer that the page and the state are still the
 * ones it began with.
 */
#include "gui/online/learning_notes_page.h"

#include "core/base/task.h"
#include "core/session/api_exception.h"
#include "gui/ui/flow_layout.h"
#include "gui/ui/plain_label.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace owned_page;

LearningNotesPage::LearningNotesPage(QWidget* parent)
    : OwnedLearningPage(u"notes"_s, u"学习笔记"_s, u"刷新笔记"_s, parent), m_state(new LearningNotesState(this))
{
    attach(m_state);
    QWidget* b = bodyWidget();
    m_signIn = plainLabel(u"请登录后查看自己的学习笔记。"_s, b, {.role = u"secondary"_s, .objectName = name(u"sign-in"_s), .wrap = true});
    body()->addWidget(m_signIn);
    body()->addWidget(plainLabel(u"搜索学习笔记"_s, b, {.role = u"caption"_s}));
    auto* searchRow = new QWidget(b);
    auto* searchLine = new QHBoxLayout(searchRow);
    searchLine->setContentsMargins(0, 0, 0, 0);
    searchLine->setSpacing(10);
    m_search = new QLineEdit(searchRow);
    m_search->setObjectName(name(u"search"_s));
    m_search->setAccessibleName(u"搜索学习笔记"_s);
    m_search->setPlaceholderText(u"搜索学习笔记"_s);
    m_search->setMaxLength(100);
    m_search->setClearButtonEnabled(true);
    // The state receives each change of the text, so load() needs no argument when Return or the
    // button starts a search.
    connect(m_search, &QLineEdit::textChanged, m_state, &LearningNotesState::setSearch);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { startTask(this, m_state->load()); });
    searchLine->addWidget(m_search, 1);
    m_searchButton = button(u"搜索"_s, u"tonal"_s, name(u"search-button"_s), searchRow);
    connect(m_searchButton, &QPushButton::clicked, this, [this] { startTask(this, m_state->load()); });
    searchLine->addWidget(m_searchButton);
    body()->addWidget(searchRow);
    m_progress = busyBar(name(u"loading"_s), b);
    body()->addWidget(m_progress);
    m_errorLabel = plainLabel(QString(), b, {.role = u"error"_s, .objectName = name(u"error"_s), .wrap = true});
    body()->addWidget(m_errorLabel);
    m_empty = plainLabel(u"还没有笔记，可以在课程逐句学习中记录自己的理解。"_s, b,
                         {.role = u"secondary"_s, .objectName = name(u"empty"_s), .wrap = true});
    body()->addWidget(m_empty);
    m_rows = new Rows(name(u"list"_s), b, cardSpacing(10));
    body()->addWidget(m_rows);
    m_more = button(u"加载更多"_s, u"text"_s, name(u"more"_s), b);
    // Paging goes through fetch(true) where a new search uses load(), so both work on the same
    // state and its stored search text.
    connect(m_more, &QPushButton::clicked, this, [this] { startTask(this, m_state->fetch(true)); });
    body()->addWidget(m_more, 0, Qt::AlignHCenter);
    body()->addStretch(1);
}

// The note is taken by value because the coroutine keeps running after the click handler has
// returned. A reference could point into a card or list that was rebuilt while the dialog was
// open.
QCoro::Task<void> LearningNotesPage::remove(LearningNote note)
{
    // While one deletion is running, a further request ends here without opening a dialog.
    if (m_state->removing())
        co_return;
    // The page may be destroyed while the dialog waits. The QPointer then turns null, and the
    // generation number, taken before the question, shows whether the state has moved on in the
    // meantime.
    QPointer<LearningNotesPage> self(this);
    const int g = m_state->generation();
    auto asking = confirm(this, name(u"delete-dialog"_s), u"删除学习笔记？"_s, u"这条笔记会从账号中删除。"_s, u"保留"_s, u"删除"_s);
    const bool yes = co_await std::move(asking);
    // The order of these tests matters: m_state is a member, so it may be read only after self has
    // proved that the page still exists. An answer that belongs to an older generation is dropped,
    // and nothing is deleted.
    if (!yes || !self || !m_state->current(g))
        co_return;
    auto deleting = m_state->remove(note.id);
    co_await std::move(deleting);
}

void LearningNotesPage::rebuildRows()
{
    m_rows->clear();
    int index = 0;
    for (const LearningNote& note : m_state->notes()) {
        QFrame* c = card(name(u"note-%1"_s.arg(index)), m_rows);
        auto* column = static_cast<QVBoxLayout*>(c->layout());
        column->addWidget(plainLabel(note.courseTitle + u" · "_s + (note.fromAssistant ? u"AI 讲解"_s : u"我的笔记"_s), c,
                                     {.role = u"caption"_s, .objectName = name(u"note-source"_s), .wrap = true}));
        column->addWidget(plainLabel(note.sentence, c, {.role = u"subtitle"_s, .objectName = name(u"note-sentence"_s), .wrap = true}));
        if (!note.translation.isEmpty())
            column->addWidget(plainLabel(note.translation, c, {.role = u"secondary"_s, .wrap = true}));
        QLabel* content = plainLabel(note.content, c, {.role = u"body"_s, .objectName = name(u"note-content"_s), .wrap = true});
        content->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        column->addWidget(content);
        auto* actions = new QWidget(c);
        auto* row = new FlowLayout(actions, 8, 8);
        // A note without a course id gets no return button, only the delete button.
        if (note.courseId) {
            auto* open = button(u"返回课程"_s, u"text"_s, name(u"note-open"_s), actions);
            const qint64 courseId = *note.courseId;
            connect(open, &QPushButton::clicked, this, [this, courseId] { openCourse(courseId); });
            row->addWidget(open);
        }
        auto* del = button(u"删除笔记"_s, u"text"_s, name(u"note-delete"_s), actions);
        // The handler holds its own copy of the note, so it does not depend on the state's list,
        // which may be replaced while the card is still visible.
        connect(del, &QPushButton::clicked, this, [this, note] { startTask(this, remove(note)); });
        // Only the delete button is tracked, as it is the one that render() disables during a
        // deletion; going back to the course does not touch the note.
        m_rows->track(del);
        row->addWidget(del);
        column->addWidget(actions);
        m_rows->column()->addWidget(c);
        ++index;
    }
}

void LearningNotesPage::render()
{
    const LearningNotesState& s = *m_state;
    if (m_shownVersion != s.version()) {
        m_shownVersion = s.version();
        rebuildRows();
    }
    // The text is written only when it differs. setText() moves the cursor to the end, so writing
    // it on each render would disturb the learner while typing. It also emits textChanged, which
    // passes the state's own text back to it.
    if (m_search->text() != s.search())
        m_search->setText(s.search());
    refreshButton()->setEnabled(!s.loading());
    m_signIn->setVisible(!s.accountId());
    m_searchButton->setEnabled(!s.loading());
    m_progress->setVisible(s.loading());
    setLine(m_errorLabel, s.error().value_or(QString()));
    // The hint waits until loading has ended, so a list that is still on its way is not announced
    // as empty.
    m_empty->setVisible(!s.loading() && s.notes().isEmpty());
    // This comes after the possible rebuild above, so new delete buttons also follow the current
    // removing flag.
    m_rows->setButtonsEnabled(!s.removing());
    m_more->setVisible(s.hasMore());
    m_more->setEnabled(!s.loading());
}
