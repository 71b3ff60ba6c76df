/*
 * Builds a page that copies one subtitle cue, and words picked from it, into the signed-in
 * account's notebooks. The constructor creates a signed-in and a signed-out section once, and
 * render() then shows one of them and sets buttons, chips and message from the page's fields.
 * Clicks change those fields through toggleWord() or start the coroutine save(), which locks the
 * page with m_busy, sends the texts through a writer pinned to one account and records what got
 * through. Because page and account can change during a wait, save() checks both again before it
 * shows a result.
 */
#include "gui/local_learning/notebook_page.h"

#include "core/base/errors.h"
#include "core/base/task.h"
#include "core/local_learning/local_learning_rules.h"
#include "core/local_learning/local_notebook_entry.h"
#include "core/session/api_exception.h"
#include "core/session/notebook_additions.h"
#include "gui/ui/text_area.h"
#include "gui/session/app_scope.h"
#include "gui/session/login_page.h"
#include "gui/ui/centered_column.h"
#include "gui/ui/flow_layout.h"
#include "gui/ui/navigator.h"
#include "gui/ui/page_top_bar.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/theme.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Both suffixes follow a failure text directly, which is why they begin with a full stop.
const QString kSentenceSuffix = u"。请先查看句子本是否已收藏，再决定是否重试。"_s;
const QString kWordsSuffix = u"。已成功收藏的单词会保留，可重试剩余项。"_s;
const QString kWordsStopped = u"账号已变化，后续收藏已停止"_s;

// Keeps a plain-text field within `limit` characters, typed or pasted.
void limitLength(QPlainTextEdit* edit, int limit)
{
    // QPlainTextEdit has no maximum length of its own, so the text is cut back after each change.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit] {
        const QString text = edit->toPlainText();
        if (text.size() <= limit)
            return;
        QString kept = text.left(limit);
        // The limit counts UTF-16 units. If units 4000 and 4001 are the two halves of one
        // character, left(4000) ends in a lone high surrogate; dropping it leaves 3999 units of
        // valid text.
        if (kept.back().isHighSurrogate())
            kept.chop(1);
        // Without the block, setPlainText() would emit textChanged and enter this handler again.
        const QSignalBlocker block(edit);
        edit->setPlainText(kept);
        // setPlainText() puts the cursor at the start; typing has to go on at the end.
        edit->moveCursor(QTextCursor::End);
    });
}

QPushButton* button(const QString& text, const QString& key, const QString& variant, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(key);
    b->setProperty("variant", variant);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    b->setMinimumHeight(40);
    return b;
}

// A part of the page shown or hidden as a whole, with its column.
QVBoxLayout* section(const QString& key, int spacing, QWidget* parent, QWidget*& widget)
{
    // The widget comes back through the reference parameter and its layout as the result. The
    // caller still has to add the widget to the page's own layout.
    widget = new QWidget(parent);
    widget->setObjectName(key);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// The words are split from m_item, not from the parameter, which has been moved from by then. This
// relies on m_item being declared before m_words. The cue is looked up without a range check,
// hence the precondition on index.
LocalMediaNotebookPage::LocalMediaNotebookPage(LocalMediaItem item, int index, QWidget* parent)
    : QWidget(parent), m_item(std::move(item)), m_index(index),
      m_words(localLearningWords(m_item.subtitles().at(index).text()))
{
    setObjectName(u"local-notebook-page"_s);
    const LocalSubtitle& cue = m_item.subtitles().at(m_index);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new PageTopBar(u"收藏到词句本"_s, true, this));
    auto* scroll = new CenteredColumn(900, false, this);
    page->addWidget(scroll, 1);
    QWidget* column = scroll->column();
    QVBoxLayout* list = scroll->columnLayout();

    QLabel* text = plainLabel(cue.text(), column, {.role = u"title"_s, .objectName = u"local-notebook-sentence"_s, .wrap = true, .pixelSize = 22, .weight = QFont::Bold});
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    list->addWidget(text);
    if (!cue.translation().isEmpty()) {
        list->addSpacing(6);
        QLabel* translation = plainLabel(cue.translation(), column, {.role = u"secondary"_s, .objectName = u"local-notebook-translation"_s, .wrap = true, .pixelSize = 15});
        translation->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        list->addWidget(translation);
    }
    list->addSpacing(18);

    QVBoxLayout* in = section(u"local-notebook-signed-in"_s, 0, column, m_signedIn);
    in->addWidget(plainLabel(u"仅收藏文字、来源和笔记；媒体和截图留在本设备。账号复习进度与本地学习进度分别保留。"_s, m_signedIn,
                             {.role = u"secondary"_s, .objectName = u"local-notebook-notice"_s, .wrap = true, .pixelSize = 14}));
    in->addSpacing(14);
    QLabel* noteLabel = plainLabel(u"收藏笔记"_s, m_signedIn, {.role = u"field-label"_s, .pixelSize = 13, .weight = QFont::DemiBold});
    in->addWidget(noteLabel);
    in->addSpacing(6);
    m_note = growingTextArea(u"local-notebook-note"_s, u"收藏笔记"_s, 2, 3, m_signedIn);
    noteLabel->setBuddy(m_note);
    // The learner's own note of the cue to start with; edits here never change it.
    m_note->setPlainText(m_item.notes().value(m_index));
    // Connected after the note is filled in, so the limit acts from the first edit on.
    limitLength(m_note, maxNoteLength);
    in->addWidget(m_note);
    in->addSpacing(12);
    m_saveSentence = button(u"加入当前句子本"_s, u"local-save-sentence"_s, u"filled"_s, m_signedIn);
    connect(m_saveSentence, &QPushButton::clicked, this, [this] { startTask(this, save(true)); });
    in->addWidget(m_saveSentence, 0, Qt::AlignLeft);
    in->addSpacing(20);
    in->addWidget(plainLabel(u"选择要收藏的单词"_s, m_signedIn, {.role = u"subtitle"_s, .wrap = true, .pixelSize = 16, .weight = QFont::DemiBold}));
    in->addSpacing(10);
    auto* chipsBox = new QWidget(m_signedIn);
    chipsBox->setObjectName(u"local-notebook-words"_s);
    auto* chips = new FlowLayout(chipsBox, 8, 8);
    // Chips are appended in the order of m_words; render() pairs the two lists by position.
    for (const QString& word : m_words) {
        auto* chip = new QPushButton(plainButtonText(word), chipsBox);
        chip->setObjectName(u"local-notebook-word-"_s + word);
        chip->setProperty("variant", u"chip"_s);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setAutoDefault(false);
        // Uses clicked rather than toggled: render() calls setChecked() on the chips, and toggled
        // would lead from there back into toggleWord().
        connect(chip, &QPushButton::clicked, this, [this, word] { toggleWord(word); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    in->addWidget(chipsBox);
    in->addSpacing(14);
    m_saveWords = button(u"加入当前单词本"_s, u"local-save-words"_s, u"tonal"_s, m_signedIn);
    connect(m_saveWords, &QPushButton::clicked, this, [this] { startTask(this, save(false)); });
    in->addWidget(m_saveWords, 0, Qt::AlignLeft);
    in->addSpacing(12);
    m_progress = new QProgressBar(m_signedIn);
    m_progress->setObjectName(u"local-notebook-progress"_s);
    // An empty range makes the bar a busy indicator without a percentage, as the save reports no
    // share done.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    in->addWidget(m_progress);
    list->addWidget(m_signedIn);

    QVBoxLayout* out = section(u"local-notebook-signed-out"_s, 12, column, m_signedOut);
    out->addWidget(plainLabel(u"登录后可将当前句子和选中的单词收藏到账号词句本，本地学习记录继续保留。"_s, m_signedOut,
                              {.role = u"secondary"_s, .objectName = u"local-notebook-sign-in-text"_s, .wrap = true, .pixelSize = 14}));
    QPushButton* login = button(u"登录"_s, u"local-notebook-login"_s, u"filled"_s, m_signedOut);
    connect(login, &QPushButton::clicked, this, &LocalMediaNotebookPage::openLogin);
    out->addWidget(login, 0, Qt::AlignLeft);
    list->addWidget(m_signedOut);

    list->addSpacing(14);
    m_messageLabel = plainLabel(QString(), column, {.role = u"body"_s, .objectName = u"local-notebook-message"_s, .wrap = true, .pixelSize = 14});
    list->addWidget(m_messageLabel);
    list->addStretch(1);

    AppScope::watch(this, [this] { render(); });
    render();
}

// The account is looked up through the window the page sits in, which may not be there yet during
// construction. Showing the page is the moment to look again.
void LocalMediaNotebookPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    render();
}

// Sets all changeable widget state from the fields, so it can run at any time and any number of
// times. Code that changes a field has to call it for the change to show.
void LocalMediaNotebookPage::render()
{
    const AppState* state = AppScope::maybeOf(this);
    const bool signedIn = state && state->phase() == SessionPhase::signedIn;
    const std::optional<qint64> accountId = state ? state->userId() : std::nullopt;
    // Signing out counts as a change too, since an empty id differs from a set one. Example: "run"
    // is chosen and saved for account 7, then account 8 signs in. The saved set is emptied, the
    // word stays chosen, and the save button becomes available again for account 8.
    if (accountId != m_accountId) {
        // Marks of another account mean nothing here; the chosen words stay.
        m_accountId = accountId;
        m_sentenceSaved = false;
        m_savedWords.clear();
        m_message.reset();
    }

    m_signedIn->setVisible(signedIn);
    m_signedOut->setVisible(!signedIn);
    m_note->setReadOnly(m_busy);
    m_note->setEnabled(!m_busy);
    m_saveSentence->setText(m_sentenceSaved ? u"句子已收藏"_s : u"加入当前句子本"_s);
    // Once saved, the sentence stays locked for this account; editing the note does not unlock it.
    m_saveSentence->setEnabled(!m_busy && !m_sentenceSaved);
    // With a and b chosen and only a saved, b makes this true. Once b is saved as well, the button
    // goes off until another word is picked.
    bool unsavedChoice = false;
    for (qsizetype i = 0; i < m_chips.size(); ++i) {
        const QString& word = m_words.at(i);
        const bool saved = m_savedWords.contains(word);
        const bool chosen = m_chosenWords.contains(word);
        m_chips[i]->setText(plainButtonText(saved ? word + u" ✓"_s : word));
        m_chips[i]->setChecked(chosen);
        m_chips[i]->setEnabled(!m_busy);
        unsavedChoice = unsavedChoice || (chosen && !saved);
    }
    m_saveWords->setEnabled(!m_busy && unsavedChoice);
    m_progress->setVisible(m_busy);
    m_messageLabel->setText(m_message.value_or(QString()));
    m_messageLabel->setVisible(m_message.has_value());
}

void LocalMediaNotebookPage::toggleWord(const QString& word)
{
    if (m_busy)
        return;
    // removeOne() returns false if the word was not in the list, so one call both tests and
    // removes. Appending keeps the order of choice, in which save() later sends the words. The
    // saved mark is kept apart and survives unchoosing.
    if (!m_chosenWords.removeOne(word))
        m_chosenWords.append(word);
    render();
}

void LocalMediaNotebookPage::openLogin()
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    // The callback runs when the sign-in is done, by which time the navigator may have been
    // destroyed.
    QPointer<Navigator> nav(navigator);
    // Back here after signing in; the page follows the new account on its next render.
    navigator->push(new LoginPage([nav] {
        if (nav)
            nav->pop();
    }));
}

// Runs up to its first wait inside the click that started it, so m_busy is set before a second
// click can arrive. Then it pins the writer, sends the sentence or the pending words, and turns
// any exception into the message line.
QCoro::Task<void> LocalMediaNotebookPage::save(bool sentence)
{
    AppState* state = AppScope::maybeOf(this);
    if (m_busy || !state || state->phase() != SessionPhase::signedIn)
        co_return;
    // Later checks compare against this id, not merely against being signed in, so a switch from
    // one account to another is noticed.
    const std::optional<qint64> captured = state->userId();
    if (!captured)
        co_return;

    QPointer<LocalMediaNotebookPage> self(this);
    QPointer<AppState> app(state);
    m_busy = true;
    m_message.reset();
    render();

    // Everything the save needs, taken now: closing the page does not stop the words already
    // on their way, and nothing after a wait reads the page unless it is still there.
    const LocalMediaItem item = m_item;
    const int index = m_index;
    const QString note = m_note->toPlainText();
    // Words already saved are left out, which makes a retry continue where the last run ended:
    // with a, b, c chosen and a failure at b, the next run sends b and c.
    QStringList pending;
    for (const QString& word : m_chosenWords) {
        if (!m_savedWords.contains(word))
            pending.append(word);
    }
    // True while the page exists and the account is still the captured one. Results are shown only
    // under this condition.
    const auto shownForAccount = [&] { return self && app && app->userId() == captured; };

    std::optional<QString> failure;
    try {
        QCoro::Task<PinnedNotebookWriter> pinning = PinnedNotebookWriter::pin(*state, *captured);
        const PinnedNotebookWriter writer = co_await std::move(pinning);
        // Closing the page or changing the account while the writer is being pinned ends the save
        // here, before anything is sent.
        if (!shownForAccount())
            throw StateError(PinnedNotebookWriter::accountChangedMessage);
        if (sentence) {
            QCoro::Task<void> adding = writer.addSentence(localNotebookSentence(item, index, note));
            co_await std::move(adding);
            if (shownForAccount()) {
                m_sentenceSaved = true;
                m_message = u"已加入当前句子本"_s;
            }
        } else {
            for (const QString& word : pending) {
                // Asked before each word, so a run stops between two words; those already sent
                // stay in the notebook. The page itself is not asked about, as the run may outlive
                // it.
                if (!writer.current())
                    throw StateError(kWordsStopped);
                QCoro::Task<void> adding = writer.addWord(localNotebookWord(item, index, word, note));
                co_await std::move(adding);
                // Marked word by word, so the ticks appear as the run goes on and a later failure
                // does not lose them.
                if (shownForAccount()) {
                    m_savedWords.insert(word);
                    render();
                }
            }
            // Counts all words marked for this account, not just this run: two saved earlier and
            // one now give 3.
            if (shownForAccount())
                m_message = u"已收藏 "_s + QString::number(m_savedWords.size()) + u" 个单词"_s;
        }
    } catch (const StateError& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = errorMessage(e);
    }
    // After a change of account the failure belongs to the former one and is not shown.
    if (failure && shownForAccount())
        m_message = *failure + (sentence ? kSentenceSuffix : kWordsSuffix);
    // Tests the page alone, without the account: m_busy must be released after an account change
    // too, or the page would stay locked.
    if (self) {
        m_busy = false;
        render();
    }
}
