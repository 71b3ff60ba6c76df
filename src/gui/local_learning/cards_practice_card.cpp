/*
 * Builds the whole practice card once in the constructor and afterwards changes it through
 * render(), which copies the learning state and the presentation's translation switch into the
 * widgets. Control runs the other way in the handlers: typing, Enter, buttons and switches call
 * m_state or m_presentation and leave the result to be shown by a render. Buttons and chips share
 * two factories that put the focus back into the word input after a click, so the learner can keep
 * typing. Without a cue just the heading and a hint are shown, and render() stops before it reads
 * any subtitle.
 */
#include "gui/local_learning/cards_practice_card.h"

#include "core/base/task.h"
#include "core/base/text_util.h"
#include "core/local_learning/local_learning_rules.h"
#include "gui/local_learning/learning_display.h"
#include "gui/local_learning/learning_presentation.h"
#include "gui/local_learning/timing_panel.h"
#include "gui/ui/flow_layout.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// The state and the presentation are kept by reference, so both must outlive the card. The widgets
// belong to it through their Qt parents.
LocalCardsPracticeCard::LocalCardsPracticeCard(LocalMediaLearningState& state, LocalLearningPresentation& presentation,
                                               QWidget* parent)
    : QFrame(parent), m_state(state), m_presentation(presentation)
{
    setObjectName(QStringLiteral("local-practice-card"));
    setProperty("surface", QStringLiteral("card"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    m_heading = plainLabel(QString(), this, {.objectName = QStringLiteral("local-current-sentence"), .pixelSize = 18,
                                             .weight = QFont::DemiBold});
    column->addWidget(m_heading);
    // Stands in for m_practice: render() shows exactly one of the two, depending on whether there
    // is a cue.
    m_noCues = plainLabel(QStringLiteral("暂无字幕，请返回媒体库添加字幕。"), this,
                          {.role = QStringLiteral("secondary"), .objectName = QStringLiteral("local-no-cues"), .wrap = true});
    column->addWidget(m_noCues);

    // Everything below the heading needs a cue.
    m_practice = new QWidget(this);
    m_practice->setObjectName(QStringLiteral("local-practice"));
    auto* body = new QVBoxLayout(m_practice);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(12);
    column->addWidget(m_practice);

    m_masked = plainLabel(QString(), m_practice, {.objectName = QStringLiteral("local-word-reveal"), .wrap = true, .pixelSize = 24});
    // The masked sentence cannot be selected or copied with the mouse or keyboard.
    m_masked->setTextInteractionFlags(Qt::NoTextInteraction);
    body->addWidget(m_masked);
    m_original = plainLabel(QString(), m_practice, {.objectName = QStringLiteral("local-original"), .wrap = true, .pixelSize = 17});
    body->addWidget(m_original);
    m_translation = plainLabel(QString(), m_practice, {.objectName = QStringLiteral("local-translation"), .wrap = true});
    m_translation->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(KorrinTheme::current().practice.translation)));
    body->addWidget(m_translation);

    body->addWidget(plainLabel(QStringLiteral("输入听到的单词"), m_practice,
                               {.role = QStringLiteral("caption"), .objectName = QStringLiteral("local-word-input-label")}));
    m_input = new QLineEdit(m_practice);
    m_input->setObjectName(QStringLiteral("local-word-input"));
    m_input->setPlaceholderText(QStringLiteral("单词可按任意顺序输入"));
    // Asks the input method for no automatic capitals and no predicted words, which could alter
    // the answer or supply it.
    m_input->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    // textEdited comes from the learner's edits and not from setText(), so the text render()
    // writes does not return to the state as input. The submit button is refreshed here at once,
    // since its enabled state depends on the text.
    connect(m_input, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_state.setInput(text);
        renderSubmit();
    });
    // Enter calls submit() directly and does not look at the submit button, so it also gets there
    // with blank text while that button is disabled.
    connect(m_input, &QLineEdit::returnPressed, this, [this] {
        m_state.submit();
        m_state.focusInput();
    });
    body->addWidget(m_input);

    auto* submitRow = new QHBoxLayout;
    submitRow->addStretch();
    m_submit = button(QStringLiteral("提交单词"), QStringLiteral("check"), QStringLiteral("filled"),
                      QStringLiteral("local-word-submit"), [this] { m_state.submit(); });
    submitRow->addWidget(m_submit);
    body->addLayout(submitRow);

    m_feedback = plainLabel(QString(), m_practice, {.objectName = QStringLiteral("local-answer-result"), .wrap = true});
    // Its line stays when there is no verdict: the buttons below do not move under the pointer.
    QSizePolicy feedbackPolicy = m_feedback->sizePolicy();
    feedbackPolicy.setRetainSizeWhenHidden(true);
    m_feedback->setSizePolicy(feedbackPolicy);
    // As high as a line of verdict, with the marks and the Chinese it holds.
    m_feedback->setText(QStringLiteral("本句 ✓ ✗"));
    // The hint is read while the sample text is set, before clear() takes it away again. It is a
    // minimum: a verdict that wraps to more lines can still make the label higher.
    m_feedback->setMinimumHeight(m_feedback->sizeHint().height());
    m_feedback->clear();
    body->addWidget(m_feedback);

    auto* switches = new QWidget(m_practice);
    auto* switchRow = new FlowLayout(switches, 8, 8);
    switchRow->setContentsMargins(0, 0, 0, 0);
    // The chip has already flipped itself when this runs. If the condition fails, the state stays
    // as it was and the render in chip() sets the old check mark again.
    m_originalChip = chip(QStringLiteral("原文"), QStringLiteral("local-original-toggle"), [this](bool on) {
        // Like the classic control: nothing happens before the media is ready.
        if (m_state.fields().ready && m_state.hasCue())
            m_state.showOriginal(on);
    });
    m_translationChip = chip(QStringLiteral("译文"), QStringLiteral("local-translation-toggle"),
                             [this](bool on) { m_presentation.setTranslationVisible(on); });
    m_repeatChip = chip(QStringLiteral("逐句复读"), QStringLiteral("local-repeat"), [this](bool on) { m_state.changeRepeat(on); });
    // The chip's own value is ignored because the state flips its flag itself; the following
    // render shows the outcome.
    m_autoSkipChip = chip(QStringLiteral("自动跳过间隔"), QStringLiteral("local-auto-skip"),
                          [this](bool) { m_state.toggleAutoSkip(); });
    for (QPushButton* b : {m_originalChip, m_translationChip, m_repeatChip, m_autoSkipChip})
        switchRow->addWidget(b);
    m_delay = new QComboBox(switches);
    m_delay->setObjectName(QStringLiteral("local-repeat-delay"));
    m_delay->setFocusPolicy(Qt::NoFocus);
    // activated is sent for a choice by the user, not for setCurrentIndex() or a refill, so
    // render() can update the box without changing the setting. The row number is looked up in
    // m_delays, which render() keeps in the same order as the items.
    connect(m_delay, &QComboBox::activated, this, [this](int i) {
        if (i >= 0 && i < m_delays.size())
            m_state.changeRepeatDelay(m_delays.at(i));
    });
    switchRow->addWidget(m_delay);
    body->addWidget(switches);

    auto* moves = new QWidget(m_practice);
    auto* moveRow = new FlowLayout(moves, 8, 8);
    moveRow->setContentsMargins(0, 0, 0, 0);
    // There is no range check here: render() disables this button at the first cue and the next
    // button at the last one.
    m_previous = button(QStringLiteral("上一句"), QStringLiteral("skip_previous"), QStringLiteral("outlined"),
                        QStringLiteral("local-previous"), [this] { m_state.seekSentence(m_state.fields().index - 1); });
    m_replay = button(QStringLiteral("重听本句"), QStringLiteral("replay"), QStringLiteral("outlined"),
                      QStringLiteral("local-replay"), [this] { m_state.seekSentence(m_state.fields().index, true, false); });
    m_next = button(QStringLiteral("下一句"), QStringLiteral("skip_next"), QStringLiteral("outlined"),
                    QStringLiteral("local-next-sentence"), [this] { m_state.seekSentence(m_state.fields().index + 1); });
    for (QPushButton* b : {m_previous, m_replay, m_next})
        moveRow->addWidget(b);
    body->addWidget(moves);

    auto* actions = new QWidget(m_practice);
    auto* actionRow = new FlowLayout(actions, 8, 8);
    actionRow->setContentsMargins(0, 0, 0, 0);
    // Known and ignored cues go through the same complete() task, told apart by its flag. Buttons
    // put into m_actions are enabled and disabled together by render(), so a new action on the cue
    // belongs in that list too.
    m_actions << button(QStringLiteral("本句已会"), QStringLiteral("task_alt"), QStringLiteral("tonal"),
                        QStringLiteral("local-complete"), [this] { startTask(&m_state, m_state.complete(false)); });
    m_actions << button(QStringLiteral("忽略本句"), QString(), QStringLiteral("text"), QStringLiteral("local-ignore"),
                        [this] { startTask(&m_state, m_state.complete(true)); });
    m_actions << button(QStringLiteral("重新练习"), QString(), QStringLiteral("text"), QStringLiteral("local-retry"),
                        [this] { m_state.retry(); });
    // Created without a label; render() chooses between adding and editing. It has its own pointer
    // for that, besides its place in m_actions.
    m_note = button(QString(), QStringLiteral("sticky_note_2"), QStringLiteral("text"), QStringLiteral("local-note"),
                    [this] { startTask(&m_state, m_state.tools().editNote()); });
    m_actions << m_note;
    m_actions << button(QStringLiteral("字幕时间"), QStringLiteral("sync"), QStringLiteral("text"),
                        QStringLiteral("local-offset"), [this] { startTask(&m_state, m_state.adjustOffset()); });
    m_timingToggle = button(QString(), QStringLiteral("tune"), QStringLiteral("text"), QStringLiteral("local-timing-toggle"),
                            [this] { m_state.setTimingVisible(!m_state.fields().timingVisible); });
    // As wide as its longer label: the row does not wrap differently, so no button moves away from
    // under the pointer that pressed it.
    m_timingToggle->setText(QStringLiteral("收起字幕微调"));
    // Applies the style sheet before measuring. Otherwise the width could come from the unstyled
    // font and padding and turn out wrong for the button as it is shown.
    m_timingToggle->ensurePolished();
    m_timingToggle->setMinimumWidth(m_timingToggle->sizeHint().width());
    m_actions << m_timingToggle;
    for (QPushButton* b : std::as_const(m_actions))
        actionRow->addWidget(b);
    body->addWidget(actions);

    m_noteText = plainLabel(QString(), m_practice, {.role = QStringLiteral("secondary"), .objectName = QStringLiteral("local-note-text"), .wrap = true});
    body->addWidget(m_noteText);

    m_timingBox = new QFrame(m_practice);
    m_timingBox->setObjectName(QStringLiteral("local-cards-timing"));
    // The timing panel keeps the dark look of the player inside the light page.
    m_timingBox->setStyleSheet(KorrinTheme::current().darkStyleSheet());
    m_timingBox->setFixedHeight(300);
    auto* timing = new QVBoxLayout(m_timingBox);
    timing->setContentsMargins(12, 12, 12, 12);
    m_timingPanel = new LocalLearningTimingPanel(m_state, m_timingBox);
    timing->addWidget(m_timingPanel);
    timing->addStretch();
    body->addWidget(m_timingBox);

    column->addStretch();
    // Fills the labels and sets what is visible. It must stay last, because render() uses the
    // widgets created above.
    render();
}

// Makes a button whose click runs the action and then returns the focus to the word input. It is
// created under m_practice, so that widget must exist first. An empty glyph gives a button without
// an icon.
QPushButton* LocalCardsPracticeCard::button(const QString& text, const QString& glyph, const QString& variant,
                                            const QString& objectName, std::function<void()> action)
{
    auto* b = new QPushButton(text, m_practice);
    b->setObjectName(objectName);
    b->setProperty("variant", variant);
    if (!glyph.isEmpty()) {
        // The icon has to stand out from the button's fill, so its colour follows the variant:
        // "filled" takes onPrimary, "tonal" takes onSecondaryContainer, and "outlined" and "text"
        // both end at primary.
        const ThemeColor color = variant == QStringLiteral("filled") ? ThemeColor::onPrimary
                                 : variant == QStringLiteral("tonal") ? ThemeColor::onSecondaryContainer
                                                                      : ThemeColor::primary;
        b->setIcon(KorrinTheme::icon(glyph, color));
    }
    // Typing stays in the word input.
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    connect(b, &QPushButton::clicked, this, [this, action = std::move(action)] {
        action();
        m_state.focusInput();
    });
    return b;
}

// Makes a checkable switch. clicked carries the value after the flip and is not sent by
// setChecked(), so render() can set the check marks without running the actions again.
QPushButton* LocalCardsPracticeCard::chip(const QString& text, const QString& objectName, std::function<void(bool)> action)
{
    auto* b = new QPushButton(text, m_practice);
    b->setObjectName(objectName);
    b->setProperty("variant", QStringLiteral("chip"));
    b->setCheckable(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    connect(b, &QPushButton::clicked, this, [this, action = std::move(action)](bool on) {
        action(on);
        // A switch the state refused shows its real value again.
        render();
        m_state.focusInput();
    });
    return b;
}

// Kept apart from render() so that a keystroke updates just this button. Blank text counts as
// empty: two spaces trim to nothing and leave it disabled. A cue that is being completed disables
// it as well.
void LocalCardsPracticeCard::renderSubmit()
{
    const LocalLearningFields& f = m_state.fields();
    const bool practising = f.ready && m_state.hasCue() && !f.completing;
    m_submit->setEnabled(practising && !text::trim(f.input).isEmpty());
}

// Brings every part of the card in line with the current state. It can run at any time and
// repeatedly, so steps that would disturb the learner, such as rewriting the input or refilling
// the delay box, are done just when something differs.
void LocalCardsPracticeCard::render()
{
    const LocalLearningFields& f = m_state.fields();
    const bool cue = m_state.hasCue();
    const int count = int(f.item.subtitles().size());
    // The index counts from 0 and the heading from 1: index 0 of 12 cues reads 第 1 / 12 句.
    const QString position = QStringLiteral("第 %1 / %2 句").arg(f.index + 1).arg(count);
    m_heading->setText(cue ? position : QStringLiteral("本地媒体学习"));
    m_heading->setAccessibleName(position);
    m_noCues->setVisible(!cue);
    m_practice->setVisible(cue);
    if (!cue)
        return;

    // at() needs an index inside the list, so this must stay below the return for a missing cue.
    const LocalSubtitle& subtitle = f.item.subtitles().at(f.index);
    const bool practising = f.ready && !f.completing;
    m_masked->setText(localMaskedSentence(subtitle.text(), f.revealed));
    m_original->setVisible(f.originalVisible);
    m_original->setText(subtitle.text());
    // Two conditions: the learner has switched translations on, and this cue has one. Without the
    // second an empty label would take up a line.
    m_translation->setVisible(m_presentation.fields().translationVisible && !subtitle.translation().isEmpty());
    m_translation->setText(subtitle.translation());

    // Disabling the field (while a completion saves) sends the focus to the page; typing goes
    // on in the field once it is back.
    const bool enabling = practising && !m_input->isEnabled();
    // The comparison above has to come before this call, which changes isEnabled(). The focus is
    // asked for afterwards, because a disabled field cannot take it.
    m_input->setEnabled(practising);
    if (enabling)
        m_state.focusInput();
    // setText() moves the cursor to the end and drops the undo history. Called on each render, it
    // would throw the learner out of the middle of a word.
    if (m_input->text() != f.input)
        m_input->setText(f.input);
    renderSubmit();

    m_feedback->setVisible(f.feedback.has_value());
    if (f.feedback) {
        m_feedback->setText(*f.feedback);
        const AppTheme::Practice& practice = KorrinTheme::current().practice;
        // The verdict's colour is read from its text: one ✗ anywhere gives the wrong colour,
        // anything else the accent. Feedback worded without that mark would show as correct.
        const QColor colour = f.feedback->contains(QStringLiteral("✗")) ? practice.wrong : practice.accent;
        m_feedback->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(colour)));
    }

    m_originalChip->setChecked(f.originalVisible);
    m_translationChip->setChecked(m_presentation.fields().translationVisible);
    m_repeatChip->setChecked(f.loop);
    m_autoSkipChip->setChecked(f.item.autoSkipGaps());
    // Skipping gaps can be switched just while repeat is on. The check mark still shows the stored
    // value when the chip is disabled.
    m_autoSkipChip->setEnabled(f.loop);
    const QList<int> delays = localRepeatDelayChoices(f.item.repeatDelaySeconds());
    // Refills the box when the choices differ from those it holds; m_delays and the items change
    // together, as the activated handler relies on it.
    if (delays != m_delays) {
        m_delays = delays;
        m_delay->clear();
        for (int n : delays)
            m_delay->addItem(QStringLiteral("停顿 %1 秒").arg(n));
    }
    // With choices of 1, 3 and 5 seconds, a delay of 3 selects row 1. A delay not among them gives
    // -1, which leaves the box without a selection.
    m_delay->setCurrentIndex(int(m_delays.indexOf(f.item.repeatDelaySeconds())));

    // With 3 cues, index 0 disables this button and index 2 disables the next one; a single cue
    // disables both.
    m_previous->setEnabled(practising && f.index > 0);
    m_replay->setEnabled(practising);
    m_next->setEnabled(practising && f.index < count - 1);
    for (QPushButton* b : std::as_const(m_actions))
        b->setEnabled(practising);

    // value() gives an empty text for a cue without a note. The button asks whether an entry
    // exists, the label below whether it has text, so an empty entry reads as editable but shows
    // no line.
    const QString note = f.item.notes().value(f.index);
    m_note->setText(f.item.notes().contains(f.index) ? QStringLiteral("编辑笔记") : QStringLiteral("添加笔记"));
    m_noteText->setVisible(!note.isEmpty());
    m_noteText->setText(note);
    m_timingToggle->setText(f.timingVisible ? QStringLiteral("收起字幕微调") : QStringLiteral("字幕微调"));
    // The panel is rendered just while its box is open. Opening it renders it in the same pass, so
    // it does not show old values.
    m_timingBox->setVisible(f.timingVisible);
    if (f.timingVisible)
        m_timingPanel->render();
}
