/*
 * Draws the review plans and the due words from ReviewState and passes the learner's choices back
 * to it. build() makes the fixed widgets once, while render() brings them in line with the state
 * and makes the plan chips and word cards anew. Control runs in a circle: a click calls the state,
 * the state announces a change, and render() draws the result. Chips and cards last only until the
 * next render, so no member points to them.
 */
#include "gui/online/review_page.h"

#include "core/base/task.h"
#include "gui/ui/page_factories.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"
#include "gui/online/notebook_page.h"
#include "gui/ui/busy_indicator.h"
#include "gui/ui/centered_column.h"
#include "gui/ui/empty_state.h"
#include "gui/ui/flow_layout.h"
#include "gui/ui/monogram.h"
#include "gui/ui/notice.h"
#include "gui/ui/page_header.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/theme.h"
#include "gui/ui/trailing_layout.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The word keeps at least this width beside its answers; narrower, they go under it.
constexpr int kDueWordWidth = 160;

// Gives the spinner a box of its own, so that it and the space around it are shown and hidden
// together.
QWidget* busyRow(const QString& name, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 20, 0, 20);
    auto* busy = new BusyIndicator(28, box);
    busy->setColor(KorrinTheme::current().primary);
    row->addWidget(busy, 0, Qt::AlignCenter);
    return box;
}

} // namespace

void ReviewPage::registerPage(PageFactories& pages, ApiClient& api)
{
    // The lambda keeps a reference to `api` and uses it whenever a page is asked for, so the
    // client must live as long as this registration. The page is made without a parent.
    pages.set(PageSlot::review, [&api](const PageContext&) -> QWidget* { return new ReviewPage(api); });
}

ReviewPage::ReviewPage(ApiClient& api, QWidget* parent) : QWidget(parent), m_state(new ReviewState(api, this))
{
    setObjectName(u"review-page"_s);
    // Must come before the first render(), which uses the widgets made here without checking them
    // for null.
    build();
    connect(m_state, &ReviewState::changed, this, &ReviewPage::render);
    connect(m_state, &ReviewState::notice, this, [this](const QString& text) { showNotice(this, text); });
    // The chip icons and the colours of the count are fixed when they are drawn, so a theme change
    // needs a full redraw.
    connect(KorrinTheme::notifier(), &ThemeNotifier::changed, this, &ReviewPage::render);
    render();
}

void ReviewPage::build()
{
    // The heading ends in the refresh and the exercise kind.
    const OnlinePageFrame frame = onlinePageFrame(this, u"review"_s, [this] { startTask(this, m_state->load()); });
    QWidget* column = frame.column;
    QVBoxLayout* body = frame.body;
    QWidget* trailing = frame.trailing;
    QHBoxLayout* trailingRow = frame.trailingRow;
    trailingRow->setAlignment(frame.refresh, Qt::AlignBottom);   // level with the menu under its label
    auto* exerciseBox = new QWidget(trailing);
    auto* exerciseColumn = new QVBoxLayout(exerciseBox);
    exerciseColumn->setContentsMargins(0, 0, 0, 0);
    exerciseColumn->setSpacing(4);
    auto* exerciseLabel = plainLabel(u"练习方式"_s, exerciseBox, {.role = u"caption"_s});
    exerciseColumn->addWidget(exerciseLabel);
    m_exercise = new QComboBox(exerciseBox);
    m_exercise->setObjectName(u"review-exercise"_s);
    m_exercise->setAccessibleName(u"练习方式"_s);
    // The label is what the learner sees and the value is kept as item data. The handler below and
    // render() both go by the value, so the order and wording of the entries do not matter to
    // them.
    for (const ReviewExerciseKind& kind : review_api::exerciseKinds())
        m_exercise->addItem(kind.label, kind.value);
    exerciseLabel->setBuddy(m_exercise);
    // activated() fires only for a choice the learner makes. The setCurrentIndex() in render()
    // therefore does not come back here as a new choice, as it could with currentIndexChanged().
    connect(m_exercise, &QComboBox::activated, this, [this](int index) {
        m_state->setExercise(m_exercise->itemData(index).toString());
    });
    exerciseColumn->addWidget(m_exercise);
    trailingRow->addWidget(exerciseBox);
    body->addWidget(new PageHeader(u"REVIEW"_s, u"复习"_s, u"先复习到期词条，再学习新收藏的单词。"_s, trailing, column));

    m_error = plainLabel(QString(), column, {.role = u"error"_s, .objectName = u"review-error"_s, .wrap = true});
    body->addWidget(m_error);

    // The plans.
    auto* plans = new QFrame(column);
    plans->setObjectName(u"review-plans"_s);
    plans->setProperty("surface", u"card"_s);
    auto* plansColumn = new QVBoxLayout(plans);
    plansColumn->setContentsMargins(20, 16, 20, 18);
    plansColumn->setSpacing(12);
    auto* plansHeading = new QHBoxLayout;
    plansHeading->addWidget(plainLabel(u"当前复习计划"_s, plans, {.role = u"subtitle"_s}), 1);
    m_createPlan = notebookButton(u"创建标准计划"_s, u"tonal"_s, u"auto_awesome"_s, u"review-create-plan"_s, plans);
    connect(m_createPlan, &QPushButton::clicked, this, [this] { startTask(this, m_state->createStandardPlan()); });
    plansHeading->addWidget(m_createPlan);
    plansColumn->addLayout(plansHeading);
    m_plansEmpty = new EmptyState(u"calendar_month"_s, u"还没有复习计划"_s, u"可创建与旧版一致的 12 阶段标准计划。"_s,
                                  nullptr, plans);
    m_plansEmpty->setObjectName(u"review-plans-empty"_s);
    plansColumn->addWidget(m_plansEmpty);
    // The chips sit in a widget of their own so that render() can swap the whole group with the
    // empty notice.
    m_planChips = new QWidget(plans);
    m_planChips->setObjectName(u"review-plan-chips"_s);
    m_planFlow = new FlowLayout(m_planChips, 8, 8);
    m_planFlow->setContentsMargins(0, 0, 0, 0);
    plansColumn->addWidget(m_planChips);
    body->addWidget(plans);

    // The due words.
    auto* due = new QFrame(column);
    due->setObjectName(u"review-due"_s);
    due->setProperty("surface", u"card"_s);
    auto* dueColumn = new QVBoxLayout(due);
    dueColumn->setContentsMargins(20, 16, 20, 18);
    dueColumn->setSpacing(12);
    auto* dueHeading = new QHBoxLayout;
    dueHeading->setSpacing(10);
    dueHeading->addWidget(plainLabel(u"待学习与复习词条"_s, due, {.role = u"subtitle"_s}));
    m_dueCount = new QLabel(due);
    m_dueCount->setObjectName(u"review-due-count"_s);
    m_dueCount->setAlignment(Qt::AlignCenter);
    m_dueCount->setMinimumWidth(28);
    dueHeading->addWidget(m_dueCount);
    dueHeading->addStretch(1);
    dueColumn->addLayout(dueHeading);
    // The spinner, the empty notice and the list share this card; render() decides which of them
    // is seen.
    m_dueBusy = busyRow(u"review-loading"_s, due);
    dueColumn->addWidget(m_dueBusy);
    m_dueEmpty = new EmptyState(u"task_alt"_s, u"今天已经清空"_s, u"没有待学习的新词或已到期的复习词条。"_s, nullptr, due);
    m_dueEmpty->setObjectName(u"review-due-empty"_s);
    dueColumn->addWidget(m_dueEmpty);
    m_dueList = new QWidget(due);
    m_dueRows = new QVBoxLayout(m_dueList);
    m_dueRows->setContentsMargins(0, 0, 0, 0);
    m_dueRows->setSpacing(10);
    dueColumn->addWidget(m_dueList);
    body->addWidget(due);
    // Takes up the spare height, so the cards stay at the top when there is little to show.
    body->addStretch(1);
}

void ReviewPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs on each showing, not just the first. The page keeps no flag for it, so what a repeated
    // call does is up to ReviewState.
    m_state->start();
}

// Makes the card of one due word in one of three forms, depending on the answer under way. If word
// 7 is being answered, its card has a spinner instead of buttons and the card of word 8 has
// disabled buttons; with no answer under way, both have working buttons. The form does not change
// afterwards: the next render() makes a new card.
QWidget* ReviewPage::dueCard(const DueReviewWord& word, QWidget* parent)
{
    const AppTheme& theme = KorrinTheme::current();
    auto* card = new QFrame(parent);
    card->setObjectName(u"review-due-"_s + QString::number(word.itemId));
    card->setProperty("surface", u"panel"_s);
    // The word beside its answers; in a narrow window the answers go under it instead of past
    // the card's edge.
    auto* main = new QWidget(card);
    auto* row = new QHBoxLayout(main);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(notebookAvatar(avatarLetter(word.word), QString(), theme.primaryContainer, theme.primary, main),
                   0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(plainLabel(word.word, main, {.role = u"body"_s, .objectName = u"review-due-word"_s, .wrap = true,
                                                  .pixelSize = 15, .weight = QFont::Bold}));
    texts->addWidget(plainLabel(review_api::dueReasonText(word.reason) + u" · 进度 "_s + review_api::numberText(word.progress),
                                main, {.role = u"secondary"_s, .objectName = u"review-due-detail"_s, .wrap = true, .pixelSize = 13}));
    row->addLayout(texts, 1);
    // The answers get a widget of their own because TrailingLayout moves them as one block, beside
    // the word or under it.
    auto* answers = new QWidget(card);
    auto* answerRow = new QHBoxLayout(answers);
    answerRow->setContentsMargins(0, 0, 0, 0);
    answerRow->setSpacing(14);
    auto* layout = new TrailingLayout(card, main, answers, kDueWordWidth, 14);
    layout->setContentsMargins(14, 12, 14, 12);
    // answeringId() is an optional, and an empty one never equals an id, so no separate test is
    // needed.
    if (m_state->answeringId() == word.itemId) {
        auto* busy = new BusyIndicator(20, answers);
        busy->setObjectName(u"review-answering"_s);
        busy->setColor(theme.primary);
        answerRow->addWidget(busy, 0, Qt::AlignVCenter);
        return card;
    }
    // Other cards wait while an answer is under way, so the learner cannot start a second one from
    // them.
    const bool idle = !m_state->answeringId().has_value();
    auto* unknown = notebookButton(u"不认识"_s, u"outlined"_s, QString(), u"review-unknown"_s, answers);
    auto* known = notebookButton(u"认识"_s, u"filled"_s, QString(), u"review-known"_s, answers);
    unknown->setEnabled(idle);
    known->setEnabled(idle);
    // Only the id is captured. `word` refers to an entry of the state's list, which may have been
    // replaced by the time of the click.
    const qint64 id = word.itemId;
    connect(unknown, &QPushButton::clicked, this, [this, id] { startTask(this, m_state->answer(id, false)); });
    connect(known, &QPushButton::clicked, this, [this, id] { startTask(this, m_state->answer(id, true)); });
    answerRow->addWidget(unknown, 0, Qt::AlignVCenter);
    answerRow->addWidget(known, 0, Qt::AlignVCenter);
    return card;
}

// Redraws everything from the state, whatever changed. It only reads the state, so drawing does
// not itself set off another change.
void ReviewPage::render()
{
    const ReviewState& s = *m_state;
    m_error->setText(s.error());
    // A hidden label takes no room in the layout, so without an error there is no empty line under
    // the heading.
    m_error->setVisible(!s.error().isEmpty());

    // findData() gives -1 for a value that is not in the list, and setCurrentIndex(-1) then leaves
    // the box with nothing selected.
    m_exercise->setCurrentIndex(m_exercise->findData(s.exercise()));

    const bool noPlans = s.plans().isEmpty();
    m_createPlan->setVisible(noPlans);
    // Disabled while the plan is being created, so a second press cannot ask for another one.
    m_createPlan->setEnabled(!s.creatingPlan());
    m_plansEmpty->setVisible(noPlans);
    m_planChips->setVisible(!noPlans);
    // The old chips have to go first, or each render would add another full set after them.
    m_planFlow->clear();
    for (const ReviewPlanSummary& plan : s.plans()) {
        // An active plan named "A" with 12 stages reads "A · 12 阶段 · 已启用"; an inactive one ends
        // after the stage count.
        QString label = plan.name + u" · "_s + QString::number(plan.stageCount) + u" 阶段"_s;
        if (plan.active)
            label += u" · 已启用"_s;
        auto* chip = new QPushButton(plainButtonText(label), m_planChips);
        chip->setObjectName(u"review-plan-"_s + QString::number(plan.id));
        chip->setProperty("variant", u"chip"_s);
        chip->setProperty("active", plan.active);
        QIcon mark = KorrinTheme::icon(plan.active ? u"check_circle"_s : u"schedule"_s,
                                       plan.active ? ThemeColor::primary : ThemeColor::onSurfaceVariant);
        if (plan.active) {
            // Disabled (it cannot be pressed), yet its mark keeps full colour.
            const QPixmap full = mark.pixmap(chip->iconSize());
            // QIcon greys its pixmap for the disabled mode unless it is given one for that mode,
            // so the same pixmap is set for both.
            mark = QIcon(full);
            mark.addPixmap(full, QIcon::Disabled);
        }
        chip->setIcon(mark);
        chip->setEnabled(!plan.active);
        chip->setCursor(Qt::PointingHandCursor);
        // Auto-default matters only inside a QDialog, where Enter could otherwise press a chip.
        chip->setAutoDefault(false);
        // Copied for the same reason as in dueCard(): the click comes long after the loop's
        // reference to the plan has ended.
        const qint64 id = plan.id;
        connect(chip, &QPushButton::clicked, this, [this, id] { startTask(this, m_state->activatePlan(id)); });
        m_planFlow->addWidget(chip);
    }

    // The number follows the state's list even while loading, when the list itself is hidden.
    m_dueCount->setText(QString::number(s.due().size()));
    const AppTheme& theme = KorrinTheme::current();
    // HexArgb writes the colour as #AARRGGBB, which Qt style sheets understand. The default form
    // of name() would drop the alpha part.
    m_dueCount->setStyleSheet(u"QLabel { background: %1; color: %2; border-radius: 10px; padding: 1px 8px; font-weight: 600; }"_s.arg(
        theme.primaryContainer.name(QColor::HexArgb), theme.onPrimaryContainer.name(QColor::HexArgb)));
    // Exactly one of the three is visible. While loading it is the spinner, even if 3 words are
    // already held; after that it is the empty notice for 0 words and the list for 3.
    m_dueBusy->setVisible(s.loading());
    m_dueEmpty->setVisible(!s.loading() && s.due().isEmpty());
    m_dueList->setVisible(!s.loading() && !s.due().isEmpty());
    // Cleared before the loop so that the list holds one card per due word, in the state's order.
    // The cards are built even while loading, since only the visibility of the list depends on
    // that.
    clearRows(m_dueRows);
    for (const DueReviewWord& word : s.due())
        m_dueRows->addWidget(dueCard(word, m_dueList));
}
