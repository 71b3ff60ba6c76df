// Repeats one cue through the native playback the way the learning screen does: seek to the cue
// start, play, watch the reported positions until one reaches the cue end, pause, seek back.
// Prints how far past the cue end the end is noticed and how far from the cue start each repeat
// resumes (media milliseconds), for a video item and an audio item. The default cue sits on no
// frame boundary, as real cues do not.
// usage: bench_playback_repeat [repeats, default 20] [cue start ms, default 2013] [cue length ms, default 2000]
#include "core/playback/native_local_media_playback.h"
#include "support/run_task.h"
#include "support/test_media.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

using namespace test_support;

namespace {

void print(const QByteArray& name, const std::vector<qint64>& values)
{
    const double mean = values.empty() ? 0 : std::accumulate(values.begin(), values.end(), 0.0) / values.size();
    const qint64 max = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    std::printf("%s_mean %.1f ms\n", name.constData(), mean);
    std::printf("%s_max %lld ms\n", name.constData(), static_cast<long long>(max));
}

bool repeatCue(const QString& file, bool video, int repeats, qint64 cueStart, qint64 cueEnd)
{
    NativeLocalMediaPlayback::Options options;
    options.audioOutput = QStringLiteral("null");
    NativeLocalMediaPlayback player(options);
    std::vector<qint64> reported;
    QObject::connect(&player, &LocalMediaPlayback::positionChanged, [&](qint64 ms) { reported.push_back(ms); });
    runTask(player.open(file, video));
    if (!spinUntil([&] { return player.durationMs() > 0 && player.positionMs() >= 0; })) {
        std::fprintf(stderr, "the player reported no length\n");
        return false;
    }

    std::vector<qint64> noticed;   // first reported position at or past the cue end, minus the end
    std::vector<qint64> resumed;   // where playback started after the seek back, distance to the start
    for (int i = 0; i < repeats; ++i) {
        reported.clear();
        runTask(player.seek(cueStart));
        if (!spinUntil([&] { return !reported.empty() && reported.back() < cueEnd - 500; })) {
            std::fprintf(stderr, "repeat %d: the seek was not reported\n", i);
            return false;
        }
        runTask(player.play());
        if (!spinUntil([&] { return !reported.empty() && reported.back() >= cueEnd; })) {
            std::fprintf(stderr, "repeat %d: the cue end was not reached\n", i);
            return false;
        }
        noticed.push_back(reported.back() - cueEnd);
        // The player names the target while it seeks; the lowest position from then on shows
        // where playback really started.
        resumed.push_back(std::llabs(*std::min_element(reported.begin(), reported.end()) - cueStart));
        runTask(player.pause());
        spinUntil([&] { return !player.isPlaying(); });
    }
    const QByteArray kind = video ? "video" : "audio";
    print("playback_repeat_" + kind + "_end_noticed", noticed);
    print("playback_repeat_" + kind + "_start_resumed", resumed);
    runTask(player.dispose());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int repeats = argc > 1 ? std::atoi(argv[1]) : 20;
    const qint64 cueStart = argc > 2 ? std::atoll(argv[2]) : 2013;
    const qint64 cueEnd = cueStart + (argc > 3 ? std::atoll(argv[3]) : 2000);

    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.mkv"));
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    writeTestMedia(clip, {double(cueEnd) / 1000 + 2, true, true});
    writeTestMedia(tone, {double(cueEnd) / 1000 + 2, false, true});
    if (!repeatCue(clip, true, repeats, cueStart, cueEnd) || !repeatCue(tone, false, repeats, cueStart, cueEnd))
        return 1;
    return 0;
}
