#pragma once

#include "gui/local_learning/learning_view.h"

#include <QFrame>
#include <QList>

class LocalLearningPresentation;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

// The picture of a video item in the cards layout: a black box holding a centred 16:9 frame with
// the player's picture, the mask band over its lower part and, while the cue waits for its repeat,
// the notice at the top left. It keeps the 16:9 ratio of its width.
class LocalCardsVideoArea : public QFrame {
    Q_OBJECT
public:
    LocalCardsVideoArea(LocalMediaLearningState& state, LocalLearningPresentation& presentation,
                        LocalVideoViewFactory videoView, QWidget* parent = nullptr);

    void render();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 9 / 16; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showPicture();
    void place();

    LocalMediaLearningState& m_state;
    LocalLearningPresentation& m_presentation;
    LocalVideoViewFactory m_videoView;
    QWidget* m_picture;
    bool m_showsPicture = false;
    QWidget* m_mask;
    QLabel* m_notice;
};

// The timeline of the media card: the position slider over the shown position and the length.
class LocalCardsTimeline : public QWidget {
    Q_OBJECT
public:
    explicit LocalCardsTimeline(LocalMediaLearningState& state, QWidget* parent = nullptr);

    void render();

private:
    LocalMediaLearningState& m_state;
    QSlider* m_slider;
    QLabel* m_position;
    QLabel* m_duration;
};

// The media card: the picture (or the sound placeholder of an audio item), the title, the
// timeline, play or pause and the speed.
class LocalCardsMediaCard : public QFrame {
    Q_OBJECT
public:
    LocalCardsMediaCard(LocalMediaLearningState& state, LocalLearningPresentation& presentation,
                        LocalVideoViewFactory videoView, QWidget* parent = nullptr);

    void render();

private:
    LocalMediaLearningState& m_state;
    LocalLearningPresentation& m_presentation;
    LocalCardsVideoArea* m_video = nullptr;
    QWidget* m_sound = nullptr;
    QLabel* m_title;
    LocalCardsTimeline* m_timeline;
    QPushButton* m_play;
    QComboBox* m_speed;
    QList<double> m_speeds;
    QLabel* m_notice;
};
