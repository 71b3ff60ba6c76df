// The device voice adapter on a machine without any speech engine (the process finds no speech
// plug-in): the listening card shows its own text, with none of the toolkit's words. A process
// of its own: the toolkit loads its plug-ins once.

#include "core/courses/sentence_listening.h"
#include "host/qt_speech_synthesizer.h"
#include "support/run_task.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace test_support;

class TestSpeechWithoutEngine : public QObject {
    Q_OBJECT
    QTemporaryDir m_noPlugins;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_noPlugins.isValid());
        QCoreApplication::setLibraryPaths({m_noPlugins.path()});
    }

    void theCardSaysTheDeviceVoiceIsUnavailable()
    {
        QtSpeechSynthesizer speech;
        QCOMPARE(expectFailure<PlatformError>(speech.voices()), QStringLiteral("这台设备没有可用的语音朗读服务"));

        SentenceListeningConfig config;
        config.text = QStringLiteral("Nice to meet you.");
        SentenceListeningEnvironment env;
        env.speech = [&speech] { return &speech; };
        env.temporaryDirectory = QDir::tempPath();
        SentenceListeningState card(std::move(config), std::move(env));
        runTask(card.play());
        QCOMPARE(card.error(), sentence_listening_text::voiceFailed);
        QVERIFY(!card.error()->contains(QRegularExpression(QStringLiteral("[A-Za-z]"))));
    }
};

QTEST_MAIN(TestSpeechWithoutEngine)
#include "tst_speech_without_engine.moc"
