// Memory of the local half over a library at the index size cap: the peak resident set of a
// process that lists the library, shows the library page, opens the studied item (3,000 cues,
// a 1280x720 H.264 video) in each layout and plays it for a few seconds with the real player and
// its video view drawing the picture (null audio output), printed beside the peak of a bare
// process that only shows a bare window and holds the same index parsed into a RapidJSON
// document. Each runs in a process of its own, started from this program. The goal is the
// program's peak itself.
// usage: xvfb-run -a -s "-screen 0 1600x1200x24" bench_memory [items=2000] [cues=3000] [play_seconds=5]
// Needs an X display (the view draws with OpenGL). Exits non-zero without a figure when the
// learning screen does not get ready or draws no frame.

#include "bench_media_items.h"
#include "bench_paint_count.h"
#include "bench_rss.h"
#include "core/base/json.h"
#include "core/base/task.h"
#include "core/local_media/local_media_store.h"
#include "core/playback/native_local_media_playback.h"
#include "gui/playback/mpv_video_output.h"
#include "gui/local_learning/learning_page.h"
#include "gui/local_media/library_actions.h"
#include "gui/local_media/library_controller.h"
#include "gui/local_media/library_page.h"
#include "gui/local_media/library_page_state.h"
#include "gui/ui/page_factories.h"
#include "gui/ui/app_root.h"
#include "gui/ui/navigator.h"
#include "support/test_media.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

constexpr qint64 kIndexCap = 20971520;

// Waits inside an event loop, as the program runs: what a popped page lets go with deleteLater
// (the page, its engine, its player) goes only there, never while events are merely processed.
bool waitInLoop(const std::function<bool()>& done, int limitMs)
{
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || t.elapsed() > limitMs)
            loop.quit();
    });
    poll.start(20);
    if (!done())
        loop.exec();
    return done();
}

void spinUntil(const char* what, const std::function<bool()>& done, int limitMs = 120000)
{
    if (!waitInLoop(done, limitMs))
        qFatal("the benchmark waited too long for %s", what);
}

void spinFor(int ms)
{
    QElapsedTimer t;
    t.start();
    waitInLoop([&] { return t.elapsed() >= ms; }, ms + 1000);
}

// The index: the studied item first, then items of equal size filling the cap, as many as
// `items` asks for.
void writeLibrary(const QString& root, int items, int cues)
{
    QDir().mkpath(root + QStringLiteral("/files"));
    // Matroska: the player's encoder writes its test pattern and tone into it.
    LocalMediaItem::Fields fields = benchMediaItem(root, 0, cues).fields();
    fields.path.replace(QStringLiteral(".mp4"), QStringLiteral(".mkv"));
    const LocalMediaItem studied(fields);
    const qint64 studiedBytes = studied.toJson().size();
    const qint64 emptyBytes = benchMediaItem(root, 1, 0).toJson().size();
    const qint64 hundredBytes = benchMediaItem(root, 1, 100).toJson().size();
    const qint64 perOther = (kIndexCap - 512 * 1024 - studiedBytes) / std::max(items - 1, 1);
    const int otherCues = int(std::max<qint64>(0, (perOther - emptyBytes) * 100 / (hundredBytes - emptyBytes)));
    const qint64 bytes = benchWriteIndex(root, [&](json::Writer& w) {
        studied.toJson(w);
        for (int i = 1; i < items; ++i)
            benchMediaItem(root, i, otherCues).toJson(w);
    });
    std::printf("index_bytes %lld bytes\n", static_cast<long long>(bytes));
    std::printf("items %d count\n", items);
    std::printf("cues_per_other_item %d count\n", otherCues);
    test_support::writeTestMedia(studied.path(), {.seconds = 20, .video = true, .audio = true, .size = "1280x720",
                                                  .videoCodec = "libx264"});
}

int runApp(const QString& data, int playSeconds)
{
    // The store outlives the window and the pages that use it.
    LocalMediaStore store(data);
    QMainWindow window;
    auto* appRoot = new AppRoot(&window);
    window.setCentralWidget(appRoot);
    window.resize(1200, 800);
    LocalLearningPageEnvironment learning;
    learning.playback = [] {
        NativeLocalMediaPlayback::Options options;
        options.audioOutput = QStringLiteral("null");
        return std::make_unique<NativeLocalMediaPlayback>(options);
    };
    // The view the program draws video with; its paints counted.
    MpvVideoOutput output(nullptr);
    BenchPaintCount paints;
    learning.videoView = [&](LocalMediaPlayback& playback, QWidget* parent) {
        QWidget* view = output.createView(playback, parent);
        view->installEventFilter(&paints);
        return view;
    };
    LocalMediaLearningPage::registerPage(appRoot->pages(), learning);
    auto* library = new LocalMediaLibraryPage(false, store);
    appRoot->navigator()->setRoot(library);
    window.show();
    spinUntil("the library", [&] { return !library->state().loading && !library->state().data->items().isEmpty(); });
    spinFor(300);
    std::printf("app_rss_library_shown %.1f MiB\n", benchRssKiB() / 1024.0);

    const QString id = library->state().data->items().front().id();
    for (const LocalMediaLayout layout : {LocalMediaLayout::classic, LocalMediaLayout::cards}) {
        auto changing = library->controller().changeLayout(layout);
        startTask(library, std::move(changing));
        auto playing = library->actions().play(id);
        startTask(library, std::move(playing));
        QPointer<LocalMediaLearningPage> page;
        spinUntil("the learning screen", [&] {
            page = qobject_cast<LocalMediaLearningPage*>(appRoot->navigator()->top());
            return page != nullptr;
        });
        QPointer<LocalMediaLearningState> state(&page->state());
        // Ready once the player has opened the file and gone to the cue.
        waitInLoop([&] { return !state || state->fields().ready || state->fields().playbackError; }, 30000);
        if (!state || !state->fields().ready) {
            std::fprintf(stderr, "the learning screen did not get ready: %s\n",
                         state ? qPrintable(state->fields().playbackError.value_or(QStringLiteral("(no error)"))) : "(gone)");
            return 1;
        }
        state->togglePlaying();
        const int paintsBefore = paints.paints;
        spinFor(playSeconds * 1000);
        if (paints.paints - paintsBefore < playSeconds * 10) {
            std::fprintf(stderr, "the video view painted %d times in %d s\n", paints.paints - paintsBefore, playSeconds);
            return 1;
        }
        std::printf("app_rss_playing_%s %.1f MiB\n", layout == LocalMediaLayout::classic ? "classic" : "cards",
                    benchRssKiB() / 1024.0);
        appRoot->navigator()->popPage(page);
        // The screen's engine saves and lets the player go after the page has gone; the
        // library lists the store again meanwhile.
        spinFor(2000);
    }
    std::printf("app_rss_peak %.1f MiB\n", benchPeakRssKiB() / 1024.0);
    return 0;
}

// The floor: a bare window and the parsed index, nothing else.
int runBare(const QString& data)
{
    QMainWindow window;
    window.resize(1200, 800);
    window.setCentralWidget(new QLabel(QStringLiteral("Veldmark")));
    window.show();
    QFile file(data + QStringLiteral("/local_media/index.json"));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const auto document = json::tryParse(file.readAll());
    if (!document || !document->IsObject())
        return 1;
    spinFor(300);
    std::printf("bare_rss_peak %.1f MiB\n", benchPeakRssKiB() / 1024.0);
    return 0;
}

double figure(const QByteArray& output, const QByteArray& name)
{
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith(name + ' '))
            return line.split(' ').value(1).toDouble();
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc > 3 && QByteArray(argv[1]) == "--child") {
        QApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        const QString data = QString::fromLocal8Bit(argv[3]);
        return QByteArray(argv[2]) == "app" ? runApp(data, argc > 4 ? std::atoi(argv[4]) : 5) : runBare(data);
    }

    QCoreApplication app(argc, argv);
    const int items = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int cues = argc > 2 ? std::atoi(argv[2]) : 3000;
    const QString playSeconds = QString::number(argc > 3 ? std::atoi(argv[3]) : 5);
    QTemporaryDir dir;
    writeLibrary(dir.path() + QStringLiteral("/local_media"), items, cues);

    auto child = [&](const QString& mode) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--child"), mode, dir.path(), playSeconds});
        const bool finished = process.waitForFinished(300000) && process.exitCode() == 0;
        const QByteArray out = process.readAllStandardOutput();
        if (!finished) {
            std::fprintf(stderr, "the %s process failed\n", qPrintable(mode));
            std::exit(1);
        }
        return out;
    };
    const QByteArray bare = child(QStringLiteral("bare"));
    const QByteArray used = child(QStringLiteral("app"));
    for (const QByteArray* out : {&bare, &used})
        std::fwrite(out->constData(), 1, size_t(out->size()), stdout);
    std::printf("app_to_bare_peak %.2f x\n", figure(used, "app_rss_peak") / figure(bare, "bare_rss_peak"));
    return 0;
}
