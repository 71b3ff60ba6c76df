#include "qt_speech_synthesizer.h"

#include "core/base/task.h"

#include <QCoro/QCoroTimer>
#include <QDeadlineTimer>

#include <chrono>
#include <memory>

#include <QLocale>
#include <QTextToSpeech>
#include <QVoice>

#include <algorithm>

namespace {
const QString noEngine = QStringLiteral("这台设备没有可用的语音朗读服务");

[[noreturn]] void failEngine(QTextToSpeech* engine)
{
    // The engine's reason is the toolkit's English: standard error has it, the learner our text.
    const QString detail = engine ? engine->errorString() : QString();
    if (!detail.isEmpty())
        qWarning("speech: %s", qUtf8Printable(detail));
    throw PlatformError(noEngine);
}
} // namespace

QTextToSpeech* QtSpeechSynthesizer::engine()
{
    if (!m_engine) {
        // The desktop's speech service first; without its daemon, the next engine that works
        // (flite speaks on its own).
        m_engine = new QTextToSpeech(this);
        for (const QString& name : QTextToSpeech::availableEngines()) {
            if (m_engine->state() != QTextToSpeech::Error)
                break;
            if (name != m_engine->engine())
                m_engine->setEngine(name);
        }
    }
    if (m_engine->state() == QTextToSpeech::Error)
        failEngine(m_engine);
    return m_engine;
}

QCoro::Task<std::vector<VoiceInfo>> QtSpeechSynthesizer::voices()
{
    QTextToSpeech* tts = engine();
    // This Qt lists the voices of the current locale only: walk the locales and come back.
    const QLocale current = tts->locale();
    std::vector<VoiceInfo> out;
    for (const QLocale& locale : tts->availableLocales()) {
        tts->setLocale(locale);
        for (const QVoice& voice : tts->availableVoices()) {
            const QString language = voice.locale().bcp47Name();
            out.push_back({voice.name(), voice.name(), language.isEmpty() ? locale.bcp47Name() : language});
        }
    }
    tts->setLocale(current);
    co_return out;
}

void QtSpeechSynthesizer::setLanguage(QString language)
{
    engine()->setLocale(QLocale(language));
}

void QtSpeechSynthesizer::setRate(double rate)
{
    // Ours runs 0.1 .. 1.0 with 0.5 as the normal pace; Qt's runs -1 .. 1 with 0 as normal.
    engine()->setRate(std::clamp((rate - 0.5) * 2.0, -1.0, 1.0));
}

void QtSpeechSynthesizer::setVoice(QString voiceId)
{
    QTextToSpeech* tts = engine();
    const QList<QVoice> offered = tts->availableVoices();
    const auto found = std::find_if(offered.begin(), offered.end(),
                                    [&voiceId](const QVoice& voice) { return voice.name() == voiceId; });
    if (found != offered.end())
        tts->setVoice(*found);
}

QCoro::Task<bool> QtSpeechSynthesizer::speak(QString text)
{
    QPointer<QTextToSpeech> tts = engine();
    if (text.trimmed().isEmpty())
        co_return true;
    const quint64 utterance = ++m_utterance;
    // What the engine went through, recorded as it happens: a short utterance can start and end
    // between two looks.
    auto seen = std::make_shared<QList<QTextToSpeech::State>>();
    const QMetaObject::Connection watching = connect(tts.data(), &QTextToSpeech::stateChanged, this,
                                                     [seen](QTextToSpeech::State state) { seen->append(state); });
    tts->say(text);
    QDeadlineTimer startDeadline(5000);
    bool started = tts->state() == QTextToSpeech::Speaking;
    bool failed = false;
    bool finished = false;
    while (tts && !failed && !finished) {
        for (const QTextToSpeech::State state : std::as_const(*seen)) {
            started = started || state == QTextToSpeech::Speaking;
            failed = failed || state == QTextToSpeech::Error;
            finished = finished || (started && state == QTextToSpeech::Ready);
        }
        seen->clear();
        failed = failed || tts->state() == QTextToSpeech::Error;
        if (failed || finished)
            break;
        // An engine that never starts (no audio device, say) must not leave the learner waiting.
        if (!started && startDeadline.hasExpired()) {
            failed = true;
            break;
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(40));
    }
    disconnect(watching);
    if (!tts)
        co_return false;
    if (failed)
        failEngine(tts);
    co_return m_stoppedUtterance < utterance && m_utterance == utterance;
}

void QtSpeechSynthesizer::stop()
{
    if (!m_engine)
        return;
    m_stoppedUtterance = m_utterance;
    m_engine->stop();
}
