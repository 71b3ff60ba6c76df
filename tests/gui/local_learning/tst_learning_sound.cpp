// The learning screen's player as the application makes it (no audio output named), against a
// real sound server of the test's own: an MP3 item opens and plays, and a video's sound is heard
// too. Where no sound output opens, the screen says so instead of blaming the file.

#include "gui/local_learning/learning_fixture.h"

#include "core/playback/native_local_media_playback.h"
#include "support/sound_server.h"
#include "support/test_media.h"

#include <QScopeGuard>

using namespace learning_test;

class TestLearningSound : public QObject {
    Q_OBJECT

    test_support::SoundServer m_sound;

    // Writing the media and opening the page must use the same spec, or the page would look for a
    // file that was not written. The specs are static because a reference is returned. The last
    // cue ends at 3800 ms, inside the 4 seconds of media.
    static const ItemSpec& spec(bool video)
    {
        static const ItemSpec audioItem{.cues = 2, .positionMs = 0, .extension = QStringLiteral("mp3"), .video = false,
                                        .times = {{500, 2500}, {3000, 3800}}};
        static const ItemSpec videoItem{.cues = 2, .positionMs = 0, .extension = QStringLiteral("mkv"), .video = true,
                                        .times = {{500, 2500}, {3000, 3800}}};
        return video ? videoItem : audioItem;
    }

    static void writeMedia(Fixture& f, bool video)
    {
        QDir().mkpath(f.storeRoot() + QStringLiteral("/files"));
        test_support::writeTestMedia(f.item(spec(video)).path(), {.seconds = 4, .video = video, .audio = true});
    }

private Q_SLOTS:
    void initTestCase()
    {
        // start() returns the reason for a failure, or an empty string on success. A failure here
        // makes Qt Test skip the tests that need the server.
        const QString failure = m_sound.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void anItemIsHeard_data()
    {
        QTest::addColumn<bool>("video");
        QTest::newRow("mp3") << false;
        QTest::newRow("video") << true;
    }

    void anItemIsHeard()
    {
        QFETCH(bool, video);
        Fixture f;
        // The clock and the player factory must be set before open(), which builds the player.
        // Default options leave the audio output unnamed.
        f.realClock = true;
        f.realPlayer = [] { return std::make_unique<NativeLocalMediaPlayback>(); };
        writeMedia(f, video);

        auto* page = f.open(spec(video));
        LocalMediaLearningState& state = page->state();
        QVERIFY(state.fields().ready);
        QCOMPARE(state.fields().playbackError, std::nullopt);
        // The saved position 0 lies before the first cue, so opening moves to that cue's start at
        // 500 ms.
        QCOMPARE(state.fields().positionMs, 500);

        state.togglePlaying();
        QTRY_VERIFY_WITH_TIMEOUT(!m_sound.ownPlayingStreams().isEmpty(), kWaitMs);
        // A stream on the server shows that sound arrives; passing 1000 ms from a start at 500
        // shows that playback really advances.
        QTRY_VERIFY_WITH_TIMEOUT(state.fields().positionMs > 1000, kWaitMs);
        QCOMPARE(state.fields().playbackError, std::nullopt);
    }

    void noSoundOutputIsNotTheFilesFault()
    {
        const QByteArray server = qgetenv("PULSE_SERVER");
        QTemporaryDir nowhere;
        qputenv("PULSE_SERVER", test_support::unreachableSoundServer(nowhere.path()).toUtf8());
        // Restores the variable even when a failed check returns early. Being declared before the
        // Fixture, the guard runs after it, so the player is gone before the server changes back.
        const auto restore = qScopeGuard([&server] { qputenv("PULSE_SERVER", server); });

        Fixture f;
        f.realClock = true;
        f.realPlayer = [] {
            NativeLocalMediaPlayback::Options options;
            options.audioOutput = QStringLiteral("pulse");
            return std::make_unique<NativeLocalMediaPlayback>(options);
        };
        writeMedia(f, false);
        // Passing false fits an opening that is not expected to become ready; the test waits for
        // the error itself.
        auto* page = f.open(spec(false), false);
        LocalMediaLearningState& state = page->state();
        QTRY_VERIFY_WITH_TIMEOUT(state.fields().playbackError.has_value(), kWaitMs);
        QCOMPARE(*state.fields().playbackError, noAudioOutputText());
    }
};

QTEST_MAIN(TestLearningSound)
#include "tst_learning_sound.moc"
