/*
 * Records 16 kHz mono audio into a WAV file. A non-null m_source means a recording is in progress:
 * start sets it, and stop, cancel and the destructor tear it down through release. Samples arrive
 * with the input's readyRead signal, on which drain appends them to the writer. A failed append is
 * kept in m_failed, and later samples are dropped until stop reports it.
 */
#include "qt_audio_recorder.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QFile>
#include <QMediaDevices>

namespace {
const QString noMicrophone = QStringLiteral("没有找到可用的麦克风，请连接麦克风后重试");
// Has to agree with the Int16 sample format set in start: one second is 16000 x 1 x 2 = 32000
// bytes of samples.
const WavFormat recordingFormat{16000, 1, 16};
} // namespace

QtAudioRecorder::~QtAudioRecorder()
{
    if (m_source) {
        release();
        QFile::remove(m_path);
    }
}

QCoro::Task<bool> QtAudioRecorder::hasPermission()
{
    if (QMediaDevices::audioInputs().isEmpty())
        throw PlatformError(noMicrophone);
    co_return true;
}

QCoro::Task<void> QtAudioRecorder::start(QString wavPath)
{
    if (m_source)
        throw PlatformError(QStringLiteral("已有录音正在进行"));
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        throw PlatformError(noMicrophone);
    QAudioFormat format;
    format.setSampleRate(recordingFormat.sampleRate);
    format.setChannelCount(recordingFormat.channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        throw PlatformError(QStringLiteral("麦克风不支持 16 kHz 单声道录音"));

    try {
        m_writer.open(wavPath, recordingFormat);
    } catch (const VeldmarkError& error) {
        throw PlatformError(error.message());
    }
    m_path = wavPath;
    m_failed = false;
    m_source = new QAudioSource(device, format, this);
    m_input = m_source->start();
    if (!m_input || m_source->error() != QAudio::NoError) {
        release();
        QFile::remove(m_path);
        throw PlatformError(QStringLiteral("麦克风无法开始录音"));
    }
    connect(m_input, &QIODevice::readyRead, this, &QtAudioRecorder::drain);
    co_return;
}

void QtAudioRecorder::drain()
{
    if (!m_input || m_failed)
        return;
    // Called from the device's signal: a full disk is remembered and told by `stop`.
    try {
        m_writer.append(m_input->readAll());
    } catch (const VeldmarkError&) {
        m_failed = true;
    }
}

QCoro::Task<QString> QtAudioRecorder::stop()
{
    if (!m_source)
        throw PlatformError(QStringLiteral("没有正在进行的录音"));
    // Takes the samples still waiting in the device. This has to come before release, which clears
    // m_input and so turns drain into a no-op.
    drain();
    release();
    if (m_failed) {
        m_writer.abandon();
        QFile::remove(m_path);
        throw PlatformError(QStringLiteral("无法写入录音文件"));
    }
    try {
        m_writer.finish();
    } catch (const VeldmarkError& error) {
        QFile::remove(m_path);
        throw PlatformError(error.message());
    }
    const QString finished = m_path;
    co_return finished;
}

QCoro::Task<void> QtAudioRecorder::cancel()
{
    if (!m_source)
        co_return;
    release();
    m_writer.abandon();
    QFile::remove(m_path);
}

void QtAudioRecorder::release()
{
    if (m_source) {
        m_source->stop();
        m_source->deleteLater();
    }
    m_source = nullptr;
    // The source owns the device that its start returned, so both pointers are cleared together.
    m_input = nullptr;
}
