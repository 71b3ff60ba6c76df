// The sentence loop's restart as the learning screen's engine runs it: an item with one pending
// cue in repeat mode with no delay, over the real player and media store. The figure is the wall
// time from the cue end noticed (the engine starts its repeat) to playing again from the cue
// start, for a video item (drawn by the program's video view in a shown window, as the learner
// sees it) and an audio item.
// The floor is the player alone: a small libmpv program in a process of its own on the same file,
// with no options but the null outputs, noticing the cue end by polling the position every 1 ms
// and seeking exactly.
// Both sides read "playing again" the same way: the player's own positions (the shown one and the
// sound's, whichever moves first past the start), polled every 1 ms, in ours from a thread of the
// benchmark's own. The program's position reports (its audio clock is read every 10 ms) would add
// up to that interval to ours alone, though the sound has started.
// Rounds alternate (ours, floor, ours, floor, ...); a round's figure is the median of its
// repeats, each side's figure its best round.
// usage: xvfb-run -a -s "-screen 0 1600x1200x24" bench_playback_repeat [repeats 15] [rounds 3] [cue start ms 2013] [cue length ms 2000]
// Needs an X display (the view draws with OpenGL). Exits non-zero without a figure when a round
// does not run.
#include "bench_median.h"
#include "core/base/task.h"
#include "core/local_learning/local_media_learning_state.h"
#include "core/playback/native_local_media_playback.h"
#include "gui/playback/mpv_video_output.h"
#include "gui/playback/video_view.h"
#include "support/fake_learning_host.h"
#include "support/learning_setup.h"
#include "support/run_task.h"
#include "support/test_media.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <mpv/client.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

using namespace learning_test;
using test_support::FakeLearningHost;
using test_support::writeTestMedia;

namespace {

// Each repeat starts this long before the cue end, so a round takes a few seconds.
constexpr qint64 kLeadInMs = 300;

struct Cue {
    qint64 startMs;
    qint64 endMs;
};

// Playing from the start once either position the player gives (the one it shows, or its
// sound's) has moved past the start.
bool restartedPast(mpv_handle* mpv, Cue cue)
{
    for (const char* name : {"time-pos", "audio-pts"}) {
        double seconds = -1;
        if (mpv_get_property(mpv, name, MPV_FORMAT_DOUBLE, &seconds) < 0)
            continue;
        const qint64 p = qint64(seconds * 1000);
        if (p > cue.startMs && p < cue.endMs - 500)
            return true;
    }
    return false;
}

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
        while (!restartedPast(mpv, cue)) {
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

// Watches a player's own clock from a thread of its own, every 1 ms, as the floor watches its
// player: armed when the cue end is noticed, it takes the time to the first position past the
// cue start.
class ClockProbe {
public:
    ClockProbe(mpv_handle* mpv, Cue cue) : m_mpv(mpv), m_cue(cue), m_thread([this] { run(); }) {}
    ~ClockProbe()
    {
        m_stop = true;
        m_thread.join();
    }
    void arm()
    {
        m_from = std::chrono::steady_clock::now().time_since_epoch().count();
        m_result = -1;
        m_armed = true;
    }
    // The restart's nanoseconds once seen, else -1.
    qint64 result() const { return m_result; }

private:
    void run()
    {
        while (!m_stop) {
            if (m_armed && restartedPast(m_mpv, m_cue)) {
                m_result = std::chrono::steady_clock::now().time_since_epoch().count() - m_from;
                m_armed = false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    mpv_handle* m_mpv;
    Cue m_cue;
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_armed = false;
    std::atomic<qint64> m_from = 0;
    std::atomic<qint64> m_result = -1;
    std::thread m_thread;
};

// A round of ours: the learning screen's engine plays the item's one cue in repeat mode with no
// delay, over the real player and store; the median of its restarts.
std::optional<double> ourRound(const QString& file, bool video, Cue cue, int repeats)
{
    LearningSetup setup;
    setup.realClock = true;
    setup.realPlayer = [] {
        NativeLocalMediaPlayback::Options options;
        options.audioOutput = QStringLiteral("null");
        return std::unique_ptr<LocalMediaPlayback>(std::make_unique<NativeLocalMediaPlayback>(options));
    };
    const LocalMediaItem item = setup.item({.cues = 1,
                                            .positionMs = cue.startMs,
                                            .repeatDelaySeconds = 0,
                                            .extension = QFileInfo(file).suffix(),
                                            .video = video,
                                            .times = {{cue.startMs, cue.endMs}}});
    QDir().mkpath(QFileInfo(item.path()).path());
    if (!QFile::copy(file, item.path()))
        return std::nullopt;
    setup.seedItem(item);

    FakeLearningHost host;
    QWidget window;
    MpvVideoOutput output(nullptr);
    MpvVideoView* view = nullptr;
    QPointer<LocalMediaLearningState> state = new LocalMediaLearningState(
        item, setup.store(), LocalMediaLayout::classic, [](LocalMediaLayout) {}, setup.engineEnvironment(), host);
    QObject::connect(state, &LocalMediaLearningState::closeRequested, state, [&] { state->detachHost(); });
    QObject::connect(state, &LocalMediaLearningState::playbackCreated, state, [&] {
        if (!video)
            return;
        view = qobject_cast<MpvVideoView*>(output.createView(*state->playback(), &window));
        if (!view)
            return;
        view->resize(1200, 675);
        window.resize(1200, 675);
        window.show();
    });
    std::optional<ClockProbe> probe;
    bool waiting = false;
    QObject::connect(state, &LocalMediaLearningState::changed, state, [&] {
        // The engine noticed the cue end: it repeats the cue from here.
        if (waiting && state->fields().repeating) {
            probe->arm();
            waiting = false;
        }
    });
    std::vector<double> values;
    auto run = [&]() -> bool {
        state->start(nullptr);
        if (!spinUntil([&] { return state->fields().ready; }, 20000))
            return false;
        auto* player = qobject_cast<NativeLocalMediaPlayback*>(state->playback());
        if (!player || (video && !view))
            return false;
        if (view && !spinUntil([&] { return view->hasRenderContext(); }, 20000)) {
            std::fprintf(stderr, "the video view made no render context\n");
            return false;
        }
        probe.emplace(player->renderHandle(), cue);
        state->togglePlaying();
        for (int i = 0; i < repeats; ++i) {
            waiting = true;
            if (!spinUntil([&] { return !waiting && probe->result() >= 0 && !state->fields().repeating; })
                || state->fields().playbackError)
                return false;
            values.push_back(probe->result() / 1e6);
            // On to the next cue end without playing the whole cue again.
            state->seekTo(cue.endMs - kLeadInMs);
        }
        probe.reset();
        return true;
    };
    const bool ran = run();
    probe.reset();
    startTask(state, state->leave());
    spinUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !state;
    }, 20000);
    if (!ran || state)
        return std::nullopt;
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
