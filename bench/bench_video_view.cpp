// The native video view playing a 1280x720 picture at 30 frames a second in a 1200x675 view, as
// the learning screen shows it: how long the user-interface thread is held while frames arrive.
// The longest stretch is the lateness of a 1 ms timer (it counts waiting too: a render call
// that sleeps until its frame is due shows here); "ui_cpu_stretch_max" is the thread's own CPU
// time within one stretch. "frames_shown" counts the view's paints with a new frame.
// usage: bench_video_view [seconds=5]
// Run with a display (xvfb-run): the player draws with OpenGL.

#include "bench_paint_count.h"
#include "bench_thread_cpu.h"
#include "core/playback/native_local_media_playback.h"
#include "gui/playback/mpv_video_output.h"
#include "gui/playback/video_view.h"
#include "support/run_task.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Runs the event loop for `ms`, sleeping while there is nothing to do.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    NativeLocalMediaPlayback::Options options;
    options.audioOutput = QStringLiteral("null");
    options.allowGeneratedSources = true;
    NativeLocalMediaPlayback player(options);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    MpvVideoOutput output(nullptr);
    auto* view = qobject_cast<MpvVideoView*>(output.createView(player, &window));
    if (!view) {
        std::fprintf(stderr, "no native video view\n");
        return 1;
    }
    layout->addWidget(view);
    window.resize(1200, 675);
    window.show();
    test_support::runTask(player.open(QStringLiteral("av://lavfi:testsrc2=duration=600:size=1280x720:rate=30"), true));
    QElapsedTimer waiting;
    waiting.start();
    while (!view->hasRenderContext() && waiting.elapsed() < 20000)
        runFor(20);
    if (!view->hasRenderContext()) {
        std::fprintf(stderr, "the view made no render context\n");
        return 1;
    }
    test_support::runTask(player.play());
    runFor(1000);   // past the first frames (shaders compiled, buffers made)

    BenchPaintCount count;
    view->installEventFilter(&count);
    QElapsedTimer beatClock;
    qint64 lastBeat = 0;
    qint64 lastCpu = benchThreadCpuNanos();
    qint64 longest = 0;
    qint64 longestCpu = 0;
    std::vector<qint64> gaps;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = beatClock.nsecsElapsed();
        const qint64 cpu = benchThreadCpuNanos();
        gaps.push_back(now - lastBeat);
        longest = std::max(longest, now - lastBeat);
        longestCpu = std::max(longestCpu, cpu - lastCpu);
        lastBeat = now;
        lastCpu = cpu;
    });
    const qint64 cpuBefore = benchThreadCpuNanos();
    beatClock.start();
    beat.start();
    runFor(seconds * 1000);
    beat.stop();
    const double cpuMs = (benchThreadCpuNanos() - cpuBefore) / 1e6;
    test_support::runTask(player.dispose());

    std::sort(gaps.begin(), gaps.end());
    std::printf("frames_shown %d count\n", count.paints);
    std::printf("frames_per_second %.1f fps\n", count.paints / double(seconds));
    std::printf("ui_stretch_max %.2f ms\n", longest / 1e6);
    std::printf("ui_stretch_p99 %.2f ms\n", gaps.empty() ? 0.0 : gaps[gaps.size() * 99 / 100] / 1e6);
    std::printf("ui_cpu_stretch_max %.2f ms\n", longestCpu / 1e6);
    std::printf("ui_cpu_per_frame %.2f ms\n", count.paints ? cpuMs / count.paints : 0.0);
    return 0;
}
