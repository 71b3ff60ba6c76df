#pragma once

#include "gui/local_learning/classic_sidebar.h"
#include "gui/local_learning/learning_presentation.h"
#include "gui/local_learning/learning_view.h"

#include <QPointer>

class LocalClassicControls;
class LocalClassicVideoArea;
class LocalLearningTimingPanel;
class LocalClassicLearningInput;
class LocalProgressStrip;
class LocalSidebarRail;
class LocalSubtitleBand;
class LocalVideoDivider;
class QLabel;
class QProgressBar;
class QToolButton;

// The side panel's width in a window `windowWidth` wide: a quarter less than the window in a
// narrow window (under 600), else 28 % of it, kept within 200..360 or 260..360.
int localClassicPanelWidth(int windowWidth);

// The video area's height in a player column `height` high and `width` wide: the wanted share,
// but never more than leaves room for the divider, the controls, the progress strip, the cue
// text and translation when shown, and 96 for the input.
int localClassicVideoHeight(int height, int width, bool landscape, bool textShown, bool translationShown,
                            double ratio);

// The classic learning screen: a dark player column (video with its mask and repeat notice, the
// cue's words and translation, the divider, the control bar, the progress strip, then the
// dictation input or the timing panel) beside the side panel and its icon rail. In a narrow
// window the panel floats over the player behind a scrim. It adds the layout menu and the panel
// switch to the page's bar. It only reads the state and calls its operations.
class LocalLearningClassicView : public LocalLearningView {
    Q_OBJECT
public:
    LocalLearningClassicView(LocalMediaLearningState& state, LocalLearningPresentation& look, LocalVideoViewFactory videoView,
                             QWidget* parent = nullptr);
    // Takes its own pieces off the page's bar again.
    ~LocalLearningClassicView() override;

    QLineEdit* input() const override;
    void render() override;
    void attachTopBar(PageTopBar* bar) override;

    // The side panel while it is open; none while closed.
    LocalClassicSidebar* sidebar() const { return m_sidebar; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool landscape() const;
    int windowWidth() const;
    void arrange();
    void fitVideo();
    void renderSidebar();
    void renderBar();

    LocalMediaLearningState& m_state;
    LocalLearningPresentation& m_look;
    QWidget* m_column;
    QProgressBar* m_opening;
    QLabel* m_error;
    LocalClassicVideoArea* m_video;
    LocalSubtitleBand* m_band;
    LocalVideoDivider* m_divider;
    LocalClassicControls* m_controls;
    LocalProgressStrip* m_strip;
    QLabel* m_noCues;
    QWidget* m_timing;
    LocalLearningTimingPanel* m_timingPanel;
    LocalClassicLearningInput* m_dictation;
    QWidget* m_scrim;
    QPointer<LocalClassicSidebar> m_sidebar;
    LocalSidebarRail* m_rail;
    QPointer<PageTopBar> m_bar;
    QPointer<QToolButton> m_sidebarToggle;
    QPointer<QToolButton> m_layoutMenu;
    bool m_landscape = true;
};
