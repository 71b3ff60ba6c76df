/*
 * Shows the online course catalogue with search, filters and paging, and opens a course from its
 * card. The controls only pass wishes to the CourseCatalogueState, mostly as tasks; its changed
 * signal leads back to render, which copies the state into the widgets and rebuilds the cards when
 * the items are new. The account reaches the state through AppScope, which the page starts to
 * watch when it is first shown. Closing a course loads the current list page again, so its card
 * can show new progress.
 */
#include "gui/online/courses_page.h"

#include "core/base/task.h"
#include "core/courses/course_service.h"
#include "core/session/api_exception.h"
#include "core/session/app_state.h"
#include "gui/courses/course_detail_page.h"
#include "gui/session/app_scope.h"
#include "gui/ui/page_factories.h"
#include "gui/ui/centered_column.h"
#include "gui/ui/flow_layout.h"
#include "gui/ui/navigator.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/theme.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The pager's steps and the page number both use the query's own page size, so they stay in line
// with what a load fetches.
constexpr int pageSize = CourseCatalogueQuery::pageSize;

} // namespace

CoursesPage::CoursesPage(QWidget* parent) : QWidget(parent), m_state(new CourseCatalogueState(this))
{
    setObjectName(u"courses-page"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new CenteredColumn(980, false, this);
    m_scroll = scroll;
    outer->addWidget(scroll);
    QVBoxLayout* column = scroll->columnLayout();
    column->setContentsMargins(28, 24, 28, 28);
    column->setSpacing(14);
    QWidget* body = scroll->column();

    column->addWidget(plainLabel(u"在线课程"_s, body, {.role = u"headline"_s}));
    m_guestNote = plainLabel(u"无需登录即可体验；登录后的学习会保存到账号。"_s, body,
                             {.role = u"secondary"_s, .objectName = u"courses-guest-note"_s, .wrap = true});
    column->addWidget(m_guestNote);

    column->addWidget(plainLabel(u"搜索课程"_s, body, {.role = u"caption"_s}));
    m_search = new QLineEdit(body);
    m_search->setObjectName(u"courses-search"_s);
    m_search->setAccessibleName(u"搜索课程"_s);
    m_search->setPlaceholderText(u"课程名称或介绍"_s);
    m_search->setMaxLength(100);
    // Typing just hands the text to the state. Enter and the filter button ask for a load from
    // offset 0, since an offset into the previous results means nothing for a new search.
    connect(m_search, &QLineEdit::textChanged, m_state, &CourseCatalogueState::setSearch);
    connect(m_search, &QLineEdit::returnPressed, this, [this] { startTask(this, m_state->load(0)); });
    column->addWidget(m_search);

    auto* filters = new QWidget(body);
    auto* flow = new FlowLayout(filters, 10, 10);
    flow->setUniformRowHeight(true);
    m_topic = new QComboBox(filters);
    m_topic->setObjectName(u"courses-topic"_s);
    m_topic->setAccessibleName(u"主题"_s);
    // Has to stay the first entry: render falls back to index 0 when the state's category isn't in
    // the menu. The same holds for the level menu.
    m_topic->addItem(u"全部主题"_s, QString());
    for (const auto& [key, name] : courseTopicLabels())
        m_topic->addItem(name, key);
    // activated is emitted for a choice by the user and not for setCurrentIndex, so render can set
    // the index without starting a load.
    connect(m_topic, &QComboBox::activated, this, [this](int index) {
        startTask(this, m_state->chooseCategory(m_topic->itemData(index).toString()));
    });
    flow->addWidget(m_topic);
    m_levelMenu = new QComboBox(filters);
    m_levelMenu->setObjectName(u"courses-level"_s);
    m_levelMenu->setAccessibleName(u"难度"_s);
    m_levelMenu->addItem(u"全部难度"_s, QString());
    for (const auto& [key, name] : courseLevelLabels())
        m_levelMenu->addItem(name, key);
    connect(m_levelMenu, &QComboBox::activated, this, [this](int index) {
        startTask(this, m_state->chooseLevel(m_levelMenu->itemData(index).toString()));
    });
    flow->addWidget(m_levelMenu);
    m_favorites = new QPushButton(u"只看收藏"_s, filters);
    m_favorites->setObjectName(u"courses-favorites"_s);
    m_favorites->setProperty("variant", u"chip"_s);
    m_favorites->setCheckable(true);
    // clicked, unlike toggled, isn't emitted by setChecked, so render can mirror the state here
    // without starting another load.
    connect(m_favorites, &QPushButton::clicked, this, [this](bool on) {
        startTask(this, m_state->showFavoritesOnly(on));
    });
    flow->addWidget(m_favorites);
    m_filter = new QPushButton(u"筛选课程"_s, filters);
    m_filter->setObjectName(u"courses-filter"_s);
    m_filter->setProperty("variant", u"filled"_s);
    connect(m_filter, &QPushButton::clicked, this, [this] { startTask(this, m_state->load(0)); });
    flow->addWidget(m_filter);
    column->addWidget(filters);

    m_progress = new QProgressBar(body);
    m_progress->setObjectName(u"courses-loading"_s);
    // An empty range makes the bar a moving busy indicator, as a load reports no measurable
    // progress here.
    m_progress->setRange(0, 0);
    column->addWidget(m_progress);
    m_errorLabel = plainLabel(QString(), body, {.role = u"error"_s, .objectName = u"courses-error"_s, .wrap = true});
    column->addWidget(m_errorLabel);
    m_retry = new QPushButton(u"重试"_s, body);
    m_retry->setObjectName(u"courses-retry"_s);
    m_retry->setProperty("variant", u"text"_s);
    // Repeats the load at the offset the state holds, so a retry doesn't throw the user back to
    // the first page.
    connect(m_retry, &QPushButton::clicked, this, [this] { startTask(this, m_state->load(m_state->offset())); });
    column->addWidget(m_retry, 0, Qt::AlignLeft);
    m_empty = plainLabel(u"没有符合条件的课程，请调整筛选条件。"_s, body, {.role = u"secondary"_s, .objectName = u"courses-empty"_s});
    column->addWidget(m_empty);

    m_cards = new QWidget(body);
    m_cardHolder = new QVBoxLayout(m_cards);
    m_cardHolder->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_cards);

    auto* pager = new QHBoxLayout;
    m_previous = new QPushButton(u"上一页"_s, body);
    m_previous->setObjectName(u"courses-previous"_s);
    m_previous->setProperty("variant", u"outlined"_s);
    // If the page size were 20, offset 40 would lead to 20 here and to 60 in the next button.
    // Neither handler checks the range; render disables the buttons at the two ends of the list.
    connect(m_previous, &QPushButton::clicked, this, [this] { startTask(this, m_state->load(m_state->offset() - pageSize)); });
    pager->addWidget(m_previous);
    m_pageLabel = plainLabel(QString(), body, {.role = u"secondary"_s, .objectName = u"courses-page-label"_s});
    m_pageLabel->setAlignment(Qt::AlignCenter);
    pager->addWidget(m_pageLabel, 1);
    m_next = new QPushButton(u"下一页"_s, body);
    m_next->setObjectName(u"courses-next"_s);
    m_next->setProperty("variant", u"outlined"_s);
    connect(m_next, &QPushButton::clicked, this, [this] { startTask(this, m_state->load(m_state->offset() + pageSize)); });
    pager->addWidget(m_next);
    column->addLayout(pager);
    column->addStretch(1);

    // Pulling the list down has no desktop form: F5 reloads the page shown.
    auto* refreshKey = new QShortcut(QKeySequence::Refresh, this);
    refreshKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refreshKey, &QShortcut::activated, this, [this] { startTask(this, m_state->load(m_state->offset())); });
    connect(m_state, &CourseCatalogueState::changed, this, &CoursesPage::render);
    // Sets the first visibility of the progress bar, error, retry button and empty note, which
    // would otherwise all show until the state first changes.
    render();
}

// m_state is a child of the page, so it is deleted by the base class destructor, after this
// class's members are gone. Cutting the connection first keeps a late changed signal from running
// render on them.
CoursesPage::~CoursesPage()
{
    disconnect(m_state, nullptr, this, nullptr);
}

void CoursesPage::registerPage(PageFactories& pages)
{
    pages.set(PageSlot::courses, [](const PageContext&) -> QWidget* { return new CoursesPage; });
}

// The scope can't be looked up in the constructor, as the factory creates the page without a
// parent. Showing happens many times, and m_watching keeps later shows from registering another
// watcher.
void CoursesPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_watching) {
        // Once: a page not under a root yet is watched from when it gets one.
        m_watching = true;
        AppScope::watch(this, [this] { dependenciesChanged(); });
        // Takes in the account that is present now, without waiting for the first change to be
        // reported.
        dependenciesChanged();
    }
}

void CoursesPage::dependenciesChanged()
{
    // Without a scope above the page there is no AppState, and the catalogue state stays as it is.
    if (AppState* state = AppScope::maybeOf(this))
        m_state->followAccount(state->api(), state->accountKey());
}

// Opens the course page, waits until it is closed and then reloads the list at its current offset.
// Without a navigator it ends at once and opens nothing.
QCoro::Task<void> CoursesPage::openCourse(qint64 courseId)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    // The coroutine doesn't keep the page alive, and the page may be destroyed while the course is
    // open. After the wait, m_state may be touched only if this pointer is still set.
    QPointer<CoursesPage> self(this);
    auto waiting = navigator->pushAndWait(new CourseDetailPage(courseId));
    co_await std::move(waiting);
    if (!self)
        co_return;
    auto reloading = m_state->load(m_state->offset());
    co_await std::move(reloading);
}

// Replaces all cards at once by deleting their common container, which also drops their
// connections and its place in m_cardHolder. The deletion is immediate, so this must not run
// inside the click handler of a card's button; openCourse gets to its reload only after awaiting
// the course page.
void CoursesPage::renderCards()
{
    delete m_cardList;
    m_cardList = new QWidget(m_cards);
    m_cardHolder->addWidget(m_cardList);
    auto* list = new QVBoxLayout(m_cardList);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(12);
    const bool guest = m_state->guest();
    for (const CourseSummary& course : m_state->items()) {
        auto* card = new QFrame(m_cardList);
        card->setObjectName(u"course-card"_s);
        card->setProperty("surface", u"card"_s);
        auto* box = new QVBoxLayout(card);
        box->setContentsMargins(20, 16, 20, 12);
        box->setSpacing(6);
        box->addWidget(plainLabel(course.title, card, {.role = u"subtitle"_s, .objectName = u"course-card-title"_s, .wrap = true}));
        box->addWidget(plainLabel(courseCatalogueLabel(courseTopicLabels(), course.category) + u" · "_s
                                      + courseCatalogueLabel(courseLevelLabels(), course.level),
                                  card, {.role = u"caption"_s, .objectName = u"course-card-labels"_s}));
        if (!course.description.isEmpty())
            box->addWidget(plainLabel(course.description, card, {.role = u"body"_s, .wrap = true}));
        QString lessons = QString::number(course.lessonCount) + u" 课时"_s;
        // For 12 lessons with 5 completed an account sees "12 课时 · 已完成 5 课时", a guest just "12
        // 课时".
        if (!guest)
            lessons += u" · 已完成 "_s + QString::number(course.completedCount) + u" 课时"_s;
        box->addWidget(plainLabel(lessons, card, {.role = u"secondary"_s, .objectName = u"course-card-lessons"_s}));
        // Guest is tested first, so a guest gets the trial wording even for a course marked
        // resumable.
        const QString action = guest ? u"体验课程"_s : course.resumable ? u"继续学习"_s : u"进入课程"_s;
        auto* open = new QPushButton(action, card);
        open->setObjectName(u"course-card-open"_s);
        open->setProperty("variant", u"text"_s);
        // Copied because `course` refers into the state's items, which a later load may replace
        // before the click comes.
        const qint64 id = course.id;
        connect(open, &QPushButton::clicked, this, [this, id] { startTask(this, openCourse(id)); });
        box->addWidget(open, 0, Qt::AlignLeft);
        list->addWidget(card);
    }
}

// Brings every widget in line with the state and can run any number of times; only the cards
// depend on what was drawn before.
void CoursesPage::render()
{
    const CourseCatalogueState& s = *m_state;
    const bool loading = s.loading();
    m_guestNote->setVisible(s.guest());
    // The search field isn't among these, so it keeps its focus and accepts text during a load.
    for (QWidget* control : std::initializer_list<QWidget*>{m_topic, m_levelMenu, m_favorites, m_filter})
        control->setEnabled(!loading);
    m_favorites->setVisible(!s.guest());
    m_favorites->setChecked(s.favoritesOnly());
    {
        // The blockers silence both menus until the end of this block. findData gives -1 for an
        // unknown key, which would leave the menu blank; max turns it into 0, the entry for all.
        const QSignalBlocker topic(m_topic);
        m_topic->setCurrentIndex(std::max(0, m_topic->findData(s.category())));
        const QSignalBlocker level(m_levelMenu);
        m_levelMenu->setCurrentIndex(std::max(0, m_levelMenu->findData(s.level())));
    }
    m_progress->setVisible(loading);
    m_errorLabel->setVisible(s.error().has_value());
    m_errorLabel->setText(s.error().value_or(QString()));
    m_retry->setVisible(s.error().has_value());
    // Shown only after a load that ended without an error and brought nothing; otherwise it would
    // claim an empty result during a load or next to an error message.
    m_empty->setVisible(!loading && !s.error() && s.itemCount() == 0);
    // The cards are made again only for new items: remade on every state change, the list
    // shrank away under the scroll position while a filter ran.
    if (m_cardsVersion != s.itemsVersion()) {
        m_cardsVersion = s.itemsVersion();
        // Another page of the list opens at its top.
        if (s.offset() != m_cardsOffset)
            m_scroll->verticalScrollBar()->setValue(0);
        // Updated after the comparison above, which needs the previous offset. A reload at the
        // same offset, such as the one after closing a course, thus leaves the scroll position
        // alone.
        m_cardsOffset = s.offset();
        renderCards();
    }
    m_previous->setEnabled(!loading && s.offset() != 0);
    m_next->setEnabled(!loading && s.hasMore());
    // Offsets count courses from 0 and pages count from 1: with a page size of 20, offset 0 would
    // give page 1 and offset 40 page 3.
    m_pageLabel->setText(u"第 %1 页"_s.arg(s.offset() / pageSize + 1));
}
