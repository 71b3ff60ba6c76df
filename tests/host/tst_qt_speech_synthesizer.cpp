// The device voice adapter over Qt's speech engines against a real sound server of the test's
// own: flite speaks an English sentence to its end, into the server's sink.

#include "core/base/task.h"
#include "core/courses/sentence_listening.h"
#include "host/qt_speech_synthesizer.h"
#include "support/run_task.h"
#include "support/sound_server.h"

#include <QtTest>

#include <algorithm>

using namespace test_support;

// Runs the listening card on the real adapter and judges the result from two sides: the card must
// report one full listening without an error, and the sound server must have seen a stream playing
// meanwhile.
class TestQtSpeechSynthesizer : public QObject {
    Q_OBJECT

    SoundServer m_sound;

private Q_SLOTS:
    void initTestCase()
    {
        // An empty string means success; otherwise the text becomes the message of the failed
        // check.
        const QString failure = m_sound.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void fliteSpeaksASentenceToItsEnd()
    {
        QtSpeechSynthesizer speech;
        const std::vector<VoiceInfo> voices = runTask(speech.voices());
        const auto english = std::find_if(voices.begin(), voices.end(), [](const VoiceInfo& voice) {
            return voice.language.startsWith(QStringLiteral("en"), Qt::CaseInsensitive);
        });
        QVERIFY(english != voices.end());

        int listened = 0;
        SentenceListeningConfig config;
        config.text = QStringLiteral("Nice to meet you.");
        config.onListened = [&listened] { ++listened; };
        SentenceListeningEnvironment env;
        env.speech = [&speech] { return &speech; };
        env.temporaryDirectory = QDir::tempPath();
        SentenceListeningState card(std::move(config), std::move(env));
        bool heard = false;
        startTask(&card, card.play());
        // Waits for playback to begin first; without this the next wait could find playing() still
        // false and end before a word was spoken.
        QTRY_VERIFY_WITH_TIMEOUT(card.playing(), 5000);
        QVERIFY(spinUntil(
            [&] {
                // Remembers a single sighting, since the stream may be gone again at the poll that
                // ends the wait.
                heard = heard || !m_sound.ownPlayingStreams().isEmpty();
                return !card.playing();
            },
            30000));
        QCOMPARE(card.error(), std::nullopt);
        QCOMPARE(listened, 1);
        QVERIFY(heard);
    }
};

QTEST_MAIN(TestQtSpeechSynthesizer)
#include "tst_qt_speech_synthesizer.moc"
