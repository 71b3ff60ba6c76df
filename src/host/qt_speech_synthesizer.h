#pragma once

#include "core/platform/platform_services.h"

#include <QPointer>

class QTextToSpeech;

// The device voice over Qt's speech service (speech-dispatcher or flite on Linux). The engine
// starts on first use; a machine without a speech engine says so.
class QtSpeechSynthesizer : public SpeechSynthesizer {
    Q_OBJECT
public:
    using SpeechSynthesizer::SpeechSynthesizer;
    QCoro::Task<std::vector<VoiceInfo>> voices() override;
    void setLanguage(QString language) override;
    void setRate(double rate) override;
    void setVoice(QString voiceId) override;
    QCoro::Task<bool> speak(QString text) override;
    void stop() override;

private:
    QTextToSpeech* engine();

    QPointer<QTextToSpeech> m_engine;
    quint64 m_utterance = 0;
    quint64 m_stoppedUtterance = 0;
};
