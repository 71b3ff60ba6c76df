/*
 * Shows today's progress against two daily goals, some key figures and a history of active days,
 * and lets the learner change the goals and the reporting period. The constructor builds the
 * widgets once, with the report part in a single area that can be hidden as a whole. Saving and
 * choosing a period start tasks on a LearningReportState, and render() shows the outcome.
 * rebuildReport() runs only when the state's version changes, which matters because it also
 * overwrites the goal fields.
 */
#include "gui/online/learning_report_page.h"

#include "core/base/task.h"
#include "core/session/api_exception.h"
#include "gui/ui/flow_layout.h"
#include "gui/ui/plain_label.h"

#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace owned_page;

namespace {

// Progress bars take whole numbers, so a fraction is scaled to thousandths: 0.375 becomes 375.
constexpr int barSteps = 1000;

// The text is switched off because the line above each bar already gives the exact figures.
QProgressBar* ratioBar(const QString& objectName, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(objectName);
    bar->setRange(0, barSteps);
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    return bar;
}

// Whole numbers up to `top` as they are typed; other characters and larger numbers are refused.
// Saving checks the range again (an empty field or 0 can still be typed).
class GoalValidator : public QValidator {
public:
    GoalValidator(int top, QObject* parent) : QValidator(parent), m_top(top) {}

    // With a top of 60, "45" is Acceptable, "0" and the empty field are Intermediate, and "61" or
    // "4a" is Invalid. Intermediate lets the learner clear the field and start again. Only the
    // ASCII digits 0 to 9 pass, so full-width digits are refused as well.
    State validate(QString& input, int&) const override
    {
        if (input.isEmpty())
            return Intermediate;
        if (!std::all_of(input.cbegin(), input.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return Invalid;
        // toInt() gives 0 when a number does not fit an int, which would count as Intermediate.
        // The three-character limit in goalField() keeps typed input at 999 or less, so that case
        // does not arise there.
        const int value = input.toInt();
        return value > m_top ? Invalid : value < 1 ? Intermediate : Acceptable;
    }

private:
    int m_top;
};

QLineEdit* goalField(const QString& label, const QString& objectName, int top, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setAccessibleName(label);
    field->setPlaceholderText(label);
    field->setMaxLength(3);
    // This only suggests a digit keyboard to input methods and filters nothing; the validator does
    // the refusing. The validator has the field as its parent and is deleted with it.
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setValidator(new GoalValidator(top, field));
    return field;
}

} // namespace

LearningReportPage::LearningReportPage(QWidget* parent)
    : OwnedLearningPage(u"report"_s, u"学习报告"_s, u"刷新报告"_s, parent), m_state(new LearningReportState(this))
{
    attach(m_state);
    QWidget* b = bodyWidget();
    m_signIn = plainLabel(u"请登录后查看个人学习报告。"_s, b, {.role = u"secondary"_s, .objectName = name(u"sign-in"_s), .wrap = true});
    body()->addWidget(m_signIn);
    m_progress = busyBar(name(u"loading"_s), b);
    body()->addWidget(m_progress);
    m_errorLabel = plainLabel(QString(), b, {.role = u"error"_s, .objectName = name(u"error"_s), .wrap = true});
    body()->addWidget(m_errorLabel);
    m_noticeLabel = plainLabel(QString(), b, {.role = u"success"_s, .objectName = name(u"notice"_s), .wrap = true});
    body()->addWidget(m_noticeLabel);

    // Everything that needs a complete report goes into this one widget, so render() can hide it
    // with a single call while sign-in hint, progress and messages stay outside.
    m_reportArea = new QWidget(b);
    m_reportArea->setObjectName(name(u"content"_s));
    auto* area = new QVBoxLayout(m_reportArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(10);
    body()->addWidget(m_reportArea);

    QFrame* goalCard = card(name(u"today"_s), m_reportArea);
    auto* goal = static_cast<QVBoxLayout*>(goalCard->layout());
    goal->setSpacing(8);
    m_heading = plainLabel(QString(), goalCard, {.role = u"subtitle"_s, .objectName = name(u"heading"_s)});
    goal->addWidget(m_heading);
    m_unitsLine = plainLabel(QString(), goalCard, {.role = u"body"_s, .objectName = name(u"units"_s)});
    goal->addWidget(m_unitsLine);
    m_unitsBar = ratioBar(name(u"units-bar"_s), goalCard);
    goal->addWidget(m_unitsBar);
    m_timeLine = plainLabel(QString(), goalCard, {.role = u"body"_s, .objectName = name(u"minutes"_s)});
    goal->addWidget(m_timeLine);
    m_timeBar = ratioBar(name(u"minutes-bar"_s), goalCard);
    goal->addWidget(m_timeBar);
    area->addWidget(goalCard);

    auto* figures = new QWidget(m_reportArea);
    auto* flow = new FlowLayout(figures, 10, 10);
    // Creates one badge, adds it to the flow and returns it, so that the four members below share
    // one style and appear in the order of the calls.
    auto figure = [&](const QString& part) {
        QLabel* l = plainLabel(QString(), figures, {.role = u"badge"_s, .objectName = name(part)});
        flow->addWidget(l);
        return l;
    };
    m_attempts = figure(u"attempts"_s);
    m_accuracy = figure(u"accuracy"_s);
    m_streak = figure(u"streak"_s);
    m_pending = figure(u"pending"_s);
    area->addWidget(figures);
    area->addWidget(divider(m_reportArea));

    auto* fields = new QWidget(m_reportArea);
    auto* fieldFlow = new FlowLayout(fields, 10, 10);
    // Both goal fields come from the same steps; the part name gives the object name, picks the
    // upper limit and, in the last statement, selects the member to set. Any part other than
    // target-units is treated as the minutes field, so a third entry would overwrite
    // m_targetMinutes.
    for (const auto& [label, part] : {std::pair{u"每天独立答对几句"_s, u"target-units"_s}, std::pair{u"每天学习几分钟"_s, u"target-minutes"_s}}) {
        auto* box = new QWidget(fields);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addWidget(plainLabel(label, box, {.role = u"caption"_s}));
        QLineEdit* field = goalField(label, name(part), part == u"target-units" ? learning_report::maxUnits : learning_report::maxMinutes, box);
        field->setMinimumWidth(180);
        column->addWidget(field);
        fieldFlow->addWidget(box);
        (part == u"target-units" ? m_targetUnits : m_targetMinutes) = field;
    }
    area->addWidget(fields);
    auto* actions = new QWidget(m_reportArea);
    auto* actionFlow = new FlowLayout(actions, 10, 10);
    actionFlow->setUniformRowHeight(true);
    m_save = button(u"保存目标"_s, u"filled"_s, name(u"save"_s), actions);
    connect(m_save, &QPushButton::clicked, this,
            [this] { startTask(this, m_state->save(m_targetUnits->text(), m_targetMinutes->text())); });
    actionFlow->addWidget(m_save);
    m_period = new QComboBox(actions);
    m_period->setObjectName(name(u"period"_s));
    m_period->setAccessibleName(u"报告周期"_s);
    // The number of days is stored as item data. The handler reads it from there, and render()
    // finds the entry by it, so the visible text can change freely.
    for (int d : {7, 30, 90})
        m_period->addItem(u"最近 %1 天"_s.arg(d), d);
    connect(m_period, &QComboBox::activated, this, [this](int index) {
        const QVariant value = m_period->itemData(index);
        // An entry without data falls back to 30 days instead of the 0 that toInt() would give.
        startTask(this, m_state->choosePeriod(value.isValid() ? value.toInt() : 30));
    });
    actionFlow->addWidget(m_period);
    area->addWidget(actions);

    m_history = new Rows(name(u"history"_s), m_reportArea, 6);
    area->addWidget(m_history);
    area->addWidget(plainLabel(u"同一句在不同模式答对，当天句数只计一次。提示答案不计入独立正确率，手工完成课时不等于句子掌握。"_s, m_reportArea,
                               {.role = u"caption"_s, .objectName = name(u"footnote"_s), .wrap = true}));
    body()->addStretch(1);
}

// The goal fields are filled before the completeness check: an incomplete report still shows its
// goals' texts in them, and no report empties them. Anything typed but not saved is replaced here.
void LearningReportPage::rebuildReport()
{
    m_history->clear();
    const std::optional<LearningReport>& report = m_state->report();
    m_targetUnits->setText(report ? report->targetUnitsText : QString());
    m_targetMinutes->setText(report ? report->targetMinutesText : QString());
    // The labels and bars keep their former values on this path, which is not visible because
    // render() hides the whole area under the same condition.
    if (!report || !report->complete)
        return;
    const LearningReport& r = *report;
    m_heading->setText(u"今日目标 · "_s + r.today.date);
    m_unitsLine->setText(u"独立答对 %1 / %2 句"_s.arg(r.today.independentUnits).arg(r.targetUnitsText));
    // The conversion cuts off rather than rounds, so 0.6667 gives 666 of 1000. QProgressBar
    // ignores a value outside its range, so the progress has to lie between 0 and 1 for the bar to
    // follow it.
    m_unitsBar->setValue(int(r.unitProgress() * barSteps));
    m_timeLine->setText(u"有效学习 %1 / %2 分钟"_s.arg(learning_report::minutesText(r.today.seconds), r.targetMinutesText));
    m_timeBar->setValue(int(r.timeProgress() * barSteps));
    m_attempts->setText(u"今日练习 %1 次"_s.arg(r.today.attempts));
    m_accuracy->setText(u"独立正确率 "_s + r.independentAccuracy());
    m_streak->setText(u"连续 %1 天"_s.arg(r.streakDays));
    m_pending->setText(u"待巩固 %1 项"_s.arg(r.pendingReviews));
    int index = 0;
    // Rows appear in the order the report returns them, and the names count from day-0 at the top.
    for (const LearningReportDay& day : r.activeDaysNewestFirst()) {
        auto* row = new QFrame(m_history);
        row->setObjectName(name(u"day-%1"_s.arg(index++)));
        row->setProperty("surface", u"panel"_s);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 8, 16, 8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(plainLabel(day.date, row, {.role = u"body"_s, .objectName = name(u"day-date"_s)}));
        texts->addWidget(plainLabel(u"练习 %1 次 · 使用提示 %2 次"_s.arg(day.attempts).arg(day.assistedAttempts), row,
                                    {.role = u"secondary"_s, .objectName = name(u"day-attempts"_s)}));
        // The stretch gives the left column the spare width, which pushes the two-line figures to
        // the right edge.
        line->addLayout(texts, 1);
        QLabel* trailing = plainLabel(u"独立答对 %1 句\n%2 分钟"_s.arg(day.independentUnits).arg(learning_report::minutesText(day.seconds)), row,
                                      {.role = u"secondary"_s, .objectName = name(u"day-figures"_s)});
        trailing->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(trailing);
        m_history->column()->addWidget(row);
    }
}

void LearningReportPage::render()
{
    const LearningReportState& s = *m_state;
    // The version check protects what the learner is typing: a render caused by a busy flag or a
    // message leaves the goal fields alone, while a new version resets them.
    if (m_shownVersion != s.version()) {
        m_shownVersion = s.version();
        rebuildReport();
    }
    // Loading and saving both lock the refresh button, the save button and the period menu, so
    // these cannot start a second request. The progress bar follows loading only; saving shows in
    // the button's text instead.
    const bool busy = s.loading() || s.saving();
    refreshButton()->setEnabled(!busy);
    m_signIn->setVisible(!s.accountId());
    m_progress->setVisible(s.loading());
    setLine(m_errorLabel, s.error().value_or(QString()));
    setLine(m_noticeLabel, s.notice().value_or(QString()));
    m_reportArea->setVisible(s.report() && s.report()->complete);
    m_save->setText(s.saving() ? u"正在保存…"_s : u"保存目标"_s);
    m_save->setEnabled(!busy);
    m_period->setEnabled(!busy);
    // A period that is not in the menu gives -1 from findData(), and max() makes it 0, the 7-day
    // entry. Setting the index here does not start a load, since the handler listens to activated,
    // which only user choices emit.
    m_period->setCurrentIndex(std::max(0, m_period->findData(s.days())));
}
