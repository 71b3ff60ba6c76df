#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class LocalMediaLearningState;
class LocalTimeline;
class QComboBox;
class QLabel;
class QToolButton;

// The panel for correcting the current cue: its stored times, moving its start or end by a
// tenth of a second, merging, splitting, deleting and saving the cues, the global offset and the
// timeline and the playback speed. It only reads the state and calls its operations.
class LocalLearningTimingPanel : public QWidget {
    Q_OBJECT
public:
    explicit LocalLearningTimingPanel(LocalMediaLearningState& state, QWidget* parent = nullptr);

    void render();

private:
    QToolButton* control(const QString& glyph, const QString& tooltip, const QString& objectName,
                         std::function<void()> action);

    LocalMediaLearningState& m_state;
    QLabel* m_times;
    QToolButton* m_merge;
    QToolButton* m_delete;
    LocalTimeline* m_timeline;
    QComboBox* m_speed;
    QList<double> m_speeds;
};
