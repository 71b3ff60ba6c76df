/*
 * Shows the controls for hearing one sentence, recording a repetition and playing it back.
 * SentenceListeningState holds what is going on; the buttons and menus only call into it, the
 * longer actions as tasks started with startTask(). Its changed signal leads to render(), which
 * sets the whole card from the state again, so no control keeps a truth of its own. The destructor
 * closes the state while it still exists.
 */
#include "gui/courses/sentence_listening_card.h"

#include "core/base/task.h"
#include "core/courses/course_media_state.h"
#include "core/platform/platform_registry.h"
#include "core/playback/native_local_media_playback.h"
#include "gui/ui/flow_layout.h"
#include "gui/ui/plain_label.h"
#include "gui/ui/theme.h"

#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QPushButton* button(const QString& text, const QString& variant, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setProperty("variant", variant);
    return b;
}

} // namespace

const QList<double>& SentenceListeningCard::rates()
{
    // The position in this list is also the row in the rate menu. render() finds the state's rate
    // here by value, so a rate the state can hold needs an equal entry to be shown.
    static const QList<double> offered{0.6, 0.8, 1.0, 1.2, 1.5};
    return offered;
}

QString SentenceListeningCard::rateText(double rate) { return QString::number(rate, 'f', 1) + u" 倍速"_s; }

SentenceListeningEnvironment SentenceListeningCard::defaultEnvironment(const PlatformRegistry& platform)
{
    SentenceListeningEnvironment env;
    env.clipPlayer = courseMediaPlayback();
    // Each call makes a new player and hands its ownership to the caller.
    env.recordingPlayer = []() -> std::unique_ptr<LocalMediaPlayback> {
        return std::make_unique<NativeLocalMediaPlayback>(NativeLocalMediaPlayback::Options{});
    };
    // The closures hold guarded pointers, so once a service has been destroyed they return null
    // instead of a dangling address.
    QPointer<AudioRecorder> recorder = platform.service<AudioRecorder>(QString::fromLatin1(platform_names::audioRecorder));
    QPointer<SpeechSynthesizer> speech = platform.service<SpeechSynthesizer>(QString::fromLatin1(platform_names::speech));
    env.recorder = [recorder] { return recorder.data(); };
    env.speech = [speech] { return speech.data(); };
    env.temporaryDirectory = QDir::tempPath();
    return env;
}

SentenceListeningCard::SentenceListeningCard(SentenceListeningConfig config, SentenceListeningEnvironment environment,
                                             QWidget* parent)
    : QFrame(parent)
{
    setObjectName(u"sentence-listening"_s);
    setProperty("surface", u"panel"_s);
    // The state is a child of the card and is created before the widgets, because the handlers
    // below and the first render() use it.
    m_state = new SentenceListeningState(std::move(config), std::move(environment), this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);

    m_heading = plainLabel(QString(), this, {.role = u"subtitle"_s, .objectName = u"listening-heading"_s, .wrap = true});
    column->addWidget(m_heading);

    auto* playRow = new QWidget(this);
    auto* playFlow = new FlowLayout(playRow, 10);
    m_play = button(QString(), u"filled"_s, u"listening-play"_s, playRow);
    m_play->setIcon(KorrinTheme::icon(u"volume_up"_s, ThemeColor::onPrimary));
    connect(m_play, &QPushButton::clicked, this, [this] { startTask(this, m_state->play()); });
    playFlow->addWidget(m_play);
    m_stop = button(QString(), u"text"_s, u"listening-stop"_s, playRow);
    connect(m_stop, &QPushButton::clicked, this, [this] { startTask(this, m_state->stop()); });
    playFlow->addWidget(m_stop);
    m_rate = new QComboBox(playRow);
    m_rate->setObjectName(u"listening-rate"_s);
    m_rate->setAccessibleName(u"播放速度"_s);
    for (const double rate : rates())
        m_rate->addItem(rateText(rate), rate);
    // The activated signal comes from a choice by the user, not from setCurrentIndex(), so
    // render() can move the menu without setting the rate again.
    connect(m_rate, &QComboBox::activated, this, [this](int index) {
        m_state->setRate(index >= 0 ? std::optional<double>(m_rate->itemData(index).toDouble()) : std::nullopt);
    });
    playFlow->addWidget(m_rate);
    m_loop = button(u"单句循环"_s, u"chip"_s, u"listening-loop"_s, playRow);
    m_loop->setCheckable(true);
    // Unlike toggled, clicked is not emitted by setChecked(), so the update in render() does not
    // come back here as a new choice.
    connect(m_loop, &QPushButton::clicked, this, [this](bool on) { m_state->setLoop(on); });
    playFlow->addWidget(m_loop);
    column->addWidget(playRow);

    m_source = button(QString(), u"text"_s, u"listening-source"_s, this);
    // The button flips between the two sources; its text, set in render(), names the one a press
    // would switch to.
    connect(m_source, &QPushButton::clicked, this, [this] { m_state->setForceDevice(!m_state->forceDevice()); });
    column->addWidget(m_source, 0, Qt::AlignLeft);

    m_voice = new QComboBox(this);
    m_voice->setObjectName(u"listening-voice"_s);
    m_voice->setAccessibleName(u"设备声音"_s);
    // A long voice name is shortened with an ellipsis rather than widening the card.
    m_voice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_voice->setMinimumContentsLength(8);
    // The row number itself is handed on as the voice index, so the menu must list the voices in
    // the order of the state's list.
    connect(m_voice, &QComboBox::activated, this, [this](int index) {
        m_state->setVoiceIndex(index >= 0 ? std::optional<int>(index) : std::nullopt);
    });
    column->addWidget(m_voice);

    auto* recordRow = new QWidget(this);
    auto* recordFlow = new FlowLayout(recordRow, 10);
    m_record = button(u"录制跟读"_s, u"outlined"_s, u"listening-record"_s, recordRow);
    m_record->setIcon(KorrinTheme::icon(u"mic"_s, ThemeColor::primary));
    connect(m_record, &QPushButton::clicked, this, [this] { startTask(this, m_state->record()); });
    recordFlow->addWidget(m_record);
    m_recorded = plainLabel(QString(), recordRow, {.role = u"secondary"_s, .objectName = u"listening-recorded"_s});
    recordFlow->addWidget(m_recorded);
    m_replay = button(u"回放跟读"_s, u"text"_s, u"listening-replay"_s, recordRow);
    connect(m_replay, &QPushButton::clicked, this, [this] { startTask(this, m_state->replay()); });
    recordFlow->addWidget(m_replay);
    m_delete = button(u"删除录音"_s, u"text"_s, u"listening-delete"_s, recordRow);
    connect(m_delete, &QPushButton::clicked, this, [this] { startTask(this, m_state->deleteRecording()); });
    recordFlow->addWidget(m_delete);
    column->addWidget(recordRow);

    column->addWidget(plainLabel(u"录音仅暂存在本机，离开此句后清除。设备声音取决于语音包；这里不提供发音评分。"_s, this,
                                 {.role = u"caption"_s, .objectName = u"listening-note"_s, .wrap = true}));
    m_error = plainLabel(QString(), this, {.role = u"error"_s, .objectName = u"listening-error"_s, .wrap = true});
    column->addWidget(m_error);

    connect(m_state, &SentenceListeningState::changed, this, &SentenceListeningCard::render);
    // Leaving the foreground ends playback; a running recording is finished and kept.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // The test for activity avoids starting a stop task when the application loses the
        // foreground with nothing running.
        if (state != Qt::ApplicationActive && m_state->active())
            startTask(this, m_state->stop());
    });
    // The play, stop and source buttons were made without text, and visibility has not been
    // decided yet, so the first pass is needed before any change is signalled.
    render();
}

// The body runs before QObject deletes the card's children, so m_state is still valid here.
SentenceListeningCard::~SentenceListeningCard() { m_state->close(); }

// Reads the state and writes only to the widgets, so it can run at any time and any number of
// times. While something is active, the controls that would start or change playback or recording
// are disabled and the stop button appears; the loop button stays usable.
void SentenceListeningCard::render()
{
    const SentenceListeningState& s = *m_state;
    const bool clip = s.clipMode();
    const bool active = s.active();

    m_heading->setText(clip ? u"听读与跟读 · 课程原音"_s : u"听读与跟读 · 设备朗读"_s);
    m_play->setText(clip ? u"播放本句原音"_s : u"朗读本句"_s);
    m_play->setEnabled(!active);

    m_stop->setVisible(active);
    // One button ends three kinds of activity. The wait for permission is tested first, then
    // recording, and whatever remains is playback.
    m_stop->setText(s.waitingPermission() ? u"取消授权等待"_s : s.recording() ? u"结束录音"_s : u"停止播放"_s);
    // Disabled while a stop is under way, so a second press cannot start another stop task.
    m_stop->setEnabled(!s.stopping());

    // A rate of 1.2 gives row 3. A rate that is not offered gives -1, and the menu then stays on
    // the row it had.
    const int rateIndex = int(rates().indexOf(s.rate()));
    if (rateIndex >= 0 && m_rate->currentIndex() != rateIndex) {
        const QSignalBlocker blocker(m_rate);
        m_rate->setCurrentIndex(rateIndex);
    }
    m_rate->setEnabled(!active);
    m_loop->setChecked(s.loop());

    m_source->setVisible(s.offersSourceChoice());
    m_source->setText(s.forceDevice() ? u"使用课程原音"_s : u"改用设备朗读"_s);
    m_source->setEnabled(!active);

    const auto& voices = s.voices();
    // A menu makes sense only for the device voice and with at least two voices to choose from;
    // the list itself may also be absent.
    const bool chooseVoice = !clip && voices && voices->size() > 1;
    m_voice->setVisible(chooseVoice);
    if (chooseVoice) {
        // Clearing and filling the menu moves its current row along the way; the blocker keeps
        // these steps from being signalled.
        const QSignalBlocker blocker(m_voice);
        if (m_voice->count() != int(voices->size())) {
            m_voice->clear();
            for (const DeviceVoice& voice : *voices)
                m_voice->addItem(voice.name + u" ("_s + voice.locale + u")"_s);
        }
        m_voice->setCurrentIndex(s.voiceIndex());
        m_voice->setEnabled(!active);
    }

    m_record->setEnabled(!active);
    m_recorded->setVisible(s.recording());
    m_recorded->setText(u"已录制 %1 / 60 秒"_s.arg(s.recordedSeconds()));
    // The presence of a path is what counts as having a recording, so replay and delete appear and
    // disappear together with it.
    const bool hasRecording = s.recordingPath().has_value();
    m_replay->setVisible(hasRecording);
    m_delete->setVisible(hasRecording);
    m_replay->setEnabled(!active);
    m_delete->setEnabled(!active);

    // Without an error the label is hidden and also emptied, so no old message is left in it.
    m_error->setVisible(s.error().has_value());
    m_error->setText(s.error().value_or(QString()));
}
