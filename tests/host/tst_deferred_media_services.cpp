// The program's recorder and device voice open their module on first use: through the built
// module they speak and hear a real sound server of the test's own; without it they say so and
// the program goes on.

#include "host/deferred_media_services.h"
#include "support/run_task.h"
#include "support/sound_server.h"

#include <QtTest>

#include <algorithm>

using namespace test_support;

namespace {
const QString module = QStringLiteral(VELDMARK_MEDIA_SERVICES_MODULE);
const QString missing = QStringLiteral("无法载入本机的声音组件");
} // namespace

class TestDeferredMediaServices : public QObject {
    Q_OBJECT

    SoundServer m_sound;

private Q_SLOTS:
    void initTestCase()
    {
        const QString failure = m_sound.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void theVoiceSpeaksThroughTheModule()
    {
        DeferredSpeechSynthesizer speech(module, nullptr);
        const std::vector<VoiceInfo> voices = runTask(speech.voices());
        QVERIFY(std::any_of(voices.begin(), voices.end(), [](const VoiceInfo& voice) {
            return voice.language.startsWith(QStringLiteral("en"), Qt::CaseInsensitive);
        }));
        speech.setLanguage(QStringLiteral("en-US"));
        bool heard = false;
        QTimer listening;
        connect(&listening, &QTimer::timeout, this, [&] { heard = heard || !m_sound.ownPlayingStreams().isEmpty(); });
        listening.start(50);
        QVERIFY(runTask(speech.speak(QStringLiteral("Nice to meet you.")), 30000));
        QVERIFY(heard);
    }

    void theRecorderHearsThroughTheModule()
    {
        // The sound server's default input is the null sink's monitor.
        DeferredAudioRecorder recorder(module, nullptr);
        QVERIFY(runTask(recorder.hasPermission()));
        QCOMPARE(expectFailure<PlatformError>(recorder.stop()), QStringLiteral("没有正在进行的录音"));
    }

    void withoutTheModuleEachUseSaysSo()
    {
        const QString gone = QDir(QDir::tempPath()).filePath(QStringLiteral("no-such-module.so"));
        DeferredSpeechSynthesizer speech(gone, nullptr);
        // Stopping a voice never started opens nothing.
        speech.stop();
        QCOMPARE(expectFailure<PlatformError>(speech.speak(QStringLiteral("Hello."))), missing);
        QCOMPARE(expectFailure<PlatformError>(speech.voices()), missing);
        DeferredAudioRecorder recorder(gone, nullptr);
        QCOMPARE(expectFailure<PlatformError>(recorder.start(QDir::temp().filePath(QStringLiteral("x.wav")))), missing);
        QCOMPARE(expectFailure<PlatformError>(recorder.hasPermission()), missing);
    }
};

QTEST_MAIN(TestDeferredMediaServices)
#include "tst_deferred_media_services.moc"
