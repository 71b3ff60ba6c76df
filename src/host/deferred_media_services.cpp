/*
 * Forwards speech and recording calls to a real service created on first need. The constructors
 * only store the module's path; real() hands it to made(), which loads the library, calls its
 * factory and keeps the result in m_real. In the coroutines a failed load is thrown inside the
 * coroutine and reaches the caller on co_await, while the plain setters throw straight away.
 */
#include "deferred_media_services.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace {

// Made on the first call and kept for the program's life: the module is never unloaded while
// its objects may live.
template <typename Service>
Service& made(QPointer<Service>& service, const QString& modulePath, const char* name, QObject* parent)
{
    // A QPointer turns null when its object is destroyed, so a lost service is made anew. A failed
    // attempt leaves it null too, and the next call tries again.
    if (service)
        return *service;
    QLibrary module(modulePath);
    // resolve() loads the library and gives null if the file or the symbol is missing. Leaving
    // scope does not unload it; that would take a call to unload().
    auto factory = reinterpret_cast<MediaServiceFactory>(module.resolve(mediaServiceFactoryName));
    PlatformService* made = factory ? factory(name, parent) : nullptr;
    service = qobject_cast<Service*>(made);
    if (!service) {
        // Disposes of an object of another type; deleting null does nothing.
        delete made;
        // The reason is the toolkit's English: standard error has it, the learner our text.
        qWarning("media services: %s", qUtf8Printable(module.errorString()));
        throw PlatformError(QStringLiteral("无法载入本机的声音组件"));
    }
    return *service;
}

} // namespace

QString mediaServicesModulePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libveldmark_media_services.so"));
}

DeferredSpeechSynthesizer::DeferredSpeechSynthesizer(QString modulePath, QObject* parent)
    : SpeechSynthesizer(parent), m_modulePath(std::move(modulePath))
{
}

SpeechSynthesizer& DeferredSpeechSynthesizer::real()
{
    return made(m_real, m_modulePath, platform_names::speech, this);
}

QCoro::Task<std::vector<VoiceInfo>> DeferredSpeechSynthesizer::voices()
{
    SpeechSynthesizer& speech = real();
    co_return co_await speech.voices();
}

void DeferredSpeechSynthesizer::setLanguage(QString language)
{
    // No setting is remembered here, so changing one already opens the module.
    real().setLanguage(std::move(language));
}

void DeferredSpeechSynthesizer::setRate(double rate)
{
    real().setRate(rate);
}

void DeferredSpeechSynthesizer::setVoice(QString voiceId)
{
    real().setVoice(std::move(voiceId));
}

QCoro::Task<bool> DeferredSpeechSynthesizer::speak(QString text)
{
    SpeechSynthesizer& speech = real();
    co_return co_await speech.speak(std::move(text));
}

void DeferredSpeechSynthesizer::stop()
{
    // Nothing was ever spoken.
    if (m_real)
        m_real->stop();
}

DeferredAudioRecorder::DeferredAudioRecorder(QString modulePath, QObject* parent)
    : AudioRecorder(parent), m_modulePath(std::move(modulePath))
{
}

AudioRecorder& DeferredAudioRecorder::real()
{
    return made(m_real, m_modulePath, platform_names::audioRecorder, this);
}

QCoro::Task<bool> DeferredAudioRecorder::hasPermission()
{
    AudioRecorder& recorder = real();
    co_return co_await recorder.hasPermission();
}

QCoro::Task<void> DeferredAudioRecorder::start(QString wavPath)
{
    AudioRecorder& recorder = real();
    co_await recorder.start(std::move(wavPath));
}

QCoro::Task<QString> DeferredAudioRecorder::stop()
{
    // Unlike the speech stop(), this goes through real() even if nothing was recorded.
    AudioRecorder& recorder = real();
    co_return co_await recorder.stop();
}

QCoro::Task<void> DeferredAudioRecorder::cancel()
{
    AudioRecorder& recorder = real();
    co_await recorder.cancel();
}
