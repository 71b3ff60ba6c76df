#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "gui/local_learning/learning_view.h"

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class LocalLearningTimingPanel;

// The plain body of the learning screen, shown in both layouts until they have their own: the
// opening progress, the error line, the video area, the current cue, the dictation input and
// play, pause and the position, ignoring the cue, and the timing panel in place of the input.
// It only reads the state and calls its operations.
class LocalLearningBasicView : public LocalLearningView {
    Q_OBJECT
public:
    LocalLearningBasicView(LocalMediaLearningState& state, LocalLearningPresentation& presentation,
                           LocalVideoViewFactory videoView, QWidget* parent = nullptr);

    // Where the learner types; the page watches its keys.
    QLineEdit* input() const override { return m_input; }

    void render() override;

private:
    void showPicture();

    LocalMediaLearningState& m_state;
    LocalLearningPresentation& m_presentation;
    LocalVideoViewFactory m_videoView;
    QProgressBar* m_opening;
    QLabel* m_error;
    QFrame* m_videoArea;
    QVBoxLayout* m_videoLayout;
    QWidget* m_picture = nullptr;
    bool m_showsPicture = false;
    QLabel* m_cue;
    QLabel* m_translation;
    QLabel* m_feedback;
    QLabel* m_noCues;
    QLineEdit* m_input;
    QPushButton* m_play;
    QPushButton* m_pause;
    QPushButton* m_ignore;
    QPushButton* m_timing;
    LocalLearningTimingPanel* m_timingPanel;
    QLabel* m_position;
};
