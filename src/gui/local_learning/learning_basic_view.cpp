/*
 * Builds one column of widgets and keeps it in step with the learning state. The constructor
 * creates the widgets, connects the user's actions to operations of LocalMediaLearningState and
 * ends with a first render. From then on render overwrites texts, visibility and enabled flags
 * from the state's fields and the presentation's switches, so a click shows its effect through the
 * state and not directly. The video picture takes another path: showPicture puts it in place of a
 * black box once the state has a playback.
 */
#include "gui/local_learning/learning_basic_view.h"

#include "core/base/task.h"
#include "gui/local_learning/learning_display.h"
#include "gui/local_learning/learning_presentation.h"
#include "gui/local_learning/timing_panel.h"
#include "gui/playback/video_output.h"
#include "gui/ui/plain_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

LocalLearningBasicView::LocalLearningBasicView(LocalMediaLearningState& state, LocalLearningPresentation& presentation,
                                               LocalVideoViewFactory videoView, QWidget* parent)
    : LocalLearningView(parent), m_state(state), m_presentation(presentation), m_videoView(std::move(videoView))
{
    setObjectName(QStringLiteral("local-learning-basic-view"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 16);
    column->setSpacing(8);

    m_opening = new QProgressBar(this);
    m_opening->setObjectName(QStringLiteral("local-opening"));
    // Equal bounds make Qt draw a busy indicator instead of a percentage.
    m_opening->setRange(0, 0);
    m_opening->setTextVisible(false);
    m_opening->setFixedHeight(2);
    column->addWidget(m_opening);

    m_error = plainLabel(QString(), this, {.role = QStringLiteral("error"), .objectName = QStringLiteral("local-error"), .wrap = true});
    column->addWidget(m_error);

    m_videoArea = new QFrame(this);
    m_videoArea->setObjectName(QStringLiteral("local-video"));
    m_videoArea->setMinimumHeight(120);
    m_videoLayout = new QVBoxLayout(m_videoArea);
    m_videoLayout->setContentsMargins(0, 0, 0, 0);
    // Black until the player's picture is there; audio items keep it.
    m_picture = createBlackVideoBox(m_videoArea);
    m_videoLayout->addWidget(m_picture);
    // The only entry added with a stretch factor, so spare height goes to the video area while it
    // is visible.
    column->addWidget(m_videoArea, 3);

    m_cue = plainLabel(QString(), this, {.objectName = QStringLiteral("local-cue-text"), .wrap = true, .pixelSize = 20});
    m_cue->setAlignment(Qt::AlignCenter);
    column->addWidget(m_cue);
    m_translation = plainLabel(QString(), this, {.role = QStringLiteral("secondary"), .objectName = QStringLiteral("local-translation"), .wrap = true});
    m_translation->setAlignment(Qt::AlignCenter);
    column->addWidget(m_translation);
    m_noCues = plainLabel(QStringLiteral("暂无字幕，请返回媒体库添加字幕。"), this,
                          {.role = QStringLiteral("secondary"), .objectName = QStringLiteral("local-no-cues"), .wrap = true});
    m_noCues->setAlignment(Qt::AlignCenter);
    column->addWidget(m_noCues);
    m_feedback = plainLabel(QString(), this, {.objectName = QStringLiteral("local-feedback")});
    m_feedback->setAlignment(Qt::AlignCenter);
    column->addWidget(m_feedback);

    m_input = new QLineEdit(this);
    m_input->setObjectName(QStringLiteral("local-input"));
    column->addWidget(m_input);
    // textEdited reports only the user's edits, not setText, so render can write the field without
    // the text coming back here as input.
    connect(m_input, &QLineEdit::textEdited, this, [this](const QString& text) { m_state.setInput(text); });
    connect(m_input, &QLineEdit::returnPressed, this, [this] { m_state.submit(); });
    m_timingPanel = new LocalLearningTimingPanel(m_state, this);
    column->addWidget(m_timingPanel);

    auto* controls = new QHBoxLayout;
    m_play = new QPushButton(QStringLiteral("播放"), this);
    m_play->setObjectName(QStringLiteral("local-media-play"));
    m_play->setFocusPolicy(Qt::NoFocus);
    connect(m_play, &QPushButton::clicked, this, [this] {
        // The state offers a toggle, so the check keeps this button from pausing what already
        // plays.
        if (!m_state.fields().playing)
            m_state.togglePlaying();
        // The button takes no focus itself; this asks for the focus to go back to where the
        // learner types.
        m_state.focusInput();
    });
    m_pause = new QPushButton(QStringLiteral("暂停"), this);
    m_pause->setObjectName(QStringLiteral("local-media-pause"));
    m_pause->setFocusPolicy(Qt::NoFocus);
    connect(m_pause, &QPushButton::clicked, this, [this] {
        m_state.pause();
        m_state.focusInput();
    });
    m_ignore = new QPushButton(QStringLiteral("忽略当前句"), this);
    m_ignore->setObjectName(QStringLiteral("local-ignore"));
    m_ignore->setFocusPolicy(Qt::NoFocus);
    connect(m_ignore, &QPushButton::clicked, this, [this] {
        // complete returns a task. It is started on the state rather than on this view, because
        // the page deletes the view when the layout changes while the state goes on.
        startTask(&m_state, m_state.complete(true));
        m_state.focusInput();
    });
    m_timing = new QPushButton(this);
    m_timing->setObjectName(QStringLiteral("local-timing-toggle"));
    m_timing->setFocusPolicy(Qt::NoFocus);
    connect(m_timing, &QPushButton::clicked, this, [this] { m_state.setTimingVisible(!m_state.fields().timingVisible); });
    m_position = plainLabel(QString(), this, {.role = QStringLiteral("secondary"), .objectName = QStringLiteral("local-position")});
    controls->addWidget(m_play);
    controls->addWidget(m_pause);
    controls->addWidget(m_ignore);
    controls->addWidget(m_timing);
    controls->addStretch();
    controls->addWidget(m_position);
    column->addLayout(controls);

    // The playback may come after this view or already exist, as when the page builds a new view
    // over a running state. The connection covers the first case and the direct call the second.
    connect(&m_state, &LocalMediaLearningState::playbackCreated, this, &LocalLearningBasicView::showPicture);
    showPicture();
    render();
}

// Swaps the black box for the player's picture, at most once. Without a playback, a factory or a
// video item, or when the factory returns null, the box stays and the next playbackCreated tries
// again.
void LocalLearningBasicView::showPicture()
{
    LocalMediaPlayback* playback = m_state.playback();
    if (m_showsPicture || !playback || !m_videoView || !m_state.fields().item.video())
        return;
    QWidget* picture = m_videoView(*playback, m_videoArea);
    if (!picture)
        return;
    m_showsPicture = true;
    m_videoLayout->replaceWidget(m_picture, picture);
    delete m_picture;
    m_picture = picture;
}

// Sets everything from the current fields, so it can be called again at any time and in any state.
void LocalLearningBasicView::render()
{
    const LocalLearningFields& f = m_state.fields();
    m_opening->setVisible(opening(f));
    // One line serves both errors; a playback error hides a save error until it is gone.
    const std::optional<QString> error = f.playbackError ? f.playbackError : f.saveError;
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    m_videoArea->setVisible(m_presentation.fields().videoVisible);

    // Also guards the lookup by f.index below, which needs an index inside the subtitle list.
    const bool cue = m_state.hasCue();
    m_cue->setVisible(cue);
    m_noCues->setVisible(!cue);
    // With a cue either the input or the timing panel shows, never both; without one, neither
    // does.
    m_input->setVisible(cue && !f.timingVisible);
    m_timingPanel->setVisible(cue && f.timingVisible);
    if (cue && f.timingVisible)
        m_timingPanel->render();
    if (cue) {
        m_cue->setText(m_state.cueText());
        const QString translation = f.item.subtitles().at(f.index).translation();
        m_translation->setText(translation);
        m_translation->setVisible(m_presentation.fields().translationVisible && !translation.isEmpty());
    } else {
        m_translation->hide();
    }
    m_feedback->setText(f.feedback.value_or(QString()));
    m_feedback->setVisible(f.feedback.has_value());
    m_input->setEnabled(f.ready && !f.completing);
    // Writing only a different text keeps the cursor, selection and undo history while the learner
    // types, which setText would reset.
    if (m_input->text() != f.input)
        m_input->setText(f.input);

    m_play->setEnabled(f.ready);
    m_pause->setEnabled(f.ready);
    m_ignore->setEnabled(cue && f.ready && !f.completing);
    m_timing->setEnabled(cue && f.ready);
    m_timing->setText(f.timingVisible ? QStringLiteral("隐藏字幕微调") : QStringLiteral("字幕时间微调"));
    // A drag in progress takes precedence over the played position. With a drag at 65400.4 and a
    // duration of 60000, it rounds to 65400, is clamped to 60000 and shows as "1:00 / 1:00". The
    // duration must not be negative, since clamp needs its bounds in order.
    const qint64 shown = std::clamp<qint64>(f.dragMs ? qint64(std::llround(*f.dragMs)) : f.positionMs, 0, f.durationMs);
    m_position->setText(localLearningTime(shown) + QStringLiteral(" / ") + localLearningTime(f.durationMs));
}
