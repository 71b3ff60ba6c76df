// The sentence loop's restart through the native playback, done the way the learning screen does
// it: once a reported position reaches the cue end, pause, seek exactly to the cue start, play.
// The figure is the wall time from the cue end noticed to playing again from the cue start (the
// first reported position past the start), for a video item (drawn by the program's video view in
// a shown window, as the learner sees it) and an audio item.
// The floor is the player alone: a small libmpv program in a process of its own on the same file,
// with no options but the null outputs, seeking exactly and polling the position every 1 ms (the
// shown position and the sound's, whichever moves first).
// Rounds alternate (ours, floor, ours, floor, ...); a round's figure is the median of its
// repeats, each side's figure its best round.
// usage: xvfb-run -a -s "-screen 0 1600x1200x24" bench_playback_repeat [repeats 15] [rounds 3] [cue start ms 2013] [cue length ms 2000]
// Needs an X display (the view draws with OpenGL). Exits non-zero without a figure when a round
// does not run.
#include "bench_median.h"
#include "core/playback/native_local_media_playback.h"
#include "gui/playback/mpv_video_output.h"
#include "gui/playback/video_view.h"
#include "support/run_task.h"
#include "support/test_media.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <mpv/client.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <optional>
#include <vector>

using namespace test_support;

namespace {

// Each repeat starts this long before the cue end, so a round takes a few seconds.
constexpr qint64 kLeadInMs = 300;

struct Cue {
    qint64 startMs;
    qint64 endMs;
};

// The floor: libmpv alone. Prints each restart's milliseconds, one a line.
int runFloor(const QByteArray& file, Cue cue, int repeats)
{
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* mpv = mpv_create();
    for (const auto& [name, value] : {std::pair{"config", "no"}, {"ao", "null"}, {"vo", "null"}, {"pause", "yes"},
                                      {"keep-open", "yes"}})
        mpv_set_option_string(mpv, name, value);
    if (mpv_initialize(mpv) < 0)
        return 1;
    auto read = [&](const char* name) {
        double seconds = -1;
        return mpv_get_property(mpv, name, MPV_FORMAT_DOUBLE, &seconds) >= 0 ? qint64(seconds * 1000) : qint64(-1);
    };
    auto position = [&] { return read("time-pos"); };
    // Playing from the start once either position the player gives (the one it shows, or its
    // sound's, which ours reports while there is sound) has moved past the start.
    auto restarted = [&] {
        for (const char* name : {"time-pos", "audio-pts"}) {
            const qint64 p = read(name);
            if (p > cue.startMs && p < cue.endMs - 500)
                return true;
        }
        return false;
    };
    const char* load[] = {"loadfile", file.constData(), nullptr};
    mpv_command(mpv, load);
    QElapsedTimer t;
    t.start();
    while (position() < 0 && t.elapsed() < 10000)
        QThread::usleep(1000);
    const QByteArray start = QByteArray::number(cue.startMs / 1000.0, 'f', 3);
    const char* seek[] = {"seek", start.constData(), "absolute+exact", nullptr};
    const QByteArray nearEnd = QByteArray::number((cue.endMs - kLeadInMs) / 1000.0, 'f', 3);
    const char* toEnd[] = {"seek", nearEnd.constData(), "absolute+exact", nullptr};
    mpv_command(mpv, seek);
    int playing = 0;
    mpv_set_property(mpv, "pause", MPV_FORMAT_FLAG, &playing);
    for (int i = 0; i < repeats; ++i) {
        t.restart();
        while (position() < cue.endMs) {
            if (t.elapsed() > 10000)
                return 1;
            QThread::usleep(1000);
        }
        QElapsedTimer restart;
        restart.start();
        mpv_command(mpv, seek);
        while (!restarted()) {
            if (restart.elapsed() > 10000)
                return 1;
            QThread::usleep(1000);
        }
        std::printf("%.2f\n", restart.nsecsElapsed() / 1e6);
        // On to the next cue end without playing the whole cue again.
        mpv_command(mpv, toEnd);
    }
    mpv_terminate_destroy(mpv);
    return 0;
}

// A round of the floor in its own process: the median of its restarts.
std::optional<double> floorRound(const QString& file, Cue cue, int repeats)
{
    QProcess child;
    child.setStandardErrorFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--floor"), file, QString::number(cue.startMs), QString::number(cue.endMs),
                 QString::number(repeats)});
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return std::nullopt;
    std::vector<double> values;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            values.push_back(line.toDouble());
    if (int(values.size()) != repeats)
        return std::nullopt;
    return benchMedian(values);
}

// A round of ours: the median of its restarts.
std::optional<double> ourRound(const QString& file, bool video, Cue cue, int repeats)
{
    NativeLocalMediaPlayback::Options options;
    options.audioOutput = QStringLiteral("null");
    NativeLocalMediaPlayback player(options);
    QWidget window;
    MpvVideoOutput output(nullptr);
    MpvVideoView* view = nullptr;
    if (video) {
        view = qobject_cast<MpvVideoView*>(output.createView(player, &window));
        if (!view)
            return std::nullopt;
        view->resize(1200, 675);
        window.resize(1200, 675);
        window.show();
    }
    enum class Wait { none, end, start } wait = Wait::none;
    QElapsedTimer restart;
    std::vector<double> values;
    QObject::connect(&player, &LocalMediaPlayback::positionChanged, [&](qint64 ms) {
        if (wait == Wait::end && ms >= cue.endMs) {
            restart.start();
            wait = Wait::none;
        } else if (wait == Wait::start && ms > cue.startMs && ms < cue.endMs - 500) {
            values.push_back(restart.nsecsElapsed() / 1e6);
            wait = Wait::none;
        }
    });
    try {
        runTask(player.open(file, video));
        if (!spinUntil([&] { return player.durationMs() > 0; }))
            return std::nullopt;
        if (view && !spinUntil([&] { return view->hasRenderContext(); }, 20000)) {
            std::fprintf(stderr, "the video view made no render context\n");
            return std::nullopt;
        }
        runTask(player.seek(cue.startMs));
        runTask(player.play());
        for (int i = 0; i < repeats; ++i) {
            wait = Wait::end;
            if (!spinUntil([&] { return wait == Wait::none; }))
                return std::nullopt;
            runTask(player.pause());
            runTask(player.seek(cue.startMs));
            wait = Wait::start;
            runTask(player.play());
            if (!spinUntil([&] { return wait == Wait::none; }))
                return std::nullopt;
            runTask(player.seek(cue.endMs - kLeadInMs));
        }
        runTask(player.dispose());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the player failed: %s\n", e.what());
        return std::nullopt;
    }
    return benchMedian(values);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 5 && QByteArray(argv[1]) == "--floor")
        return runFloor(argv[2], {std::atoll(argv[3]), std::atoll(argv[4])}, std::atoi(argv[5]));
    QApplication app(argc, argv);
    const int repeats = std::max(1, argc > 1 ? std::atoi(argv[1]) : 15);
    const int rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 3);
    const qint64 cueStart = argc > 3 ? std::atoll(argv[3]) : 2013;
    const Cue cue{cueStart, cueStart + (argc > 4 ? std::atoll(argv[4]) : 2000)};

    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.mkv"));
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    writeTestMedia(clip, {double(cue.endMs) / 1000 + 2, true, true});
    writeTestMedia(tone, {double(cue.endMs) / 1000 + 2, false, true});
    for (const bool video : {true, false}) {
        const QString& file = video ? clip : tone;
        std::vector<double> ours, floor;
        for (int round = 0; round < rounds; ++round) {
            const auto our = ourRound(file, video, cue, repeats);
            const auto player = floorRound(file, cue, repeats);
            if (!our || !player) {
                std::fprintf(stderr, "the %s round %d did not run\n", video ? "video" : "audio", round + 1);
                return 1;
            }
            ours.push_back(*our);
            floor.push_back(*player);
        }
        const double best = *std::min_element(ours.begin(), ours.end());
        const double floorBest = *std::min_element(floor.begin(), floor.end());
        const char* kind = video ? "video" : "audio";
        std::printf("loop_restart_%s %.1f ms\n", kind, best);
        std::printf("loop_restart_%s_player_floor %.1f ms\n", kind, floorBest);
        std::printf("loop_restart_%s_to_floor %.2f x\n", kind, best / floorBest);
    }
    return 0;
}
