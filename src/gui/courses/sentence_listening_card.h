#pragma once

// The card that plays one sentence (its clip of the lesson media or a device voice) and records
// the learner repeating it. Closing the card ends whatever runs and deletes the recording.

#include "core/courses/sentence_listening.h"

#include <QFrame>

class PlatformRegistry;

class QComboBox;
class QLabel;
class QPushButton;

class SentenceListeningCard : public QFrame {
    Q_OBJECT
public:
    // The real players, the registry's recorder and speech service, and the temporary directory.
    static SentenceListeningEnvironment defaultEnvironment(const PlatformRegistry& platform);

    SentenceListeningCard(SentenceListeningConfig config, SentenceListeningEnvironment environment,
                          QWidget* parent = nullptr);
    ~SentenceListeningCard() override;

    SentenceListeningState& state() const { return *m_state; }

    // The rates offered, in their order, and how the menu writes one ("1.0 倍速").
    static const QList<double>& rates();
    static QString rateText(double rate);

private:
    void render();

    SentenceListeningState* m_state;
    QLabel* m_heading;
    QPushButton* m_play;
    QPushButton* m_stop;
    QComboBox* m_rate;
    QPushButton* m_loop;
    QPushButton* m_source;
    QComboBox* m_voice;
    QPushButton* m_record;
    QLabel* m_recorded;
    QPushButton* m_replay;
    QPushButton* m_delete;
    QLabel* m_error;
};
