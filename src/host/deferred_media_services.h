#pragma once

#include "core/platform/platform_services.h"

#include <QPointer>
#include <QString>

// Recording and the device voice run on Qt Multimedia and TextToSpeech, which bring the sound
// server's client and a dozen codec libraries. They live in a module of their own that these
// stand-ins open when the learner first records or listens, so the program starts without them.

// The module's one entry: makes the service registered under `name` (platform_names), none for
// another name.
using MediaServiceFactory = PlatformService* (*)(const char* name, QObject* parent);
inline constexpr const char* mediaServiceFactoryName = "veldmark_create_media_service";

// The module's file beside the program.
QString mediaServicesModulePath();

class DeferredSpeechSynthesizer : public SpeechSynthesizer {
    Q_OBJECT
public:
    DeferredSpeechSynthesizer(QString modulePath, QObject* parent);
    QCoro::Task<std::vector<VoiceInfo>> voices() override;
    void setLanguage(QString language) override;
    void setRate(double rate) override;
    void setVoice(QString voiceId) override;
    QCoro::Task<bool> speak(QString text) override;
    void stop() override;

private:
    SpeechSynthesizer& real();

    QString m_modulePath;
    QPointer<SpeechSynthesizer> m_real;
};

class DeferredAudioRecorder : public AudioRecorder {
    Q_OBJECT
public:
    DeferredAudioRecorder(QString modulePath, QObject* parent);
    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<void> start(QString wavPath) override;
    QCoro::Task<QString> stop() override;
    QCoro::Task<void> cancel() override;

private:
    AudioRecorder& real();

    QString m_modulePath;
    QPointer<AudioRecorder> m_real;
};
