#pragma once

// Speaks an English sentence with one of the device's own voices.

#include "core/platform/platform_services.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

struct DeviceVoice {
    QString name;
    QString locale;
    bool operator==(const DeviceVoice&) const = default;
};

class DeviceSentenceVoice {
public:
    // `engine` is asked on first use; none (no speech service) fails that use.
    explicit DeviceSentenceVoice(std::function<SpeechSynthesizer*()> engine);

    // The device's English voices, in the engine's order.
    QCoro::Task<std::vector<DeviceVoice>> voices();
    // Whether the utterance finished (false when it was stopped).
    QCoro::Task<bool> speak(QString text, DeviceVoice voice, double rate);
    // Silences the engine; creates none.
    void stop();

    // The engine's rate for a card rate: half of it, within 0.1 .. 1.0.
    static double engineRate(double rate);

private:
    SpeechSynthesizer* engine();

    std::function<SpeechSynthesizer*()> m_lookup;
    QPointer<SpeechSynthesizer> m_engine;
};
