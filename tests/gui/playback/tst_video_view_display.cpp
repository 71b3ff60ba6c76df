// The video view on a real display (Xvfb with Mesa's software OpenGL): libmpv draws a test
// pattern into it off screen through the render API. Writes one PNG to $VELDMARK_SCREENSHOT_DIR
// (or a temporary folder) for a look by eye.

#include "support/screenshots.h"
#include "core/playback/native_local_media_playback.h"
#include "core/platform/platform_registry.h"
#include "gui/playback/mpv_video_output.h"
#include "gui/playback/video_output.h"
#include "gui/playback/video_view.h"
#include "support/fake_platform.h"
#include "support/run_task.h"
#include "support/test_media.h"

#include <QBoxLayout>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QtTest>

#include <array>
#include <cmath>
#include <vector>

using namespace test_support;

namespace {

// Sound goes to the null output, so the tests run on a machine without an audio device.
std::unique_ptr<NativeLocalMediaPlayback> makePlayer()
{
    NativeLocalMediaPlayback::Options options;
    options.audioOutput = QStringLiteral("null");
    return std::make_unique<NativeLocalMediaPlayback>(options);
}

// Black is rarely an exact zero after scaling and colour conversion, so channels up to 15 count as
// black: (15, 15, 15) passes, (16, 0, 0) does not.
bool isBlack(QRgb pixel)
{
    return qRed(pixel) < 16 && qGreen(pixel) < 16 && qBlue(pixel) < 16;
}

// The mean colour of each cell of a 4 x 4 grid laid over the image.
std::vector<std::array<double, 3>> cellMeans(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    std::vector<std::array<double, 3>> cells;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            // Multiplying before dividing spreads the starts over the whole width: 322 pixels give
            // starts at 0, 80, 161 and 241 with cells 80 wide, so the last one ends at pixel 320,
            // inside the image. The image needs at least four pixels a side, or the cells would be
            // empty and have no mean.
            const QRect cell(image.width() * column / 4, image.height() * row / 4, image.width() / 4, image.height() / 4);
            std::array<double, 3> sum{};
            for (int y = cell.top(); y <= cell.bottom(); ++y) {
                for (int x = cell.left(); x <= cell.right(); ++x) {
                    const QRgb p = image.pixel(x, y);
                    sum[0] += qRed(p);
                    sum[1] += qGreen(p);
                    sum[2] += qBlue(p);
                }
            }
            for (double& channel : sum)
                channel /= double(cell.width()) * cell.height();
            cells.push_back(sum);
        }
    }
    return cells;
}

// The largest difference of one channel of one cell.
double cellDifference(const QImage& a, const QImage& b)
{
    // Comparing cell means rather than pixels lets the two images differ in size, as a screenshot
    // and a grab from a high-density screen can; both give 16 cells. Taking the maximum means that
    // a single wrong cell is enough to show.
    const auto x = cellMeans(a), y = cellMeans(b);
    double most = 0;
    for (size_t i = 0; i < x.size(); ++i)
        for (int c = 0; c < 3; ++c)
            most = std::max(most, std::abs(x[i][c] - y[i][c]));
    return most;
}

// A playback that is not the native one (what the learning screen's tests use).
class OtherPlayback : public LocalMediaPlayback {
public:
    QCoro::Task<void> open(QString, bool) override { co_return; }
    QCoro::Task<void> play() override { co_return; }
    QCoro::Task<void> pause() override { co_return; }
    QCoro::Task<void> seek(qint64) override { co_return; }
    QCoro::Task<void> setRate(double) override { co_return; }
    QCoro::Task<std::optional<QByteArray>> screenshot() override { co_return std::nullopt; }
    // Claims to have video, so that the black box in the "other playback" row is due to the type
    // of the playback alone.
    bool hasVideo() const override { return true; }
    QCoro::Task<void> dispose() override { co_return; }
};

// A window whose only content is the view, filling it.
struct Stage {
    QWidget window;
    QWidget* view = nullptr;

    // The view is a child of window and is destroyed with it. Without margins it has the window's
    // size, so the sizes passed by the tests are also the view's own.
    Stage(VideoOutput& output, LocalMediaPlayback& playback, QSize size)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        view = output.createView(playback, &window);
        layout->addWidget(view);
        window.resize(size);
        window.show();
    }
    MpvVideoView* mpv() const { return qobject_cast<MpvVideoView*>(view); }
    // A grab is in device pixels: on a screen with ratio 2, a 320 x 240 view gives 640 x 480.
    // Tests that probe fixed points scale them or pick points that lie in the picture either way.
    QImage frame() const { return view->grab().toImage(); }
};

QString outputDirectory(QTemporaryDir& fallback)
{
    return test_support::screenshotDirectory(fallback.path());
}

} // namespace

class TestVideoViewDisplay : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_clip;
    QString m_tone;
    FakeKeepAwake m_keepAwake;

    // An open() that has finished does not mean that the file is ready: duration and position
    // become known later, and seeking or playing has to wait for both.
    void openReady(NativeLocalMediaPlayback& player, const QString& path, bool video)
    {
        runTask(player.open(path, video));
        QTRY_VERIFY(player.durationMs() > 0 && player.positionMs() >= 0);
    }

    // The clip at 1 s in a native view of `size`, once the view shows a picture in its middle (on
    // a screen of any pixel ratio); null when none came.
    std::unique_ptr<Stage> pictureAtOneSecond(NativeLocalMediaPlayback& player, VideoOutput& output, QSize size)
    {
        // Seeks before the view exists, then polls by grabbing frames until there is a render
        // context and the middle is no longer black. Returning null instead of failing a check
        // here leaves it to the caller's QVERIFY to stop the test.
        runTask(player.open(m_clip, true));
        if (!spinUntil([&] { return player.durationMs() > 0 && player.positionMs() >= 0; }))
            return nullptr;
        runTask(player.seek(1000));
        auto stage = std::make_unique<Stage>(output, player, size);
        const bool shown = spinUntil([&] {
            const QImage frame = stage->frame();
            return stage->mpv() && stage->mpv()->hasRenderContext() && !isBlack(frame.pixel(frame.rect().center()));
        });
        return shown ? std::move(stage) : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_clip = m_dir.filePath(QStringLiteral("clip.mkv"));
        m_tone = m_dir.filePath(QStringLiteral("tone.wav"));
        writeTestMedia(m_clip, {6, true, true});
        writeTestMedia(m_tone, {3, false, true});
    }

    void init()
    {
        // Runs before each test and each data row. The counters outlive a test, and
        // keepsAwakeOnlyWhileVideoPlaysAndShows checks an absolute number of acquisitions.
        m_keepAwake.acquired = 0;
        m_keepAwake.released = 0;
    }

    void drawsTheFrameFittedOnBlack()
    {
        auto player = makePlayer();
        MpvVideoOutput output(&m_keepAwake);
        // Wider than the 4:3 picture: black bands left and right, the picture in the middle.
        const auto stage = pictureAtOneSecond(*player, output, QSize(640, 240));
        QVERIFY(stage);
        const QImage image = stage->frame();
        QTemporaryDir fallback;
        QVERIFY(image.save(QDir(outputDirectory(fallback)).filePath(QStringLiteral("video_view.png"))));
        // At height 240 the 4:3 picture is 320 wide, from x 160 to 479, with a band of 160 on
        // either side. The probes at 20 and 620 lie in the bands, the one at 220 in the picture;
        // ratio turns these into device pixels.
        const qreal ratio = image.width() / 640.0;
        QVERIFY(isBlack(image.pixel(qRound(20 * ratio), image.height() / 2)));
        QVERIFY(isBlack(image.pixel(image.width() - qRound(20 * ratio), image.height() / 2)));
        QVERIFY(!isBlack(image.pixel(image.width() / 2 - qRound(100 * ratio), image.height() / 2)));
    }

    void showsThePictureUprightInItsOwnColours()
    {
        auto player = makePlayer();
        MpvVideoOutput output(&m_keepAwake);
        // The picture's own aspect: it fills the view.
        const auto stage = pictureAtOneSecond(*player, output, QSize(320, 240));
        QVERIFY(stage);
        // The screenshot comes from the player and not from the view, so it is a reference for
        // what the view should have drawn.
        const std::optional<QByteArray> shot = runTask(player->screenshot());
        QVERIFY(shot);
        const QImage frame = QImage::fromData(*shot);
        QVERIFY(!frame.isNull());
        const QImage shown = stage->frame();
        // The pattern tells up from down and red from blue, so a picture drawn upside down or
        // with its channels swapped cannot pass.
        QVERIFY2(cellDifference(frame, shown.mirrored()) > 60, "the pattern is too even to test");
        QVERIFY2(cellDifference(frame, shown.rgbSwapped()) > 60, "the pattern is too even to test");
        // For the picture as shown, the greatest difference must stay below half of what the
        // flipped and the swapped versions exceed. The room up to 30 allows for scaling and colour
        // conversion between the two paths.
        QVERIFY2(cellDifference(frame, shown) < 30, qPrintable(QString::number(cellDifference(frame, shown))));
    }

    void keepsAwakeOnlyWhileVideoPlaysAndShows()
    {
        auto player = makePlayer();
        openReady(*player, m_clip, true);
        MpvVideoOutput output(&m_keepAwake);
        auto stage = std::make_unique<Stage>(output, *player, QSize(320, 240));
        QTRY_VERIFY(stage->mpv()->hasRenderContext());
        QCOMPARE(m_keepAwake.held(), 0);

        runTask(player->play());
        QTRY_COMPARE(m_keepAwake.held(), 1);
        runTask(player->pause());
        QTRY_COMPARE(m_keepAwake.held(), 0);
        runTask(player->play());
        QTRY_COMPARE(m_keepAwake.held(), 1);
        stage->view->hide();
        // Hiding, showing and destroying the view act at once and are checked without waiting;
        // play and pause take effect through the player's events, so those are polled.
        QCOMPARE(m_keepAwake.held(), 0);
        stage->view->show();
        QCOMPARE(m_keepAwake.held(), 1);
        stage.reset();
        QCOMPARE(m_keepAwake.held(), 0);
        QVERIFY(player->isPlaying());   // the view goes, the playback goes on
        // One for each of the two play() calls and one for showing the view again.
        QCOMPARE(m_keepAwake.acquired, 3);
    }

    void pausesWhenTheApplicationLeavesTheForeground()
    {
        auto player = makePlayer();
        openReady(*player, m_clip, true);
        MpvVideoOutput output(&m_keepAwake);
        Stage stage(output, *player, QSize(320, 240));
        runTask(player->play());
        QTRY_VERIFY(player->isPlaying());

        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QTRY_VERIFY(!player->isPlaying());
        QTRY_COMPARE(m_keepAwake.held(), 0);
        // Becoming active again must not resume playback. A resume sent here would reach the
        // player before the seek, so once the seek has landed it would have shown.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        runTask(player->seek(2000));   // a round trip through the player
        QTRY_VERIFY(qAbs(player->positionMs() - 2000) <= 50);
        QVERIFY(!player->isPlaying());
    }

    void aNewViewShowsThePictureAgain()
    {
        auto player = makePlayer();
        openReady(*player, m_clip, true);
        MpvVideoOutput output(&m_keepAwake);
        auto stage = std::make_unique<Stage>(output, *player, QSize(320, 240));
        QTRY_VERIFY(!isBlack(stage->frame().pixel(160, 120)));
        runTask(player->play());
        stage.reset();
        // Without a view the player keeps time on its null output.
        const qint64 at = player->positionMs();
        QTRY_VERIFY(player->positionMs() >= at + 300);
        runTask(player->pause());

        stage = std::make_unique<Stage>(output, *player, QSize(320, 240));
        QTRY_VERIFY(stage->mpv()->hasRenderContext());
        QTRY_VERIFY(!isBlack(stage->frame().pixel(160, 120)));
        runTask(player->seek(500));
        QTRY_VERIFY(qAbs(player->positionMs() - 500) <= 50);
    }

    void disposingThePlaybackLeavesABlackView()
    {
        auto player = makePlayer();
        openReady(*player, m_clip, true);
        MpvVideoOutput output(&m_keepAwake);
        Stage stage(output, *player, QSize(320, 240));
        runTask(player->play());
        QTRY_COMPARE(m_keepAwake.held(), 1);
        QTRY_VERIFY(!isBlack(stage.frame().pixel(160, 120)));

        // libmpv wants a render context freed before its player is destroyed, so the view has to
        // give it up during dispose(); the two checks after it follow without waiting.
        runTask(player->dispose());
        QVERIFY(!stage.mpv()->hasRenderContext());
        QCOMPARE(m_keepAwake.held(), 0);
        stage.view->update();
        QTRY_VERIFY(isBlack(stage.frame().pixel(160, 120)));
        player.reset();   // the view outlives its playback
        stage.view->update();
        QTRY_VERIFY(isBlack(stage.frame().pixel(160, 120)));
    }

    void blackBoxWithoutAPicture_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("audio item") << QStringLiteral("audio");
        QTest::newRow("other playback") << QStringLiteral("other");
        QTest::newRow("no output registered") << QStringLiteral("unregistered");
    }

    void blackBoxWithoutAPicture()
    {
        QFETCH(QString, kind);
        PlatformRegistry registry;
        MpvVideoOutput output(&m_keepAwake);
        // Registered in the other two rows, so that their black box is due to the playback and not
        // to a missing output.
        if (kind != u"unregistered")
            registry.registerService(QString::fromLatin1(platform_names::videoOutput), &output);
        // Made in all three rows but opened in two; the "other playback" row leaves it closed,
        // which is why isOpen() is asked before playing.
        auto native = makePlayer();
        OtherPlayback other;
        LocalMediaPlayback* playback = native.get();
        if (kind == u"audio")
            openReady(*native, m_tone, false);
        else if (kind == u"other")
            playback = &other;
        else
            openReady(*native, m_clip, true);

        QWidget window;
        QWidget* view = createVideoView(&registry, *playback, &window);
        QCOMPARE(view->objectName(), QStringLiteral("video-black-box"));
        view->resize(200, 100);
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(isBlack(view->grab().toImage().pixel(100, 50)));
        if (native->isOpen()) {
            runTask(native->play());
            QTRY_VERIFY(native->isPlaying());
        }
        // Even while the clip plays behind it, the black box holds nothing awake.
        QCOMPARE(m_keepAwake.held(), 0);
    }
};

QTEST_MAIN(TestVideoViewDisplay)
#include "tst_video_view_display.moc"
