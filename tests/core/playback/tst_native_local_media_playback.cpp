// The libmpv wrapper against the real player (null audio and video outputs) and files written by
// the player's own encoder.

#include "core/base/errors.h"
#include "core/playback/native_local_media_playback.h"
#include "support/run_task.h"
#include "support/test_media.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace test_support;

namespace {

// Length asked of the encoder, in milliseconds. The tests derive their places in the clip from it,
// such as 500 ms before the end for looping.
constexpr qint64 kClipMs = 6000;
// How far from its target a seek may land. With 50, a seek to 2345 is accepted from 2295 to 2395.
constexpr qint64 kExactMs = 50;

// Gives the caller a player of its own with the null audio output, so no sound device is needed.
// The argument matters only to tests about generated sources; local files stay at their default,
// which lets the clip open.
std::unique_ptr<NativeLocalMediaPlayback> makePlayer(bool allowGenerated = true)
{
    NativeLocalMediaPlayback::Options options;
    options.audioOutput = QStringLiteral("null");
    options.allowGeneratedSources = allowGenerated;
    return std::make_unique<NativeLocalMediaPlayback>(options);
}

// Turns the recorded signals into plain milliseconds, in the order they were emitted. The list
// holds what the spy saw since it was made or last cleared, so where a test creates or clears its
// spy decides what it judges.
QList<qint64> positions(const QSignalSpy& spy)
{
    QList<qint64> out;
    for (const auto& args : spy)
        out << args.at(0).toLongLong();
    return out;
}

} // namespace

// The two media files are written once and shared; each test builds its own player, so no playback
// state carries over from one test to the next.
class TestNativeLocalMediaPlayback : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_clip;    // picture and tone
    QString m_tone;    // tone only

    // Opens `path` and waits until the player reports where it stands.
    void openReady(NativeLocalMediaPlayback& player, const QString& path, bool video)
    {
        // The task of open() can finish before the duration and the position have been reported,
        // so the wait below is needed before a test relies on either. Position 0 counts as
        // reported, a negative one does not.
        runTask(player.open(path, video));
        QTRY_VERIFY(player.durationMs() > 0 && player.positionMs() >= 0);
    }

private Q_SLOTS:
    // Qt Test runs this once, before the first test. A failed check here stops the whole class,
    // which is right because nearly all tests need the files.
    void initTestCase()
    {
        // An invalid QTemporaryDir returns empty file paths, so this has to be known before any
        // path is built.
        QVERIFY(m_dir.isValid());
        m_clip = m_dir.filePath(QStringLiteral("clip.mkv"));
        m_tone = m_dir.filePath(QStringLiteral("tone.wav"));
        // The length is given in seconds: 6000 / 1000 = 6.0. The cast to double keeps the fraction
        // should kClipMs stop being a whole number of seconds. The two flags ask for picture and
        // tone, in that order.
        writeTestMedia(m_clip, {double(kClipMs) / 1000, true, true});
        writeTestMedia(m_tone, {double(kClipMs) / 1000, false, true});
    }

    // Qt Test finds this function by its name, the test's name plus _data, and runs the test once
    // for each row.
    void opensPausedAtTheStart_data()
    {
        QTest::addColumn<bool>("video");
        QTest::newRow("video") << true;
        QTest::newRow("audio") << false;
    }

    void opensPausedAtTheStart()
    {
        QFETCH(bool, video);
        auto player = makePlayer();
        // The spies are attached before open(), so that signals sent during opening are counted
        // too.
        QSignalSpy durations(player.get(), &LocalMediaPlayback::durationChanged);
        QSignalSpy playing(player.get(), &LocalMediaPlayback::playingChanged);
        QSignalSpy errors(player.get(), &LocalMediaPlayback::errorOccurred);
        QVERIFY(!player->isOpen());

        runTask(player->open(video ? m_clip : m_tone, video));
        QVERIFY(player->isOpen());
        QCOMPARE(player->hasVideo(), video);
        // The duration may be signalled after open() has returned, hence a wait and not a plain
        // check.
        QTRY_VERIFY(!durations.isEmpty());
        // The encoder pads the tone's last block: the file runs a little longer than asked.
        const qint64 length = durations.last().at(0).toLongLong();
        // Accepts 5900 to 6500 ms for the 6000 asked; the upper side is wider because of the
        // padding.
        QVERIFY2(length >= kClipMs - 100 && length <= kClipMs + 500, qPrintable(QString::number(length)));
        QTRY_COMPARE(player->positionMs(), 0);
        QVERIFY(!player->isPlaying());
        // No playingChanged at all is expected, not even one that says false: opening paused is no
        // change of state.
        QVERIFY(playing.isEmpty());
        QVERIFY(errors.isEmpty());
    }

    // The same two rows serve this test, but Qt Test looks for a data function under the test's
    // own name, so this forwards to the other.
    void playsPausesAndSuppressesRepeats_data() { opensPausedAtTheStart_data(); }

    // Plays for at least 400 ms, pauses, and then judges the whole sequence of signals. States
    // must alternate without repeats, and neighbouring positions must differ and run forward
    // within a small tolerance.
    void playsPausesAndSuppressesRepeats()
    {
        QFETCH(bool, video);
        auto player = makePlayer();
        // Attached before the file is opened, so the first reported position belongs to the
        // sequence checked at the end.
        QSignalSpy moves(player.get(), &LocalMediaPlayback::positionChanged);
        QSignalSpy playing(player.get(), &LocalMediaPlayback::playingChanged);
        openReady(*player, video ? m_clip : m_tone, video);

        runTask(player->play());
        QTRY_VERIFY(player->isPlaying());
        QTRY_VERIFY(player->positionMs() >= 400);
        runTask(player->pause());
        QTRY_VERIFY(!player->isPlaying());
        // Exactly one signal for the start and one for the pause. If the same state were reported
        // twice, the count would exceed 2.
        QCOMPARE(playing.count(), 2);
        QCOMPARE(playing.at(0).at(0).toBool(), true);
        QCOMPARE(playing.at(1).at(0).toBool(), false);

        const QList<qint64> seen = positions(moves);
        QVERIFY(seen.size() >= 3);
        // Compares neighbours only, starting at 1 because each entry looks back at the one before
        // it. After 430, a report of 380 passes (50 back) and one of 360 fails (70 back).
        for (qsizetype i = 1; i < seen.size(); ++i) {
            QVERIFY2(seen[i] != seen[i - 1], "a repeated position was reported");
            // The audio clock read while playing may run ahead of the player's own last report
            // (a frame or a buffer refill) that comes with the pause.
            QVERIFY2(seen[i] >= seen[i - 1] - 60, "the position went back");
        }
    }

    void seeksExactly_data()
    {
        // The targets of a row are sought one after another in the same player, so the second seek
        // starts from where the first round ended.
        QTest::addColumn<QList<qint64>>("targets");
        // Forward and backward, between key frames (the encoder puts one every 12 frames).
        QTest::newRow("forward") << QList<qint64>{2345, 5120};
        QTest::newRow("backward") << QList<qint64>{4410, 777};
        QTest::newRow("start") << QList<qint64>{3000, 0};
        // The clip plays on for at least 200 ms after the first seek, so the second one really
        // goes back, from about 1730 to 1530, and is not a seek to the current place.
        QTest::newRow("same place twice") << QList<qint64>{1530, 1530};
    }

    // Each round seeks while paused, checks the place named, then plays a little and pauses again.
    // Both steps are needed: the first shows the target was taken over, the second that playback
    // truly starts there.
    void seeksExactly()
    {
        QFETCH(QList<qint64>, targets);
        auto player = makePlayer();
        openReady(*player, m_clip, true);
        // Created after the file is open, so the opening position 0 is not taken for a place
        // before the target.
        QSignalSpy moves(player.get(), &LocalMediaPlayback::positionChanged);
        for (qint64 target : targets) {
            // Drops the reports of the previous round; for a forward seek they would all lie
            // before the new target.
            moves.clear();
            runTask(player->seek(target));
            QTRY_VERIFY2(qAbs(player->positionMs() - target) <= kExactMs,
                         qPrintable(QStringLiteral("at %1, wanted %2").arg(player->positionMs()).arg(target)));
            // A seek made while paused must not start playback.
            QVERIFY(!player->isPlaying());
            // The player names the target while it seeks; where it lands shows once it plays
            // on. Nothing before the target may appear (the key frame before it).
            runTask(player->play());
            // Playing 200 ms past the target yields positions that come from the media and not
            // from the seek request.
            QTRY_VERIFY(player->positionMs() >= target + 200);
            runTask(player->pause());
            QTRY_VERIFY(!player->isPlaying());
            const QList<qint64> seen = positions(moves);
            // Only the lower side is bounded, since playing on rightly moves past the target. For
            // 5120 nothing below 5070 may appear.
            QVERIFY2(std::all_of(seen.begin(), seen.end(), [target](qint64 p) { return p >= target - kExactMs; }),
                     qPrintable(QStringLiteral("wanted %1, saw %2").arg(target).arg(*std::min_element(seen.begin(), seen.end()))));
        }
    }

    // A seek during playback has to jump straight to the target and go on playing without a new
    // play().
    void seekWhilePlayingKeepsPlaying()
    {
        auto player = makePlayer();
        openReady(*player, m_clip, true);
        runTask(player->play());
        QTRY_VERIFY(player->positionMs() >= 200);
        QSignalSpy moves(player.get(), &LocalMediaPlayback::positionChanged);
        runTask(player->seek(4000));
        // The last report must be at 3950 or later. Earlier entries may still come from the old
        // place, around 200 ms, because playback goes on until the seek takes effect.
        QTRY_VERIFY(!moves.isEmpty() && moves.last().at(0).toLongLong() >= 4000 - kExactMs);
        // Playback resumed at the target: nothing between the old place and the target (a key
        // frame before it), and the first position there is close to it.
        const QList<qint64> seen = positions(moves);
        // The wait above ended on such a position, so there is an element to find and the iterator
        // can be dereferenced below.
        const auto resumed = std::find_if(seen.begin(), seen.end(), [](qint64 p) { return p >= 4000 - kExactMs; });
        // Splits the reports at the first one near the target. Those before it must still belong
        // to the old place, below 2000; one of 3600, say, would be a key frame showing through.
        QVERIFY(std::none_of(seen.begin(), resumed, [](qint64 p) { return p >= 2000; }));
        QVERIFY2(*resumed <= 4000 + 250, qPrintable(QString::number(*resumed)));
        QVERIFY(player->isPlaying());
    }

    // Compares media time with wall time at half speed. The check has a lower bound only, so a
    // slow machine cannot make it fail.
    void slowRateNeverRunsAhead()
    {
        auto player = makePlayer();
        openReady(*player, m_clip, true);
        runTask(player->setRate(0.5));
        runTask(player->play());
        // Measured once playback runs (the audio output fills its buffer at the start).
        QTRY_VERIFY(player->positionMs() >= 300);
        // Both clocks start here: the media position is read and the wall timer started with no
        // waiting in between.
        const qint64 from = player->positionMs();
        QElapsedTimer wall;
        wall.start();
        QTRY_VERIFY(player->positionMs() >= from + 800);
        // Half speed: 800 ms of media take 1600 ms, however busy the machine is (at full
        // speed it would be 800).
        QVERIFY2(wall.elapsed() >= 1400, qPrintable(QString::number(wall.elapsed())));
    }

    void refusesInvalidRates_data()
    {
        QTest::addColumn<double>("rate");
        QTest::newRow("zero") << 0.0;
        QTest::newRow("negative") << -1.0;
        // NaN compares false with any bound, so a range check written as "below the minimum or
        // above the maximum" would let it through. It needs a row of its own.
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("out of range") << 1000.0;
    }

    // The failure must be a PlaybackError. The valid rate set afterwards shows that a refused one
    // leaves the player able to take the next.
    void refusesInvalidRates()
    {
        QFETCH(double, rate);
        auto player = makePlayer();
        openReady(*player, m_clip, true);
        expectFailure<PlaybackError>(player->setRate(rate));
        runTask(player->setRate(1.25));
    }

    // Reaching the end must leave the file open, with the position near the end, so that a seek
    // back needs no second open().
    void endKeepsTheFileThenSeeksBackAndPlays()
    {
        auto player = makePlayer();
        QSignalSpy completed(player.get(), &LocalMediaPlayback::completedChanged);
        openReady(*player, m_clip, true);
        // The length the player reported is used and not kClipMs, because the file may run a
        // little longer than asked.
        const qint64 length = player->durationMs();
        runTask(player->seek(length - 400));
        runTask(player->play());
        // Waits for the latest value to be true and not for a number of signals, so an earlier
        // false does not disturb it.
        QTRY_VERIFY(!completed.isEmpty() && completed.last().at(0).toBool());
        QTRY_VERIFY(!player->isPlaying());
        QVERIFY(player->isOpen());
        QVERIFY(player->positionMs() >= length - 100);

        runTask(player->seek(1000));
        // The seek alone must take the completed state back, before play() is called.
        QTRY_VERIFY(!completed.last().at(0).toBool());
        QTRY_VERIFY(qAbs(player->positionMs() - 1000) <= kExactMs);
        runTask(player->play());
        QTRY_VERIFY(player->isPlaying());
        QTRY_VERIFY(player->positionMs() >= 1200);
    }

    // Seeks, plays on and pauses before asking for the picture, so that the screenshot is taken
    // from a decoded frame with playback at rest.
    void screenshotOfAVideoIsJpeg()
    {
        auto player = makePlayer();
        openReady(*player, m_clip, true);
        // The player names a seek's target before the frame there is decoded; playing on
        // shows a frame has been.
        runTask(player->seek(2000));
        runTask(player->play());
        QTRY_VERIFY(player->positionMs() >= 2200);
        runTask(player->pause());
        QTRY_VERIFY(!player->isPlaying());
        const std::optional<QByteArray> jpeg = runTask(player->screenshot());
        QVERIFY(jpeg.has_value());
        // More than 1000 bytes, so a mere header without picture data does not pass.
        QVERIFY(jpeg->size() > 1000);
        // A JPEG stream begins with the start-of-image marker FF D8 and ends with the end-of-image
        // marker FF D9; checking both ends also shows that the data was not cut short.
        QVERIFY(jpeg->startsWith("\xFF\xD8"));
        QVERIFY(jpeg->endsWith("\xFF\xD9"));
    }

    // Three ways to have no picture: a tone opened as audio, a tone opened with video asked for,
    // and a clip with a picture opened with video turned off.
    void noScreenshotWithoutAPicture_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("video");
        QTest::newRow("audio item") << QStringLiteral("tone.wav") << false;
        QTest::newRow("tone opened as video") << QStringLiteral("tone.wav") << true;
        QTest::newRow("video opened as audio") << QStringLiteral("clip.mkv") << false;
    }

    void noScreenshotWithoutAPicture()
    {
        QFETCH(QString, file);
        QFETCH(bool, video);
        auto player = makePlayer();
        openReady(*player, m_dir.filePath(file), video);
        // A missing picture is a normal answer, an empty optional. If the task failed instead,
        // runTask would not return one.
        QVERIFY(!runTask(player->screenshot()).has_value());
    }

    // Covers a file that exists and can be read but holds no media. The failure must arrive twice,
    // through the task and through errorOccurred, with the same text.
    void unreadableFileFailsToOpen()
    {
        const QString path = m_dir.filePath(QStringLiteral("broken.mp4"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The contents are undefined until the loop below has written each byte.
        QByteArray noise(64 * 1024, Qt::Uninitialized);
        // A fixed start value gives the same bytes on each run, so a failure can be repeated. It
        // must not be zero: the shifts and XORs below would then give zero for ever.
        quint32 x = 2463534242u;
        for (char& c : noise) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            // Keeps the lowest eight bits of the 32-bit state.
            c = char(x);
        }
        f.write(noise);
        // Closing writes out what is still buffered, so the player finds all 64 KiB on disk.
        f.close();

        auto player = makePlayer();
        QSignalSpy errors(player.get(), &LocalMediaPlayback::errorOccurred);
        const QString message = expectFailure<PlaybackError>(player->open(path, true));
        QVERIFY2(message.startsWith(QStringLiteral("媒体无法打开")), qPrintable(message));
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), message);
        QVERIFY(!player->isOpen());
        QVERIFY(!player->hasVideo());

        // The player is still usable.
        openReady(*player, m_clip, true);
    }

    // Each row names an address, whether generated sources are allowed, and how the failure text
    // must begin.
    void refusesAddresses_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("allowGenerated");
        QTest::addColumn<QString>("message");
        const QString refused = QStringLiteral("不支持的媒体地址");
        QTest::newRow("rtmp") << QStringLiteral("rtmp://127.0.0.1/live") << true << refused;
        QTest::newRow("file url") << QStringLiteral("file:///etc/hostname") << true << refused;
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/a.mp4") << true << refused;
        QTest::newRow("generated, not allowed") << QStringLiteral("av://lavfi:sine=duration=1") << false << refused;
        QTest::newRow("other av source") << QStringLiteral("av://v4l2:/dev/video0") << true << refused;
        // Local files need an absolute path. The message is that of a bad address and not of a
        // missing file, so the name is not looked up first.
        QTest::newRow("relative name") << QStringLiteral("clip.mkv") << true << refused;
        QTest::newRow("http without host") << QStringLiteral("http:///a.mp4") << true << refused;
        QTest::newRow("empty") << QString() << true << refused;
        // Absolute paths pass the address rule, so this row and the next expect messages of their
        // own about what is found there.
        QTest::newRow("missing file") << QStringLiteral("/nonexistent/a.mkv") << true << QStringLiteral("找不到媒体文件");
        QTest::newRow("directory") << QStringLiteral("/tmp") << true << QStringLiteral("不是普通文件");
    }

    void refusesAddresses()
    {
        QFETCH(QString, path);
        QFETCH(bool, allowGenerated);
        QFETCH(QString, message);
        auto player = makePlayer(allowGenerated);
        QSignalSpy errors(player.get(), &LocalMediaPlayback::errorOccurred);
        const QString text = expectFailure<PlaybackError>(player->open(path, true));
        QVERIFY2(text.startsWith(message), qPrintable(text));
        // A refused address is told through the task alone. Compare unreadableFileFailsToOpen,
        // where the player tried and errorOccurred is expected as well.
        QVERIFY(errors.isEmpty());
        QVERIFY(!player->isOpen());
    }

    // Builds its own options because makePlayer() does not offer this switch.
    void refusesLocalFilesWhenTurnedOff()
    {
        NativeLocalMediaPlayback::Options options;
        options.audioOutput = QStringLiteral("null");
        options.allowLocalFiles = false;
        NativeLocalMediaPlayback player(options);
        // The clip exists and opens in the other tests, so the refusal can only come from the
        // switch or the address rule, not from a missing file. Both ways to write the path are
        // tried.
        for (const QString& path : {m_clip, QUrl::fromLocalFile(m_clip).toString()}) {
            const QString text = expectFailure<PlaybackError>(player.open(path, true));
            QVERIFY2(text.startsWith(QStringLiteral("不支持的媒体地址")), qPrintable(text));
        }
        QVERIFY(!player.isOpen());
    }

    // With looping on, the end of the clip is passed without a completed signal and without a
    // stop.
    void loopsTheItemWhenAsked()
    {
        auto player = makePlayer();
        openReady(*player, m_clip, true);
        runTask(player->setLooping(true));
        // Starts at 5500 of about 6000 ms, so the end is reached after roughly half a second of
        // playing.
        runTask(player->seek(kClipMs - 500));
        QTRY_VERIFY(player->positionMs() >= kClipMs - 600);
        // Attached just before playback starts, so it covers the passage over the end.
        QSignalSpy completed(player.get(), &LocalMediaPlayback::completedChanged);
        runTask(player->play());
        // Past the end it starts again from the beginning and keeps playing.
        QTRY_VERIFY_WITH_TIMEOUT(player->positionMs() < 1000 && player->positionMs() > 0, 10000);
        QVERIFY(player->isPlaying());
        QVERIFY(completed.isEmpty());
        // Looping can also be turned off while the item is playing.
        runTask(player->setLooping(false));
    }

    void passesHttpAddressesToThePlayer()
    {
        // Nobody listens on port 9: the player itself fails, after accepting the address.
        auto player = makePlayer(false);
        // The text is that of a failed open and not of a refused address, which shows that the
        // address got past the check. Generated sources are turned off here: http does not depend
        // on them.
        const QString text = expectFailure<PlaybackError>(player->open(QStringLiteral("http://127.0.0.1:9/a.mp4"), false));
        QVERIFY2(text.startsWith(QStringLiteral("媒体无法打开")), qPrintable(text));
    }

    // The counterpart to the row "generated, not allowed" in refusesAddresses_data. The tone lasts
    // 5 s, well beyond the 200 ms waited for.
    void opensGeneratedSourcesWhenAllowed()
    {
        auto player = makePlayer(true);
        runTask(player->open(QStringLiteral("av://lavfi:sine=frequency=440:duration=5"), false));
        runTask(player->play());
        QTRY_VERIFY(player->positionMs() >= 200);
    }

    // Releases a playing player with a command under way, then watches that it stays silent while
    // another one plays.
    void disposeDuringPlayback()
    {
        auto player = makePlayer();
        openReady(*player, m_clip, true);
        runTask(player->play());
        QTRY_VERIFY(player->positionMs() >= 200);

        // The spies start here, after playback has begun, so the signals of opening and starting
        // are not counted.
        QSignalSpy moves(player.get(), &LocalMediaPlayback::positionChanged);
        QSignalSpy durations(player.get(), &LocalMediaPlayback::durationChanged);
        QSignalSpy playing(player.get(), &LocalMediaPlayback::playingChanged);
        QSignalSpy completed(player.get(), &LocalMediaPlayback::completedChanged);
        QSignalSpy errors(player.get(), &LocalMediaPlayback::errorOccurred);
        // A command still on its way when the player goes fails instead of hanging.
        QCoro::Task<void> pending = player->seek(3000);
        // A QCoro task starts running when it is created, so the seek above is already under way
        // when the release begins.
        runTask(player->dispose());
        QVERIFY(player->isDisposed());
        QVERIFY(!player->isPlaying());
        expectFailure<StateError>(std::move(pending));
        // Positions may still have come in up to here; from now on the count must stand still.
        const qsizetype seen = moves.count();

        // Let another player run for a while: the released one stays silent.
        auto other = makePlayer();
        openReady(*other, m_clip, true);
        runTask(other->play());
        QTRY_VERIFY(other->positionMs() >= 500);
        QCOMPARE(moves.count(), seen);
        QVERIFY(durations.isEmpty());
        // isPlaying() turns false through the release, yet no playingChanged is sent for it.
        QVERIFY(playing.isEmpty());
        QVERIFY(completed.isEmpty());
        QVERIFY(errors.isEmpty());

        // Commands given after the release fail with a StateError, unlike the PlaybackError of a
        // bad file or rate.
        expectFailure<StateError>(player->play());
        expectFailure<StateError>(player->open(m_clip, true));
        expectFailure<StateError>(player->screenshot());
        runTask(player->dispose());   // a second release does nothing
    }

    // Destroys the player without dispose() first. The pending task lives outside the player, so
    // it must be ended with a failure and not left waiting.
    void destroyedWhilePlaying()
    {
        auto player = makePlayer();
        openReady(*player, m_clip, true);
        runTask(player->play());
        QTRY_VERIFY(player->positionMs() >= 200);
        QCoro::Task<void> pending = player->pause();
        player.reset();
        expectFailure<StateError>(std::move(pending));
    }
};

QTEST_GUILESS_MAIN(TestNativeLocalMediaPlayback)
#include "tst_native_local_media_playback.moc"
