#include "gui/courses/course_detail_page.h"

#include "core/app/app_services.h"
#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/base/task.h"
#include "core/courses/course_media_url.h"
#include "core/courses/offline_learning_store.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"
#include "core/session/app_state.h"
#include "gui/courses/course_practice.h"
#include "gui/courses/lesson_media.h"
#include "gui/courses/sentence_listening_card.h"
#include "gui/session/app_scope.h"
#include "gui/session/login_page.h"
#include "gui/ui/centered_column.h"
#include "gui/ui/flow_layout.h"
#include "gui/ui/icons.h"
#include "gui/ui/message_dialog.h"
#include "gui/ui/page_top_bar.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/service_scope.h"
#include "gui/ui/theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoro/QCoroTimer>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;
namespace text = course_page_text;

namespace {

constexpr qint64 maxPositionSeconds = 86400;
constexpr int reviewPage = 50;

QPushButton* button(const QString& label, const QString& variant, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(plainButtonText(label), parent);
    b->setObjectName(name);
    b->setProperty("variant", variant);
    return b;
}

// The screen has drawn its next frame: the event loop has turned once.
QCoro::Task<void> nextFrame()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

bool isMediaKind(const CourseLesson& lesson) { return lesson.kind == u"audio" || lesson.kind == u"video"; }

QString lessonEntry(const CourseLesson& lesson)
{
    const QString mark = lesson.locked ? u"🔒 "_s : lesson.completed ? u"✓ "_s : QString();
    return mark + lesson.chapterTitle + u" · "_s + lesson.title;
}

} // namespace

CourseDetailPage::CourseDetailPage(qint64 courseId, CourseDetailEnvironment environment, QWidget* parent)
    : QWidget(parent), m_courseId(courseId), m_env(std::move(environment))
{
    setObjectName(u"course-detail-page"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_bar = new PageTopBar(u"课程详情"_s, true, this);
    const QColor iconColor = KorrinTheme::current().shell.topBarIcon;
    m_refresh = PageTopBar::iconButton(u"refresh"_s, u"刷新课程"_s, u"course-refresh"_s, iconColor, m_bar);
    connect(m_refresh, &QToolButton::clicked, this, [this] { startTask(this, load()); });
    m_bar->addTrailing(m_refresh);
    m_favorite = PageTopBar::iconButton(u"bookmark_border"_s, u"收藏课程"_s, u"course-favorite"_s, iconColor, m_bar);
    connect(m_favorite, &QToolButton::clicked, this, [this] { startTask(this, favorite()); });
    m_bar->addTrailing(m_favorite);
    column->addWidget(m_bar);

    // While loading, only a centred indicator.
    m_loadingBox = new QWidget(this);
    auto* loadingColumn = new QVBoxLayout(m_loadingBox);
    m_loadingIndicator = new QProgressBar(m_loadingBox);
    m_loadingIndicator->setObjectName(u"course-loading"_s);
    m_loadingIndicator->setRange(0, 0);
    m_loadingIndicator->setMaximumWidth(220);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(m_loadingIndicator, 0, Qt::AlignCenter);
    loadingColumn->addStretch(1);
    column->addWidget(m_loadingBox, 1);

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
    connect(m_retry, &QPushButton::clicked, this, [this] { startTask(this, load()); });
    body->addWidget(m_retry, 0, Qt::AlignLeft);

    m_courseArea = new QWidget(m_body);
    auto* course = new QVBoxLayout(m_courseArea);
    course->setContentsMargins(0, 0, 0, 0);
    course->setSpacing(14);
    body->addWidget(m_courseArea);

    m_offlineNote = plainLabel(u"正在离线练习下载内容。AI、查词和媒体播放需要联网。"_s, m_courseArea,
                               {.role = u"secondary"_s, .objectName = u"course-offline-note"_s, .wrap = true});
    course->addWidget(m_offlineNote);
    m_download = button(u"保存文字供离线练习"_s, u"outlined"_s, u"course-download"_s, m_courseArea);
    m_download->setIcon(KorrinTheme::icon(u"download"_s, ThemeColor::primary));
    connect(m_download, &QPushButton::clicked, this, [this] { startTask(this, download()); });
    course->addWidget(m_download, 0, Qt::AlignLeft);

    m_guestCard = new QFrame(m_courseArea);
    m_guestCard->setObjectName(u"course-guest-card"_s);
    m_guestCard->setProperty("surface", u"panel"_s);
    auto* guestColumn = new QVBoxLayout(m_guestCard);
    guestColumn->setContentsMargins(16, 12, 16, 12);
    guestColumn->addWidget(plainLabel(u"正在游客体验 · 离开页面后重新开始，登录后可保存后续学习记录。"_s, m_guestCard,
                                      {.role = u"body"_s, .wrap = true}));
    auto* guestLogin = button(u"登录保存学习记录"_s, u"text"_s, u"course-guest-login"_s, m_guestCard);
    connect(guestLogin, &QPushButton::clicked, this, [this] { startTask(this, login()); });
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
    auto* rows = new QWidget(m_reviewBody);
    m_reviewRows = new QVBoxLayout(rows);
    m_reviewRows->setContentsMargins(0, 0, 0, 0);
    m_reviewRows->setSpacing(2);
    reviewColumn->addWidget(rows);
    m_reviewMore = button(u"显示更多"_s, u"text"_s, u"course-review-more"_s, m_reviewBody);
    connect(m_reviewMore, &QPushButton::clicked, this, [this] {
        m_reviewLimit += reviewPage;
        render();
    });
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
    connect(m_lessonMenu, &QComboBox::activated, this, [this](int index) {
        if (!m_detail || index < 0 || index >= int(m_detail->lessons().size()))
            return;
        startTask(this, choose(m_detail->lessons().at(size_t(index))));
    });
    lesson->addWidget(m_lessonMenu);
    m_lessonTitle = plainLabel(QString(), m_lessonArea, {.role = u"headline"_s, .objectName = u"course-lesson-title"_s, .wrap = true});
    lesson->addWidget(m_lessonTitle);
    m_lockedNote = plainLabel(u"这个课时需要购买课程或开通适用会员。请先在网页版查看购买方式，购买后刷新本页即可继续。"_s, m_lessonArea,
                              {.role = u"secondary"_s, .objectName = u"course-locked"_s, .wrap = true});
    lesson->addWidget(m_lockedNote);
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
    connect(m_saveButton, &QPushButton::clicked, this, [this] { startTask(this, save(false, false)); });
    actionRow->addWidget(m_saveButton);
    m_completeButton = button(QString(), u"filled"_s, u"course-complete"_s, actions);
    connect(m_completeButton, &QPushButton::clicked, this, [this] { startTask(this, save(true, false)); });
    actionRow->addWidget(m_completeButton);
    m_nextButton = button(u"下一课"_s, u"text"_s, u"course-next"_s, actions);
    connect(m_nextButton, &QPushButton::clicked, this, [this] {
        if (!m_detail || !m_lesson)
            return;
        const auto& lessons = m_detail->lessons();
        const auto at = std::find(lessons.begin(), lessons.end(), m_lesson);
        if (at != lessons.end() && at + 1 != lessons.end())
            startTask(this, choose(*(at + 1)));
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

    m_autosave = new QTimer(this);
    m_autosave->setInterval(m_env.autosaveMs);
    connect(m_autosave, &QTimer::timeout, this, &CourseDetailPage::autosave);
    m_autosave->start();
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &CourseDetailPage::applicationStateChanged);
    // Pointer presses and wheel turns anywhere on the page count as activity.
    qApp->installEventFilter(this);
    render();
}

CourseDetailPage::~CourseDetailPage()
{
    m_closed = true;
    ++m_generation;
    qApp->removeEventFilter(this);
    m_autosave->stop();
    if (m_clock)
        m_clock->dispose();
}

CoursePractice* CourseDetailPage::practice() const { return m_practice; }

AppState* CourseDetailPage::appState() const { return AppScope::maybeOf(this); }

void CourseDetailPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_watching) {
        m_watching = AppScope::watch(this, [this] { dependenciesChanged(); }) != nullptr;
        dependenciesChanged();
    }
}

bool CourseDetailPage::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::Wheel || type == QEvent::TabletPress) && m_clock
        && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget == m_body || m_body->isAncestorOf(widget))
            m_clock->activate();
    }
    return QWidget::eventFilter(watched, event);
}

void CourseDetailPage::dependenciesChanged()
{
    AppState* state = appState();
    if (!state || m_closed)
        return;
    m_api = &state->api();
    if (!m_clock) {
        LearningStudyClock::Hooks hooks = m_env.clock;
        QPointer<CourseDetailPage> self(this);
        hooks.isActive = [self] {
            if (!self || !self->isVisible() || !self->m_resumed || QApplication::activeModalWidget())
                return false;
            const Navigator* navigator = Navigator::of(self);
            return !navigator || navigator->top() == self;
        };
        hooks.isPlaying = [self] {
            return self && ((self->m_media && self->m_media->playing()) || (self->m_practice && self->m_practice->audioPlaying()));
        };
        m_clock = new LearningStudyClock(*m_api, std::move(hooks), this);
    }
    const QString key = state->accountKey();
    if (key == m_accountKey)
        return;
    m_accountKey = key;
    m_guest = key == u"guest";
    m_detail.reset();
    m_lesson.reset();
    m_practiceBusy = false;
    // A download or favourite change of the old account ends unseen; its flag must not lock the
    // new account's controls.
    m_saving = false;
    m_clock->configure(std::nullopt);
    startTask(this, load());
}

QString CourseDetailPage::resolvedMediaUrl(const CourseLesson& lesson) const
{
    if (!m_api)
        return {};
    const std::optional<QUrl> url = resolveCourseMediaUrl(m_api->baseUrl(), lesson.mediaUrl);
    return url ? url->toString() : QString();
}

QCoro::Task<void> CourseDetailPage::load()
{
    if (!m_api)
        co_return;
    QPointer<CourseDetailPage> self(this);
    const int generation = ++m_generation;
    m_loading = true;
    m_error.reset();
    m_offline = false;
    render();

    std::optional<CourseDetail> course;
    std::exception_ptr failure;
    bool reachedService = false;
    try {
        ApiRequestOptions options;
        options.authenticated = !m_guest;
        const QString path = (m_guest ? u"/api/v1/public/courses/%1"_s : u"/api/v1/courses/%1"_s).arg(m_courseId);
        auto asking = m_api->request(path, options);
        const json::Document answer = co_await std::move(asking);
        course = CourseDetail::fromJson(answer);
    } catch (const ApiException&) {
        failure = std::current_exception();
        reachedService = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_closed || generation != m_generation)
        co_return;

    bool offlineCopy = false;
    if (!course && !m_guest && !reachedService) {
        const AppState* state = appState();
        AppServices* services = ServiceScope::maybeOf(this);
        const std::optional<qint64> userId = state ? state->userId() : std::nullopt;
        if (userId && services) {
            try {
                auto reading = services->offlineLearning().cached(*userId, m_courseId);
                std::optional<CourseDetail> cached = co_await std::move(reading);
                if (!self || m_closed || generation != m_generation)
                    co_return;
                if (cached) {
                    course = std::move(cached);
                    offlineCopy = true;
                }
            } catch (...) {
                // The first failure is the one to tell.
            }
        }
    }

    if (course) {
        const auto& lessons = course->lessons();
        const std::optional<qint64> resume = json::integer(json::member(course->course(), "resume_lesson_id"));
        auto chosen = std::find_if(lessons.begin(), lessons.end(), [&](const auto& l) { return resume && l->id == *resume; });
        if (chosen == lessons.end())
            chosen = std::find_if(lessons.begin(), lessons.end(), [](const auto& l) { return !l->completed && !l->locked; });
        if (chosen == lessons.end())
            chosen = lessons.begin();
        m_detail = std::move(course);
        m_offline = offlineCopy;
        m_lesson = chosen == lessons.end() ? nullptr : *chosen;
        m_reviewEntry.reset();
        m_positionSeconds = m_lesson ? m_lesson->positionSeconds : 0;
        renewPanels();
        configureClock();
    } else {
        m_error = errorMessage(failure);
    }
    m_loading = false;
    render();
}

QCoro::Task<bool> CourseDetailPage::save(bool completed, bool quiet)
{
    if (!m_lesson || m_saving)
        co_return false;
    const std::shared_ptr<CourseLesson> lesson = m_lesson;
    if (lesson->locked)
        co_return true;
    if (m_offline) {
        if (!quiet) {
            m_message = text::offlineSaveOnly;
            render();
        }
        co_return true;
    }
    const qint64 position = std::clamp<qint64>(std::max(m_positionSeconds, m_media ? m_media->position() : 0), 0,
                                               maxPositionSeconds);
    const int generation = m_generation;
    if (m_guest) {
        lesson->positionSeconds = std::max(lesson->positionSeconds, position);
        if (completed)
            lesson->completed = true;
        if (!quiet)
            m_message = text::guestKeptHere;
        render();
        co_return true;
    }
    if (!m_api)
        co_return false;

    m_saving = true;
    m_error.reset();
    render();
    QPointer<CourseDetailPage> self(this);
    bool saved = false;
    std::exception_ptr failure;
    try {
        json::Writer body;
        body.beginObject().field("position_seconds", position).field("completed", completed).endObject();
        const QString path = u"/api/v1/courses/%1/lessons/%2/progress"_s.arg(m_courseId).arg(lesson->id);
        auto posting = m_api->post(path, body.bytes(), {}, false);
        const json::Document answer = co_await std::move(posting);
        if (self && !m_closed && generation == m_generation) {
            const std::optional<qint64> stored = answer.IsObject() ? json::integer(json::member(answer, "position_seconds"))
                                                                   : std::nullopt;
            if (!stored)
                throw FormatError(u"进度保存的回应格式不正确"_s);
            lesson->positionSeconds = *stored;
            lesson->completed = json::isTrue(json::member(answer, "completed"));
            if (!quiet)
                m_message = completed ? text::lessonCompleted : text::progressSaved;
            saved = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (failure && !m_closed && generation == m_generation)
        m_error = errorMessage(failure);
    if (!m_closed)
        m_saving = false;
    render();
    co_return saved;
}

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

QCoro::Task<void> CourseDetailPage::stopPracticeAudio()
{
    QPointer<CoursePractice> practice = m_practice;
    if (!practice)
        co_return;
    auto stopping = practice->stopAudio();
    co_await std::move(stopping);
}

QCoro::Task<bool> CourseDetailPage::silence()
{
    QPointer<CourseDetailPage> self(this);
    co_await pauseMedia();
    if (!self || m_closed)
        co_return false;
    co_await stopPracticeAudio();
    co_return self && !m_closed;
}

QCoro::Task<void> CourseDetailPage::choose(std::shared_ptr<CourseLesson> lesson)
{
    if (m_saving || m_practiceBusy || !lesson || lesson == m_lesson)
        co_return;
    QPointer<CourseDetailPage> self(this);
    const bool shown = co_await silence();
    if (!self || !shown)
        co_return;
    const bool saved = co_await save(false, true);
    if (!self || m_closed || !saved)
        co_return;
    m_lesson = lesson;
    m_reviewEntry.reset();
    m_positionSeconds = lesson->positionSeconds;
    m_message.reset();
    renewPanels();
    render();
    configureClock();
    co_await nextFrame();
    if (!self || m_closed)
        co_return;
    // Stores the new lesson's position on the service.
    co_await save(false, true);
}

void CourseDetailPage::configureClock()
{
    if (!m_clock)
        return;
    bool numeric = false;
    const qint64 account = m_accountKey ? m_accountKey->toLongLong(&numeric) : 0;
    if (!m_guest && !m_offline && numeric && m_lesson && !m_lesson->locked)
        m_clock->configure(LearningClockTarget{m_courseId, account, m_lesson->id});
    else
        m_clock->configure(std::nullopt);
}

bool CourseDetailPage::allowBack()
{
    if (m_leaving)
        return true;
    startTask(this, leave());
    return false;
}

QCoro::Task<void> CourseDetailPage::leave()
{
    if (m_saving || m_practiceBusy || m_leaving)
        co_return;
    QPointer<CourseDetailPage> self(this);
    const bool shown = co_await silence();
    if (!self || !shown)
        co_return;
    bool saved = true;
    if (m_lesson) {
        saved = co_await save(false, true);
        if (!self)
            co_return;
    }
    if (!saved) {
        QPointer<MessageDialog> dialog = new MessageDialog(u"进度尚未保存"_s, this);
        dialog->setObjectName(u"course-leave-dialog"_s);
        dialog->addLine(u"网络请求未完成。可留在课程重试，也可返回列表。"_s);
        dialog->addButton(u"留在课程"_s, 0, u"course-leave-stay"_s);
        dialog->addButton(u"返回列表"_s, 1, u"course-leave-go"_s, MessageDialog::Variant::filled);
        auto asking = dialog->ask();
        const int answer = co_await std::move(asking);
        if (dialog)
            dialog->deleteLater();
        if (!self || m_closed || answer != 1)
            co_return;
    }
    m_leaving = true;
    render();
    co_await nextFrame();
    if (!self)
        co_return;
    if (Navigator* navigator = Navigator::of(this))
        navigator->popPage(this);
}

QCoro::Task<void> CourseDetailPage::favorite()
{
    if (m_guest) {
        co_await login();
        co_return;
    }
    if (m_saving || !m_detail || !m_api)
        co_return;
    QPointer<CourseDetailPage> self(this);
    CourseDetail detail = *m_detail;
    m_saving = true;
    render();
    try {
        json::Writer body;
        body.beginObject().field("favorite", !detail.isFavorite()).endObject();
        auto posting = m_api->post(u"/api/v1/courses/%1/favorite"_s.arg(m_courseId), body.bytes(), {}, false);
        const json::Document answer = co_await std::move(posting);
        if (self && !m_closed)
            detail.setFavorite(answer.IsObject() && json::isTrue(json::member(answer, "favorite")));
    } catch (...) {
        if (self && !m_closed)
            m_error = errorMessage(std::current_exception());
    }
    if (!self || m_closed)
        co_return;
    m_saving = false;
    render();
}

QCoro::Task<void> CourseDetailPage::download()
{
    AppState* state = appState();
    AppServices* services = ServiceScope::maybeOf(this);
    if (m_guest || !m_detail || m_offline || m_saving || !state || !services)
        co_return;
    const std::optional<qint64> userId = state->userId();
    if (!userId)
        co_return;
    QPointer<CourseDetailPage> self(this);
    const int generation = m_generation;
    m_saving = true;
    render();
    try {
        auto saving = services->offlineLearning().saveCourse(*userId, *m_detail);
        co_await std::move(saving);
        if (self && !m_closed && generation == m_generation)
            m_message = text::downloaded;
    } catch (const StateError& refused) {
        if (self && !m_closed && generation == m_generation)
            m_error = refused.message();
    } catch (...) {
        if (self && !m_closed && generation == m_generation)
            m_error = errorMessage(std::current_exception());
    }
    if (!self || m_closed || generation != m_generation)
        co_return;
    m_saving = false;
    render();
}

QCoro::Task<void> CourseDetailPage::review(CourseReviewEntry entry)
{
    if (m_saving || m_practiceBusy)
        co_return;
    QPointer<CourseDetailPage> self(this);
    if (entry.lesson != m_lesson) {
        co_await choose(entry.lesson);
        if (!self)
            co_return;
    }
    if (m_closed || entry.lesson != m_lesson)
        co_return;
    co_await stopPracticeAudio();
    if (!self || m_closed)
        co_return;
    m_reviewEntry = entry;
    ++m_reviewSerial;
    renewPractice();
    render();
}

QCoro::Task<void> CourseDetailPage::login()
{
    QPointer<CourseDetailPage> self(this);
    const bool shown = co_await silence();
    if (!self || !shown)
        co_return;
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<Navigator> nav(navigator);
    // The sign-in changes the account key, which reloads the course.
    auto* page = new LoginPage([nav] {
        if (nav)
            nav->pop();
    });
    auto waiting = navigator->pushAndWait(page);
    co_await std::move(waiting);
}

void CourseDetailPage::applicationStateChanged(Qt::ApplicationState state)
{
    m_resumed = state == Qt::ApplicationActive;
    if (m_resumed) {
        if (m_clock)
            m_clock->resume();
    } else {
        startTask(this, save(false, true));
    }
}

void CourseDetailPage::autosave()
{
    if (m_media && m_media->playing())
        startTask(this, save(false, true));
}

void CourseDetailPage::renewPanels()
{
    delete m_lessonMedia;
    m_lessonMedia = nullptr;
    m_media = nullptr;
    renewPractice();
    const CourseLesson* lesson = m_lesson.get();
    if (!lesson || !m_api)
        return;
    AppServices* services = ServiceScope::maybeOf(this);
    LessonMediaContext context;
    context.baseUrl = m_api->baseUrl();
    context.network = services ? &services->network() : nullptr;
    context.media = m_env.media;
    if (!context.network && lesson->kind == u"image")
        return;
    QWidget* media = createLessonMedia(*lesson, m_offline, context, this);
    if (!media)
        return;
    m_lessonMedia = media;
    m_mediaHolder->addWidget(media);
    if (auto* panel = qobject_cast<CourseMedia*>(media)) {
        m_media = panel;
        connect(&panel->state(), &CourseMediaState::positionReported, this, [this](qint64 seconds) { m_positionSeconds = seconds; });
        connect(&panel->state(), &CourseMediaState::started, this, [this] {
            if (m_practice)
                startTask(this, stopPracticeAudio());
        });
    }
}

void CourseDetailPage::renewPractice()
{
    delete m_practice;
    m_practice = nullptr;
    const std::shared_ptr<CourseLesson> lesson = m_lesson;
    if (!lesson || lesson->units.empty() || !m_api)
        return;
    AppState* state = appState();
    CoursePracticeConfig config;
    config.client = m_api;
    config.courseId = m_courseId;
    for (const auto& unit : lesson->units)
        config.units.append(unit);
    config.guest = m_guest;
    QPointer<CourseDetailPage> self(this);
    config.onChanged = [self] {
        if (self)
            self->render();
    };
    config.onLogin = [self] {
        if (self)
            startTask(self.data(), self->login());
    };
    config.onBusy = [self](bool busy) {
        if (self && !self->m_closed) {
            self->m_practiceBusy = busy;
            self->render();
        }
    };
    if (!m_offline && isMediaKind(*lesson)) {
        const QString url = resolvedMediaUrl(*lesson);
        if (!url.isEmpty())
            config.mediaUrl = url;
    }
    if (m_reviewEntry) {
        config.initialMode = m_reviewEntry->mode;
        config.initialUnitId = m_reviewEntry->unit ? std::optional<qint64>(m_reviewEntry->unit->id) : std::nullopt;
    }
    config.onAudioStart = [self]() -> QCoro::Task<void> {
        if (self)
            co_await self->pauseMedia();
    };
    AppServices* services = ServiceScope::maybeOf(this);
    if (state) {
        config.offlineStore = services ? &services->offlineLearning() : nullptr;
        if (m_offline)
            config.offlineUserId = state->userId();
        QPointer<AppState> watched(state);
        config.currentUserId = [watched] { return watched ? watched->userId() : std::nullopt; };
    }
    SentenceListeningEnvironment listening;
    if (m_env.listening) {
        listening = *m_env.listening;
    } else if (services) {
        listening = SentenceListeningCard::defaultEnvironment(services->platform());
    }
    m_practice = new CoursePractice(std::move(config), std::move(listening), this);
    m_practiceHolder->addWidget(m_practice);
}

void CourseDetailPage::renderReview()
{
    const std::vector<CourseReviewEntry> entries = m_detail ? courseReviewEntries(*m_detail) : std::vector<CourseReviewEntry>{};
    const int count = int(entries.size());
    m_reviewToggle->setText(u"错题与提示复习 · %1 项"_s.arg(count));
    m_reviewToggle->setIcon(KorrinTheme::icon(m_reviewToggle->isChecked() ? u"expand_less"_s : u"expand_more"_s));
    m_reviewBody->setVisible(m_reviewToggle->isChecked());
    m_reviewEmpty->setVisible(count == 0);
    const bool enabled = !m_saving && !m_practiceBusy;
    const int shown = std::min(count, m_reviewLimit);
    QString key = u"%1|%2|"_s.arg(shown).arg(enabled);
    for (int i = 0; i < shown; ++i)
        key += entries[size_t(i)].label() + QLatin1Char('\n');
    if (key != m_reviewShownKey) {
        m_reviewShownKey = key;
        while (QLayoutItem* item = m_reviewRows->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (int i = 0; i < shown; ++i) {
            const CourseReviewEntry& entry = entries[size_t(i)];
            auto* row = button(entry.label(), u"text"_s, u"course-review-entry"_s, m_reviewRows->parentWidget());
            row->setIcon(KorrinTheme::icon(u"chevron_right"_s, ThemeColor::primary));
            row->setLayoutDirection(Qt::RightToLeft);
            row->setEnabled(enabled);
            connect(row, &QPushButton::clicked, this, [this, entry] { startTask(this, review(entry)); });
            m_reviewRows->addWidget(row, 0, Qt::AlignLeft);
        }
    }
    m_reviewMore->setVisible(count > m_reviewLimit);
}

void CourseDetailPage::renderLessonMenu()
{
    const auto& lessons = m_detail->lessons();
    QStringList entries;
    for (const auto& lesson : lessons)
        entries.append(lessonEntry(*lesson));
    QStringList current;
    for (int i = 0; i < m_lessonMenu->count(); ++i)
        current.append(m_lessonMenu->itemText(i));
    if (current != entries) {
        const QSignalBlocker blocker(m_lessonMenu);
        m_lessonMenu->clear();
        m_lessonMenu->addItems(entries);
    }
    const auto at = std::find(lessons.begin(), lessons.end(), m_lesson);
    const int index = at == lessons.end() ? -1 : int(at - lessons.begin());
    if (m_lessonMenu->currentIndex() != index) {
        const QSignalBlocker blocker(m_lessonMenu);
        m_lessonMenu->setCurrentIndex(index);
    }
    m_lessonMenu->setEnabled(!m_saving && !m_practiceBusy);
}

void CourseDetailPage::render()
{
    const bool hasCourse = m_detail.has_value();
    m_bar->titleLabel()->setText(hasCourse ? m_detail->title() : u"课程详情"_s);
    m_refresh->setEnabled(!m_saving && !m_practiceBusy);
    const bool favourite = hasCourse && m_detail->isFavorite();
    m_favorite->setIcon(icons::icon(favourite ? u"bookmark"_s : u"bookmark_border"_s, KorrinTheme::current().shell.topBarIcon));
    m_favorite->setToolTip(m_guest ? u"登录收藏课程"_s : favourite ? u"取消收藏课程"_s : u"收藏课程"_s);
    m_favorite->setEnabled(!m_saving);

    m_loadingBox->setVisible(m_loading);
    m_scroll->setVisible(!m_loading);

    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
    m_retry->setVisible(m_error.has_value() && !hasCourse);

    m_courseArea->setVisible(hasCourse);
    if (hasCourse) {
        const CourseDetail& detail = *m_detail;
        m_offlineNote->setVisible(m_offline);
        m_download->setVisible(!m_guest && !m_offline);
        m_download->setEnabled(!m_saving && !(detail.priceCents() > 0));
        m_guestCard->setVisible(m_guest);
        const QString description = json::string(json::member(detail.course(), "description")).value_or(QString());
        m_description->setText(description);
        m_description->setVisible(!description.isEmpty());
        const auto& lessons = detail.lessons();
        const auto done = std::count_if(lessons.begin(), lessons.end(), [](const auto& l) { return l->completed; });
        m_progress->setText(u"已完成 %1 / %2 课时"_s.arg(done).arg(lessons.size()));
        renderReview();

        const CourseLesson* lesson = m_lesson.get();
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
                const auto count = [&units](auto flag) { return std::count_if(units.begin(), units.end(), flag); };
                const qsizetype n = qsizetype(units.size());
                m_unitCounts->setText(u"组句独立答对 %1 / %4 · 中译英独立答对 %2 / %4 · 听写独立答对 %3 / %4"_s
                                          .arg(count([](const auto& u) { return u->orderCompleted; }))
                                          .arg(count([](const auto& u) { return u->typedCompleted; }))
                                          .arg(count([](const auto& u) { return u->dictationCompleted; }))
                                          .arg(n));
            }
            m_saveButton->setVisible(isMediaKind(*lesson) && !lesson->locked);
            m_saveButton->setEnabled(!m_saving);
            m_completeButton->setText(lesson->completed ? u"本课已完成"_s : m_guest ? u"完成本课体验"_s : u"完成本课"_s);
            m_completeButton->setEnabled(!m_saving && !m_practiceBusy && !lesson->completed && !lesson->locked);
            m_nextButton->setVisible(!lessons.empty() && lessons.back().get() != lesson);
            m_nextButton->setEnabled(!m_saving && !m_practiceBusy);
        }
    }
    m_savingBar->setVisible(m_saving);
    m_messageLabel->setVisible(m_message.has_value());
    m_messageLabel->setText(m_message.value_or(QString()));
}
