#pragma once

// The page of one online course: lessons to choose, the lesson's text, media and practice,
// progress saved every 15 seconds while the media plays and quietly when the learner leaves or
// the application goes to the background, favourite, download for offline practice and the
// units that need review. Its state and requests are CourseDetailState's; the page keeps the
// widgets, draws the state and does for it what needs the screen.

#include "core/courses/course_detail_state.h"
#include "core/courses/sentence_listening.h"
#include "gui/courses/course_media.h"
#include "gui/ui/navigator.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class CoursePractice;
class PageTopBar;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;

struct CourseDetailEnvironment {
    CourseMediaEnvironment media;                                // empty: libmpv and the video output
    std::optional<SentenceListeningEnvironment> listening;       // none: the registry's services
    LearningStudyClock::Hooks clock;                             // isActive/isPlaying are the page's
    int autosaveMs = 15000;
};

class CourseDetailPage : public QWidget, public BackGuard, private CourseDetailHost {
    Q_OBJECT
public:
    explicit CourseDetailPage(qint64 courseId, CourseDetailEnvironment environment = {}, QWidget* parent = nullptr);
    ~CourseDetailPage() override;

    qint64 courseId() const { return m_state->courseId(); }
    CourseDetailState& state() const { return *m_state; }

    // What the screen reads; tests read it too.
    const std::optional<CourseDetail>& detail() const { return m_state->detail(); }
    std::shared_ptr<const CourseLesson> lesson() const { return m_state->lesson(); }
    const std::optional<QString>& error() const { return m_state->error(); }
    const std::optional<QString>& message() const { return m_state->message(); }
    const std::optional<QString>& accountKey() const { return m_state->accountKey(); }
    bool guest() const { return m_state->guest(); }
    bool offline() const { return m_state->offline(); }
    bool loading() const { return m_state->loading(); }
    bool saving() const { return m_state->saving(); }
    LearningStudyClock* clock() const { return m_state->clock(); }
    CourseMedia* media() const { return m_media; }
    CoursePractice* practice() const;

    QCoro::Task<bool> save(bool completed, bool quiet) { return m_state->save(completed, quiet); }
    QCoro::Task<void> favorite() { return m_state->favorite(); }
    QCoro::Task<void> download() { return m_state->download(); }

    bool allowBack() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the state asks of the screen.
    QCoro::Task<void> pauseMedia() override;
    QCoro::Task<void> stopPracticeAudio() override;
    qint64 mediaPosition() const override;
    QCoro::Task<bool> confirmLeave() override;
    QCoro::Task<void> signIn() override;
    void closePage() override;

    void dependenciesChanged();
    void renewPanels();
    void renewPractice();
    void render();
    void renderLessonMenu();
    void renderReview();

    CourseDetailEnvironment m_env;
    CourseDetailState* m_state = nullptr;
    bool m_watching = false;
    QTimer* m_autosave = nullptr;

    // The panels of the current lesson, made anew for each course, lesson and review entry.
    QPointer<CourseMedia> m_media;
    QPointer<QWidget> m_lessonMedia;
    QPointer<CoursePractice> m_practice;

    PageTopBar* m_bar = nullptr;
    QToolButton* m_refresh = nullptr;
    QToolButton* m_favorite = nullptr;
    QWidget* m_loadingBox = nullptr;
    QProgressBar* m_loadingIndicator = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_body = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_retry = nullptr;
    QWidget* m_courseArea = nullptr;
    QLabel* m_offlineNote = nullptr;
    QWidget* m_downloadRow = nullptr;
    QPushButton* m_download = nullptr;
    QLabel* m_paidNote = nullptr;
    QWidget* m_guestCard = nullptr;
    QLabel* m_description = nullptr;
    QLabel* m_progress = nullptr;
    QToolButton* m_reviewToggle = nullptr;
    QWidget* m_reviewBody = nullptr;
    QVBoxLayout* m_reviewRows = nullptr;
    QLabel* m_reviewEmpty = nullptr;
    QPushButton* m_reviewMore = nullptr;
    QString m_reviewShownKey;
    QWidget* m_lessonArea = nullptr;
    QComboBox* m_lessonMenu = nullptr;
    QLabel* m_lessonTitle = nullptr;
    QLabel* m_lockedNote = nullptr;
    QVBoxLayout* m_mediaHolder = nullptr;
    QLabel* m_generatedNote = nullptr;
    QLabel* m_content = nullptr;
    QVBoxLayout* m_practiceHolder = nullptr;
    QLabel* m_unitCounts = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_completeButton = nullptr;
    QPushButton* m_nextButton = nullptr;
    QProgressBar* m_savingBar = nullptr;
    QLabel* m_messageLabel = nullptr;
};
