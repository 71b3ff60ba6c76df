// Hearing a sentence and repeating it: the clip through the real player on a written tone, the
// device voice and the microphone through fakes, the learner's recording played back for real.

#include "core/base/task.h"
#include "core/courses/sentence_listening.h"
#include "core/playback/native_local_media_playback.h"
#include "support/fake_platform.h"
#include "support/run_task.h"
#include "support/test_media.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace test_support;
namespace text = sentence_listening_text;

namespace {

// The null audio output lets the real player run on machines without a sound device. The function
// itself is passed as the factory, so each call yields a separate player.
std::unique_ptr<LocalMediaPlayback> realPlayer()
{
    NativeLocalMediaPlayback::Options options;
    options.audioOutput = QStringLiteral("null");
    return std::make_unique<NativeLocalMediaPlayback>(options);
}

} // namespace

// Each test builds a card around fresh fakes and reads the result from its state, the two counters
// and the files left in the directory. Cards are locals of the test functions, so they are gone
// before cleanup deletes the fakes they point to.
class TestSentenceListening : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_tone;    // two seconds of a tone
    // Clips near the end are placed relative to this measured length, since the nominal two
    // seconds may fall short of it.
    double m_toneSeconds = 0;   // its length as the player tells it (the encoder pads it)
    FakeSpeechSynthesizer* m_speech = nullptr;
    FakeAudioRecorder* m_recorder = nullptr;
    // Counts completed listenings; a playback that fails or is stopped must not raise it.
    int m_listened = 0;
    int m_started = 0;

    // Builds a card on the shared directory. Media together with a start and an end gives a clip;
    // without an end the card falls back to the device voice.
    std::unique_ptr<SentenceListeningState> card(std::optional<QString> media, std::optional<double> start,
                                                 std::optional<double> end)
    {
        SentenceListeningConfig config;
        config.text = QStringLiteral("Nice to meet you.");
        config.mediaUrl = std::move(media);
        config.startSeconds = start;
        config.endSeconds = end;
        config.onListened = [this] { ++m_listened; };
        config.onStart = [this]() -> QCoro::Task<void> {
            ++m_started;
            co_return;
        };
        SentenceListeningEnvironment env;
        env.clipPlayer = realPlayer;
        env.recordingPlayer = realPlayer;
        // The fakes are looked up when the card asks for them, through this object, and stay owned
        // by the test.
        env.recorder = [this] { return m_recorder; };
        env.speech = [this] { return m_speech; };
        env.temporaryDirectory = m_dir.path();
        // Short intervals keep the looping and recording tests quick.
        env.tickMs = 5;
        env.loopPauseMs = 20;
        return std::make_unique<SentenceListeningState>(std::move(config), std::move(env));
    }

    std::unique_ptr<SentenceListeningState> voiceCard() { return card(std::nullopt, std::nullopt, std::nullopt); }

    // Finds recordings by their file name pattern. The directory is shared by all tests in the
    // class, so the exact counts below rely on earlier cards having removed their files when they
    // closed.
    static QStringList recordings(const QTemporaryDir& dir)
    {
        return QDir(dir.path()).entryList({QStringLiteral("korrin-recording-*.wav")}, QDir::Files);
    }

private Q_SLOTS:
    // Runs once, before all tests: writes the tone and opens it in a real player to learn the
    // length that player reports.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_tone = m_dir.filePath(QStringLiteral("tone.wav"));
        writeTestMedia(m_tone, TestMedia{2.0, false, true});
        auto probe = realPlayer();
        qint64 durationMs = -1;
        // Connected before opening, so a duration announced during the open is not missed.
        connect(probe.get(), &LocalMediaPlayback::durationChanged, this, [&durationMs](qint64 ms) { durationMs = ms; });
        runTask(probe->open(m_tone, false));
        // The duration may arrive after open has finished, so the test waits for it; -1 marks that
        // none has come yet.
        QTRY_VERIFY(durationMs > 0);
        m_toneSeconds = durationMs / 1000.0;
        runTask(probe->dispose());
    }

    void init()
    {
        m_speech = new FakeSpeechSynthesizer(this);
        // One German voice and two English ones, with EN-GB in upper case. Filtered to English the
        // list is Daniel, Samantha, which shifts the indexes by one against this list.
        m_speech->offered = {{QStringLiteral("Anna"), QStringLiteral("Anna"), QStringLiteral("de-DE")},
                             {QStringLiteral("Daniel"), QStringLiteral("Daniel"), QStringLiteral("EN-GB")},
                             {QStringLiteral("Samantha"), QStringLiteral("Samantha"), QStringLiteral("en-US")}};
        m_recorder = new FakeAudioRecorder(this);
        m_listened = 0;
        m_started = 0;
    }

    void cleanup()
    {
        // Deleting a child also takes it off its parent, so the test object will not delete the
        // fakes a second time.
        delete m_speech;
        delete m_recorder;
    }

    void clipPlaysToItsEnd()
    {
        // A clip of 0.6 seconds from the middle of the tone, well away from both ends of the
        // media.
        auto state = card(m_tone, 0.5, 1.1);
        QVERIFY(state->clipMode());
        runTask(state->play(), 20000);
        QCOMPARE(state->error(), std::nullopt);
        QCOMPARE(m_listened, 1);
        QCOMPARE(m_started, 1);
        QVERIFY(!state->playing());
    }

    // A clip that ends a little past the media's own end still completes.
    void clipAtTheMediasEnd()
    {
        // Ends 0.08 seconds past the media, which is tolerated. The failing row below goes 0.2
        // seconds past, so the tolerance lies between the two.
        auto state = card(m_tone, m_toneSeconds - 0.4, m_toneSeconds + 0.08);
        runTask(state->play(), 20000);
        QCOMPARE(state->error(), std::nullopt);
        QCOMPARE(m_listened, 1);
    }

    void clipOutsideTheMedia_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::newRow("negative start") << -0.5 << 1.0;
        QTest::newRow("start not before end") << 1.0 << 1.0;
        // A negative end stands for a distance past the media's end, worked out in the test from
        // the measured length.
        QTest::newRow("end past the media") << 1.5 << -0.2;
        // Every ordered comparison with NaN is false, so a plain check such as start < 0 would let
        // it through.
        QTest::newRow("not a number") << std::nan("") << 1.0;
    }

    void clipOutsideTheMedia()
    {
        QFETCH(double, start);
        QFETCH(double, end);
        // For -0.2 and a length of 2.0 this gives 2.0 - (-0.2) = 2.2, past the end.
        if (end < 0)   // measured from the media's end
            end = m_toneSeconds - end;
        auto state = card(m_tone, start, end);
        runTask(state->play(), 20000);
        // All four bad ranges end in the same message, and none counts as a listening.
        QCOMPARE(state->error(), text::clipFailed);
        QCOMPARE(m_listened, 0);
        QVERIFY(!state->playing());
    }

    // Media with a start but no end is no clip, yet the card still offers the choice of source.
    // Playing it speaks the text instead.
    void missingEndUsesTheDeviceVoice()
    {
        auto state = card(m_tone, 0.5, std::nullopt);
        QVERIFY(!state->clipMode());
        QVERIFY(state->offersSourceChoice());
        runTask(state->play());
        QCOMPARE(m_listened, 1);
        QVERIFY(m_speech->calls.contains(QStringLiteral("speak:Nice to meet you.")));
    }

    void deviceVoiceSpeaksEnglishInOrder()
    {
        auto state = voiceCard();
        // Chosen before the voices have been loaded. The index applies to the English voices only,
        // so 1 means Samantha; in the unfiltered list it would be Daniel.
        state->setVoiceIndex(1);
        state->setRate(1.5);
        runTask(state->play());
        QCOMPARE(state->error(), std::nullopt);
        QCOMPARE(m_listened, 1);
        // Only the English voices, an upper-case locale among them.
        QCOMPARE(state->voices()->size(), size_t(2));
        QCOMPARE(state->voices()->at(0).name, QStringLiteral("Daniel"));
        const QStringList expected = {QStringLiteral("language:en-US"),
                                      QStringLiteral("voice:Samantha"), QStringLiteral("rate:0.75"),
                                      QStringLiteral("speak:Nice to meet you.")};
        // Compares the whole list, so language, voice and rate must each be set once and before
        // speaking, with no further calls.
        QCOMPARE(m_speech->calls, expected);
    }

    // The engine gets half the card's rate, held between 0.1 and 1.0. A rate of 2.5 would give
    // 1.25 and is cut to 1.0; 0.1 would give 0.05 and is raised to 0.1.
    void engineRateIsHalvedAndClamped_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("engine");
        QTest::newRow("start rate") << 1.0 << 0.5;
        QTest::newRow("slowest offered") << 0.6 << 0.3;
        QTest::newRow("fast") << 2.5 << 1.0;
        QTest::newRow("slow") << 0.1 << 0.1;
    }

    void engineRateIsHalvedAndClamped()
    {
        QFETCH(double, rate);
        QFETCH(double, engine);
        QCOMPARE(DeviceSentenceVoice::engineRate(rate), engine);
    }

    // The first play finds no English voice and the card remembers that. The second play fails
    // with the same text without asking for the voices again, hence a single voice request.
    void noEnglishVoiceFailsForTheCardsLife()
    {
        m_speech->offered = {{QStringLiteral("Anna"), QStringLiteral("Anna"), QStringLiteral("de-DE")}};
        auto state = voiceCard();
        runTask(state->play());
        QCOMPARE(state->error(), text::noEnglishVoice);
        runTask(state->play());
        QCOMPARE(state->error(), text::noEnglishVoice);
        QCOMPARE(m_speech->voiceRequests, 1);
        QCOMPARE(m_listened, 0);
    }

    void aSpeechServiceFailureShowsTheCardsOwnText()
    {
        // Whatever the speech service says stays out of the card: its words are the toolkit's.
        m_speech->failVoices = true;
        auto state = voiceCard();
        runTask(state->play());
        QCOMPARE(state->error(), sentence_listening_text::voiceFailed);
    }

    void stoppingAPlaybackReportsNothing()
    {
        // Meant to keep the sentence from finishing by itself, so that only the stop can end it.
        m_speech->speakMs = -1;
        auto state = voiceCard();
        // Started without waiting for its end, because the test has to act while the playback is
        // under way.
        startTask(state.get(), state->play());
        // Waiting for the speak call makes sure the stop interrupts actual speech and not the
        // preparation before it.
        QTRY_VERIFY(m_speech->calls.contains(QStringLiteral("speak:Nice to meet you.")));
        QVERIFY(state->playing());
        runTask(state->stop());
        QTRY_VERIFY(!state->playing());
        // Being stopped is neither a failure nor a completed listening.
        QCOMPARE(state->error(), std::nullopt);
        QCOMPARE(m_listened, 0);
    }

    void loopRepeatsUntilSwitchedOff()
    {
        auto state = voiceCard();
        state->setLoop(true);
        startTask(state.get(), state->play());
        QTRY_VERIFY(m_listened >= 3);
        // Switching the loop off lets the current round finish and does not cut it short, so no
        // extra stop is needed.
        state->setLoop(false);
        QTRY_VERIFY(!state->playing());
        // Read only after playing has ended, when the count can no longer grow. It must equal the
        // number of speak calls, so every round begun was also heard to its end.
        const int heard = m_listened;
        QCOMPARE(state->error(), std::nullopt);
        QCOMPARE(m_speech->calls.count(QStringLiteral("speak:Nice to meet you.")), heard);
    }

    // Follows the recording's file through its life: saved on stop, kept through a replay, deleted
    // when the next recording starts, and the last one deleted with the card.
    void recordStopReplayAndClose()
    {
        auto state = voiceCard();
        startTask(state.get(), state->record());
        QTRY_VERIFY(state->recording());
        QTRY_VERIFY(state->recordedSeconds() >= 2);
        runTask(state->stop());
        QVERIFY(!state->recording());
        QVERIFY(state->recordingPath().has_value());
        const QString first = *state->recordingPath();
        QVERIFY(QFile::exists(first));
        QVERIFY(QFileInfo(first).fileName().startsWith(QStringLiteral("korrin-recording-")));

        // Played back through the real player; a replay is not a listening.
        runTask(state->replay(), 20000);
        QCOMPARE(state->error(), std::nullopt);
        QVERIFY(!state->playing());
        QCOMPARE(m_listened, 0);

        // A new recording deletes the previous file before it starts.
        startTask(state.get(), state->record());
        QTRY_VERIFY(state->recording());
        // Checked while the second recording is still running, so the old file must have gone at
        // its start, not when the new one was saved.
        QVERIFY(!QFile::exists(first));
        runTask(state->stop());
        QCOMPARE(recordings(m_dir).size(), 1);

        state.reset();   // the card closes
        QCOMPARE(recordings(m_dir).size(), 0);
    }

    void recordingStopsByItselfAtTheLimit()
    {
        auto state = voiceCard();
        startTask(state.get(), state->record());
        // Nobody calls stop here. The path appears once the recording is saved, and the wait is
        // longer than the default five seconds because the full limit has to run out first.
        QTRY_VERIFY_WITH_TIMEOUT(state->recordingPath().has_value(), 10000);
        QCOMPARE(state->recordedSeconds(), SentenceListeningState::recordLimitSeconds);
        QVERIFY(!state->recording());
        QVERIFY(QFile::exists(*state->recordingPath()));
    }

    // Playing ends a running recording as a normal stop would: the file is saved, not thrown away,
    // and the sentence is then heard once.
    void playWhileRecordingKeepsTheRecording()
    {
        auto state = voiceCard();
        startTask(state.get(), state->record());
        QTRY_VERIFY(state->recording());
        runTask(state->play());
        QVERIFY(state->recordingPath().has_value());
        QVERIFY(QFile::exists(*state->recordingPath()));
        QCOMPARE(m_listened, 1);
    }

    void recordingFailures_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("permission refused") << 0 << text::noPermission;
        QTest::newRow("no microphone") << 1 << QStringLiteral("没有找到可用的麦克风，请连接麦克风后重试");
        QTest::newRow("saving fails") << 2 << text::saveFailed;
    }

    void recordingFailures()
    {
        QFETCH(int, fault);
        QFETCH(QString, message);
        // Each fault number switches on one failure: 0 refuses permission, 1 hides the microphone,
        // 2 breaks the saving.
        m_recorder->allowed = fault != 0;
        m_recorder->noMicrophone = fault == 1;
        m_recorder->failStop = fault == 2;
        auto state = voiceCard();
        runTask(state->record());
        // A saving failure shows only on stop. Until then the recording runs normally, and
        // record() has already returned while it does.
        if (fault == 2) {
            QVERIFY(state->recording());
            runTask(state->stop());
        }
        QCOMPARE(state->error(), message);
        QVERIFY(!state->active());
        QVERIFY(!state->recordingPath().has_value());
        // No failure may leave a file behind, not even the one where recording had already begun.
        QCOMPARE(recordings(m_dir).size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSentenceListening)
#include "tst_sentence_listening.moc"
