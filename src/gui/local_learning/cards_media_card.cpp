/*
 * Draws the media part of a learning page: a video or a sound box on top, then title, timeline,
 * play button and speed menu. LocalMediaLearningState supplies the playback values and
 * LocalLearningPresentation what is visible; the widgets keep references to them, so both must
 * outlive the card. The card's render() passes the update down to the video area and the timeline.
 * Input goes the other way, into the state or its player: on the slider a press opens a drag,
 * moves feed it and the release ends it.
 */
#include "gui/local_learning/cards_media_card.h"

#include "gui/local_learning/learning_display.h"
#include "gui/local_learning/learning_presentation.h"
#include "gui/playback/video_output.h"
#include "gui/ui/flow_layout.h"
#include "gui/ui/icons.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/position_slider.h"
#include "gui/ui/theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The shape of a box at the top of the card: the card's rounded corners above, square below.
QPainterPath topRounded(const QRect& rect)
{
    // One less than the card's radius, because the card's layout keeps a margin of 1 around the
    // box. It never goes below zero.
    const qreal radius = std::max(0, KorrinTheme::current().cardRadius - 1);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), radius, radius);
    // All four corners are rounded first, then a plain rectangle starting one radius below the top
    // is added, which fills the lower corners. With a radius of 11 and a height of 100 it covers
    // 11 to 100.
    QPainterPath lower;
    lower.addRect(QRectF(rect.left(), rect.top() + radius, rect.width(), std::max<qreal>(0, rect.height() - radius)));
    return path.united(lower).simplified();
}

QString repeatNotice(const LocalMediaItem& item)
{
    return QStringLiteral("停顿 %1 秒后重听本句").arg(item.repeatDelaySeconds());
}

// The audio item's stand-in for the picture: light green, 3.5 times as wide as high, with a
// sound wave in the middle. It has no layout: its height follows its width.
class SoundBox : public QWidget {
public:
    explicit SoundBox(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("local-video-area"));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    // A width of 350 gives a height of 100, the same shape as the size hint.
    int heightForWidth(int width) const override { return int(std::lround(width / 3.5)); }
    QSize sizeHint() const override { return QSize(350, 100); }
    // Lets a narrow layout shrink the box freely instead of being widened by it.
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const AppTheme::Practice& practice = KorrinTheme::current().practice;
        p.fillPath(topRounded(rect()), practice.wash);
        p.setFont(icons::font(48));
        p.setPen(practice.accent);
        // This is a glyph name that the icon font turns into one symbol, not text for the reader,
        // so it must not be translated.
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("graphic_eq"));
    }
};

} // namespace

// ---- the video area ----

LocalCardsVideoArea::LocalCardsVideoArea(LocalMediaLearningState& state, LocalLearningPresentation& presentation,
                                         LocalVideoViewFactory videoView, QWidget* parent)
    : QFrame(parent), m_state(state), m_presentation(presentation), m_videoView(std::move(videoView))
{
    setObjectName(QStringLiteral("local-video-area"));
    const AppTheme& theme = KorrinTheme::current();
    setStyleSheet(QStringLiteral("QFrame#local-video-area { background: %1; border: none; }").arg(cssColor(theme.videoBackground)));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumSize(0, 0);

    // The black box stands in until a real picture exists, so place() has a valid m_picture from
    // the first call on.
    m_picture = createBlackVideoBox(this);
    m_mask = new QWidget(this);
    m_mask->setObjectName(QStringLiteral("local-video-mask-band"));
    m_mask->setAttribute(Qt::WA_StyledBackground);
    m_mask->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(theme.dark.mask)));
    m_notice = plainLabel(QString(), this, {.objectName = QStringLiteral("local-repeat-waiting"), .pixelSize = 12});
    m_notice->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(theme.dark.textMuted)));

    // The playback may come later or be there already, so the signal is connected and
    // showPicture() is also called once directly.
    connect(&m_state, &LocalMediaLearningState::playbackCreated, this, &LocalCardsVideoArea::showPicture);
    showPicture();
    render();
}

QSize LocalCardsVideoArea::sizeHint() const
{
    // A 16:9 size, so the picture fills the area without black bars at its preferred size.
    return QSize(480, 270);
}

void LocalCardsVideoArea::showPicture()
{
    LocalMediaPlayback* playback = m_state.playback();
    // Once a real picture is shown, later signals change nothing. Without a playback or a factory
    // the black box stays.
    if (m_showsPicture || !playback || !m_videoView)
        return;
    QWidget* picture = m_videoView(*playback, this);
    // A factory that returns null leaves the box in place and the flag unset, so the next
    // playbackCreated signal can try again.
    if (!picture)
        return;
    m_showsPicture = true;
    // The old box is deleted at once and m_picture is replaced straight after, before place() uses
    // it.
    delete m_picture;
    m_picture = picture;
    // A child added to a parent that is already visible stays hidden until it is shown. Lowering
    // it puts it under the mask and the notice, which were created earlier.
    m_picture->show();
    m_picture->lower();
    place();
}

void LocalCardsVideoArea::render()
{
    const LocalLearningFields& f = m_state.fields();
    m_mask->setVisible(m_presentation.fields().maskVisible);
    m_notice->setVisible(f.repeating);
    if (f.repeating)
        m_notice->setText(repeatNotice(f.item));
    // The height of the mask may have changed in the presentation without any resize, so the
    // positions are worked out again.
    place();
}

void LocalCardsVideoArea::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // Clipped to the card's rounded corners.
    setMask(QRegion(topRounded(rect()).toFillPolygon().toPolygon()));
    place();
}

void LocalCardsVideoArea::place()
{
    // The largest 16:9 frame that fits, centred.
    const int w = std::min(width(), height() * 16 / 9);
    // In an area of 600x270 the width is min(600, 480) = 480 and the height 270, which leaves a
    // bar of 60 on the left and right.
    const int h = w * 9 / 16;
    const QRect frame((width() - w) / 2, (height() - h) / 2, w, h);
    m_picture->setGeometry(frame);
    // Whatever height is set, the band covers at least 5 and at most 80 percent of the picture, so
    // it neither vanishes nor hides everything.
    const double share = std::clamp(m_presentation.fields().maskHeight, 0.05, 0.8);
    const int band = int(std::lround(frame.height() * share));
    // QRect::bottom() is the last row inside the frame, hence the added 1. For a frame at the top,
    // 270 high, and a share of 0.2 the band is 54 high and starts at 269 + 1 - 54 = 216, ending
    // flush with the picture.
    m_mask->setGeometry(frame.left(), frame.bottom() + 1 - band, frame.width(), band);
    // The order of the two raise() calls matters: the mask goes above the picture, then the notice
    // above the mask.
    m_mask->raise();
    m_notice->adjustSize();
    m_notice->move(8, 6);
    m_notice->raise();
}

// ---- the timeline ----

LocalCardsTimeline::LocalCardsTimeline(LocalMediaLearningState& state, QWidget* parent)
    : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("local-cards-timeline"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_slider = new PositionSlider(this);
    m_slider->setObjectName(QStringLiteral("local-media-position"));
    m_slider->setFocusPolicy(Qt::NoFocus);
    m_slider->setTracking(true);
    column->addWidget(m_slider);
    auto* times = new QHBoxLayout;
    m_position = plainLabel(QString(), this, {.role = QStringLiteral("caption"), .objectName = QStringLiteral("local-media-time")});
    m_duration = plainLabel(QString(), this, {.role = QStringLiteral("caption"), .objectName = QStringLiteral("local-media-duration")});
    times->addWidget(m_position);
    times->addStretch();
    times->addWidget(m_duration);
    column->addLayout(times);

    // A press shows its place at once, so a click on the track that never moves still seeks there.
    connect(m_slider, &QSlider::sliderPressed, this, [this] {
        m_state.player().beginPositionDrag();
        m_state.player().dragPosition(m_slider->value());
    });
    // The sliderMoved signal comes from dragging and not from setValue(), so the updates in
    // render() are not taken for a seek.
    connect(m_slider, &QSlider::sliderMoved, this, [this](int value) { m_state.player().dragPosition(value); });
    connect(m_slider, &QSlider::sliderReleased, this, [this] { m_state.player().endPositionDrag(); });
    render();
}

void LocalCardsTimeline::render()
{
    const LocalLearningFields& f = m_state.fields();
    const qint64 duration = std::max<qint64>(0, f.durationMs);
    // A running drag takes precedence over the playing position, and both are kept inside the
    // media. With a duration of 60000 a drag to 75000 is shown as 60000.
    const double shown = std::clamp<double>(f.dragMs.value_or(double(f.positionMs)), 0, double(duration));
    m_slider->setEnabled(f.ready);
    // The maximum is at least 1, so an unknown duration still gives a usable range, and it is
    // capped because QSlider works with int. It is set before the value, which the slider would
    // otherwise cut to the old range.
    m_slider->setMaximum(int(std::clamp<qint64>(duration, 1, std::numeric_limits<int>::max())));
    // The learner's hand moves the knob while dragging; the state follows it.
    if (!m_slider->isSliderDown())
        m_slider->setValue(int(std::lround(shown)));
    // The label uses the drag position too, so it follows the knob before playback has moved.
    m_position->setText(localLearningTime(std::llround(shown)));
    m_duration->setText(localLearningTime(duration));
}

// ---- the media card ----

LocalCardsMediaCard::LocalCardsMediaCard(LocalMediaLearningState& state, LocalLearningPresentation& presentation,
                                         LocalVideoViewFactory videoView, QWidget* parent)
    : QFrame(parent), m_state(state), m_presentation(presentation)
{
    setObjectName(QStringLiteral("local-media-card"));
    setProperty("surface", QStringLiteral("card"));
    auto* column = new QVBoxLayout(this);
    // The picture runs to the card's edges; the rest sits inside a margin of 16.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    // One of the two boxes is built, by the item's kind at construction, and render() tests which
    // one exists. Going from a video to an audio item therefore needs a new card.
    if (m_state.fields().item.video()) {
        m_video = new LocalCardsVideoArea(m_state, m_presentation, std::move(videoView), this);
        column->addWidget(m_video);
    } else {
        m_sound = new SoundBox(this);
        column->addWidget(m_sound);
    }

    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(16, 16, 16, 16);
    inner->setSpacing(10);
    m_title = plainLabel(QString(), this, {.objectName = QStringLiteral("local-media-title"), .wrap = true,
                                           .pixelSize = 17, .weight = QFont::DemiBold});
    inner->addWidget(m_title);
    m_timeline = new LocalCardsTimeline(m_state, this);
    inner->addWidget(m_timeline);

    auto* controls = new QWidget(this);
    auto* row = new FlowLayout(controls, 12, 8);
    row->setContentsMargins(0, 0, 0, 0);
    m_play = new QPushButton(this);
    m_play->setObjectName(QStringLiteral("local-media-play"));
    m_play->setProperty("variant", QStringLiteral("filled"));
    // The button takes no focus when clicked, and its handler then asks the state to focus the
    // input, so typing can go on after play or pause. The speed menu does the same.
    m_play->setFocusPolicy(Qt::NoFocus);
    m_play->setCursor(Qt::PointingHandCursor);
    connect(m_play, &QPushButton::clicked, this, [this] {
        m_state.togglePlaying();
        m_state.focusInput();
    });
    row->addWidget(m_play);
    m_speed = new QComboBox(this);
    m_speed->setObjectName(QStringLiteral("local-media-speed"));
    m_speed->setFocusPolicy(Qt::NoFocus);
    connect(m_speed, &QComboBox::activated, this, [this](int i) {
        // The row is an index into m_speeds, the list that render() passes along with the menu; a
        // row outside it is ignored.
        if (i < 0 || i >= m_speeds.size())
            return;
        m_state.changeSpeed(m_speeds.at(i));
        m_state.focusInput();
    });
    row->addWidget(m_speed);
    inner->addWidget(controls);

    // Has the same object name as the notice in the video area, but the conditions in render() let
    // at most one of them be seen.
    m_notice = plainLabel(QString(), this, {.objectName = QStringLiteral("local-repeat-waiting"), .wrap = true});
    m_notice->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(KorrinTheme::current().practice.accent)));
    inner->addWidget(m_notice);
    column->addLayout(inner);
    render();
}

void LocalCardsMediaCard::render()
{
    const LocalLearningFields& f = m_state.fields();
    const bool videoVisible = m_presentation.fields().videoVisible;
    if (m_video) {
        m_video->setVisible(videoVisible);
        // The video area is updated even while hidden, so its mask and notice are right as soon as
        // it is shown again.
        m_video->render();
    }
    if (m_sound)
        m_sound->setVisible(videoVisible);
    m_title->setText(f.item.title());
    // The timeline and the speed menu give way while timing is shown. A hidden timeline is not
    // updated; the render() that shows it again also brings it up to date.
    m_timeline->setVisible(!f.timingVisible);
    if (!f.timingVisible)
        m_timeline->render();

    m_play->setEnabled(f.ready);
    m_play->setText(f.playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
    m_play->setIcon(KorrinTheme::icon(f.playing ? QStringLiteral("pause") : QStringLiteral("play_arrow"),
                                      ThemeColor::onPrimary));

    m_speed->setVisible(!f.timingVisible);
    m_speed->setEnabled(f.ready);
    localShowSpeeds(m_speed, m_speeds, f.item.speed(), &localSpeedText);

    // A video shown in the picture carries the notice there.
    const bool notice = f.repeating && (!f.item.video() || !videoVisible);
    // An audio item has no picture to carry the notice, so it appears here whether or not the
    // sound box is visible; for a video this happens only with the picture hidden.
    m_notice->setVisible(notice);
    if (notice)
        m_notice->setText(repeatNotice(f.item));
}
