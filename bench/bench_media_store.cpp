// Media store at the index cap: wall time of list, save and importFileResult (with a duplicate
// check over every stored copy), and the longest stretch the user-interface thread was busy.
// "list_cold" and "save_cold" run on a store that has not written the index yet (a fresh start);
// the others find the index as the store last wrote it. Beside each cold list the benchmark
// reads and parses the same index with RapidJSON alone (the floor for any reader of the file)
// and prints the cold list's ratio to it.
// usage: bench_media_store [items=300] [cues=300] [rounds=5]

#include "bench_media_items.h"
#include "bench_median.h"
#include "core/local_media/local_media_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <rapidjson/document.h>

#include <algorithm>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <ctime>
#include <cstdio>
#include <exception>
#include <vector>

namespace {

struct Figures {
    double wallMs = 0;
    double uiMaxMs = 0;    // longest gap between event-loop turns, wall clock
    double uiCpuMaxMs = 0; // CPU time the user-interface thread spent within that longest-CPU gap
    double workerCpuMs = 0; // CPU time of every other thread (the user-interface thread spins here)
};

qint64 cpuNanos(clockid_t id)
{
    timespec ts {};
    clock_gettime(id, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Results are kept until the measurement ends: freeing them is the caller's cost, not the store's.
QList<QList<LocalMediaItem>> g_kept;

// Drives the task to its end while a zero-delay timer notes every gap in the event loop.
template <typename T>
Figures measure(QCoro::Task<T> (*start)(LocalMediaStore&, int), LocalMediaStore& store, int round)
{
    bool done = false;
    std::exception_ptr error;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    qint64 lastCpu = cpuNanos(CLOCK_THREAD_CPUTIME_ID);
    qint64 longestCpu = 0;
    const qint64 processStart = cpuNanos(CLOCK_PROCESS_CPUTIME_ID);
    const qint64 threadStart = lastCpu;
    auto note = [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 cpu = cpuNanos(CLOCK_THREAD_CPUTIME_ID);
        longest = std::max(longest, now - last);
        longestCpu = std::max(longestCpu, cpu - lastCpu);
        last = now;
        lastCpu = cpu;
    };
    QTimer beat;
    beat.setInterval(0);
    QObject::connect(&beat, &QTimer::timeout, note);
    clock.start();
    beat.start();
    auto driver = [&]() -> QCoro::Task<void> {
        try {
            auto task = start(store, round);
            if constexpr (std::is_same_v<T, QList<LocalMediaItem>>)
                g_kept.append(co_await std::move(task));
            else
                co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    auto running = driver(); // the synchronous start counts as busy time too
    note();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    note();
    const qint64 wall = clock.nsecsElapsed();
    if (error)
        std::rethrow_exception(error);
    return {wall / 1e6, longest / 1e6, longestCpu / 1e6, ((cpuNanos(CLOCK_PROCESS_CPUTIME_ID) - processStart) - (cpuNanos(CLOCK_THREAD_CPUTIME_ID) - threadStart)) / 1e6};
}

QString g_sourceDir;
QList<LocalMediaItem> g_items;

QCoro::Task<QList<LocalMediaItem>> doList(LocalMediaStore& store, int)
{
    return store.list();
}

QCoro::Task<void> doSave(LocalMediaStore& store, int round)
{
    const LocalMediaItem& item = g_items[round % g_items.size()];
    return store.save(item.copyWith({.positionMs = 1000 + round, .selectedSubtitle = round % 300}));
}

QCoro::Task<LocalImportOutcome> doImport(LocalMediaStore& store, int round)
{
    const QString name = QStringLiteral("new-%1.mp4").arg(round);
    return store.importFileResult(QStringLiteral("基准"), name, g_sourceDir + QLatin1Char('/') + name);
}

void startFromReleasedHeap()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// Wall milliseconds of reading the file and parsing it into a RapidJSON document, with the
// encoding checked and the iterative parser, as the store's JSON layer asks for.
// Also gives the thread's CPU milliseconds in `cpuMs`: wall times swing with the machine's load.
double rapidJsonReadParse(const QString& path, double* cpuMs)
{
    QElapsedTimer t;
    t.start();
    const qint64 cpuStart = cpuNanos(CLOCK_THREAD_CPUTIME_ID);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    rapidjson::Document document;
    document.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(bytes.constData(), size_t(bytes.size()));
    if (document.HasParseError() || !document.IsObject())
        return -1;
    *cpuMs = (cpuNanos(CLOCK_THREAD_CPUTIME_ID) - cpuStart) / 1e6;
    return t.nsecsElapsed() / 1e6;
}

void print(const char* name, const std::vector<Figures>& runs)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    double ui = 0;
    double uiCpu = 0;
    for (const auto& f : runs) {
        wall.push_back(f.wallMs);
        cpu.push_back(f.workerCpuMs);
        ui = std::max(ui, f.uiMaxMs);
        uiCpu = std::max(uiCpu, f.uiCpuMaxMs);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("%s_wall_median %.1f ms\n", name, wall[wall.size() / 2]);
    std::printf("%s_wall_min %.1f ms\n", name, wall.front());
    std::printf("%s_worker_cpu_median %.1f ms\n", name, cpu[cpu.size() / 2]);
    std::printf("%s_ui_gap_max %.2f ms\n", name, ui);
    std::printf("%s_ui_cpu_stretch_max %.2f ms\n", name, uiCpu);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int itemCount = argc > 1 ? std::atoi(argv[1]) : 300;
    const int cueCount = argc > 2 ? std::atoi(argv[2]) : 300;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    constexpr qint64 copyBytes = 256 * 1024;

    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/local_media");
    QDir().mkpath(root + QStringLiteral("/files"));
    g_sourceDir = dir.path() + QStringLiteral("/sources");
    QDir().mkpath(g_sourceDir);

    // Every stored copy has the length of every new source, so the duplicate check reads them all.
    QByteArray bytes(copyBytes, 'm');
    json::Writer w;
    w.beginObject().field("version", 1).key("items").beginArray();
    QStringList ids;
    for (int i = 0; i < itemCount; ++i) {
        const LocalMediaItem item = benchMediaItem(root, i, cueCount);
        bytes[copyBytes - 1] = char(i);
        QFile copy(item.path());
        if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != copyBytes)
            return 1;
        item.toJson(w);
        g_items.append(item);
    }
    w.endArray().key("library");
    LocalMediaLibrary().toJson(w);
    w.endObject();
    const QByteArray index = w.bytes();
    QFile file(root + QStringLiteral("/index.json"));
    if (!file.open(QIODevice::WriteOnly) || file.write(index) != index.size())
        return 1;
    file.close();
    std::printf("index_bytes %lld bytes\n", static_cast<long long>(index.size()));
    for (int r = 0; r < rounds; ++r) {
        bytes[copyBytes - 1] = char(200 + r);
        bytes[0] = 'n';
        QFile source(g_sourceDir + QStringLiteral("/new-%1.mp4").arg(r));
        if (!source.open(QIODevice::WriteOnly) || source.write(bytes) != copyBytes)
            return 1;
    }

    LocalMediaStore store(dir.path());
    std::vector<Figures> coldLists, lists, coldSaves, saves, imports;
    std::vector<double> floor, ratios, cpuRatios;
    try {
        for (int r = 0; r < std::max(rounds, 3); ++r) {
            double parseCpu = 0;
            // Both start on a heap that has handed its free pages back, as a fresh process
            // does: the store returns them after its work, the floor's own parse keeps them.
            startFromReleasedHeap();
            const double parse = rapidJsonReadParse(file.fileName(), &parseCpu);
            if (parse < 0)
                return 1;
            LocalMediaStore fresh(dir.path());
            startFromReleasedHeap();
            coldLists.push_back(measure(doList, fresh, r));
            floor.push_back(parse);
            ratios.push_back(coldLists.back().wallMs / parse);
            cpuRatios.push_back(coldLists.back().workerCpuMs / parseCpu);
        }
        for (int r = 0; r < std::min(rounds, 3); ++r) {
            LocalMediaStore fresh(dir.path());
            coldSaves.push_back(measure(doSave, fresh, rounds + r));
        }
        // The warm rounds start from an index this store wrote.
        measure(doSave, store, 2 * rounds);
        for (int r = 0; r < rounds; ++r)
            lists.push_back(measure(doList, store, r));
        for (int r = 0; r < rounds; ++r)
            saves.push_back(measure(doSave, store, r));
        for (int r = 0; r < rounds; ++r)
            imports.push_back(measure(doImport, store, r));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    QElapsedTimer freeing;
    freeing.start();
    g_kept.clear();
    std::printf("list_result_free %.1f ms\n", freeing.nsecsElapsed() / 1e6);
    print("list_cold", coldLists);
    std::sort(floor.begin(), floor.end());
    std::sort(ratios.begin(), ratios.end());
    std::printf("rapidjson_read_parse_median %.1f ms\n", floor[floor.size() / 2]);
    std::printf("list_cold_to_rapidjson_median %.2f x\n", ratios[ratios.size() / 2]);
    std::printf("list_cold_to_rapidjson_max %.2f x\n", ratios.back());
    // The store's worker CPU time against the parse's own.
    std::printf("list_cold_cpu_to_rapidjson_cpu_median %.2f x\n", benchMedian(cpuRatios));
    print("list", lists);
    print("save_cold", coldSaves);
    print("save", saves);
    print("import_with_duplicate_check", imports);
    std::printf("index_bytes_after %lld bytes\n", static_cast<long long>(QFileInfo(root + QStringLiteral("/index.json")).size()));
    return 0;
}
