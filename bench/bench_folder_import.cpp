// Folder import: a folder of small sound files scanned and imported into an empty library, as the
// library page's folder import does it, against `cp -r` of the same folder (the floor: every file
// read and written once, nothing else). Both read the same warm folder and write to the same disk;
// before each side the file system is synced, so neither pays for what the other (or the set-up)
// left to write back. The import runs in an event loop that sleeps while it waits, as the program's
// does. Rounds alternate which side goes first, each into a fresh folder; each side's figure is
// its best round.
// usage: bench_folder_import [files 2000] [rounds 5]
// Exits non-zero without a figure when an import does not take every file.
#include "core/local_media/local_media_importer.h"
#include "core/local_media/local_media_store.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <vector>

#include <unistd.h>

namespace {

// Files of a few kilobytes, each of its own length and contents, as a folder of short clips.
void writeFolder(const QString& folder, int files)
{
    QDir().mkpath(folder);
    QRandomGenerator random(7);
    for (int i = 0; i < files; ++i) {
        QByteArray bytes(2048 + i * 3, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        QFile file(QStringLiteral("%1/clip %2.mp3").arg(folder).arg(i, 4, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the folder");
    }
}

template <typename T>
QCoro::Task<void> finish(QCoro::Task<T> task, std::optional<T>& value, std::exception_ptr& failure, QEventLoop& loop)
{
    try {
        value.emplace(co_await std::move(task));
    } catch (...) {
        failure = std::current_exception();
    }
    loop.quit();
}

// The task's result, the loop sleeping until it is done.
template <typename T>
T await(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> value;
    std::exception_ptr failure;
    QCoro::Task<void> finishing = finish(std::move(task), value, failure, loop);
    if (!value && !failure)
        loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*value);
}

std::optional<double> importRound(const QString& folder, const QString& data, int files)
{
    LocalMediaStore store(data);
    LocalMediaImporter importer(store);
    ::sync();
    QElapsedTimer t;
    t.start();
    try {
        const QList<LocalImportFile> found = await(importer.scanDirectory(folder)).files;
        const LocalImportResult result = await(importer.import(found, QStringLiteral("默认专辑"), folder));
        const double ms = t.nsecsElapsed() / 1e6;
        if (result.imported != files) {
            std::fprintf(stderr, "the import took %d of %d files: %s\n", result.imported, files,
                         qPrintable(result.messages.value(0)));
            return std::nullopt;
        }
        return ms;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "the import failed: %s\n", e.what());
        return std::nullopt;
    }
}

std::optional<double> copyRound(const QString& folder, const QString& target)
{
    ::sync();
    QElapsedTimer t;
    t.start();
    const int status = QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), folder, target});
    const double ms = t.nsecsElapsed() / 1e6;
    if (status != 0)
        return std::nullopt;
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int files = std::clamp(argc > 1 ? std::atoi(argv[1]) : 2000, 1, 2000);
    const int rounds = std::max(1, argc > 2 ? std::atoi(argv[2]) : 5);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("folder"));
    writeFolder(folder, files);

    std::vector<double> imports, copies;
    for (int round = 0; round < rounds; ++round) {
        const QString at = dir.filePath(QStringLiteral("round%1").arg(round));
        QDir().mkpath(at);
        std::optional<double> imported, copied;
        if (round % 2 == 0) {
            imported = importRound(folder, at + QStringLiteral("/data"), files);
            copied = copyRound(folder, at + QStringLiteral("/copy"));
        } else {
            copied = copyRound(folder, at + QStringLiteral("/copy"));
            imported = importRound(folder, at + QStringLiteral("/data"), files);
        }
        if (!imported || !copied) {
            std::fprintf(stderr, "round %d did not run\n", round + 1);
            return 1;
        }
        imports.push_back(*imported);
        copies.push_back(*copied);
        QDir(at).removeRecursively();
    }
    const double best = *std::min_element(imports.begin(), imports.end());
    const double floor = *std::min_element(copies.begin(), copies.end());
    std::printf("folder_import %.1f ms\n", best);
    std::printf("folder_import_copy_floor %.1f ms\n", floor);
    std::printf("folder_import_to_floor %.2f x\n", best / floor);
    return 0;
}
