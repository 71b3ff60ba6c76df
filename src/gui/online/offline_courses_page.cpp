/*
 * Lists the courses saved on this device and the practice attempts waiting to be sent, with
 * buttons to sync, discard an attempt or remove a course. OfflineCoursesState holds the data and
 * does the work; the page reads it in render() and rebuilds its rows when the state's version
 * number changes. Discarding and removing first pass through confirmed(), which asks the user and
 * then checks that the state is still the one the question was about. Their dialogs suspend a
 * coroutine, so the page guards itself with a QPointer after each one.
 */
#include "gui/online/offline_courses_page.h"

#include "core/base/errors.h"
#include "core/base/task.h"
#include "core/courses/course_unit.h"
#include "core/session/api_exception.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/service_scope.h"
#include "gui/ui/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace owned_page;

// The state receives a function instead of a store pointer, so the services are looked up from
// this widget at each call and need not be reachable while the page is being constructed. The
// function can return null, which its users have to expect.
OfflineCoursesPage::OfflineCoursesPage(QWidget* parent)
    : OwnedLearningPage(u"offline-courses"_s, u"离线课程"_s, u"刷新下载"_s, parent),
      m_state(new OfflineCoursesState([this] { return store(); }, this))
{
    attach(m_state);
    QWidget* b = bodyWidget();
    m_signIn = plainLabel(u"请登录后查看当前账号的下载。"_s, b, {.role = u"secondary"_s, .objectName = name(u"sign-in"_s), .wrap = true});
    body()->addWidget(m_signIn);
    body()->addWidget(plainLabel(u"课程文字和句子在本机保留7天，最多10门。音视频、AI和查词需要联网；设备朗读取决于已安装的英语声音。"_s, b,
                                 {.role = u"secondary"_s, .objectName = name(u"note"_s), .wrap = true}));
    m_errorLabel = plainLabel(QString(), b, {.role = u"error"_s, .objectName = name(u"error"_s), .wrap = true});
    body()->addWidget(m_errorLabel);
    m_messageLabel = plainLabel(QString(), b, {.role = u"body"_s, .objectName = name(u"message"_s), .wrap = true});
    body()->addWidget(m_messageLabel);
    m_progress = busyBar(name(u"syncing"_s), b);
    body()->addWidget(m_progress);
    m_empty = plainLabel(u"还没有下载，在免费课程中点击“保存文字供离线练习”。"_s, b,
                         {.role = u"secondary"_s, .objectName = name(u"empty"_s), .wrap = true});
    body()->addWidget(m_empty);
    m_courseRows = new Rows(name(u"courses"_s), b, cardSpacing(8));
    body()->addWidget(m_courseRows);
    m_queueHeading = plainLabel(QString(), b, {.role = u"subtitle"_s, .objectName = name(u"queue-heading"_s)});
    body()->addWidget(m_queueHeading);
    m_sync = button(u"联网同步练习"_s, u"filled"_s, name(u"sync"_s), b);
    m_sync->setIcon(KorrinTheme::icon(u"sync"_s, ThemeColor::onPrimary));
    connect(m_sync, &QPushButton::clicked, this, [this] { startTask(this, m_state->sync()); });
    body()->addWidget(m_sync, 0, Qt::AlignLeft);
    m_queueRows = new Rows(name(u"queue"_s), b, 4);
    body()->addWidget(m_queueRows);
    body()->addWidget(plainLabel(u"同步使用原账号和原提交编号。课程版本或访问权限发生变化时保留待处理记录，不估算离线学习时长。"_s, b,
                                 {.role = u"caption"_s, .objectName = name(u"sync-note"_s), .wrap = true}));
    body()->addStretch(1);
}

OfflineLearningStore* OfflineCoursesPage::store() const
{
    AppServices* services = ServiceScope::maybeOf(this);
    return services ? &services->offlineLearning() : nullptr;
}

// Takes the attempt by value: rows can be rebuilt while the question is open, and a reference into
// the queue or into the button's lambda could then dangle.
QCoro::Task<void> OfflineCoursesPage::discard(OfflineQueuedAttempt attempt)
{
    QPointer<OfflineCoursesPage> self(this);
    auto asking = confirmed(u"discard-dialog"_s, u"丢弃尚未同步的练习？"_s, u"丢弃后，这次作答不会同步到账号。"_s, u"丢弃"_s);
    const bool yes = co_await std::move(asking);
    // After the await the page may be gone, so `self` is tested before m_state, a member, is
    // touched.
    if (!yes || !self)
        co_return;
    auto changing = m_state->discard(attempt.submissionId);
    co_await std::move(changing);
}

QCoro::Task<void> OfflineCoursesPage::remove(OfflineCourseEntry entry)
{
    QPointer<OfflineCoursesPage> self(this);
    auto asking = confirmed(u"remove-dialog"_s, u"清理课程下载？"_s, u"待同步的作答记录会保留。"_s, u"清理"_s);
    const bool yes = co_await std::move(asking);
    if (!yes || !self)
        co_return;
    auto changing = m_state->removeCourse(entry.courseId);
    co_await std::move(changing);
}

QCoro::Task<bool> OfflineCoursesPage::confirmed(QString dialog, QString title, QString text, QString yes)
{
    // No question is asked without an account or during a sync; the caller sees the same false as
    // for a refusal.
    if (!m_state->accountId() || m_state->syncing())
        co_return false;
    QPointer<OfflineCoursesPage> self(this);
    // Remembers which generation the question belongs to. If the state has moved on while the
    // dialog was open, a yes is turned into a no, so it cannot act on data the user was not asked
    // about.
    const int g = m_state->generation();
    auto asking = confirm(this, name(dialog), title, text, u"保留"_s, yes);
    const bool answer = co_await std::move(asking);
    // The order matters: `self` is tested before m_state is read, because the page may have been
    // destroyed during the await. A sync that began meanwhile also cancels the action.
    co_return answer && self && m_state->current(g) && !m_state->syncing();
}

// Replaces both lists completely. The index goes into the object names and starts at 0 for each
// list, giving course-0, course-1 and attempt-0, so a name tells the position and not the record.
void OfflineCoursesPage::rebuildRows()
{
    m_courseRows->clear();
    OfflineLearningStore* offline = store();
    int index = 0;
    for (const OfflineCourseEntry& entry : m_state->courses()) {
        QPointer<OfflineCoursesPage> self(this);
        const qint64 courseId = entry.courseId;
        auto* row = new ClickableCard(
            [self, courseId] {
                // The card's handler and the callback passed to openCourse() can both run late, so
                // each tests the page again. The callback reloads the state.
                if (self)
                    self->openCourse(courseId, [self] {
                        if (self)
                            startTask(self, self->m_state->load());
                    });
            },
            name(u"course-%1"_s.arg(index)), m_courseRows);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 12, 8, 12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(plainLabel(entry.title, row, {.role = u"subtitle"_s, .objectName = name(u"course-title"_s), .wrap = true}));
        // Without a store the expiry cannot be checked, and the course is shown as saved.
        const bool expired = offline && offline->expired(entry);
        texts->addWidget(plainLabel(expired ? u"已过期，请联网重新保存"_s : u"文字已保存，可离线练习"_s, row,
                                    {.role = expired ? u"error"_s : u"secondary"_s, .objectName = name(u"course-state"_s)}));
        line->addLayout(texts, 1);
        auto* remove = iconButton(u"delete_outline"_s, u"清理下载"_s, name(u"course-remove"_s), row);
        // The local button hides the method of the same name, so the call needs `this->`. The
        // entry is copied into the lambda because the loop's reference ends with this run.
        connect(remove, &QToolButton::clicked, this, [this, entry] { startTask(this, this->remove(entry)); });
        // Tracked buttons are the ones render() turns off during a sync. The card itself is not
        // tracked here.
        m_courseRows->track(remove);
        line->addWidget(remove, 0, Qt::AlignVCenter);
        m_courseRows->column()->addWidget(row);
        ++index;
    }

    m_queueRows->clear();
    index = 0;
    for (const OfflineQueuedAttempt& attempt : m_state->queue()) {
        auto* row = new QFrame(m_queueRows);
        row->setObjectName(name(u"attempt-%1"_s.arg(index)));
        row->setProperty("surface", u"panel"_s);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(16, 8, 8, 8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        // A mode without a label is shown as its raw value.
        const QString mode = courseModeLabel(attempt.mode).value_or(attempt.mode);
        texts->addWidget(plainLabel(u"课程 %1 · %2"_s.arg(attempt.course).arg(mode), row,
                                    {.role = u"body"_s, .objectName = name(u"attempt-title"_s)}));
        // Any state but the two named ones reads as waiting to sync, including one this page does
        // not know.
        const QString stateText = attempt.state == u"conflict"      ? u"句子已更新，请回课程重新练习"_s
                                  : attempt.state == u"unavailable" ? u"课程已下架或权限不足，请联网确认"_s
                                                                    : u"等待同步"_s;
        texts->addWidget(plainLabel(stateText, row, {.role = u"secondary"_s, .objectName = name(u"attempt-state"_s)}));
        line->addLayout(texts, 1);
        auto* drop = button(u"丢弃"_s, u"text"_s, name(u"attempt-discard"_s), row);
        connect(drop, &QPushButton::clicked, this, [this, attempt] { startTask(this, discard(attempt)); });
        m_queueRows->track(drop);
        line->addWidget(drop, 0, Qt::AlignVCenter);
        m_queueRows->column()->addWidget(row);
        ++index;
    }
}

void OfflineCoursesPage::render()
{
    const OfflineCoursesState& s = *m_state;
    // Rows are rebuilt only for a new version, so a render() for other reasons keeps the existing
    // buttons. The lines below are cheap and run each time.
    if (m_shownVersion != s.version()) {
        m_shownVersion = s.version();
        rebuildRows();
    }
    refreshButton()->setEnabled(!s.syncing());
    m_signIn->setVisible(!s.accountId());
    setLine(m_errorLabel, s.error().value_or(QString()));
    setLine(m_messageLabel, s.message().value_or(QString()));
    m_progress->setVisible(s.syncing());
    m_empty->setVisible(s.courses().isEmpty());
    m_courseRows->setVisible(!s.courses().isEmpty());
    // Counts the whole queue, attempts in conflict or unavailable included.
    m_queueHeading->setText(u"待同步练习 · %1 条"_s.arg(s.queue().size()));
    m_sync->setEnabled(!s.syncing() && !s.queue().isEmpty());
    // Has to follow rebuildRows(), so that buttons created in this same run are also disabled
    // while a sync is going on.
    m_courseRows->setButtonsEnabled(!s.syncing());
    m_queueRows->setButtonsEnabled(!s.syncing());
}
