#pragma once

#include "core/local_media/local_media_item.h"

#include <QColor>
#include <QList>
#include <QWidget>

class LocalLearningPresentation;
class LocalMediaLearningState;
class QComboBox;
class QGridLayout;
class QLabel;
class QSlider;
class QToolButton;

// The classic control bar: previous, play, pause, next, repeat, auto-skip, repeat delay, video,
// cue text, translation, mask, ignore and timing. One row from 500 wide, two rows below.
class LocalClassicControls : public QWidget {
    Q_OBJECT
public:
    LocalClassicControls(LocalMediaLearningState& state, LocalLearningPresentation& presentation, QWidget* parent = nullptr);

    void render(bool landscape);
    // The bar's height for a width, as it will lay itself out.
    static int heightFor(int width, bool landscape);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QToolButton* control(const QString& name, std::function<void()> action);
    void look(QToolButton* button, const QString& tooltip, const QString& glyph, const QColor& color, bool enabled);
    void arrange();
    // The drop-down's width with its longest choice whole beside the clock.
    int delayWidth() const;

    LocalMediaLearningState& m_state;
    LocalLearningPresentation& m_presentation;
    QList<QWidget*> m_cells;  // in their order, the delay drop-down seventh
    QComboBox* m_delay;
    QList<int> m_delays;
    bool m_landscape = true;
    int m_iconSize = 18;
};

// The strip under the controls: the percentage learnt, the cue segments in their colours with
// the current one marked (pressing one seeks to it), the count, and in upright windows a legend.
class LocalProgressStrip : public QWidget {
    Q_OBJECT
public:
    explicit LocalProgressStrip(LocalMediaLearningState& state, QWidget* parent = nullptr);

    void render(bool landscape);
    static int heightFor(bool landscape) { return landscape ? 38 : 82; }

private:
    void arrange(bool landscape);

    LocalMediaLearningState& m_state;
    class Bar;
    Bar* m_bar;
    QGridLayout* m_grid;
    QLabel* m_percent;
    QLabel* m_count;
    QWidget* m_legend;
    bool m_landscape = true;
    // What the strip shows was worked out from these.
    bool m_rendered = false;
    LocalMediaItem m_item;
    int m_index = -1;
    qint64 m_second = -1;
    QList<QColor> m_colors;
    int m_done = 0;
};

// The timeline of the timing panel: the position, a slider the learner drags, the length.
class LocalTimeline : public QWidget {
    Q_OBJECT
public:
    explicit LocalTimeline(LocalMediaLearningState& state, QWidget* parent = nullptr);

    void render();

private:
    LocalMediaLearningState& m_state;
    QLabel* m_position;
    QSlider* m_slider;
    QLabel* m_duration;
};
