#pragma once

// The page of one online course: lessons to choose, the lesson's text, media and practice,
// progress saved every 15 seconds while the media plays and quietly when the learner leaves or
// the application goes to the background, favourite, download for offline practice and the
// units that need review. It serves a signed-in member, a guest (the public copy, progress kept
// in memory only) and a member without the service (the downloaded copy).

#include "core/courses/course_detail.h"
#include "core/courses/learning_clock.h"
#include "core/courses/sentence_listening.h"
#include "gui/courses/course_media.h"
#include "gui/ui/navigator.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ApiClient;
class AppState;
class CoursePractice;
class FlowLayout;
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

namespace course_page_text {
inline const QString offlineSaveOnly = QStringLiteral("离线只保存句子练习，课时完成与媒体进度需要联网");
inline const QString guestKeptHere = QStringLiteral("体验记录仅保留在当前页面");
inline const QString lessonCompleted = QStringLiteral("本课学习已完成");
inline const QString progressSaved = QStringLiteral("学习进度已保存");
inline const QString downloaded = QStringLiteral("文字与句子已保存，可在本机离线练习7天");
} // namespace course_page_text

class CourseDetailPage : public QWidget, public BackGuard {
    Q_OBJECT
public:
    explicit CourseDetailPage(qint64 courseId, CourseDetailEnvironment environment = {}, QWidget* parent = nullptr);
    ~CourseDetailPage() override;

    qint64 courseId() const { return m_courseId; }

    // What the screen reads; tests read it too.
    const std::optional<CourseDetail>& detail() const { return m_detail; }
    std::shared_ptr<CourseLesson> lesson() const { return m_lesson; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QString>& message() const { return m_message; }
    const std::optional<QString>& accountKey() const { return m_accountKey; }
    bool guest() const { return m_guest; }
    bool offline() const { return m_offline; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    bool practiceBusy() const { return m_practiceBusy; }
    bool leaving() const { return m_leaving; }
    int reviewLimit() const { return m_reviewLimit; }
    LearningStudyClock* clock() const { return m_clock; }
    CourseMedia* media() const { return m_media; }
    CoursePractice* practice() const;

    QCoro::Task<void> load();
    // True when nothing more needs saving.
    QCoro::Task<bool> save(bool completed, bool quiet);
    QCoro::Task<void> choose(std::shared_ptr<CourseLesson> lesson);
    QCoro::Task<void> leave();
    QCoro::Task<void> favorite();
    QCoro::Task<void> download();
    QCoro::Task<void> review(CourseReviewEntry entry);
    QCoro::Task<void> login();

    bool allowBack() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dependenciesChanged();
    void configureClock();
    void applicationStateChanged(Qt::ApplicationState state);
    void autosave();
    QCoro::Task<void> pauseMedia();
    QCoro::Task<void> stopPracticeAudio();
    // Pauses the lesson media, then the sentence audio; false once the page is gone.
    QCoro::Task<bool> silence();
    void renewPanels();
    void renewPractice();
    void render();
    void renderLessonMenu();
    void renderReview();
    QString resolvedMediaUrl(const CourseLesson& lesson) const;
    AppState* appState() const;

    const qint64 m_courseId;
    CourseDetailEnvironment m_env;

    std::optional<CourseDetail> m_detail;
    std::shared_ptr<CourseLesson> m_lesson;
    ApiClient* m_api = nullptr;
    std::optional<QString> m_accountKey;
    std::optional<QString> m_error;
    std::optional<QString> m_message;
    bool m_guest = true;
    bool m_offline = false;
    bool m_loading = true;
    bool m_saving = false;
    bool m_practiceBusy = false;
    bool m_leaving = false;
    int m_generation = 0;
    qint64 m_positionSeconds = 0;
    std::optional<CourseReviewEntry> m_reviewEntry;
    int m_reviewSerial = 0;
    int m_reviewLimit = 50;
    bool m_resumed = true;
    bool m_watching = false;
    bool m_closed = false;
    QTimer* m_autosave = nullptr;
    LearningStudyClock* m_clock = nullptr;

    // The panels of the current lesson, made anew for each course, lesson and review entry.
    QPointer<CourseMedia> m_media;
    QPointer<QWidget> m_lessonMedia;
    QPointer<CoursePractice> m_practice;
    QString m_panelsKey;
    QString m_practiceKey;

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
    QPushButton* m_download = nullptr;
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
