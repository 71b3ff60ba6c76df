#pragma once

// The course page's state and requests; the page keeps only its widgets and their drawing. It
// holds the course shown and its current lesson, saves progress, changes the favourite, downloads
// the course's text for offline practice, lists the units to review, follows the account it
// serves and gives the study clock its target. It serves a signed-in member, a guest (the public
// copy, progress kept in memory only) and a member without the service (the downloaded copy).
//
// The state owns the course's records. Panels read the lesson and its units through const
// handles and report what changes them (a graded answer, the media position, the practice's busy
// flag). What only the screen can do (pause its panels, ask the learner, sign in, close) the state
// asks of its host.

#include "core/courses/course_detail.h"
#include "core/courses/course_practice_state.h"
#include "core/courses/learning_clock.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ApiClient;
class CourseService;
class OfflineLearningStore;

namespace course_page_text {
inline const QString offlineSaveOnly = QStringLiteral("离线只保存句子练习，课时完成与媒体进度需要联网");
inline const QString guestKeptHere = QStringLiteral("体验记录仅保留在当前页面");
inline const QString lessonCompleted = QStringLiteral("本课学习已完成");
inline const QString progressSaved = QStringLiteral("学习进度已保存");
inline const QString downloaded = QStringLiteral("文字与句子已保存，可在本机离线练习7天");
} // namespace course_page_text

// What the course page does for its state.
class CourseDetailHost {
public:
    virtual ~CourseDetailHost() = default;
    // Pauses the lesson media, when there is any, and returns once it is paused.
    virtual QCoro::Task<void> pauseMedia() = 0;
    // Stops the practice's sentence audio, when there is any.
    virtual QCoro::Task<void> stopPracticeAudio() = 0;
    // Where the lesson media is, in seconds; 0 without media.
    virtual qint64 mediaPosition() const = 0;
    // The save before leaving failed: true when the learner leaves all the same.
    virtual QCoro::Task<bool> confirmLeave() = 0;
    // Shows the sign-in page and returns once it is closed.
    virtual QCoro::Task<void> signIn() = 0;
    // Closes the page.
    virtual void closePage() = 0;
};

// What the state works with; the page gives it again whenever the sign-in state changes.
struct CourseDetailServices {
    ApiClient* api = nullptr;
    OfflineLearningStore* offline = nullptr;
    std::function<std::optional<qint64>()> userId;   // the signed-in user's id, read when needed
};

class CourseDetailState : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maxPositionSeconds = 86400;
    static constexpr int reviewPage = 50;

    // `clock` holds the study clock's isActive and isPlaying; the clock is made with the first
    // services. The host outlives the state.
    CourseDetailState(qint64 courseId, CourseDetailHost& host, LearningStudyClock::Hooks clock, QObject* parent = nullptr);
    ~CourseDetailState() override;

    qint64 courseId() const { return m_courseId; }
    const std::optional<CourseDetail>& detail() const { return m_detail; }
    // The lesson shown, one of detail()'s lessons; none without a course or for one without lessons.
    const std::shared_ptr<const CourseLesson>& lesson() const { return m_lesson; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QString>& message() const { return m_message; }
    const std::optional<QString>& accountKey() const { return m_accountKey; }
    bool guest() const { return m_guest; }
    bool offline() const { return m_offline; }
    bool loading() const { return m_loading; }
    // A progress save, favourite change or download runs.
    bool saving() const { return m_saving; }
    bool practiceBusy() const { return m_practiceBusy; }
    bool leaving() const { return m_leaving; }
    bool resumed() const { return m_resumed; }
    bool closed() const { return m_closed; }
    qint64 positionSeconds() const { return m_positionSeconds; }
    const std::optional<CourseReviewEntry>& reviewEntry() const { return m_reviewEntry; }
    // Counts the review entries opened; part of the practice panel's identity.
    int reviewSerial() const { return m_reviewSerial; }
    int reviewLimit() const { return m_reviewLimit; }
    ApiClient* api() const { return m_services.api; }
    LearningStudyClock* clock() const { return m_clock; }

    std::vector<CourseReviewEntry> reviewEntries() const;
    int completedLessons() const;
    // The lesson after the current one in course order; none after the last.
    std::shared_ptr<const CourseLesson> nextLesson() const;
    // The lesson's media address resolved against the service; empty unless http(s).
    QString mediaUrl(const CourseLesson& lesson) const;
    // What the current lesson's practice panel starts from (without its audio hook); no units
    // without a lesson or a service.
    CoursePracticeConfig practiceConfig() const;

    void setServices(CourseDetailServices services);
    // "guest" or the user's id. Another key than before drops the course and loads it anew.
    void setAccount(const QString& key);

    QCoro::Task<void> load();
    // Saves the current lesson's position and, with `completed`, marks it complete. `quiet` leaves
    // out the success notice. True when nothing more needs saving.
    QCoro::Task<bool> save(bool completed, bool quiet);
    QCoro::Task<void> choose(std::shared_ptr<const CourseLesson> lesson);
    // The back-navigation guard: silences the panels, saves, asks when that failed, then closes.
    QCoro::Task<void> leave();
    QCoro::Task<void> favorite();
    QCoro::Task<void> download();
    QCoro::Task<void> review(CourseReviewEntry entry);
    QCoro::Task<void> login();

    // The lesson media's last reported position; nothing is redrawn.
    void setPositionSeconds(qint64 seconds);
    void setPracticeBusy(bool busy);
    // A practice answer to a unit of the current lesson was graded.
    void applyGrade(qint64 unitId, PracticeMode mode, const UnitGrade& grade);
    void showMoreReviewEntries();
    // The application came to the foreground (true) or left it.
    void applicationStateChanged(bool resumed);
    // The page closes: late answers are dropped and the clock stops.
    void close();

Q_SIGNALS:
    // Anything shown changed.
    void changed();
    // A course was loaded or a lesson chosen: the media and practice panels are made anew.
    void lessonShown();
    // A review entry was opened: the practice panel is made anew.
    void reviewOpened();

private:
    CourseService service() const;
    QCoro::Task<bool> silence();
    void configureClock();
    // The course's own copy of a lesson handed out by lessons(); none for another course's.
    CourseLesson* editable(const CourseLesson* lesson);

    const qint64 m_courseId;
    CourseDetailHost& m_host;
    LearningStudyClock::Hooks m_clockHooks;
    CourseDetailServices m_services;

    std::optional<CourseDetail> m_detail;
    std::shared_ptr<const CourseLesson> m_lesson;
    std::optional<QString> m_accountKey;
    std::optional<QString> m_error;
    std::optional<QString> m_message;
    bool m_guest = true;
    bool m_offline = false;
    bool m_loading = true;
    bool m_saving = false;
    bool m_practiceBusy = false;
    bool m_leaving = false;
    bool m_resumed = true;
    bool m_closed = false;
    int m_generation = 0;
    qint64 m_positionSeconds = 0;
    std::optional<CourseReviewEntry> m_reviewEntry;
    int m_reviewSerial = 0;
    int m_reviewLimit = reviewPage;
    LearningStudyClock* m_clock = nullptr;
};
