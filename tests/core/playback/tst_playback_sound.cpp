// The player as the learning screen makes it (no audio output named) against a real sound
// server of the test's own: a video's and an MP3's sound reach the server's sink; a machine
// where no sound output opens is told as such, not as a broken file.

#include "core/base/errors.h"
#include "core/playback/native_local_media_playback.h"
#include "support/run_task.h"
#include "support/sound_server.h"
#include "support/test_media.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace test_support;

// One sound server serves both tests, though the second turns its players away from it through the
// environment.
class TestPlaybackSound : public QObject {
    Q_OBJECT

    SoundServer m_sound;
    QTemporaryDir m_dir;

    // A plain private method and not a slot, so Qt Test does not run it as a test. The two data
    // functions below forward to it.
    void media_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("video");
        QTest::newRow("video with sound") << QStringLiteral("clip.mkv") << true;
        QTest::newRow("mp3") << QStringLiteral("tone.mp3") << false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // start() reports through its text: empty means success, anything else is shown as the
        // reason.
        const QString failure = m_sound.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        writeTestMedia(m_dir.filePath(QStringLiteral("clip.mkv")), {4, true, true});
        writeTestMedia(m_dir.filePath(QStringLiteral("tone.mp3")), {4, false, true});
    }

    void theSoundReachesTheServer_data() { media_data(); }

    void theSoundReachesTheServer()
    {
        QFETCH(QString, name);
        QFETCH(bool, video);
        NativeLocalMediaPlayback player;
        QSignalSpy errors(&player, &LocalMediaPlayback::errorOccurred);
        runTask(player.open(m_dir.filePath(name), video));
        // The file opens paused, so nothing may play at the server yet. The stream found below is
        // therefore due to play().
        QVERIFY(m_sound.ownPlayingStreams().isEmpty());

        runTask(player.play());
        // Waits up to 15 s, where the plain macro gives up after 5.
        QTRY_VERIFY_WITH_TIMEOUT(!m_sound.ownPlayingStreams().isEmpty(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(player.positionMs() > 500, 15000);
        QVERIFY(player.isPlaying());
        QCOMPARE(errors.count(), 0);

        // A paused player must also stop its stream at the server.
        runTask(player.pause());
        QTRY_VERIFY_WITH_TIMEOUT(m_sound.ownPlayingStreams().isEmpty(), 15000);
        runTask(player.dispose());
    }

    void noSoundOutputIsTheMachinesFault_data() { media_data(); }

    void noSoundOutputIsTheMachinesFault()
    {
        QFETCH(QString, name);
        QFETCH(bool, video);
        // The variable belongs to the whole process, so the old value is kept and put back for
        // later rows and tests. The guard also does so when a failed check returns early.
        const QByteArray server = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", unreachableSoundServer(m_dir.path()).toUtf8());
        const auto restore = qScopeGuard([&server] { qputenv("PULSE_SERVER", server); });

        NativeLocalMediaPlayback::Options options;
        // Names the one output that PULSE_SERVER has just been pointed away from.
        options.audioOutput = QStringLiteral("pulse");
        NativeLocalMediaPlayback player(options);
        QSignalSpy errors(&player, &LocalMediaPlayback::errorOccurred);
        // open() may succeed or fail here. If it fails, the text must speak of the sound output
        // and not of the file.
        try {
            runTask(player.open(m_dir.filePath(name), video));
        } catch (const PlaybackError& error) {
            QCOMPARE(error.message(), noAudioOutputText());
        }
        // The signal may come later than the end of open().
        QTRY_COMPARE_WITH_TIMEOUT(errors.count(), 1, 15000);
        QCOMPARE(errors.at(0).at(0).toString(), noAudioOutputText());
        // The text for the screen must pass the sound message on and not replace it with the
        // wording for a file.
        QCOMPARE(playerFailureText(errors.at(0).at(0).toString(), QStringLiteral("file")), noAudioOutputText());
        runTask(player.dispose());
        // Told once, not once for each of the player's signs of it.
        QCOMPARE(errors.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPlaybackSound)
#include "tst_playback_sound.moc"
