// The program's window on the X server: the first video view shown in it leaves the window as
// it was. A window drawn without OpenGL is destroyed and made anew for the first OpenGL widget
// (a new id; it jumps and loses its maximised state).

#include "core/playback/native_local_media_playback.h"
#include "gui/playback/mpv_video_output.h"
#include "host/main_window.h"
#include "support/run_task.h"

#include <QOpenGLWidget>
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

        NativeLocalMediaPlayback::Options options;
        options.audioOutput = QStringLiteral("null");
        options.allowGeneratedSources = true;
        NativeLocalMediaPlayback player(options);
        MpvVideoOutput output(nullptr);
        QWidget* view = output.createView(player, central);
        QVERIFY(qobject_cast<QOpenGLWidget*>(view));
        column->addWidget(view);
        view->show();
        runTask(player.open(QStringLiteral("av://lavfi:testsrc=duration=5:size=320x240:rate=25"), true));
        QTRY_VERIFY(static_cast<QOpenGLWidget*>(view)->isValid());
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QVERIFY(handle);
        QCOMPARE(window.windowHandle(), handle.data());
        QCOMPARE(window.winId(), id);
        runTask(player.dispose());
    }
};

QTEST_MAIN(TestMainWindowDisplay)
#include "tst_main_window_display.moc"
