#pragma once

#include "core/base/wav_file.h"
#include "core/platform/platform_services.h"

#include <QPointer>

class QAudioSource;
class QIODevice;

// Records the default microphone through Qt Multimedia into a WAV file of our own writing.
// This Qt has no microphone permission of its own to ask: a present input device counts as
// permission, and a machine without one says so.
class QtAudioRecorder : public AudioRecorder {
    Q_OBJECT
public:
    using AudioRecorder::AudioRecorder;
    ~QtAudioRecorder() override;
    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<void> start(QString wavPath) override;
    QCoro::Task<QString> stop() override;
    QCoro::Task<void> cancel() override;

private:
    void drain();
    void release();

    QPointer<QAudioSource> m_source;
    QPointer<QIODevice> m_input;
    WavWriter m_writer;
    QString m_path;
    bool m_failed = false;
};
