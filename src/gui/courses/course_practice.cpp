/*
 * Lays out one column holding the widgets of every practice mode, then shows, hides and fills them
 * from CoursePracticeState. Input handlers call the state; its changed signal leads to render(),
 * which updates the labels and enabled flags in place. Word buttons, the sentence card and the
 * unit assistant are costlier to replace, so each has a string key and is rebuilt only when that
 * key differs from the last one. Lookup, submitting and collecting are coroutines started from
 * handlers, and the state asks back through askLookup() when it needs the user's choice. After a
 * result, render() scrolls first and moves the focus afterwards.
 */
#include "gui/courses/course_practice.h"

#include "core/base/task.h"
#include "gui/courses/sentence_listening_card.h"
#include "gui/courses/unit_assistant.h"
#include "gui/ui/flow_layout.h"
#include "gui/ui/focus_park.h"
#include "gui/ui/message_dialog.h"
#include "gui/ui/notice_line.h"
#include "gui/ui/plain_label.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The name need not be unique: all reading words share one, for example. The mode chips do need
// distinct names, because render() finds the current one by name.
QPushButton* button(const QString& text, const QString& variant, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(plainButtonText(text), parent);
    b->setObjectName(name);
    b->setProperty("variant", variant);
    return b;
}

// Callers need both parts: the returned row is what gets shown or hidden, while flow, set through
// the reference, is where the buttons are added. The same gap is used in both directions.
QWidget* flowRow(QWidget* parent, FlowLayout*& flow, const QString& name, int gap = 8)
{
    auto* row = new QWidget(parent);
    row->setObjectName(name);
    flow = new FlowLayout(row, gap, gap);
    return row;
}

} // namespace

CoursePractice::CoursePractice(CoursePracticeConfig config, SentenceListeningEnvironment listening, QWidget* parent)
    : QWidget(parent), m_listening(std::move(listening))
{
    setObjectName(u"course-practice"_s);
    m_state = new CoursePracticeState(std::move(config), this);
    // The state decides when a word has to be shown and calls back for the dialog, so it handles
    // no widgets itself. The result tells it whether the user chose to collect the word.
    m_state->setLookupDialog([this](WordLookupPrompt prompt) { return askLookup(std::move(prompt)); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* divider = new QFrame(this);
    divider->setProperty("divider", u"horizontal"_s);
    column->addWidget(divider);
    column->addWidget(plainLabel(u"逐句学习"_s, this, {.role = u"subtitle"_s, .objectName = u"practice-heading"_s}));

    FlowLayout* chipsFlow = nullptr;
    column->addWidget(flowRow(this, chipsFlow, u"practice-modes"_s));
    for (const auto& [key, label] : CoursePracticeState::modeLabels()) {
        auto* chip = button(label, u"chip"_s, u"practice-mode-"_s + practiceModeWire(key), this);
        chip->setCheckable(true);
        // The init-capture copies the mode out of the loop's binding, since the chip and its
        // handler live on after the loop.
        connect(chip, &QPushButton::clicked, this, [this, mode = key] { m_state->switchMode(mode); });
        chipsFlow->addWidget(chip);
        m_modeChips.append(chip);
    }

    m_position = plainLabel(QString(), this, {.role = u"secondary"_s, .objectName = u"practice-position"_s, .wrap = true});
    column->addWidget(m_position);
    m_reviewToggle = button(QString(), u"text"_s, u"practice-review"_s, this);
    connect(m_reviewToggle, &QPushButton::clicked, this, [this] { m_state->toggleReview(); });
    column->addWidget(m_reviewToggle, 0, Qt::AlignLeft);
    m_reviewCleared = plainLabel(u"本模式待巩固已清空"_s, this, {.role = u"secondary"_s, .objectName = u"practice-review-cleared"_s});
    column->addWidget(m_reviewCleared);
    m_listenFirst = plainLabel(u"先朗读本句，听完后再提交。"_s, this, {.role = u"secondary"_s, .objectName = u"practice-listen-first"_s});
    column->addWidget(m_listenFirst);
    m_translation = plainLabel(QString(), this, {.role = u"title"_s, .objectName = u"practice-translation"_s, .wrap = true});
    column->addWidget(m_translation);

    m_readingWords = flowRow(this, m_readingFlow, u"practice-words"_s, 4);
    column->addWidget(m_readingWords);

    // The box keeps a fixed place in the column, so a card made later by renewCard() appears
    // between the words and the answer, not at the end. The assistant's box below works the same
    // way.
    auto* cardBox = new QWidget(this);
    m_cardHolder = new QVBoxLayout(cardBox);
    m_cardHolder->setContentsMargins(0, 0, 0, 0);
    column->addWidget(cardBox);

    m_answer = new QLineEdit(this);
    m_answer->setObjectName(u"practice-answer"_s);
    m_answer->setPlaceholderText(u"输入英文"_s);
    m_answer->setAccessibleName(u"输入英文"_s);
    m_answer->setMaxLength(1000);
    // No completion or correction: the answer is the learner's own spelling.
    m_answer->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhPreferLatin);
    // textEdited reports typing alone, not setText() or clear(), so writing the state's input back
    // in render() starts no loop.
    connect(m_answer, &QLineEdit::textEdited, this, [this](const QString& text) { m_state->setInput(text); });
    connect(m_answer, &QLineEdit::returnPressed, this, [this] { startTask(this, m_state->submit()); });
    connect(m_state, &CoursePracticeState::inputCleared, m_answer, &QLineEdit::clear);
    column->addWidget(m_answer);

    // The chosen words stand above the bank they are picked from; render() shows the whole area in
    // the ordering mode.
    m_orderArea = new QWidget(this);
    auto* orderColumn = new QVBoxLayout(m_orderArea);
    orderColumn->setContentsMargins(0, 0, 0, 0);
    orderColumn->setSpacing(10);
    auto* chosenFrame = new QFrame(m_orderArea);
    chosenFrame->setObjectName(u"practice-chosen"_s);
    chosenFrame->setFrameShape(QFrame::StyledPanel);
    auto* chosenColumn = new QVBoxLayout(chosenFrame);
    chosenColumn->setContentsMargins(12, 10, 12, 10);
    m_chosenEmpty = plainLabel(u"依次点选单词组成英文句子"_s, chosenFrame, {.role = u"secondary"_s, .objectName = u"practice-chosen-empty"_s});
    chosenColumn->addWidget(m_chosenEmpty);
    m_chosenBox = flowRow(chosenFrame, m_chosenFlow, u"practice-chosen-words"_s, 6);
    chosenColumn->addWidget(m_chosenBox);
    orderColumn->addWidget(chosenFrame);
    m_bank = flowRow(m_orderArea, m_bankFlow, u"practice-bank"_s, 6);
    orderColumn->addWidget(m_bank);
    column->addWidget(m_orderArea);

    // The reference has two places: this label when the learner asks for it, and one inside the
    // result card once an answer is graded.
    m_reference = plainLabel(QString(), this, {.role = u"body"_s, .objectName = u"practice-reference"_s, .wrap = true});
    column->addWidget(m_reference);

    FlowLayout* submitFlow = nullptr;
    m_submitRow = flowRow(this, submitFlow, u"practice-submit-row"_s, 10);
    m_submit = button(u"提交答案"_s, u"filled"_s, u"practice-submit"_s, m_submitRow);
    connect(m_submit, &QPushButton::clicked, this, [this] { startTask(this, m_state->submit()); });
    submitFlow->addWidget(m_submit);
    m_hint = button(u"给个提示"_s, u"text"_s, u"practice-hint"_s, m_submitRow);
    connect(m_hint, &QPushButton::clicked, this, [this] { m_state->hint(); });
    submitFlow->addWidget(m_hint);
    m_showReference = button(u"查看参考表达"_s, u"text"_s, u"practice-show-reference"_s, m_submitRow);
    connect(m_showReference, &QPushButton::clicked, this, [this] { m_state->showReference(); });
    submitFlow->addWidget(m_showReference);
    column->addWidget(m_submitRow);

    m_resultCard = new QFrame(this);
    m_resultCard->setObjectName(u"practice-result"_s);
    m_resultCard->setProperty("surface", u"panel"_s);
    auto* resultColumn = new QVBoxLayout(m_resultCard);
    resultColumn->setContentsMargins(16, 12, 16, 12);
    m_verdict = plainLabel(QString(), m_resultCard, {.role = u"subtitle"_s, .objectName = u"practice-verdict"_s, .wrap = true});
    resultColumn->addWidget(m_verdict);
    m_resultReference = plainLabel(QString(), m_resultCard, {.role = u"body"_s, .objectName = u"practice-result-reference"_s, .wrap = true});
    resultColumn->addWidget(m_resultReference);
    column->addWidget(m_resultCard);

    m_error = plainLabel(QString(), this, {.role = u"error"_s, .objectName = u"practice-error"_s, .wrap = true});
    column->addWidget(m_error);
    m_notice = plainLabel(QString(), this, {.role = u"body"_s, .objectName = u"practice-notice"_s, .wrap = true});
    column->addWidget(m_notice);

    FlowLayout* navFlow = nullptr;
    m_navigation = flowRow(this, navFlow, u"practice-navigation"_s, 10);
    column->addWidget(m_navigation);
    m_previous = button(u"上一句"_s, u"outlined"_s, u"practice-previous"_s, this);
    // The target is worked out at the click, not when the button is built. render() disables the
    // button when previous() is negative, so choose() gets a real index; the next button follows
    // the same rule.
    connect(m_previous, &QPushButton::clicked, this, [this] { m_state->choose(m_state->previous()); });
    navFlow->addWidget(m_previous);
    m_next = button(u"下一句"_s, u"outlined"_s, u"practice-next"_s, this);
    connect(m_next, &QPushButton::clicked, this, [this] { m_state->choose(m_state->next()); });
    navFlow->addWidget(m_next);
    m_collect = button(QString(), u"text"_s, u"practice-collect"_s, this);
    connect(m_collect, &QPushButton::clicked, this, [this] { startTask(this, m_state->collectSentence()); });
    navFlow->addWidget(m_collect);
    m_again = button(u"再练本句"_s, u"text"_s, u"practice-again"_s, this);
    connect(m_again, &QPushButton::clicked, this, [this] { m_state->reset(); });
    navFlow->addWidget(m_again);

    auto* assistantBox = new QWidget(this);
    m_assistantHolder = new QVBoxLayout(assistantBox);
    m_assistantHolder->setContentsMargins(0, 0, 0, 0);
    column->addWidget(assistantBox);

    connect(m_state, &CoursePracticeState::changed, this, &CoursePractice::render);
    // The widgets were created with empty texts and default visibility; this first pass gives them
    // the state's values and makes the first card and words if the mode needs them.
    render();
}

CoursePractice::~CoursePractice() = default;

SentenceListeningCard* CoursePractice::listeningCard() const { return m_card; }

UnitAssistant* CoursePractice::assistant() const { return m_assistant; }

// Without a card it finishes at once. The pointer is copied into the coroutine, and no member is
// used after the wait, so the panel may replace the card meanwhile.
QCoro::Task<void> CoursePractice::stopAudio()
{
    QPointer<SentenceListeningCard> card = m_card;
    if (card)
        co_await card->state().stop();
}

// A running recording counts as well as playback.
bool CoursePractice::audioPlaying() const
{
    return m_card && (m_card->state().playing() || m_card->state().recording());
}

// The prompt is taken by value, so it stays alive in the coroutine while the dialog is open. After
// the wait no member is touched, because the panel may have been destroyed in between.
QCoro::Task<bool> CoursePractice::askLookup(WordLookupPrompt prompt)
{
    QPointer<MessageDialog> dialog = new MessageDialog(prompt.word, this);
    dialog->setObjectName(u"practice-lookup"_s);
    // Long definitions scroll inside a bounded height rather than stretching the dialog.
    auto* scroll = new QScrollArea(dialog);
    scroll->setObjectName(u"practice-lookup-definitions"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumWidth(320);
    scroll->setMaximumHeight(260);
    scroll->setWidget(plainLabel(prompt.definitions.isEmpty() ? u"暂无释义"_s : prompt.definitions, scroll,
                                 {.role = u"body"_s, .wrap = true}));
    dialog->addWidget(scroll);
    // The numbers are the answers ask() can return for these buttons: 1 means collect, and every
    // other answer counts as no.
    dialog->addButton(u"关闭"_s, 0, u"practice-lookup-close"_s);
    dialog->addButton(prompt.guest ? u"登录收藏"_s : u"收藏单词"_s, 1, u"practice-lookup-collect"_s,
                      MessageDialog::Variant::filled);
    auto asked = dialog->ask();
    const int answer = co_await std::move(asked);
    // The dialog is a child of the panel and may be gone by now. If not, its deletion waits for
    // the event loop, since this code may be resumed from within the dialog's own call.
    if (dialog)
        dialog->deleteLater();
    co_return answer == 1;
}

// Runs on every render, so it must do nothing while the sentence, mode and attempt stay the same;
// otherwise a plain state change would cut off playback. A new attempt at the same sentence does
// get a fresh card.
void CoursePractice::renewCard()
{
    const CoursePracticeState& s = *m_state;
    const bool wanted = s.mode() == PracticeMode::reading || s.mode() == PracticeMode::dictation;
    // For listening key K, unit 7, mode name W and attempt 2 the key is "K|7-W-2". Modes without a
    // card use an empty key, which equals the initial one, so a first render in such a mode stops
    // right here.
    const QString key = wanted ? u"%1|%2-%3-%4"_s.arg(s.listeningKey()).arg(s.unit().id).arg(practiceModeWire(s.mode())).arg(s.attempt())
                               : QString();
    if (key == m_cardKey)
        return;
    m_cardKey = key;
    delete m_card;   // closes its playback and deletes its recording
    // The deletion has already cleared the guarded m_card, and stopAudio() and audioPlaying() rely
    // on that null in modes without a card.
    if (!wanted)
        return;
    const CourseUnit& unit = s.unit();
    SentenceListeningConfig config;
    config.text = unit.sentence;
    config.mediaUrl = s.config().mediaUrl;
    config.startSeconds = unit.startSeconds;
    config.endSeconds = unit.endSeconds;
    // When the panel is destroyed, the state goes before the card because it is the older child.
    // The guarded pointer makes a late callback from the card do nothing.
    QPointer<CoursePracticeState> state = m_state;
    config.onListened = [state] {
        if (state)
            state->markListened();
    };
    config.onStart = s.config().onAudioStart;
    m_card = new SentenceListeningCard(std::move(config), m_listening, this);
    m_cardHolder->addWidget(m_card);
}

// Follows the same key scheme as renewCard(): unit 7, mode name W and attempt 2 give "note-7-W-2",
// and an unwanted assistant gives an empty key that removes the current one.
void CoursePractice::renewAssistant(bool wanted)
{
    const CoursePracticeState& s = *m_state;
    const QString key = wanted ? u"note-%1-%2-%3"_s.arg(s.unit().id).arg(practiceModeWire(s.mode())).arg(s.attempt()) : QString();
    if (key == m_assistantKey)
        return;
    // The key is stored even when no client is configured, so the check below is not repeated
    // until the unit, mode, attempt or wish changes.
    m_assistantKey = key;
    delete m_assistant;
    if (!wanted || !s.config().client)
        return;
    QPointer<CoursePracticeState> state = m_state;
    const auto login = [state] {
        if (state)
            state->requestLogin();
    };
    m_assistant = new UnitAssistant(*s.config().client, s.unitHandle(), s.config().guest, login, this);
    m_assistantHolder->addWidget(m_assistant);
}

// All three rows are emptied first and then just those of the current mode are filled, so no words
// of the previous mode remain.
void CoursePractice::rebuildWords()
{
    const CoursePracticeState& s = *m_state;
    const QStringList words = s.words();

    m_readingFlow->clear();
    if (s.mode() == PracticeMode::reading) {
        for (const QString& word : words) {
            auto* b = button(word, u"text"_s, u"practice-word"_s, m_readingWords);
            // The theme sets button fonts in its style sheet; words read larger than controls.
            b->setStyleSheet(u"font-size: 19pt;"_s);
            // The word is captured by value, because the local list is gone when the click comes.
            connect(b, &QPushButton::clicked, this, [this, word] { startTask(this, m_state->lookup(word)); });
            m_readingFlow->addWidget(b);
        }
    }

    m_chosenFlow->clear();
    m_bankFlow->clear();
    if (s.mode() == PracticeMode::order) {
        // Words are handled by index, not by text: a sentence with "the" twice has two separate
        // entries, and removing one must not affect the other. The order of chosen() is the order
        // of the answer.
        for (const int i : s.chosen()) {
            auto* chip = button(words.value(i) + u"  ×"_s, u"chip"_s, u"practice-chosen-word"_s, m_chosenBox);
            chip->setToolTip(u"移除"_s);
            connect(chip, &QPushButton::clicked, this, [this, i] { m_state->removeWord(i); });
            m_chosenFlow->addWidget(chip);
        }
        for (const int i : s.wordBank()) {
            auto* b = button(words.value(i), u"outlined"_s, u"practice-bank-word"_s, m_bank);
            // Lets render() match the button with the chosen indices and disable it without
            // rebuilding the bank.
            b->setProperty("wordIndex", i);
            connect(b, &QPushButton::clicked, this, [this, i] { m_state->chooseWord(i); });
            m_bankFlow->addWidget(b);
        }
    }
}

// Safe to call repeatedly: it keeps no changes of its own beyond the keys and m_resultShown.
// Visibility is settled before the scrolling at the end, which depends on it.
void CoursePractice::render()
{
    const CoursePracticeState& s = *m_state;
    const PracticeMode mode = s.mode();
    const bool graded = s.gradedMode();
    const bool busy = s.busy();
    const bool locked = s.locked();
    const CourseUnit& unit = s.unit();
    const int total = s.unitCount();
    const QList<int> review = s.reviewIndices();

    for (QPushButton* chip : std::as_const(m_modeChips)) {
        // Checking a chip from code emits no clicked signal, so this does not switch the mode
        // again.
        chip->setChecked(chip->objectName() == u"practice-mode-"_s + practiceModeWire(mode));
        chip->setEnabled(!busy);
    }

    // index() counts from 0, so index 2 of 10 reads "第 3 / 10 句".
    QString position = u"第 %1 / %2 句"_s.arg(s.index() + 1).arg(total);
    if (graded)
        position += u" · 本模式已独立答对 %1 / %2 句"_s.arg(s.completedCount()).arg(total);
    m_position->setText(position);

    m_reviewToggle->setVisible(graded);
    m_reviewToggle->setText(s.reviewOnly() ? u"返回全部句子"_s : u"只练待巩固（%1）"_s.arg(review.size()));
    // Leaving the review must stay possible even after its list has run empty; entering it needs
    // at least one sentence to review.
    m_reviewToggle->setEnabled(!busy && (s.reviewOnly() || !review.isEmpty()));
    m_reviewCleared->setVisible(graded && s.reviewOnly() && review.isEmpty());
    m_listenFirst->setVisible(mode == PracticeMode::dictation && !s.listened());

    // The sentence is out once the learner asked for the reference or has a result. Until then
    // dictation hides the translation, which would give the meaning away.
    const bool revealed = s.showsReference() || s.result().has_value();
    m_translation->setText(unit.translation);
    m_translation->setVisible(mode != PracticeMode::dictation || revealed);

    // Word buttons are rebuilt only when what they show changes, so a click (and the focus) never
    // loses its button; going busy only disables them.
    const QString wordsKey = u"%1|%2|%3|%4"_s.arg(s.attempt()).arg(practiceModeWire(mode))
                                 .arg([&] {
                                     QStringList chosen;
                                     for (const int i : s.chosen())
                                         chosen.append(QString::number(i));
                                     return chosen.join(u',');
                                 }())
                                 .arg(s.index());
    // With attempt 2, mode name W, words 3 and 0 chosen in that order and sentence index 4, the
    // key is "2|W|3,0|4". Choosing 0 before 3 gives another key, so the chips are redrawn in the
    // new order.
    if (wordsKey != m_wordsKey) {
        m_wordsKey = wordsKey;
        rebuildWords();
    }
    for (QPushButton* word : m_readingWords->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        word->setEnabled(!busy);
    for (QPushButton* chip : m_chosenBox->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        chip->setEnabled(!locked);
    // A chosen word stays disabled in the bank, so the same index cannot be picked twice; its chip
    // above removes it again.
    for (QPushButton* word : m_bank->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        word->setEnabled(!locked && !s.chosen().contains(word->property("wordIndex").toInt()));
    m_readingWords->setVisible(mode == PracticeMode::reading);

    renewCard();

    const bool typed = mode == PracticeMode::typing || mode == PracticeMode::dictation;
    m_answer->setVisible(typed);
    m_answer->setEnabled(!locked);
    // QLineEdit::setText() moves the cursor to the end, so writing back identical text would
    // disturb someone typing in the middle.
    if (m_answer->text() != s.input())
        m_answer->setText(s.input());

    m_orderArea->setVisible(mode == PracticeMode::order);
    m_chosenEmpty->setVisible(s.chosen().isEmpty());
    m_chosenBox->setVisible(!s.chosen().isEmpty());

    m_reference->setVisible(s.showsReference());
    m_reference->setText(u"参考表达："_s + unit.sentence);

    m_submitRow->setVisible(graded);
    m_submit->setText(busy ? u"正在提交…"_s : u"提交答案"_s);
    m_submit->setEnabled(!locked);
    m_hint->setEnabled(!busy);
    m_showReference->setEnabled(!busy);

    const auto& result = s.result();
    m_resultCard->setVisible(result.has_value());
    // Without a result the card is hidden, so its old texts may stay until the next one replaces
    // them.
    if (result) {
        m_verdict->setText(result->correct ? (result->usedHint ? u"提示后答对了"_s : u"独立答对了"_s)
                                           : u"与参考表达不同，再比较一下"_s);
        m_resultReference->setText(u"参考表达："_s + result->reference);
    }

    setNoticeLine(m_error, s.error());
    setNoticeLine(m_notice, s.notice());

    m_previous->setEnabled(!busy && s.previous() >= 0);
    m_next->setEnabled(!busy && s.next() >= 0);
    m_collect->setText(s.config().guest ? u"登录收藏本句"_s : u"收藏本句"_s);
    m_collect->setEnabled(!busy);
    m_again->setVisible(result.has_value());
    m_again->setEnabled(!busy);

    // Reading has the assistant from the start, the other modes once the reference or a result is
    // out. Going offline removes it in every mode.
    renewAssistant(!s.offline() && (mode == PracticeMode::reading || revealed));

    // A new result shows where the learner answered: the verdict, with the way on below it, is
    // scrolled into view (the page does not follow the focus), and only then the focus moves.
    const bool resultShown = result.has_value() && !busy;
    // Acts on the change from not shown to shown, so later renders with the same result do not
    // scroll the page back. A render while busy clears the flag, and the next result scrolls
    // again.
    if (resultShown && !m_resultShown) {
        // The order matters when both do not fit: the later call has the last word, so the result
        // card ends up in view.
        scrollIntoView(m_navigation);
        scrollIntoView(m_resultCard);
        // Waits for the event loop, so the focus check sees the page after this render. With this
        // as context object, the call is dropped if the panel is destroyed first.
        QTimer::singleShot(0, this, [this] { handOverFocus(); });
    } else {
        handOverFocus();
    }
    m_resultShown = resultShown;
}

void CoursePractice::handOverFocus()
{
    // A correct answer keeps the answer controls locked: the focus they had goes on to the next
    // sentence, never to a control out of view.
    const auto& result = m_state->result();
    // After a wrong answer the focus stays where it is, so the learner can correct the answer at
    // once.
    if (!result || !result->correct || m_state->busy())
        return;
    // On the last sentence there is no next one, and the focus goes to "再练本句", which is visible
    // whenever a result exists.
    QWidget* next = m_next->isEnabled() ? m_next : m_again;
    // If the control is out of view nothing happens now; later renders that show the same result
    // try again.
    if (shownInScrollView(next))
        FocusPark::handOver(this, next);
}
