/*
 * Runs the course page between the service, the downloaded copy and the screen. setAccount()
 * starts load(), which picks a lesson and points the study clock at it; choose() and leave()
 * silence the panels and save that lesson before they move on. The object can be destroyed, closed
 * or given another course during any wait, so a coroutine that goes on afterwards tests self
 * before touching a member and, where it matters, m_closed and m_generation too. m_saving and
 * m_practiceBusy turn away actions that must not overlap.
 */
#include "core/courses/course_detail_state.h"

#include "core/base/errors.h"
#include "core/base/task.h"
#include "core/courses/course_media_url.h"
#include "core/courses/course_service.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

#include <algorithm>
#include <chrono>

namespace text = course_page_text;

namespace {

// The screen has drawn its next frame: the event loop has turned once.
QCoro::Task<void> nextFrame()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

} // namespace

CourseDetailState::CourseDetailState(qint64 courseId, CourseDetailHost& host, LearningStudyClock::Hooks clock, QObject* parent)
    : QObject(parent), m_courseId(courseId), m_host(host), m_clockHooks(std::move(clock))
{
}

CourseDetailState::~CourseDetailState()
{
    close();
}

CourseService CourseDetailState::service() const
{
    CourseService courses(*m_services.api, m_services.offline);
    // Writes belong to the learner signed in when they begin.
    if (!m_guest)
        if (std::optional<AccountBinding> account = bindSignedInUser(m_services.api, m_services.userId))
            courses.pinTo(std::move(*account));
    return courses;
}

std::vector<CourseReviewEntry> CourseDetailState::reviewEntries() const
{
    return m_detail ? courseReviewEntries(*m_detail) : std::vector<CourseReviewEntry>{};
}

int CourseDetailState::completedLessons() const
{
    if (!m_detail)
        return 0;
    const auto& lessons = m_detail->lessons();
    return int(std::count_if(lessons.begin(), lessons.end(), [](const auto& l) { return l->completed; }));
}

std::shared_ptr<const CourseLesson> CourseDetailState::nextLesson() const
{
    if (!m_detail || !m_lesson)
        return nullptr;
    const auto& lessons = m_detail->lessons();
    const auto at = std::find(lessons.begin(), lessons.end(), m_lesson);
    // Handles are compared by address, so a lesson from an earlier load is not found and has no
    // next lesson. The end is tested before stepping on, since at + 1 is not valid there.
    return at != lessons.end() && at + 1 != lessons.end() ? *(at + 1) : nullptr;
}

QString CourseDetailState::mediaUrl(const CourseLesson& lesson) const
{
    if (!m_services.api)
        return {};
    const std::optional<QUrl> url = resolveCourseMediaUrl(m_services.api->baseUrl(), lesson.mediaUrl);
    return url ? url->toString() : QString();
}

CoursePracticeConfig CourseDetailState::practiceConfig() const
{
    CoursePracticeConfig config;
    const std::shared_ptr<const CourseLesson> lesson = m_lesson;
    if (!lesson || !m_services.api)
        return config;
    config.client = m_services.api;
    config.courseId = m_courseId;
    for (const CourseUnit& unit : lesson->units)
        config.units.append(std::shared_ptr<const CourseUnit>(lesson, &unit));
    config.guest = m_guest;
    // With the downloaded copy the media address stays unset, even for a lesson that has media.
    if (!m_offline && lesson->playsMedia()) {
        const QString url = mediaUrl(*lesson);
        if (!url.isEmpty())
            config.mediaUrl = url;
    }
    if (m_reviewEntry) {
        config.initialMode = m_reviewEntry->mode;
        config.initialUnitId = m_reviewEntry->unit ? std::optional<qint64>(m_reviewEntry->unit->id) : std::nullopt;
    }
    config.offlineStore = m_services.offline;
    if (m_offline && m_services.userId)
        config.offlineUserId = m_services.userId();
    config.currentUserId = m_services.userId;
    return config;
}

// Turns a read-only handle into the lesson that may be changed, by looking for the same address in
// the course now shown. A null result therefore also tells that the handle belongs to a course
// since replaced, which is how choose() uses it.
CourseLesson* CourseDetailState::editable(const CourseLesson* lesson)
{
    if (!m_detail)
        return nullptr;
    const auto& lessons = m_detail->lessons();
    for (size_t i = 0; i < lessons.size(); ++i) {
        if (lessons[i].get() == lesson)
            return &m_detail->lessonAt(i);
    }
    return nullptr;
}

void CourseDetailState::setServices(CourseDetailServices services)
{
    if (m_closed)
        return;
    m_services = std::move(services);
    // Made once; later calls replace the services but keep this clock.
    if (!m_clock && m_services.api)
        m_clock = new LearningStudyClock(*m_services.api, m_clockHooks, this);
}

void CourseDetailState::setAccount(const QString& key)
{
    // m_accountKey starts without a value, so the first key, "guest" included, is taken as a
    // change.
    if (m_closed || key == m_accountKey)
        return;
    m_accountKey = key;
    m_guest = key == u"guest";
    m_detail.reset();
    m_lesson.reset();
    m_practiceBusy = false;
    // A download or favourite change of the old account ends unseen; its flag must not lock the
    // new account's controls.
    m_saving = false;
    // The clock must not count for the old account's lesson while the new course loads; load()
    // gives it a target again once a lesson is chosen.
    if (m_clock)
        m_clock->configure(std::nullopt);
    startTask(this, load());
}

QCoro::Task<void> CourseDetailState::load()
{
    if (!m_services.api)
        co_return;
    QPointer<CourseDetailState> self(this);
    const int generation = ++m_generation;
    m_loading = true;
    m_error.reset();
    m_offline = false;
    Q_EMIT changed();

    CourseService courses = service();
    // Copied before the wait, since setServices() may replace m_services while the request runs.
    const std::function<std::optional<qint64>()> userId = m_services.userId;
    std::optional<CourseDetail> course;
    // The failure is kept and dealt with after the handlers, because the downloaded copy has to be
    // awaited and C++ allows no co_await inside a catch block.
    std::exception_ptr failure;
    bool reachedService = false;
    try {
        auto asking = courses.detail(m_courseId, m_guest);
        course = co_await std::move(asking);
    } catch (const ApiException&) {
        // Counts as an answer from the service: the downloaded copy is then not tried and this
        // error is shown.
        failure = std::current_exception();
        reachedService = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || m_closed || generation != m_generation)
        co_return;

    bool offlineCopy = false;
    if (!course && !m_guest && !reachedService) {
        const std::optional<qint64> user = userId ? userId() : std::nullopt;
        if (user) {
            try {
                auto reading = courses.downloaded(*user, m_courseId);
                std::optional<CourseDetail> cached = co_await std::move(reading);
                // Reading the store is a second wait, so everything tested after the first one is
                // tested again.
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
        const std::optional<qint64> resume = course->resumeLessonId();
        // The lesson to resume comes first, even when it is completed or locked, then the first
        // one that is neither, then simply the first. With 11 completed, 12 locked and 13 open, no
        // resume id gives 13 and a resume id of 11 gives 11. A resume id that matches no lesson
        // counts as none.
        auto chosen = std::find_if(lessons.begin(), lessons.end(), [&](const auto& l) { return resume && l->id == *resume; });
        if (chosen == lessons.end())
            chosen = std::find_if(lessons.begin(), lessons.end(), [](const auto& l) { return !l->completed && !l->locked; });
        if (chosen == lessons.end())
            chosen = lessons.begin();
        // Has to come before the move below, because chosen points into the course being moved.
        m_lesson = chosen == lessons.end() ? nullptr : *chosen;
        m_detail = std::move(course);
        m_offline = offlineCopy;
        m_reviewEntry.reset();
        m_positionSeconds = m_lesson ? m_lesson->positionSeconds : 0;
        // Emitted once the lesson, course, offline flag and position are all set, so a slot that
        // runs at once and builds its panels reads the new values.
        Q_EMIT lessonShown();
        configureClock();
    } else {
        m_error = errorMessage(failure);
    }
    m_loading = false;
    Q_EMIT changed();
}

// The result tells choose() and leave() whether they may move on. A locked lesson, the downloaded
// copy and a guest give true without any request; a save already running, a failure or an answer
// that came too late gives false.
QCoro::Task<bool> CourseDetailState::save(bool completed, bool quiet)
{
    if (!m_lesson || m_saving)
        co_return false;
    // The rest works on this handle, so the answer goes to the lesson that was saved, and the
    // lesson stays alive during the wait.
    const std::shared_ptr<const CourseLesson> lesson = m_lesson;
    if (lesson->locked)
        co_return true;
    if (m_offline) {
        if (!quiet) {
            m_message = text::offlineSaveOnly;
            Q_EMIT changed();
        }
        co_return true;
    }
    // Takes the further of the last reported position and the host's, which is 0 without media: 95
    // reported and 0 from the host saves 95. Anything above one day is cut, so 90000 becomes
    // 86400.
    const qint64 position = std::clamp<qint64>(std::max(m_positionSeconds, m_host.mediaPosition()), 0, maxPositionSeconds);
    const int generation = m_generation;
    if (m_guest) {
        if (CourseLesson* stored = editable(lesson.get())) {
            // A guest's position never moves back: with 120 stored, saving at 45 keeps 120.
            // Completion is likewise only ever set here, whereas a member's lesson takes both
            // values from the service's answer.
            stored->positionSeconds = std::max(stored->positionSeconds, position);
            if (completed)
                stored->completed = true;
        }
        if (!quiet)
            m_message = text::guestKeptHere;
        Q_EMIT changed();
        co_return true;
    }
    if (!m_services.api)
        co_return false;

    // Set before the first wait, so that a second save, a lesson change, leaving, a favourite
    // change, a download or a review is turned away until this one ends.
    m_saving = true;
    m_error.reset();
    Q_EMIT changed();
    QPointer<CourseDetailState> self(this);
    CourseService courses = service();
    bool saved = false;
    std::exception_ptr failure;
    try {
        auto posting = courses.saveProgress(m_courseId, lesson->id, position, completed);
        const LessonProgress stored = co_await std::move(posting);
        // An answer that arrives after a reload or the closing is not applied, and saved stays
        // false.
        if (self && !m_closed && generation == m_generation) {
            if (CourseLesson* kept = editable(lesson.get())) {
                kept->positionSeconds = stored.positionSeconds;
                kept->completed = stored.completed;
            }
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
    Q_EMIT changed();
    co_return saved;
}

// Pauses the media, then stops the practice audio, one after the other. False means the page
// closed or the state was destroyed meanwhile, and the caller must stop; it still has to test its
// own self before using a member.
QCoro::Task<bool> CourseDetailState::silence()
{
    QPointer<CourseDetailState> self(this);
    auto pausing = m_host.pauseMedia();
    co_await std::move(pausing);
    if (!self || m_closed)
        co_return false;
    auto stopping = m_host.stopPracticeAudio();
    co_await std::move(stopping);
    co_return self && !m_closed;
}

// The lesson is taken by value, so the handle lives in the coroutine through all its waits even if
// the caller's copy goes away.
QCoro::Task<void> CourseDetailState::choose(std::shared_ptr<const CourseLesson> lesson)
{
    if (m_saving || m_practiceBusy || !lesson || lesson == m_lesson || !editable(lesson.get()))
        co_return;
    QPointer<CourseDetailState> self(this);
    const bool shown = co_await silence();
    if (!self || !shown)
        co_return;
    // Saves the lesson being left, since save() works on m_lesson; it must stay ahead of the
    // switch below. When it fails, the current lesson stays.
    const bool saved = co_await save(false, true);
    // The lesson is looked up again because a reload during the waits may have replaced the
    // course, and a handle from the old one must not become m_lesson.
    if (!self || m_closed || !saved || !editable(lesson.get()))
        co_return;
    m_lesson = lesson;
    m_reviewEntry.reset();
    // Without this the next save would store the previous lesson's position under the new lesson.
    m_positionSeconds = lesson->positionSeconds;
    m_message.reset();
    Q_EMIT lessonShown();
    Q_EMIT changed();
    configureClock();
    co_await nextFrame();
    if (!self || m_closed)
        co_return;
    // Stores the new lesson's position on the service.
    co_await save(false, true);
}

void CourseDetailState::configureClock()
{
    if (!m_clock)
        return;
    bool numeric = false;
    // A key such as "42" gives account 42; one that is no number leaves numeric false, and the
    // clock then gets no target.
    const qint64 account = m_accountKey ? m_accountKey->toLongLong(&numeric) : 0;
    if (!m_guest && !m_offline && numeric && m_lesson && !m_lesson->locked)
        m_clock->configure(LearningClockTarget{m_courseId, account, m_lesson->id});
    else
        m_clock->configure(std::nullopt);
}

QCoro::Task<void> CourseDetailState::leave()
{
    if (m_saving || m_practiceBusy || m_leaving)
        co_return;
    QPointer<CourseDetailState> self(this);
    const bool shown = co_await silence();
    if (!self || !shown)
        co_return;
    bool saved = true;
    // Without a lesson save() returns false, which would ask the learner about a failed save when
    // there was nothing to save.
    if (m_lesson) {
        saved = co_await save(false, true);
        if (!self)
            co_return;
    }
    if (!saved) {
        auto asking = m_host.confirmLeave();
        const bool leaving = co_await std::move(asking);
        if (!self || m_closed || !leaving)
            co_return;
    }
    // Set only once leaving is certain, so a learner who chooses to stay can try again. From here
    // on further calls return at once.
    m_leaving = true;
    Q_EMIT changed();
    // One turn of the event loop lets the page react to changed() before it is closed.
    co_await nextFrame();
    if (!self)
        co_return;
    m_host.closePage();
}

QCoro::Task<void> CourseDetailState::favorite()
{
    if (m_guest) {
        auto signingIn = login();
        co_await std::move(signingIn);
        co_return;
    }
    if (m_saving || !m_detail || !m_services.api)
        co_return;
    QPointer<CourseDetailState> self(this);
    const int generation = m_generation;
    // Only the request carries the wanted value; the star shown changes when the service's answer
    // is stored, so a failure leaves nothing to undo.
    const bool wanted = !m_detail->isFavorite();
    m_saving = true;
    Q_EMIT changed();
    CourseService courses = service();
    try {
        auto posting = courses.setFavorite(m_courseId, wanted);
        const bool favourite = co_await std::move(posting);
        // After another account's reload the answer belongs to a course no longer shown.
        if (self && !m_closed && generation == m_generation && m_detail)
            m_detail->setFavorite(favourite);
    } catch (...) {
        if (self && !m_closed)
            m_error = errorMessage(std::current_exception());
    }
    if (!self || m_closed)
        co_return;
    m_saving = false;
    Q_EMIT changed();
}

QCoro::Task<void> CourseDetailState::download()
{
    if (m_guest || !m_detail || m_offline || m_saving || !m_services.api)
        co_return;
    // Read before any wait, so the download is stored for the user signed in when it was asked
    // for.
    const std::optional<qint64> userId = m_services.userId ? m_services.userId() : std::nullopt;
    if (!userId)
        co_return;
    QPointer<CourseDetailState> self(this);
    const int generation = m_generation;
    m_saving = true;
    Q_EMIT changed();
    CourseService courses = service();
    try {
        auto saving = courses.download(*userId, *m_detail);
        co_await std::move(saving);
        if (self && !m_closed && generation == m_generation)
            m_message = text::downloaded;
    } catch (const StateError& refused) {
        // This kind of error brings its own message for the learner; others go through
        // errorMessage().
        if (self && !m_closed && generation == m_generation)
            m_error = refused.message();
    } catch (...) {
        if (self && !m_closed && generation == m_generation)
            m_error = errorMessage(std::current_exception());
    }
    if (!self || m_closed || generation != m_generation)
        co_return;
    m_saving = false;
    Q_EMIT changed();
}

QCoro::Task<void> CourseDetailState::review(CourseReviewEntry entry)
{
    if (m_saving || m_practiceBusy)
        co_return;
    QPointer<CourseDetailState> self(this);
    if (entry.lesson != m_lesson) {
        auto choosing = choose(entry.lesson);
        co_await std::move(choosing);
        if (!self)
            co_return;
    }
    // choose() returns no result, so the lesson shown is what tells whether it succeeded. When it
    // was refused or its save failed, the review is not opened.
    if (m_closed || entry.lesson != m_lesson)
        co_return;
    auto stopping = m_host.stopPracticeAudio();
    co_await std::move(stopping);
    if (!self || m_closed)
        co_return;
    m_reviewEntry = entry;
    // Moves on even when the same entry is opened twice, so the practice panel is still made anew.
    ++m_reviewSerial;
    Q_EMIT reviewOpened();
    Q_EMIT changed();
}

QCoro::Task<void> CourseDetailState::login()
{
    QPointer<CourseDetailState> self(this);
    const bool shown = co_await silence();
    if (!self || !shown)
        co_return;
    // The sign-in changes the account key, which reloads the course.
    auto signingIn = m_host.signIn();
    co_await std::move(signingIn);
}

void CourseDetailState::setPositionSeconds(qint64 seconds)
{
    m_positionSeconds = seconds;
}

void CourseDetailState::setPracticeBusy(bool busy)
{
    if (m_closed)
        return;
    m_practiceBusy = busy;
    Q_EMIT changed();
}

void CourseDetailState::applyGrade(qint64 unitId, PracticeMode mode, const UnitGrade& grade)
{
    // Works only on the lesson now shown: a grade for a unit that lesson does not have is dropped.
    // The change is made in the course's own lesson, so handles already given out show it.
    CourseLesson* lesson = m_lesson ? editable(m_lesson.get()) : nullptr;
    if (!lesson)
        return;
    const auto unit = std::find_if(lesson->units.begin(), lesson->units.end(), [unitId](const CourseUnit& u) { return u.id == unitId; });
    if (unit == lesson->units.end())
        return;
    unit->applyResult(mode, grade);
    Q_EMIT changed();
}

void CourseDetailState::showMoreReviewEntries()
{
    // The limit grows by one page per call: 50, 100, 150.
    m_reviewLimit += reviewPage;
    Q_EMIT changed();
}

void CourseDetailState::applicationStateChanged(bool resumed)
{
    m_resumed = resumed;
    if (resumed) {
        if (m_clock)
            m_clock->resume();
    } else {
        // A quiet save, so no success notice waits for the learner on return; a failure still sets
        // the error.
        startTask(this, save(false, true));
    }
}

void CourseDetailState::close()
{
    // The destructor calls this too, so a page that has already closed the state passes here a
    // second time and nothing is repeated.
    if (m_closed)
        return;
    m_closed = true;
    // Makes the generation held by each running request outdated, so its answer is dropped.
    ++m_generation;
    if (m_clock)
        m_clock->dispose();
}
