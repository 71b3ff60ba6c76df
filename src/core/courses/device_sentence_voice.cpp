/*
 * Lists the English voices of the platform's speech engine and speaks sentences with them. The
 * engine is fetched on the first voices or speak call and then reused.
 */
#include "core/courses/device_sentence_voice.h"

#include <algorithm>

DeviceSentenceVoice::DeviceSentenceVoice(std::function<SpeechSynthesizer*()> engine)
    : m_lookup(std::move(engine))
{
}

SpeechSynthesizer* DeviceSentenceVoice::engine()
{
    // m_engine is a QPointer, so an engine destroyed elsewhere reads as null and is looked up
    // again.
    if (!m_engine && m_lookup)
        m_engine = m_lookup();
    if (!m_engine)
        throw PlatformError(QStringLiteral("这台设备没有可用的语音朗读服务"));
    return m_engine;
}

// For example 1.0 becomes 0.5, while 3.0 gives 1.5 and is cut to 1.0.
double DeviceSentenceVoice::engineRate(double rate) { return std::clamp(rate * 0.5, 0.1, 1.0); }

QCoro::Task<std::vector<DeviceVoice>> DeviceSentenceVoice::voices()
{
    SpeechSynthesizer* speech = engine();
    const std::vector<VoiceInfo> offered = co_await speech->voices();
    std::vector<DeviceVoice> english;
    for (const VoiceInfo& voice : offered) {
        // Lowercased first, so "EN-gb" passes as well as "en-US".
        if (voice.language.toLower().startsWith(QLatin1String("en")))
            english.push_back({voice.name, voice.language});
    }
    co_return english;
}

QCoro::Task<bool> DeviceSentenceVoice::speak(QString text, DeviceVoice voice, double rate)
{
    SpeechSynthesizer* speech = engine();
    speech->setLanguage(voice.locale.isEmpty() ? QStringLiteral("en-US") : voice.locale);
    speech->setVoice(voice.name);
    speech->setRate(engineRate(rate));
    const bool finished = co_await speech->speak(std::move(text));
    co_return finished;
}

void DeviceSentenceVoice::stop()
{
    if (m_engine)
        m_engine->stop();
}
