// The lesson media panel: real libmpv (null outputs) playing media served over HTTP by the fake
// learning service, and a fake player where the test needs to choose what the player reports.

#include "core/base/errors.h"
#include "core/courses/course_media_url.h"
#include "core/playback/native_local_media_playback.h"
#include "gui/courses/course_media.h"
#include "support/fake_learning_service.h"
#include "support/fake_playback.h"
#include "support/run_task.h"
#include "support/test_media.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QtTest>

#include <mpv/client.h>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

// Counts the players it made and keeps the last one.
struct CountingFactory {
    // Held through a shared pointer, so copies of this struct and the callables made from it all
    // add to the same count.
    std::shared_ptr<int> made = std::make_shared<int>(0);
    LocalMediaPlaybackFactory inner = courseMediaPlayback(u"null"_s);

    // The callable captures its own copies of both members, so it may outlive this struct. The
    // count goes up before the inner factory runs, so a call counts even if making the player
    // fails.
    LocalMediaPlaybackFactory factory() const
    {
        return [made = made, inner = inner] {
            ++*made;
            return inner();
        };
    }
};

// Finds a descendant by type and object name, and gives null when there is none. The tests use the
// result directly, so the names here must match the object names the panel sets.
template <typename T>
T* find(const QWidget& root, const QString& name)
{
    return root.findChild<T*>(name);
}

} // namespace

// Qt Test runs initTestCase() once to write and load the media, then init() and cleanup() around
// every data row, so each row gets its own service on shared bytes. Tests on realPanel() let
// libmpv fetch from that service; tests on fakePanel() send lengths and errors by hand and read
// back the commands the player received.
class TestCourseMedia : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QByteArray m_clip;    // 5 s of picture and tone (Matroska)
    QByteArray m_blip;    // half a second of tone (WAV)
    std::unique_ptr<FakeLearningService> m_service;

    // Needs a started service and a path that resolves, since the optional is dereferenced
    // unchecked.
    QUrl mediaUrl(const QString& path) const { return *resolveCourseMediaUrl(m_service->baseUrl(), path); }

    // Returns the panel still hidden, so a test can look at its state before show() starts the
    // opening. The saved position is in whole seconds.
    std::unique_ptr<CourseMedia> realPanel(const QString& path, bool video, qint64 initial, CountingFactory factory = {})
    {
        auto panel = std::make_unique<CourseMedia>(CourseMediaSource{mediaUrl(path), video, initial},
                                                   CourseMediaEnvironment{factory.factory(), {}});
        panel->resize(640, 560);
        return panel;
    }

    std::unique_ptr<CourseMedia> fakePanel(FakePlaybackFactory& fakes, qint64 initial, bool video = false)
    {
        auto panel = std::make_unique<CourseMedia>(CourseMediaSource{QUrl(u"http://127.0.0.1:9/m.mp4"_s), video, initial},
                                                   CourseMediaEnvironment{fakes.factory(), {}});
        panel->show();
        return panel;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString clip = m_dir.filePath(u"clip.mkv"_s);
        const QString blip = m_dir.filePath(u"blip.wav"_s);
        writeTestMedia(clip, {5, true, true});
        writeTestMedia(blip, {0.5, false, true});
        QFile c(clip), b(blip);
        // A failed check here makes Qt Test skip every test of the class, so no test runs on empty
        // media.
        QVERIFY(c.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        m_clip = c.readAll();
        m_blip = b.readAll();
    }
    // A new service for each row also starts the request counts afresh, which the countTo() check
    // relies on.
    void init()
    {
        m_service = std::make_unique<FakeLearningService>();
        QVERIFY(m_service->start());
        m_service->onFile(u"/media/clip.mkv"_s, m_clip, "video/x-matroska");
        m_service->onFile(u"/media/blip.wav"_s, m_blip, "audio/wav");
    }
    // Runs after a failing test too. The panels are locals of the test functions, so they are gone
    // before their service stops.
    void cleanup() { m_service.reset(); }

    // A saved position is held to one second before the end and never below zero. For the 5 s
    // clip, 300 becomes 5 - 1 = 4; for the half-second tone, 0.5 - 1 is negative, so 50 becomes 0.
    void opensPausedAtTheSavedPosition_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("video");
        QTest::addColumn<qint64>("initial");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("video, inside") << u"/media/clip.mkv"_s << true << qint64(3) << qint64(3);
        QTest::newRow("video, past the end") << u"/media/clip.mkv"_s << true << qint64(300) << qint64(4);
        QTest::newRow("audio, shorter than a second") << u"/media/blip.wav"_s << false << qint64(50) << qint64(0);
    }
    void opensPausedAtTheSavedPosition()
    {
        QFETCH(QString, path);
        QFETCH(bool, video);
        QFETCH(qint64, initial);
        QFETCH(qint64, expected);
        auto panel = realPanel(path, video, initial);
        CourseMediaState& state = panel->state();
        // Nothing opens before the panel is shown; the saved position stands in until then.
        QCOMPARE(panel->position(), initial);
        QVERIFY(!state.player());
        panel->show();
        // Until the length is known: a progress bar, and nothing to press.
        QVERIFY(!state.ready());
        QVERIFY(find<QProgressBar>(*panel, u"course-media-loading"_s)->isVisible());
        QVERIFY(!find<QSlider>(*panel, u"course-media-slider"_s)->isEnabled());
        QVERIFY(!find<QPushButton>(*panel, u"course-media-play"_s)->isEnabled());

        // Attached before the waits below spin the event loop, so reports that arrive during the
        // opening are recorded.
        QSignalSpy reported(&state, &CourseMediaState::positionReported);
        QTRY_VERIFY_WITH_TIMEOUT(state.ready(), 15000);
        QVERIFY(state.seeked());
        // Being ready means the length is known and the jump was sent; the player's position can
        // arrive later, hence a wait of its own.
        QTRY_COMPARE_WITH_TIMEOUT(panel->position(), expected, 15000);
        // The emptiness test must come first, as last() on an empty list is not allowed.
        QTRY_VERIFY(!reported.isEmpty() && reported.last().at(0).toLongLong() == expected);
        QVERIFY(!panel->playing());
        QVERIFY(!state.error());
        QVERIFY(find<QSlider>(*panel, u"course-media-slider"_s)->isEnabled());
        QVERIFY(find<QPushButton>(*panel, u"course-media-play"_s)->isEnabled());
        QVERIFY(!find<QProgressBar>(*panel, u"course-media-loading"_s)->isVisible());
        // The label counts whole seconds. A 500 ms length divides down to 0, so the short tone
        // reads "0 / 0 秒".
        QCOMPARE(find<QLabel>(*panel, u"course-media-time"_s)->text(),
                 u"%1 / %2 秒"_s.arg(expected).arg(state.durationMs() / 1000));
        // Shows that the player really fetched the media from the service.
        QVERIFY(m_service->countTo(path) >= 1);
        if (video)
            QVERIFY(find<QWidget>(*panel, u"course-media-video"_s)->isVisible());
    }

    void playsPausesAndPausesInTheBackground()
    {
        auto panel = realPanel(u"/media/clip.mkv"_s, true, 1);
        panel->show();
        CourseMediaState& state = panel->state();
        // Waits for the position as well as for readiness, so the 1300 ms checked later can only
        // be reached by playing on from 1000 ms.
        QTRY_VERIFY_WITH_TIMEOUT(state.ready() && panel->position() == 1, 15000);
        // The spies start after the opening has settled, so the counts of one below belong to the
        // click and to leaving the foreground.
        QSignalSpy started(&state, &CourseMediaState::started);
        QSignalSpy stopped(&state, &CourseMediaState::stopped);
        auto* play = find<QPushButton>(*panel, u"course-media-play"_s);
        QCOMPARE(play->text(), u"播放"_s);
        play->click();
        QTRY_VERIFY(panel->playing());
        QCOMPARE(started.size(), 1);
        QCOMPARE(play->text(), u"暂停"_s);
        QTRY_VERIFY(state.positionMs() >= 1300);

        // Leaving the foreground pauses; coming back does not resume.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        // Emitting the signal by hand tells its listeners of the change without touching the real
        // application state, so the test needs no window manager.
        QTRY_VERIFY(!panel->playing());
        QCOMPARE(stopped.size(), 1);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(play->text(), u"播放"_s);
        QVERIFY(!panel->playing());

        // pause() of a paused player completes at once.
        runTask(panel->pause());
        QVERIFY(!panel->playing());
    }

    // At the media's end "播放" starts the lesson again from its beginning.
    void playAtTheEndStartsAgain()
    {
        // Second 4 is the latest start the panel allows in a 5 s clip, so the first run reaches
        // the end after about a second.
        auto panel = realPanel(u"/media/clip.mkv"_s, true, 4);
        panel->show();
        CourseMediaState& state = panel->state();
        QTRY_VERIFY_WITH_TIMEOUT(state.ready() && panel->position() == 4, 15000);
        auto* play = find<QPushButton>(*panel, u"course-media-play"_s);
        QSignalSpy started(&state, &CourseMediaState::started);
        QTest::mouseClick(play, Qt::LeftButton);
        // Waits for the start first; otherwise the check for a stopped player below would pass
        // before playback had begun.
        QTRY_COMPARE(started.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!panel->playing(), 15000);   // ran to its end
        // Tells a run to the end from an early stop, which would leave the position near 4000 ms.
        QVERIFY(state.positionMs() >= 4500);

        QTest::mouseClick(play, Qt::LeftButton);
        // A position under 4000 ms lies before the point where the first run began, so the player
        // must have gone back and not merely resumed.
        QTRY_VERIFY_WITH_TIMEOUT(panel->playing() && state.positionMs() < 4000, 15000);
        QCOMPARE(play->text(), u"暂停"_s);
    }

    // Qt Test calls this before init() has made the service, so the rows are built from m_dir
    // alone.
    void aFileAddressNeverReachesThePlayer_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("file url") << QUrl::fromLocalFile(m_dir.filePath(u"clip.mkv"_s)).toString();
        QTest::newRow("absolute path") << m_dir.filePath(u"clip.mkv"_s);
        QTest::newRow("other scheme") << u"smb://host/share/a.mp4"_s;
    }
    void aFileAddressNeverReachesThePlayer()
    {
        QFETCH(QString, address);
        CountingFactory factory;
        // What the service names is resolved first: a file address resolves to nothing ...
        const std::optional<QUrl> resolved = resolveCourseMediaUrl(m_service->baseUrl(), address);
        // A path such as /tmp/x/clip.mkv is taken as a path on the service and gets its http
        // scheme, so it can't name a local file. A temporary path that begins with a drive letter
        // takes the other branch.
        if (address.startsWith(u'/'))
            QVERIFY(resolved && resolved->scheme() == u"http");   // a path is the service's own
        else
            QVERIFY(!resolved);
        // ... and a panel given the address itself makes no player.
        CourseMedia panel(CourseMediaSource{QUrl(address), true, 0}, CourseMediaEnvironment{factory.factory(), {}});
        panel.show();
        QTRY_COMPARE(panel.state().error().value_or(QString()), CourseMediaState::refusedText());
        // The refusal comes before the factory is called, not after a player has failed to open
        // the address.
        QCOMPARE(*factory.made, 0);
        QVERIFY(!panel.state().player());
        QVERIFY(find<QLabel>(panel, u"course-media-error"_s)->isVisible());
        // A refused address offers no retry, unlike a failed opening or a playback error.
        QVERIFY(!find<QPushButton>(panel, u"course-media-retry"_s)->isVisible());
        QVERIFY(!find<QProgressBar>(panel, u"course-media-loading"_s)->isVisible());
    }

    void theLessonPlayerRefusesLocalFilesItself()
    {
        // Even an address that slipped past the panel: the lesson player opens no local file.
        std::unique_ptr<LocalMediaPlayback> player = courseMediaPlayback(u"null"_s)();
        const QString file = m_dir.filePath(u"clip.mkv"_s);
        // Tries the bare path and the file URL, since mpv itself accepts either form as a local
        // file.
        for (const QString& address : {file, QUrl::fromLocalFile(file).toString()})
            QVERIFY(!expectFailure<PlaybackError>(player->open(address, true)).isEmpty());
        auto* native = qobject_cast<NativeLocalMediaPlayback*>(player.get());
        QVERIFY(native && !native->isOpen());
        QVERIFY(!native->options().allowLocalFiles);
        // Scripts, configuration files and the external downloader stay off.
        for (const char* option : {"options/config", "options/load-scripts", "options/ytdl"}) {
            char* value = mpv_get_property_string(native->renderHandle(), option);
            // A null means that the option could not be read, which must not pass for "no".
            QVERIFY2(value, option);
            QCOMPARE(QByteArray(value), QByteArray("no"));
            // mpv allocates the returned string, and it has to be given back through mpv_free().
            mpv_free(value);
        }
        // Lets the disposal finish before the unique_ptr deletes the player.
        runTask(player->dispose());
    }

    // The target in milliseconds is limited by the length less 1000, by 24 hours, and by zero. So
    // 300 s in a 200000 ms lesson gives 199000, and 800 - 1000 gives 0. In the thirty-hour row
    // 100000 s is 100000000 ms, which lies inside the 108000000 ms length but is cut to 86400000.
    void jumpsOnceWithinBounds_data()
    {
        QTest::addColumn<qint64>("durationMs");
        QTest::addColumn<qint64>("initial");
        QTest::addColumn<qint64>("seekMs");
        QTest::newRow("inside") << qint64(200000) << qint64(120) << qint64(120000);
        QTest::newRow("past the end") << qint64(200000) << qint64(300) << qint64(199000);
        QTest::newRow("shorter than a second") << qint64(800) << qint64(50) << qint64(0);
        QTest::newRow("thirty hours") << qint64(30) * 3600 * 1000 << qint64(100000) << qint64(86400000);
        QTest::newRow("negative") << qint64(200000) << qint64(-5) << qint64(0);
    }
    void jumpsOnceWithinBounds()
    {
        QFETCH(qint64, durationMs);
        QFETCH(qint64, initial);
        QFETCH(qint64, seekMs);
        FakePlaybackFactory fakes;
        auto panel = fakePanel(fakes, initial);
        QTRY_VERIFY(fakes.last() && fakes.last()->count(u"open"_s) == 1);
        fakes.last()->emitDuration(durationMs);
        // The second length must not cause another jump or change the first: in the "past the end"
        // row a jump worked out from 201000 would be 200000, not 199000.
        fakes.last()->emitDuration(durationMs + 1000);
        // Compares the whole list of seeks, so a repeated jump fails as well as a wrong one.
        QTRY_COMPARE(fakes.last()->named(u"seek"_s), QStringList{u"seek %1"_s.arg(seekMs)});
        QVERIFY(panel->state().ready());
        QCOMPARE(panel->state().durationMs(), durationMs + 1000);
    }

    void rateAndLoopOutliveARetry()
    {
        FakePlaybackFactory fakes;
        // Keeps open() pending until releaseOpen(), which gives the test time to choose a rate and
        // a loop before the media is ready.
        fakes.setSetup([](FakeLocalMediaPlayback& fake) { fake.holdOpen = true; });
        auto panel = fakePanel(fakes, 0);
        QTRY_VERIFY(fakes.last());
        // Chosen before the media is ready: applied at once.
        auto* rates = find<QComboBox>(*panel, u"course-media-rate"_s);
        QVERIFY(rates->isEnabled());
        QCOMPARE(rates->currentText(), u"1.0 倍速"_s);
        QCOMPARE(rates->count(), 6);
        rates->setCurrentIndex(4);
        // QComboBox emits activated() for a user's choice but not for setCurrentIndex(), so the
        // test emits it itself.
        Q_EMIT rates->activated(4);
        QCOMPARE(panel->state().rate(), 1.5);
        find<QPushButton>(*panel, u"course-media-loop"_s)->click();
        QVERIFY(panel->state().loop());
        QTRY_VERIFY(fakes.last()->commands.contains(u"rate 1.5"_s) && fakes.last()->commands.contains(u"loop on"_s));

        // The player fails: its error text, then a retry with a new player and the same choices.
        fakes.last()->releaseOpen();
        // The loop command was sent once at the click; a second one shows that the choices are
        // sent again after the opening, which is therefore over before the error is raised.
        QTRY_VERIFY(fakes.last()->count(u"loop"_s) >= 2);
        fakes.last()->emitError(u"boom"_s);
        // The panel shows its own fixed text; the player's "boom" does not reach the user.
        QCOMPARE(panel->state().error().value_or(QString()), CourseMediaState::playbackFailedText());
        auto* retry = find<QPushButton>(*panel, u"course-media-retry"_s);
        QVERIFY(retry->isVisible());
        // Cleared before the click, so the second player's opening is not held back like the first
        // one's.
        fakes.setSetup({});
        retry->click();
        QTRY_COMPARE(fakes.made(), 2);
        QTRY_VERIFY(fakes.last()->commands.size() >= 3);
        // The order matters here: the new player gets its address first, then the kept rate and
        // loop.
        QCOMPARE(fakes.last()->commands.mid(0, 3),
                 (QStringList{u"open http://127.0.0.1:9/m.mp4 audio"_s, u"rate 1.5"_s, u"loop on"_s}));
        QVERIFY(!panel->state().error());
    }

    void aFailingOpeningOffersARetry()
    {
        FakePlaybackFactory fakes;
        fakes.setSetup([](FakeLocalMediaPlayback& fake) { fake.failures.insert(u"open"_s, 1); });
        auto panel = fakePanel(fakes, 0);
        // A failed opening has its own text, distinct from the one for an error during playback.
        QTRY_COMPARE(panel->state().error().value_or(QString()), CourseMediaState::initFailedText());
        fakes.setSetup({});
        find<QPushButton>(*panel, u"course-media-retry"_s)->click();
        QTRY_COMPARE(fakes.made(), 2);
        QTRY_VERIFY(!panel->state().error());
        // The first player was released before the second one was made.
        QVERIFY(panel->state().player() == fakes.last());
    }

    void aRemovedPanelReleasesItsPlayer()
    {
        FakePlaybackFactory fakes;
        auto panel = fakePanel(fakes, 0);
        QTRY_VERIFY(fakes.last());
        // A QPointer turns null when its object is destroyed, so it can watch the fake without
        // keeping it alive.
        QPointer<FakeLocalMediaPlayback> fake = fakes.last();
        panel.reset();
        // Waits, because the player may be released a little later than the panel itself.
        QTRY_VERIFY(!fake);
    }
};

// Makes the QApplication that widgets need. The include below is required because a Q_OBJECT class
// is defined in this source file.
QTEST_MAIN(TestCourseMedia)
#include "tst_course_media.moc"
