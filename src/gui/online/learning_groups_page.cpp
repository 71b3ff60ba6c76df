/*
 * Lets the learner create a group, join one by code, and look into one group's assignments and
 * leaderboard. The constructor builds the two forms and two row containers, and the handlers start
 * tasks on a LearningGroupsState. render() reads that state back: it rebuilds the group list and
 * the detail separately, each behind its own version counter, and then applies the busy and
 * signed-in flags. The rebuilds have to run before those flags, so that freshly made buttons get
 * the current enabled state too.
 */
#include "gui/online/learning_groups_page.h"

#include "core/base/task.h"
#include "core/courses/course_unit.h"
#include "core/session/api_exception.h"
#include "gui/ui/flow_layout.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/theme.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace owned_page;

namespace {

// The label is set as the accessible name because the visible caption is a separate widget, which
// a screen reader would not tie to the field. The length limit applies to typed and pasted text
// alike.
QLineEdit* lineField(const QString& label, int maxLength, const QString& objectName, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setAccessibleName(label);
    field->setMaxLength(maxLength);
    return field;
}

// Makes a label's text selectable by mouse and keyboard so that it can be copied. It returns the
// label it was given, so it can wrap a plainLabel() call in place.
QLabel* selectable(QLabel* label)
{
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

} // namespace

LearningGroupsPage::LearningGroupsPage(QWidget* parent)
    : OwnedLearningPage(u"groups"_s, u"班级与小组"_s, u"刷新小组"_s, parent), m_state(new LearningGroupsState(this))
{
    attach(m_state);
    QWidget* b = bodyWidget();
    m_signIn = plainLabel(u"请登录后查看自己的小组和作业。"_s, b, {.role = u"secondary"_s, .objectName = name(u"sign-in"_s), .wrap = true});
    body()->addWidget(m_signIn);
    m_errorLabel = plainLabel(QString(), b, {.role = u"error"_s, .objectName = name(u"error"_s), .wrap = true});
    body()->addWidget(m_errorLabel);
    m_progress = busyBar(name(u"busy"_s), b);
    body()->addWidget(m_progress);

    auto* toggle = new QToolButton(b);
    toggle->setObjectName(name(u"create-toggle"_s));
    toggle->setText(u"创建班级或小组"_s);
    toggle->setCheckable(true);
    toggle->setAutoRaise(true);
    toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle->setIcon(KorrinTheme::icon(u"expand_more"_s, ThemeColor::primary));
    body()->addWidget(toggle, 0, Qt::AlignLeft);
    // The form sits in a container of its own so that the toggle can show or hide caption and
    // fields in one call. It starts hidden, matching the unchecked toggle and its expand_more
    // icon.
    m_createBody = new QWidget(b);
    m_createBody->setObjectName(name(u"create"_s));
    auto* createColumn = new QVBoxLayout(m_createBody);
    createColumn->setContentsMargins(0, 0, 0, 0);
    createColumn->setSpacing(4);
    // The fields keep their labels above them: a placeholder is gone once the learner types.
    createColumn->addWidget(plainLabel(u"名称"_s, m_createBody, {.role = u"caption"_s, .objectName = name(u"title-label"_s)}));
    auto* createRow = new QWidget(m_createBody);
    auto* createFlow = new FlowLayout(createRow, 10, 10);
    createFlow->setUniformRowHeight(true);
    createColumn->addWidget(createRow);
    m_title = lineField(u"名称"_s, 160, name(u"title"_s), createRow);
    m_title->setMinimumWidth(240);
    createFlow->addWidget(m_title);
    m_kindMenu = new QComboBox(createRow);
    m_kindMenu->setObjectName(name(u"kind"_s));
    m_kindMenu->setAccessibleName(u"类型"_s);
    m_kindMenu->addItem(u"学习小组"_s, u"group"_s);
    m_kindMenu->addItem(u"班级"_s, u"class"_s);
    // activated fires only when the user picks an entry. The setCurrentIndex() call in render()
    // therefore does not come back here as a new choice.
    connect(m_kindMenu, &QComboBox::activated, this, [this](int index) {
        m_state->setKind(m_kindMenu->itemData(index).toString());
    });
    createFlow->addWidget(m_kindMenu);
    m_create = button(u"创建"_s, u"filled"_s, name(u"create-button"_s), createRow);
    // The title is read at the moment of the click, not when the handler is connected. The kind is
    // not passed, since the menu has already stored it in the state.
    connect(m_create, &QPushButton::clicked, this, [this] {
        startTask(this, m_state->create(m_title->text()));
    });
    createFlow->addWidget(m_create);
    m_createBody->setVisible(false);
    connect(toggle, &QToolButton::toggled, this, [this, toggle](bool open) {
        m_createBody->setVisible(open);
        toggle->setIcon(KorrinTheme::icon(open ? u"expand_less"_s : u"expand_more"_s, ThemeColor::primary));
    });
    body()->addWidget(m_createBody);

    body()->addWidget(plainLabel(u"邀请码"_s, b, {.role = u"caption"_s, .objectName = name(u"code-label"_s)}));
    auto* joinRow = new QWidget(b);
    auto* joinFlow = new FlowLayout(joinRow, 10, 10);
    joinFlow->setUniformRowHeight(true);
    m_code = lineField(u"邀请码"_s, 24, name(u"code"_s), joinRow);
    m_code->setMinimumWidth(240);
    joinFlow->addWidget(m_code);
    m_join = button(u"加入小组"_s, u"tonal"_s, name(u"join"_s), joinRow);
    connect(m_join, &QPushButton::clicked, this,
            [this] { startTask(this, m_state->join(m_code->text())); });
    joinFlow->addWidget(m_join);
    body()->addWidget(joinRow);

    m_groupRows = new Rows(name(u"list"_s), b, 6);
    body()->addWidget(m_groupRows);
    m_detailRows = new Rows(name(u"detail"_s), b, 10);
    body()->addWidget(m_detailRows);
    body()->addStretch(1);
}

// The typed title and code live only in these fields, not in what render() writes back, so they
// are cleared here. Otherwise one account's half-typed text would still stand there for the next.
void LearningGroupsPage::accountSwitched()
{
    m_title->clear();
    m_code->clear();
}

void LearningGroupsPage::rebuildGroups()
{
    m_groupRows->clear();
    int index = 0;
    for (const LearningGroupSummary& group : m_state->groups()) {
        // The id is copied for the click handler, because the group reference belongs to the
        // state's list and is good only while this loop runs.
        const QString id = group.id;
        auto* row = new ClickableCard([this, id] { startTask(this, m_state->open(id)); },
                                      name(u"group-%1"_s.arg(index++)), m_groupRows, u"panel"_s);
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(16, 10, 16, 10);
        column->setSpacing(2);
        column->addWidget(plainLabel(group.title + u" · "_s + group.memberCount + u" 人"_s, row,
                                     {.role = u"body"_s, .objectName = name(u"group-title"_s), .wrap = true}));
        if (group.owner)
            column->addWidget(plainLabel(u"我创建的"_s, row, {.role = u"caption"_s, .objectName = name(u"group-owner"_s)}));
        // The card is registered with its container so that render() can switch it off through
        // setButtonsEnabled() while a request is running.
        m_groupRows->track(row);
        m_groupRows->column()->addWidget(row);
    }
}

void LearningGroupsPage::rebuildDetail()
{
    m_detailRows->clear();
    // With no group open the area stays empty: the old rows are already gone and nothing new is
    // added.
    if (!m_state->detail())
        return;
    const LearningGroupDetail& d = *m_state->detail();
    QWidget* parent = m_detailRows;
    QVBoxLayout* rows = m_detailRows->column();
    rows->addWidget(divider(parent));
    rows->addWidget(plainLabel(d.title, parent, {.role = u"title"_s, .objectName = name(u"group-heading"_s), .wrap = true}));
    // The invite row depends on the code being present, not on d.owner. A detail without a code
    // shows neither the expiry nor the renew button.
    if (d.joinCode) {
        auto* invite = new QWidget(parent);
        invite->setObjectName(name(u"invite"_s));
        auto* flow = new FlowLayout(invite, 12, 6);
        flow->addWidget(selectable(plainLabel(u"邀请码："_s + *d.joinCode, invite, {.role = u"subtitle"_s, .objectName = name(u"invite-code"_s)})));
        flow->addWidget(plainLabel(u"有效期至 "_s + d.inviteExpiresAt, invite, {.role = u"secondary"_s, .objectName = name(u"invite-expiry"_s)}));
        auto* renew = button(u"更换邀请码"_s, u"text"_s, name(u"invite-renew"_s), invite);
        const QString id = d.id;
        connect(renew, &QPushButton::clicked, this, [this, id] { startTask(this, m_state->renewInvite(id)); });
        m_detailRows->track(renew);
        flow->addWidget(renew);
        rows->addWidget(invite);
    }
    if (d.owner)
        rows->addWidget(plainLabel(u"作业可在网页版发布。本页可查看成员完成情况。"_s, parent,
                                   {.role = u"secondary"_s, .objectName = name(u"owner-note"_s), .wrap = true}));
    int index = 0;
    for (const LearningAssignment& a : d.assignments) {
        QFrame* c = card(name(u"assignment-%1"_s.arg(index++)), parent);
        // The cast relies on card() giving its frame a QVBoxLayout. static_cast does not check
        // this, so a change of layout type there has to be matched here.
        auto* column = static_cast<QVBoxLayout*>(c->layout());
        column->addWidget(plainLabel(a.title, c, {.role = u"subtitle"_s, .objectName = name(u"assignment-title"_s), .wrap = true}));
        // A mode that courseModeLabel() does not know is shown by its raw value, so the line never
        // lacks its first part.
        column->addWidget(plainLabel(courseModeLabel(a.mode).value_or(a.mode) + u" · 独立答对 "_s + a.targetUnits + u" 句"_s, c,
                                     {.role = u"secondary"_s, .objectName = name(u"assignment-goal"_s)}));
        if (a.dueAt)
            column->addWidget(plainLabel(u"截止 "_s + *a.dueAt, c, {.role = u"secondary"_s, .objectName = name(u"assignment-due"_s)}));
        // One line per member, measured against the assignment's own goal: 4 units with a target
        // of 10 read "4 / 10" after the name.
        for (const LearningAssignmentProgress& p : a.progress)
            column->addWidget(plainLabel(p.username + u"："_s + p.independentUnits + u" / "_s + a.targetUnits, c,
                                         {.role = u"body"_s, .objectName = name(u"assignment-progress"_s)}));
        // The button is created even without a course id, so the course title can still be read;
        // it is then disabled and has no handler. Unlike the renew and leaderboard buttons it is
        // not tracked, so its enabled state is decided here alone.
        auto* course = button(a.courseTitle + u" →"_s, u"text"_s, name(u"assignment-course"_s), c);
        if (a.courseId) {
            const qint64 courseId = *a.courseId;
            connect(course, &QPushButton::clicked, this, [this, courseId] { openCourse(courseId); });
        } else {
            course->setEnabled(false);
        }
        column->addWidget(course, 0, Qt::AlignLeft);
        rows->addWidget(c);
    }
    rows->addWidget(plainLabel(u"最近7天榜单只展示自愿参加的成员，按独立答对的不同句子数排序。"_s, parent,
                               {.role = u"caption"_s, .objectName = name(u"leaderboard-note"_s), .wrap = true}));
    auto* visibility = button(d.leaderboardVisible ? u"退出榜单"_s : u"自愿参加榜单"_s, u"text"_s, name(u"leaderboard-toggle"_s), parent);
    const QString id = d.id;
    // This is the value to ask for, the opposite of the current one. If the member is on the
    // leaderboard now, the button reads 退出榜单 and sends false. Sending the wanted value instead of
    // "toggle" keeps the request in line with the label that was clicked.
    const bool visible = !d.leaderboardVisible;
    connect(visibility, &QPushButton::clicked, this, [this, id, visible] {
        startTask(this, m_state->setLeaderboardVisible(id, visible));
    });
    m_detailRows->track(visibility);
    rows->addWidget(visibility, 0, Qt::AlignLeft);
    // The counter starts again so that leaderboard rows are named from leader-0, however many
    // assignments came before. The entries keep the order in which the state holds them; nothing
    // is sorted here.
    index = 0;
    for (const LearningAssignmentProgress& entry : d.leaderboard) {
        auto* row = new QFrame(parent);
        row->setObjectName(name(u"leader-%1"_s.arg(index++)));
        row->setProperty("surface", u"panel"_s);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 8, 16, 8);
        line->addWidget(plainLabel(entry.username, row, {.role = u"body"_s, .objectName = name(u"leader-name"_s)}), 1);
        line->addWidget(plainLabel(entry.independentUnits + u" 句"_s, row, {.role = u"secondary"_s, .objectName = name(u"leader-units"_s)}));
        rows->addWidget(row);
    }
}

void LearningGroupsPage::render()
{
    const LearningGroupsState& s = *m_state;
    // List and detail have separate counters, so opening another group need not destroy the group
    // cards, and a new list need not rebuild the detail. Both start at -1, which makes the first
    // call build both for versions from 0 up.
    if (m_shownGroups != s.groupsVersion()) {
        m_shownGroups = s.groupsVersion();
        rebuildGroups();
    }
    if (m_shownDetail != s.detailVersion()) {
        m_shownDetail = s.detailVersion();
        rebuildDetail();
    }
    const bool signedIn = s.accountId().has_value();
    const bool busy = s.busy();
    refreshButton()->setEnabled(!busy);
    m_signIn->setVisible(!signedIn);
    setLine(m_errorLabel, s.error().value_or(QString()));
    m_progress->setVisible(busy);
    m_kindMenu->setEnabled(!busy);
    // findData() gives -1 for a kind the menu does not hold, and max() turns that into 0, the 学习小组
    // entry. Without it the menu would show no selection.
    m_kindMenu->setCurrentIndex(std::max(0, m_kindMenu->findData(s.kind())));
    // Creating and joining need an account as well as an idle state; the kind menu above only
    // waits for the state to be idle.
    m_create->setEnabled(!busy && signedIn);
    m_join->setEnabled(!busy && signedIn);
    m_groupRows->setButtonsEnabled(!busy);
    m_detailRows->setButtonsEnabled(!busy);
}
