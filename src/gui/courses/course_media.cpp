/*
 * Builds the media controls once in the constructor and then redraws them from CourseMediaState,
 * which holds the real playback state. Clicks, drags and menu choices go to the state, and
 * render() copies its values back into the widgets when it signals changed. Opening waits for the
 * first show, so a panel that is never shown opens nothing by itself. When the state announces
 * another player, followPlayer() replaces the picture widget, since a view is bound to one player.
 */
#include "gui/courses/course_media.h"

#include "core/base/task.h"
#include "gui/playback/video_output.h"
#include "gui/ui/flow_layout.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/theme.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Keeps 16:9 at any width; the picture fills it (letterboxed on black by the view). No layout of
// its own: a layout's height-for-width would stand in for this one.
class WideBox : public QWidget {
public:
    explicit WideBox(QWidget* parent) : QWidget(parent)
    {
        // Not Fixed: a fixed height would cap it at the size hint.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(u"background: %1;"_s.arg(cssColor(KorrinTheme::current().videoBackground)));
    }
    // The box does not own the content through this pointer; it just keeps it at its own size,
    // here and on every resize.
    void setContent(QWidget* content)
    {
        m_content = content;
        if (m_content) {
            m_content->setGeometry(rect());
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            m_content->show();
        }
    }
    bool hasHeightForWidth() const override { return true; }
    // Integer division rounds down: a width of 640 gives 360, and 1000 gives 562.
    int heightForWidth(int width) const override { return width * 9 / 16; }
    QSize sizeHint() const override { return {640, 360}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (m_content)
            m_content->setGeometry(rect());
    }

private:
    // followPlayer() deletes the view directly; the guarded pointer then turns null, so a later
    // resize does not touch a dead widget.
    QPointer<QWidget> m_content;
};

// 2.0 becomes "2.0 倍速" and 1.25 becomes "1.25 倍速".
QString rateText(double rate)
{
    // 1.0 keeps its ".0", as the menu shows it.
    const QString number = rate == std::floor(rate) ? QString::number(rate, 'f', 1) : QString::number(rate);
    return number + u" 倍速"_s;
}

} // namespace

CourseMedia::CourseMedia(CourseMediaSource source, CourseMediaEnvironment environment, QWidget* parent)
    : QWidget(parent), m_environment(std::move(environment))
{
    setObjectName(u"course-media"_s);
    // The default must be filled in before the state is built, because the state receives the
    // factory in its constructor. The default for the view is chosen later, in followPlayer().
    if (!m_environment.playback)
        m_environment.playback = courseMediaPlayback();
    m_state = new CourseMediaState(std::move(source), m_environment.playback, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // Without a video m_videoArea stays null, and both followPlayer() and render() check for that.
    if (m_state->source().video) {
        m_videoArea = new WideBox(this);
        m_videoArea->setObjectName(u"course-media-video"_s);
        column->addWidget(m_videoArea);
    }

    m_errorRow = new QWidget(this);
    auto* errorLine = new QHBoxLayout(m_errorRow);
    errorLine->setContentsMargins(0, 0, 0, 0);
    m_errorText = plainLabel(QString(), m_errorRow, {.role = u"error"_s, .objectName = u"course-media-error"_s, .wrap = true});
    errorLine->addWidget(m_errorText, 1);
    m_retry = new QPushButton(u"重试播放"_s, m_errorRow);
    m_retry->setObjectName(u"course-media-retry"_s);
    m_retry->setProperty("variant", u"text"_s);
    // Retrying calls open() directly, so m_opened stays true and a later show does not open the
    // media again.
    connect(m_retry, &QPushButton::clicked, this, [this] { startTask(this, m_state->open()); });
    errorLine->addWidget(m_retry);
    column->addWidget(m_errorRow);

    m_loading = new QProgressBar(this);
    m_loading->setObjectName(u"course-media-loading"_s);
    // An empty range makes Qt draw a busy bar with no percentage.
    m_loading->setRange(0, 0);
    m_loading->setTextVisible(false);
    column->addWidget(m_loading);

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(u"course-media-slider"_s);
    m_slider->setAccessibleName(u"播放位置"_s);
    connect(m_slider, &QSlider::sliderMoved, this, [this](int value) { m_state->seek(value); });
    // When this signal arrives, sliderPosition() already holds the new place while value() is
    // still the old one.
    connect(m_slider, &QSlider::actionTriggered, this, [this](int action) {
        // Clicks on the track and keys move the value without sliderMoved.
        if (action != QAbstractSlider::SliderMove)
            m_state->seek(m_slider->sliderPosition());
    });
    column->addWidget(m_slider);

    auto* controls = new QWidget(this);
    auto* row = new FlowLayout(controls, 12);
    m_playButton = new QPushButton(controls);
    m_playButton->setObjectName(u"course-media-play"_s);
    m_playButton->setProperty("variant", u"filled"_s);
    connect(m_playButton, &QPushButton::clicked, this, [this] { m_state->togglePlaying(); });
    row->addWidget(m_playButton);
    m_time = plainLabel(QString(), controls, {.role = u"secondary"_s, .objectName = u"course-media-time"_s});
    row->addWidget(m_time);
    m_rates = new QComboBox(controls);
    m_rates->setObjectName(u"course-media-rate"_s);
    m_rates->setAccessibleName(u"播放速度"_s);
    for (const double rate : CourseMediaState::rates())
        m_rates->addItem(rateText(rate), rate);
    // activated comes from the user alone, so the setCurrentIndex() in render() does not return
    // here as a new rate.
    connect(m_rates, &QComboBox::activated, this, [this](int index) {
        m_state->setRate(m_rates->itemData(index).toDouble());
    });
    row->addWidget(m_rates);
    m_loop = new QPushButton(u"单课循环"_s, controls);
    m_loop->setObjectName(u"course-media-loop"_s);
    m_loop->setProperty("variant", u"chip"_s);
    m_loop->setCheckable(true);
    connect(m_loop, &QPushButton::clicked, this, [this](bool on) { m_state->setLoop(on); });
    row->addWidget(m_loop);
    column->addWidget(controls);

    connect(m_state, &CourseMediaState::changed, this, &CourseMedia::render);
    connect(m_state, &CourseMediaState::playerChanged, this, &CourseMedia::followPlayer);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &CourseMedia::applicationStateChanged);
    render();
}

// The state is an earlier child than the video area, so Qt's own child cleanup would delete it
// first; hence the explicit delete here.
CourseMedia::~CourseMedia()
{
    // The picture goes before the player it shows.
    delete m_videoView;
    m_videoView = nullptr;
}

// Show events come again after every hide; m_opened lets the first one alone start the opening.
void CourseMedia::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    startTask(this, m_state->open());
}

// Any state but active counts, so on a desktop merely switching to another application's window
// pauses too.
void CourseMedia::applicationStateChanged(Qt::ApplicationState state)
{
    // Paused in the background; coming back does not resume.
    if (state != Qt::ApplicationActive && m_state->player())
        startTask(this, m_state->pause());
}

// The old view is deleted before anything else, so it goes even when there is no new player to
// show.
void CourseMedia::followPlayer()
{
    delete m_videoView;
    m_videoView = nullptr;
    LocalMediaPlayback* player = m_state->player();
    if (!m_videoArea || !player)
        return;
    m_videoView = m_environment.videoView ? m_environment.videoView(*player, m_videoArea)
                                          : createVideoView(*player, m_videoArea);
    // The cast holds because the constructor stores nothing but a WideBox in m_videoArea.
    static_cast<WideBox*>(m_videoArea)->setContent(m_videoView);
    render();
}

void CourseMedia::render()
{
    const CourseMediaState& s = *m_state;
    const bool ready = s.ready();

    // The area takes no room in the column until a view exists; followPlayer() renders again once
    // it has made one.
    if (m_videoArea)
        m_videoArea->setVisible(m_videoView != nullptr);
    m_errorRow->setVisible(s.error().has_value());
    m_errorText->setText(s.error().value_or(QString()));
    m_retry->setVisible(!s.refused());
    // The bar, the error row and the enabled controls divide the cases: the bar shows while there
    // is neither an error nor a ready player.
    m_loading->setVisible(!s.error() && !ready);

    const qint64 duration = s.durationMs();
    // Keeps the position inside the media: 5200 ms of 5000 becomes 5000, and an unknown length of
    // 0 gives 0. std::clamp needs a duration that is not negative.
    const qint64 position = std::clamp<qint64>(s.positionMs(), 0, duration);
    {
        // Changes made here stay silent, so they cannot come back as seeks.
        const QSignalBlocker blocker(m_slider);
        // The slider counts milliseconds in an int, so the length is capped at INT_MAX, about 24.8
        // days. The lower bound of 1 keeps the range from being empty.
        m_slider->setRange(0, int(std::min<qint64>(std::max<qint64>(duration, 1), INT_MAX)));
        // While the user drags, playback must not pull the handle away; the tooltip below then
        // follows the handle instead of the player.
        if (!m_slider->isSliderDown())
            m_slider->setValue(int(std::min<qint64>(position, INT_MAX)));
    }
    m_slider->setEnabled(ready);
    const qint64 shownMs = m_slider->isSliderDown() ? m_slider->sliderPosition() : position;
    m_slider->setToolTip(QString::number(shownMs / 1000) + u" 秒"_s);

    // Positions arrive many times a second while playing: the button changes only with the state.
    const bool playing = s.playing();
    // m_shownPlaying starts as false, so a paused first render would look unchanged; the empty
    // text forces the first label and icon.
    if (m_playButton->text().isEmpty() || playing != m_shownPlaying) {
        m_shownPlaying = playing;
        m_playButton->setIcon(KorrinTheme::icon(playing ? u"pause"_s : u"play_arrow"_s, ThemeColor::onPrimary));
        m_playButton->setText(playing ? u"暂停"_s : u"播放"_s);
    }
    m_playButton->setEnabled(ready);
    m_time->setText(u"%1 / %2 秒"_s.arg(s.position()).arg(duration / 1000));

    // indexOf compares doubles exactly; a rate that is not in the list gives -1 and leaves the
    // menu as it was.
    const int rateIndex = int(CourseMediaState::rates().indexOf(s.rate()));
    if (rateIndex >= 0 && m_rates->currentIndex() != rateIndex)
        m_rates->setCurrentIndex(rateIndex);
    m_loop->setChecked(s.loop());
}
