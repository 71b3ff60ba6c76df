#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class LocalMediaLearningState;
class QComboBox;
class QLabel;
class QToolButton;

// The speeds the speed list offers: the usual ones and the item's own, ascending, once each.
QList<double> localSpeedChoices(double current);
// "1.0x", "0.75x": the shortest decimal form, at least one digit after the point.
QString localSpeedText(double speed);
// "播放速度 1.0x", "播放速度 0.75x".
QString localSpeedLabel(double speed);
// Brings a speed list in line with the item's `speed`: refills it (labelled by `label`) when the
// choices changed, and selects the speed. `shown` keeps the choices the list holds.
void localShowSpeeds(QComboBox* list, QList<double>& shown, double speed, QString (*label)(double));
// A cue time with its milliseconds: "1:05.250".
QString localCueTime(qint64 ms);

// The panel for correcting the current cue: its stored times, moving its start or end by a
// tenth of a second, merging, splitting, deleting and saving the cues, the global offset and the
// playback speed. It only reads the state and calls its operations.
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
    QComboBox* m_speed;
    QList<double> m_speeds;
};
