#pragma once

// The lesson media panel of the course page: the picture of a video in a 16:9 area, the failure
// text with "重试播放" or a thin bar while the length is unknown, the position slider, and one
// wrapping row of play/pause, the time, the rate menu and the "单课循环" chip. It opens the media
// when first shown and pauses it whenever the application leaves the foreground.

#include "core/courses/course_media_state.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;

// The picture of a playback; a child of `parent`.
using CourseVideoViewFactory = std::function<QWidget*(LocalMediaPlayback& playback, QWidget* parent)>;

struct CourseMediaEnvironment {
    LocalMediaPlaybackFactory playback;   // empty: libmpv (courseMediaPlayback)
    CourseVideoViewFactory videoView;     // empty: the registered video output (createVideoView)
};

class CourseMedia : public QWidget {
    Q_OBJECT
public:
    CourseMedia(CourseMediaSource source, CourseMediaEnvironment environment, QWidget* parent = nullptr);
    ~CourseMedia() override;

    // What the course page reads and calls; its callbacks are the state's signals
    // (positionReported, started, stopped).
    CourseMediaState& state() const { return *m_state; }
    qint64 position() const { return m_state->position(); }
    bool playing() const { return m_state->playing(); }
    QCoro::Task<void> pause() { return m_state->pause(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();
    void followPlayer();
    void applicationStateChanged(Qt::ApplicationState state);

    CourseMediaState* m_state;
    CourseMediaEnvironment m_environment;
    bool m_opened = false;
    bool m_shownPlaying = false;

    QWidget* m_videoArea = nullptr;
    QWidget* m_videoView = nullptr;
    QWidget* m_errorRow = nullptr;
    QLabel* m_errorText = nullptr;
    QPushButton* m_retry = nullptr;
    QProgressBar* m_loading = nullptr;
    QSlider* m_slider = nullptr;
    QPushButton* m_playButton = nullptr;
    QLabel* m_time = nullptr;
    QComboBox* m_rates = nullptr;
    QPushButton* m_loop = nullptr;
};
