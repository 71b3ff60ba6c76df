// The program's window on the X server: the first video view shown in it leaves the window as
// it was (a window made anew gets a new id, jumps and loses its maximised state), and the window
// itself is a plain one, so starting the program loads no OpenGL.

#include "core/playback/native_local_media_playback.h"
#include "gui/playback/mpv_video_output.h"
#include "gui/playback/video_view.h"
#include "host/main_window.h"
#include "support/run_task.h"

#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

using namespace test_support;

class TestMainWindowDisplay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theFirstVideoViewKeepsTheWindow()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        MainWindow window;
        auto* central = new QWidget(&window);
        auto* column = new QVBoxLayout(central);
        window.setCentralWidget(central);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const WId id = window.winId();
        QPointer<QWindow> handle = window.windowHandle();
        QCOMPARE(handle->surfaceType(), QSurface::RasterSurface);

        NativeLocalMediaPlayback::Options options;
        options.audioOutput = QStringLiteral("null");
        options.allowGeneratedSources = true;
        NativeLocalMediaPlayback player(options);
        MpvVideoOutput output(nullptr);
        QWidget* view = output.createView(player, central);
        QVERIFY(qobject_cast<MpvVideoView*>(view));
        column->addWidget(view);
        view->show();
        runTask(player.open(QStringLiteral("av://lavfi:testsrc=duration=5:size=320x240:rate=25"), true));
        QTRY_VERIFY(static_cast<MpvVideoView*>(view)->hasRenderContext());
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QVERIFY(handle);
        QCOMPARE(window.windowHandle(), handle.data());
        QCOMPARE(window.winId(), id);
        QCOMPARE(handle->surfaceType(), QSurface::RasterSurface);
        runTask(player.dispose());
    }
};

QTEST_MAIN(TestMainWindowDisplay)
#include "tst_main_window_display.moc"
