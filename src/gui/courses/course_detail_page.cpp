/*
 * Builds the course page's widgets once and then redraws them from a CourseDetailState. A click
 * starts a task on the state, the state emits changed, and render() copies the new values into the
 * widgets, so the page holds little data of its own. The lesson's media panel and the practice
 * panel are the exception: they are deleted and made anew when the state reports a shown lesson or
 * an opened review entry. In the other direction the state calls back through the CourseDetailHost
 * overrides to pause sound, read the media position, ask a question, sign in or close the page.
 * Services and account reach the state when the page is first shown.
 */
#include "gui/courses/course_detail_page.h"

#include "core/app/app_services.h"
#include "core/base/task.h"
#include "core/session/api_client.h"
#include "core/session/app_state.h"
#include "gui/courses/course_practice.h"
#include "gui/courses/lesson_media.h"
#include "gui/courses/sentence_listening_card.h"
#include "gui/session/app_scope.h"
#include "gui/session/login_page.h"
#include "gui/ui/centered_column.h"
#include "gui/ui/flow_layout.h"
#include "gui/ui/icons.h"
#include "gui/ui/layout_button.h"
#include "gui/ui/message_dialog.h"
#include "gui/ui/notice_line.h"
#include "gui/ui/page_top_bar.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/service_scope.h"
#include "gui/ui/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QPushButton* button(const QString& label, const QString& variant, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(plainButtonText(label), parent);
    b->setObjectName(name);
    b->setProperty("variant", variant);
    return b;
}

// One review entry: its label from the start of the row, the chevron at its end.
QPushButton* reviewRow(const QString& label, QWidget* parent)
{
    // The text sits in a child label so that a long one can wrap. The button has no text of its
    // own, which is why the accessible name is set separately for screen readers.
    auto* row = new LayoutButton(parent);
    row->setObjectName(u"course-review-entry"_s);
    row->setProperty("variant", u"text"_s);
    row->setAccessibleName(label);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 6, 8, 6);
    line->setSpacing(8);
    QLabel* text = plainLabel(label, row, {.role = u"body"_s, .objectName = u"course-review-entry-label"_s, .wrap = true});
    // Mouse events pass through the label, and below through the chevron, straight to the row, so
    // hover, press and click belong to the button wherever the pointer is.
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(text, 1);
    auto* chevron = new QLabel(row);
    chevron->setPixmap(KorrinTheme::icon(u"chevron_right"_s, ThemeColor::primary).pixmap(20, 20));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(chevron);
    return row;
}

// Text of one lesson in the menu. The lock is tested first, so a lesson both locked and completed
// shows the lock alone; a completed, unlocked lesson "B" in chapter "A" gives "✓ A · B".
// renderLessonMenu compares these strings to notice changes, so a new mark leads to a refill.
QString lessonEntry(const CourseLesson& lesson)
{
    const QString mark = lesson.locked ? u"🔒 "_s : lesson.completed ? u"✓ "_s : QString();
    return mark + lesson.chapterTitle + u" · "_s + lesson.title;
}

} // namespace

// The state is created before the widgets because their handlers use m_state, and render() comes
// last because it dereferences nearly all the widget members. A widget that render() touches must
// therefore be created above that call.
CourseDetailPage::CourseDetailPage(qint64 courseId, CourseDetailEnvironment environment, QWidget* parent)
    : QWidget(parent), m_env(std::move(environment))
{
    setObjectName(u"course-detail-page"_s);
    // Starts from the environment's hooks and replaces two of them, so the other hooks a caller
    // supplied stay in force.
    LearningStudyClock::Hooks hooks = m_env.clock;
    QPointer<CourseDetailPage> self(this);
    // Study time counts while the page is visible, the state is resumed, no modal dialog is open
    // and the page is on top of its navigator; without a navigator the last test passes. The
    // QPointer makes the answer false once the page is gone. isVisible() is tested before m_state
    // is read, and a page still under construction is not visible.
    hooks.isActive = [self] {
        if (!self || !self->isVisible() || !self->m_state->resumed() || QApplication::activeModalWidget())
            return false;
        const Navigator* navigator = Navigator::of(self);
        return !navigator || navigator->top() == self;
    };
    // Either source of sound counts as playing: the lesson's media or the audio of the practice
    // panel.
    hooks.isPlaying = [self] {
        return self && ((self->m_media && self->m_media->playing()) || (self->m_practice && self->m_practice->audioPlaying()));
    };
    // CourseDetailHost is a private base, so the conversion of *this to the host works here
    // because it is made inside the class.
    m_state = new CourseDetailState(courseId, *this, std::move(hooks), this);
    connect(m_state, &CourseDetailState::changed, this, &CourseDetailPage::render);
    // A newly shown lesson replaces both media and practice, while a review entry replaces the
    // practice alone and leaves the media panel as it is.
    connect(m_state, &CourseDetailState::lessonShown, this, &CourseDetailPage::renewPanels);
    connect(m_state, &CourseDetailState::reviewOpened, this, &CourseDetailPage::renewPractice);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_bar = new PageTopBar(u"课程详情"_s, true, this);
    const QColor iconColor = KorrinTheme::current().shell.topBarIcon;
    m_refresh = PageTopBar::iconButton(u"refresh"_s, u"刷新课程"_s, u"course-refresh"_s, iconColor, m_bar);
    connect(m_refresh, &QToolButton::clicked, this, [this] { startTask(m_state, m_state->load()); });
    m_bar->addTrailing(m_refresh);
    m_favorite = PageTopBar::iconButton(u"bookmark_border"_s, u"收藏课程"_s, u"course-favorite"_s, iconColor, m_bar);
    connect(m_favorite, &QToolButton::clicked, this, [this] { startTask(m_state, m_state->favorite()); });
    m_bar->addTrailing(m_favorite);
    column->addWidget(m_bar);

    // While loading, only a centred indicator.
    m_loadingBox = new QWidget(this);
    auto* loadingColumn = new QVBoxLayout(m_loadingBox);
    m_loadingIndicator = new QProgressBar(m_loadingBox);
    m_loadingIndicator->setObjectName(u"course-loading"_s);
    // A range from 0 to 0 turns a QProgressBar into a busy indicator without a percentage. The
    // saving bar further down uses the same setting.
    m_loadingIndicator->setRange(0, 0);
    m_loadingIndicator->setMaximumWidth(220);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(m_loadingIndicator, 0, Qt::AlignCenter);
    loadingColumn->addStretch(1);
    column->addWidget(m_loadingBox, 1);

    // The local variable keeps the concrete type, needed for column() and columnLayout(); the
    // member sees the same object as a plain QScrollArea.
    auto* scroll = new CenteredColumn(880, false, this);
    m_scroll = scroll;
    m_scroll->setObjectName(u"course-body"_s);
    column->addWidget(m_scroll, 1);
    m_body = scroll->column();
    QVBoxLayout* body = scroll->columnLayout();
    body->setContentsMargins(24, 8, 24, 32);
    body->setSpacing(14);

    m_errorLabel = plainLabel(QString(), m_body, {.role = u"error"_s, .objectName = u"course-error"_s, .wrap = true});
    body->addWidget(m_errorLabel);
    m_retry = button(u"重试"_s, u"text"_s, u"course-retry"_s, m_body);
    connect(m_retry, &QPushButton::clicked, this, [this] { startTask(m_state, m_state->load()); });
    body->addWidget(m_retry, 0, Qt::AlignLeft);

    m_courseArea = new QWidget(m_body);
    auto* course = new QVBoxLayout(m_courseArea);
    course->setContentsMargins(0, 0, 0, 0);
    course->setSpacing(14);
    body->addWidget(m_courseArea);

    m_offlineNote = plainLabel(u"正在离线练习下载内容。AI、查词和媒体播放需要联网。"_s, m_courseArea,
                               {.role = u"secondary"_s, .objectName = u"course-offline-note"_s, .wrap = true});
    course->addWidget(m_offlineNote);
    m_downloadRow = new QWidget(m_courseArea);
    auto* downloadFlow = new FlowLayout(m_downloadRow, 12, 6);
    m_download = button(u"保存文字供离线练习"_s, u"outlined"_s, u"course-download"_s, m_downloadRow);
    m_download->setIcon(KorrinTheme::icon(u"download"_s, ThemeColor::primary));
    connect(m_download, &QPushButton::clicked, this, [this] { startTask(m_state, m_state->download()); });
    downloadFlow->addWidget(m_download);
    // A disabled button says nothing by itself: the store's own reason stands beside it.
    m_paidNote = plainLabel(u"付费课程暂不提供离线下载"_s, m_downloadRow,
                            {.role = u"secondary"_s, .objectName = u"course-download-paid"_s, .wrap = true});
    downloadFlow->addWidget(m_paidNote);
    course->addWidget(m_downloadRow);

    m_guestCard = new QFrame(m_courseArea);
    m_guestCard->setObjectName(u"course-guest-card"_s);
    m_guestCard->setProperty("surface", u"panel"_s);
    auto* guestColumn = new QVBoxLayout(m_guestCard);
    guestColumn->setContentsMargins(16, 12, 16, 12);
    guestColumn->addWidget(plainLabel(u"正在游客体验 · 离开页面后重新开始，登录后可保存后续学习记录。"_s, m_guestCard,
                                      {.role = u"body"_s, .wrap = true}));
    auto* guestLogin = button(u"登录保存学习记录"_s, u"text"_s, u"course-guest-login"_s, m_guestCard);
    connect(guestLogin, &QPushButton::clicked, this, [this] { startTask(m_state, m_state->login()); });
    guestColumn->addWidget(guestLogin, 0, Qt::AlignLeft);
    course->addWidget(m_guestCard);

    m_description = plainLabel(QString(), m_courseArea, {.role = u"body"_s, .objectName = u"course-description"_s, .wrap = true});
    course->addWidget(m_description);
    m_progress = plainLabel(QString(), m_courseArea, {.role = u"secondary"_s, .objectName = u"course-progress"_s});
    course->addWidget(m_progress);

    m_reviewToggle = new QToolButton(m_courseArea);
    m_reviewToggle->setObjectName(u"course-review-toggle"_s);
    m_reviewToggle->setCheckable(true);
    m_reviewToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_reviewToggle->setAutoRaise(true);
    // Whether the list is open is kept in the button's checked state and not in CourseDetailState,
    // so the toggle has to ask for the redraw itself.
    connect(m_reviewToggle, &QToolButton::toggled, this, [this] { render(); });
    course->addWidget(m_reviewToggle, 0, Qt::AlignLeft);
    m_reviewBody = new QWidget(m_courseArea);
    m_reviewBody->setObjectName(u"course-review-list"_s);
    auto* reviewColumn = new QVBoxLayout(m_reviewBody);
    reviewColumn->setContentsMargins(8, 0, 0, 0);
    reviewColumn->setSpacing(4);
    m_reviewEmpty = plainLabel(u"暂无待巩固记录，答错或使用提示后会加入这里。"_s, m_reviewBody,
                               {.role = u"secondary"_s, .objectName = u"course-review-empty"_s, .wrap = true});
    reviewColumn->addWidget(m_reviewEmpty);
    // The rows get a container of their own, so renderReview can empty the whole layout without
    // touching the empty note above or the button below.
    auto* rows = new QWidget(m_reviewBody);
    m_reviewRows = new QVBoxLayout(rows);
    m_reviewRows->setContentsMargins(0, 0, 0, 0);
    m_reviewRows->setSpacing(2);
    reviewColumn->addWidget(rows);
    m_reviewMore = button(u"显示更多"_s, u"text"_s, u"course-review-more"_s, m_reviewBody);
    connect(m_reviewMore, &QPushButton::clicked, this, [this] { m_state->showMoreReviewEntries(); });
    reviewColumn->addWidget(m_reviewMore, 0, Qt::AlignLeft);
    course->addWidget(m_reviewBody);

    m_lessonArea = new QWidget(m_courseArea);
    auto* lesson = new QVBoxLayout(m_lessonArea);
    lesson->setContentsMargins(0, 0, 0, 0);
    lesson->setSpacing(14);
    course->addWidget(m_lessonArea);

    lesson->addWidget(plainLabel(u"课时目录"_s, m_lessonArea, {.role = u"caption"_s}));
    m_lessonMenu = new QComboBox(m_lessonArea);
    m_lessonMenu->setObjectName(u"course-lesson-menu"_s);
    m_lessonMenu->setAccessibleName(u"课时目录"_s);
    // Long titles end in an ellipsis instead of widening the page.
    m_lessonMenu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_lessonMenu->setMinimumContentsLength(16);
    m_lessonMenu->view()->setTextElideMode(Qt::ElideRight);
    // activated is emitted when the user picks an entry, not when code sets the index, so
    // renderLessonMenu cannot start a lesson change by itself. The index is used directly in
    // lessons(), which relies on the menu being filled in that same order; the range check covers
    // a missing or shorter list.
    connect(m_lessonMenu, &QComboBox::activated, this, [this](int index) {
        const std::optional<CourseDetail>& detail = m_state->detail();
        if (!detail || index < 0 || index >= int(detail->lessons().size()))
            return;
        startTask(m_state, m_state->choose(detail->lessons().at(size_t(index))));
    });
    lesson->addWidget(m_lessonMenu);
    m_lessonTitle = plainLabel(QString(), m_lessonArea, {.role = u"headline"_s, .objectName = u"course-lesson-title"_s, .wrap = true});
    lesson->addWidget(m_lessonTitle);
    m_lockedNote = plainLabel(u"这个课时需要购买课程或开通适用会员。请先在网页版查看购买方式，购买后刷新本页即可继续。"_s, m_lessonArea,
                              {.role = u"secondary"_s, .objectName = u"course-locked"_s, .wrap = true});
    lesson->addWidget(m_lockedNote);
    // This box, like the one for the practice below, holds the panel's place in the column. A
    // panel made later is added to the box and so appears at the right position, not at the end of
    // the lesson.
    auto* mediaBox = new QWidget(m_lessonArea);
    m_mediaHolder = new QVBoxLayout(mediaBox);
    m_mediaHolder->setContentsMargins(0, 0, 0, 0);
    lesson->addWidget(mediaBox);
    m_generatedNote = plainLabel(u"本课时音频由 AI 生成。"_s, m_lessonArea, {.role = u"caption"_s, .objectName = u"course-generated"_s});
    lesson->addWidget(m_generatedNote);
    m_content = plainLabel(QString(), m_lessonArea, {.role = u"body"_s, .objectName = u"course-content"_s, .wrap = true});
    m_content->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    lesson->addWidget(m_content);
    auto* practiceBox = new QWidget(m_lessonArea);
    m_practiceHolder = new QVBoxLayout(practiceBox);
    m_practiceHolder->setContentsMargins(0, 0, 0, 0);
    lesson->addWidget(practiceBox);
    m_unitCounts = plainLabel(QString(), m_lessonArea, {.role = u"secondary"_s, .objectName = u"course-unit-counts"_s, .wrap = true});
    lesson->addWidget(m_unitCounts);

    auto* actions = new QWidget(m_lessonArea);
    auto* actionRow = new FlowLayout(actions, 10, 10);
    m_saveButton = button(u"保存进度"_s, u"outlined"_s, u"course-save"_s, actions);
    // The arguments are completed and quiet. This button saves progress aloud with (false, false),
    // the next one marks the lesson completed with (true, false), and the autosave timer uses
    // (false, true).
    connect(m_saveButton, &QPushButton::clicked, this, [this] { startTask(m_state, m_state->save(false, false)); });
    actionRow->addWidget(m_saveButton);
    // Created without text because render() chooses the wording from the lesson and the guest
    // state.
    m_completeButton = button(QString(), u"filled"_s, u"course-complete"_s, actions);
    connect(m_completeButton, &QPushButton::clicked, this, [this] { startTask(m_state, m_state->save(true, false)); });
    actionRow->addWidget(m_completeButton);
    m_nextButton = button(u"下一课"_s, u"text"_s, u"course-next"_s, actions);
    connect(m_nextButton, &QPushButton::clicked, this, [this] {
        if (std::shared_ptr<const CourseLesson> next = m_state->nextLesson())
            startTask(m_state, m_state->choose(std::move(next)));
    });
    actionRow->addWidget(m_nextButton);
    lesson->addWidget(actions);

    m_savingBar = new QProgressBar(m_body);
    m_savingBar->setObjectName(u"course-saving"_s);
    m_savingBar->setRange(0, 0);
    body->addWidget(m_savingBar);
    m_messageLabel = plainLabel(QString(), m_body, {.role = u"body"_s, .objectName = u"course-message"_s, .wrap = true});
    body->addWidget(m_messageLabel);
    body->addStretch(1);

    // The timer runs for the page's whole life and each tick checks whether the lesson's media is
    // playing; practice audio does not count. Its phase is not tied to playback: with the default
    // 15000 ms, media started 10 seconds after a tick is first saved about 5 seconds later.
    m_autosave = new QTimer(this);
    m_autosave->setInterval(m_env.autosaveMs);
    connect(m_autosave, &QTimer::timeout, this, [this] {
        if (m_media && m_media->playing())
            startTask(m_state, m_state->save(false, true));
    });
    m_autosave->start();
    // Only ApplicationActive is passed on as true; inactive, hidden and suspended all arrive as
    // false.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { m_state->applicationStateChanged(state == Qt::ApplicationActive); });
    // Pointer presses and wheel turns anywhere on the page count as activity.
    qApp->installEventFilter(this);
    render();
}

CourseDetailPage::~CourseDetailPage()
{
    // The state is a child object, so it still exists here and is deleted later by the base
    // destructor. Closing it in this body means it ends while the widgets and the host overrides
    // are still in place.
    m_state->close();
    // Removed before the children are destroyed, since eventFilter reads both m_state and m_body.
    qApp->removeEventFilter(this);
    m_autosave->stop();
}

// Defined here because the header only forward declares CoursePractice, and converting the
// QPointer to a plain pointer needs the complete type.
CoursePractice* CourseDetailPage::practice() const { return m_practice; }

void CourseDetailPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_watching) {
        // Once: a page not under a root yet is watched from when it gets one.
        m_watching = true;
        AppScope::watch(this, [this] { dependenciesChanged(); });
        // Takes over whatever is available right now. With no AppState above the page the call
        // returns without effect, so it does no harm when the page has no root yet.
        dependenciesChanged();
    }
}

// Being installed on the application, this sees the events of every object in the GUI thread, so
// the cheap type test comes first. Events are observed and not consumed: the base implementation
// returns false and they go on to their target. Presses on the top bar, which lies outside m_body,
// do not count.
bool CourseDetailPage::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::Wheel || type == QEvent::TabletPress) && m_state->clock()
        && watched->isWidgetType()) {
        // The cast relies on the isWidgetType() test above; the watched object can also be a
        // QWindow or another QObject.
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == m_body || m_body->isAncestorOf(widget))
            m_state->clock()->activate();
    }
    return QWidget::eventFilter(watched, event);
}

// Hands the services and the account of the surrounding scopes to the state. It runs on first show
// and again from the scope watcher, so it must stand repeated calls; once the state is closed it
// does nothing.
void CourseDetailPage::dependenciesChanged()
{
    AppState* state = AppScope::maybeOf(this);
    if (!state || m_state->closed())
        return;
    AppServices* services = ServiceScope::maybeOf(this);
    // The user id is looked up at each call of the function and not copied now, so a later login
    // is seen. If the AppState has been destroyed, the function answers with no user.
    QPointer<AppState> watched(state);
    m_state->setServices({&state->api(), services ? &services->offlineLearning() : nullptr,
                          [watched] { return watched ? watched->userId() : std::nullopt; }});
    // The account is set after the services, so whatever this call sets off already finds the API
    // and the offline store in place.
    m_state->setAccount(state->accountKey());
}

// The answer is needed at once, but leaving may involve a save and a question, which are
// asynchronous. So the first request is refused and starts leave(); while the state reports
// leaving(), a further request is let through.
bool CourseDetailPage::allowBack()
{
    if (m_state->leaving())
        return true;
    startTask(m_state, m_state->leave());
    return false;
}

// Called by the state and, through onAudioStart, by the practice before its own sound. Any
// exception from the player ends here, so awaiting this task does not fail because of it.
QCoro::Task<void> CourseDetailPage::pauseMedia()
{
    QPointer<CourseMedia> media = m_media;
    if (!media)
        co_return;
    try {
        auto pausing = media->pause();
        co_await std::move(pausing);
    } catch (...) {
        // A player that cannot pause has nothing playing to save.
    }
}

// The counterpart of pauseMedia, used by the state and when the lesson's media starts. There is no
// catch here, so an exception from stopAudio() reaches whoever awaits this task.
QCoro::Task<void> CourseDetailPage::stopPracticeAudio()
{
    QPointer<CoursePractice> practice = m_practice;
    if (!practice)
        co_return;
    auto stopping = practice->stopAudio();
    co_await std::move(stopping);
}

// Zero means either the very beginning or no media panel; a caller cannot tell the two apart from
// this value.
qint64 CourseDetailPage::mediaPosition() const
{
    return m_media ? m_media->position() : 0;
}

QCoro::Task<bool> CourseDetailPage::confirmLeave()
{
    // The dialog is a child of the page and can be destroyed while the question is open. The
    // QPointer is then null, and the cleanup after the await is skipped.
    QPointer<MessageDialog> dialog = new MessageDialog(u"进度尚未保存"_s, this);
    dialog->setObjectName(u"course-leave-dialog"_s);
    dialog->addLine(u"网络请求未完成。可留在课程重试，也可返回列表。"_s);
    QPushButton* stay = dialog->addButton(u"留在课程"_s, 0, u"course-leave-stay"_s);
    QPushButton* go = dialog->addButton(u"返回列表"_s, 1, u"course-leave-go"_s, MessageDialog::Variant::filled);
    // Enter keeps the learner in the course: leaving without the progress saved is a choice made
    // on purpose.
    go->setDefault(false);
    stay->setDefault(true);
    stay->setFocus();
    auto asking = dialog->ask();
    const int answer = co_await std::move(asking);
    if (dialog)
        dialog->deleteLater();
    // Only the value 1, given to the button that returns to the list, means leaving. Any other
    // result keeps the learner in the course.
    co_return answer == 1;
}

// Shows the login page and resumes when pushAndWait completes. It reports neither success nor
// failure, so the caller has to look at the account itself. Without a navigator it returns at
// once.
QCoro::Task<void> CourseDetailPage::signIn()
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<Navigator> nav(navigator);
    // The callback may run after the navigator is gone, so it holds a QPointer and checks it
    // before popping.
    auto* page = new LoginPage([nav] {
        if (nav)
            nav->pop();
    });
    auto waiting = navigator->pushAndWait(page);
    co_await std::move(waiting);
}

void CourseDetailPage::closePage()
{
    if (Navigator* navigator = Navigator::of(this))
        navigator->popPage(this);
}

// Replaces the panels for the lesson now shown. m_lessonMedia is whatever widget was made; m_media
// is the same widget when it is a CourseMedia, and otherwise null.
void CourseDetailPage::renewPanels()
{
    // Deleted at once and not with deleteLater, so the old panel is gone before a new one is
    // built. Deleting a null pointer does nothing, and a deleted widget leaves its layout by
    // itself.
    delete m_lessonMedia;
    m_lessonMedia = nullptr;
    m_media = nullptr;
    // Done before the early returns below, so a lesson without any media still gets its practice.
    renewPractice();
    const std::shared_ptr<const CourseLesson> lesson = m_state->lesson();
    ApiClient* api = m_state->api();
    if (!lesson || !api)
        return;
    AppServices* services = ServiceScope::maybeOf(this);
    LessonMediaContext context;
    context.baseUrl = api->baseUrl();
    context.network = services ? &services->network() : nullptr;
    context.media = m_env.media;
    // An image lesson without network services gets no panel. Other kinds go on with a null
    // network in the context.
    if (!context.network && lesson->kind == u"image")
        return;
    QWidget* media = createLessonMedia(*lesson, m_state->offline(), context, this);
    if (!media)
        return;
    m_lessonMedia = media;
    m_mediaHolder->addWidget(media);
    if (auto* panel = qobject_cast<CourseMedia*>(media)) {
        m_media = panel;
        connect(&panel->state(), &CourseMediaState::positionReported, m_state, &CourseDetailState::setPositionSeconds);
        // Media and practice audio take turns: starting the media stops the practice. m_practice
        // is read when the signal arrives, because a review entry can replace the practice while
        // this media panel stays.
        connect(&panel->state(), &CourseMediaState::started, this, [this] {
            if (m_practice)
                startTask(this, stopPracticeAudio());
        });
    }
}

// Builds a new practice from the state's current configuration. The old one is removed first, so a
// configuration without units leaves the lesson with no practice at all.
void CourseDetailPage::renewPractice()
{
    delete m_practice;
    m_practice = nullptr;
    CoursePracticeConfig config = m_state->practiceConfig();
    if (config.units.isEmpty())
        return;
    QPointer<CourseDetailPage> self(this);
    // The other half of taking turns: the practice receives this function to have the lesson's
    // media paused for its own audio. Once the page is gone it does nothing.
    config.onAudioStart = [self]() -> QCoro::Task<void> {
        if (self)
            co_await self->pauseMedia();
    };
    // An environment supplied by the caller wins, then the platform's default; with neither, it
    // stays default-constructed. The supplied one is copied from m_env, not moved, because this
    // method runs again for later lessons and review entries.
    SentenceListeningEnvironment listening;
    if (m_env.listening) {
        listening = *m_env.listening;
    } else if (AppServices* services = ServiceScope::maybeOf(this)) {
        listening = SentenceListeningCard::defaultEnvironment(services->platform());
    }
    m_practice = new CoursePractice(std::move(config), std::move(listening), this);
    const CoursePracticeState* practice = &m_practice->state();
    // Results flow from the practice into the state, not into the page. A grade or a busy change
    // becomes visible when the state announces the change and render() runs.
    connect(practice, &CoursePracticeState::answerGraded, m_state, &CourseDetailState::applyGrade);
    connect(practice, &CoursePracticeState::busyChanged, m_state, &CourseDetailState::setPracticeBusy);
    connect(practice, &CoursePracticeState::loginRequested, m_state, [this] { startTask(m_state, m_state->login()); });
    m_practiceHolder->addWidget(m_practice);
}

// Draws the review section from the state. The heading counts all entries, while the rows stop at
// the state's review limit.
void CourseDetailPage::renderReview()
{
    const std::vector<CourseReviewEntry> entries = m_state->reviewEntries();
    const int count = int(entries.size());
    m_reviewToggle->setText(u"错题与提示复习 · %1 项"_s.arg(count));
    m_reviewToggle->setIcon(KorrinTheme::icon(m_reviewToggle->isChecked() ? u"expand_less"_s : u"expand_more"_s));
    m_reviewBody->setVisible(m_reviewToggle->isChecked());
    m_reviewEmpty->setVisible(count == 0);
    const bool enabled = !m_state->saving() && !m_state->practiceBusy();
    const int shown = std::min(count, m_state->reviewLimit());
    // The key sums up what the rows depend on. Two entries labelled "a" and "b" with clicks
    // allowed give "2|1|a\nb\n". As long as it is unchanged the rows are kept, since render() runs
    // often and rebuilding would take keyboard focus from a row.
    QString key = u"%1|%2|"_s.arg(shown).arg(enabled);
    for (int i = 0; i < shown; ++i)
        key += entries[size_t(i)].label() + QLatin1Char('\n');
    if (key != m_reviewShownKey) {
        m_reviewShownKey = key;
        // takeAt hands over the layout item, and deleting that item does not delete its widget, so
        // both are deleted.
        while (QLayoutItem* item = m_reviewRows->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (int i = 0; i < shown; ++i) {
            const CourseReviewEntry& entry = entries[size_t(i)];
            QPushButton* row = reviewRow(entry.label(), m_reviewRows->parentWidget());
            row->setEnabled(enabled);
            // The entry is captured by value because the vector is local and no longer exists when
            // the row is clicked.
            connect(row, &QPushButton::clicked, this, [this, entry] { startTask(m_state, m_state->review(entry)); });
            m_reviewRows->addWidget(row);
        }
    }
    // With 12 entries and a limit of 10, ten rows are drawn and this button shows; with exactly 10
    // it is hidden.
    m_reviewMore->setVisible(count > m_state->reviewLimit());
}

// Needs a loaded course, as it dereferences detail() unchecked; render() calls it after testing
// for both course and lesson.
void CourseDetailPage::renderLessonMenu()
{
    const auto& lessons = m_state->detail()->lessons();
    QStringList entries;
    for (const auto& lesson : lessons)
        entries.append(lessonEntry(*lesson));
    QStringList current;
    for (int i = 0; i < m_lessonMenu->count(); ++i)
        current.append(m_lessonMenu->itemText(i));
    // Refilled only when some text differs, so an ordinary redraw does not disturb an open list.
    if (current != entries) {
        const QSignalBlocker blocker(m_lessonMenu);
        m_lessonMenu->clear();
        m_lessonMenu->addItems(entries);
    }
    // Compares shared pointers, so the lesson must be the very object held in the list; an equal
    // copy is not found. Without a match the index is -1 and the menu shows no selection.
    const auto at = std::find(lessons.begin(), lessons.end(), m_state->lesson());
    const int index = at == lessons.end() ? -1 : int(at - lessons.begin());
    // Also needed after a refill, because adding items to an empty combo box selects the first.
    // For the third lesson the index goes from 0 back to 2. It likewise undoes a pick that the
    // state did not follow.
    if (m_lessonMenu->currentIndex() != index) {
        const QSignalBlocker blocker(m_lessonMenu);
        m_lessonMenu->setCurrentIndex(index);
    }
    m_lessonMenu->setEnabled(!m_state->saving() && !m_state->practiceBusy());
}

// Redraws the whole page from the state and starts no request, so it can be called at any time
// after construction. Each visibility and enabled flag is set in both directions, because widgets
// persist between courses and lessons and would otherwise keep an old value.
void CourseDetailPage::render()
{
    const CourseDetailState& s = *m_state;
    const bool saving = s.saving();
    const bool practiceBusy = s.practiceBusy();
    const bool hasCourse = s.detail().has_value();
    m_bar->titleLabel()->setText(hasCourse ? s.detail()->title() : u"课程详情"_s);
    m_refresh->setEnabled(!saving && !practiceBusy);
    const bool favourite = hasCourse && s.detail()->isFavorite();
    m_favorite->setIcon(icons::icon(favourite ? u"bookmark"_s : u"bookmark_border"_s, KorrinTheme::current().shell.topBarIcon));
    const QString favouriteText = s.guest() ? u"登录收藏课程"_s : favourite ? u"取消收藏课程"_s : u"收藏课程"_s;
    m_favorite->setToolTip(favouriteText);
    m_favorite->setAccessibleName(favouriteText);
    m_favorite->setEnabled(!saving);

    m_loadingBox->setVisible(s.loading());
    m_scroll->setVisible(!s.loading());

    setNoticeLine(m_errorLabel, s.error());
    // Offered when there is nothing else to show. With a course on screen an error leaves the
    // content in place, and the refresh button in the bar repeats the load.
    m_retry->setVisible(s.error().has_value() && !hasCourse);

    m_courseArea->setVisible(hasCourse);
    if (hasCourse) {
        const CourseDetail& detail = *s.detail();
        m_offlineNote->setVisible(s.offline());
        // For a paid course the row stays visible with the button disabled and the note beside it;
        // guests and offline learners do not see the row.
        const bool paid = detail.priceCents() > 0;
        m_downloadRow->setVisible(!s.guest() && !s.offline());
        m_download->setEnabled(!saving && !paid);
        m_paidNote->setVisible(paid);
        m_guestCard->setVisible(s.guest());
        const QString description = detail.description();
        m_description->setText(description);
        m_description->setVisible(!description.isEmpty());
        const auto& lessons = detail.lessons();
        m_progress->setText(u"已完成 %1 / %2 课时"_s.arg(s.completedLessons()).arg(lessons.size()));
        renderReview();

        const CourseLesson* lesson = s.lesson().get();
        m_lessonArea->setVisible(lesson != nullptr);
        if (lesson) {
            renderLessonMenu();
            m_lessonTitle->setText(lesson->title);
            m_lockedNote->setVisible(lesson->locked);
            m_generatedNote->setVisible(lesson->mediaGenerated);
            m_content->setText(lesson->content);
            m_content->setVisible(!lesson->content.isEmpty());
            const auto& units = lesson->units;
            m_unitCounts->setVisible(!units.empty());
            if (!units.empty()) {
                // Counts the units completed in one practice mode. The modes are counted
                // separately, so one unit can add to all three numbers.
                const auto count = [&units](PracticeMode mode) {
                    return std::count_if(units.begin(), units.end(), [mode](const CourseUnit& u) { return u.completed(mode); });
                };
                const qsizetype n = qsizetype(units.size());
                // arg() fills the lowest remaining number first and replaces every occurrence of
                // it, so the total, passed last, lands in all three %4 places. With 8 units and 5,
                // 3 and 0 completed, the line reads 5 / 8, 3 / 8 and 0 / 8.
                m_unitCounts->setText(u"组句独立答对 %1 / %4 · 中译英独立答对 %2 / %4 · 听写独立答对 %3 / %4"_s
                                          .arg(count(PracticeMode::order))
                                          .arg(count(PracticeMode::typing))
                                          .arg(count(PracticeMode::dictation))
                                          .arg(n));
            }
            m_saveButton->setVisible(lesson->playsMedia() && !lesson->locked);
            m_saveButton->setEnabled(!saving);
            // Completion is tested before the guest state, so a guest who has finished the lesson
            // sees it as completed, and the button is disabled below.
            m_completeButton->setText(lesson->completed ? u"本课已完成"_s : s.guest() ? u"完成本课体验"_s : u"完成本课"_s);
            m_completeButton->setEnabled(!saving && !practiceBusy && !lesson->completed && !lesson->locked);
            // Hidden on the last lesson, which is recognised by object identity and not by its
            // title or id.
            m_nextButton->setVisible(!lessons.empty() && lessons.back().get() != lesson);
            m_nextButton->setEnabled(!saving && !practiceBusy);
        }
    }
    m_savingBar->setVisible(saving);
    setNoticeLine(m_messageLabel, s.message());
}
