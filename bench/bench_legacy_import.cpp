// Legacy migration at its row limits: a preview of a database with many albums, media and
// sentence records, and an import of a few media that carry many records between them.
// usage: bench_legacy_import [albums 10000] [media 50000] [records 500000]
//                            [import media 200] [import records 500000] [rounds 3]
// Prints "name value unit" lines; peak memory is the resident high-water mark of each phase.
// The preview is measured against SQLite's own shell on the same file in the same run, in
// turns (preview, shell, preview, shell, ...): the shell copies the file, runs
// "PRAGMA quick_check" and prints the three tables. The ratio is the median of the turns' ratios.
#include "bench_median.h"
#include "core/local_media/legacy_database_reader.h"
#include "core/local_media/local_legacy_importer.h"
#include "core/local_media/local_media_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <vector>

namespace {

// Builds two throwaway SQLite databases in a temporary folder and times the importer on each.
// buildDatabase fills a file and gives its path, and main hands that path to a
// LocalLegacyImporter, whose coroutine tasks run() drives to their end on the event loop.
// resetPeak must come before the work that peakKiB is to measure, because the kernel keeps a
// single high-water mark for the process. Both phases share one reader, but each has its own
// folder, store and importer. SQLite failures that pass through check end the process, while
// exceptions from the tasks reach main's handler.
void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The INSERT statements below name no columns, so their values follow this column order. A column
// added, removed or moved here needs the same change in them.
const char* const kSchema = R"sql(
CREATE TABLE user_local_album (id INTEGER PRIMARY KEY, name TEXT, is_deleted INTEGER, directory_path TEXT,
                               created_at INTEGER);
CREATE TABLE user_local_media (id INTEGER PRIMARY KEY, album_id INTEGER, file_name TEXT, file_path TEXT,
                               created_at INTEGER, is_deleted INTEGER, adjusted_subtitle_path TEXT,
                               subtitle_path TEXT, translated_subtitle_path TEXT);
CREATE TABLE user_local_media_sentence_record (id INTEGER PRIMARY KEY, media_id INTEGER, start_time INTEGER,
                               end_time INTEGER, text TEXT, translation TEXT, status INTEGER, is_deleted INTEGER,
                               created_at INTEGER, updated_at INTEGER, next_review INTEGER,
                               start_review_time INTEGER, review_progress INTEGER, last_review_time INTEGER,
                               attempt_count INTEGER, correct_count INTEGER, error_count INTEGER, note TEXT);
)sql";

// A database whose first `withFiles` media have a real file in `mediaDir`; records are spread
// evenly over the media, their cues rebuilt from the records (no subtitle files).
QString buildDatabase(const QString& dir, const QString& mediaDir, int albums, int media, int records, int withFiles)
{
    const QString path = dir + QStringLiteral("/korrin_bench.db");
    sqlite3* db = nullptr;
    check(sqlite3_open(QFile::encodeName(path).constData(), &db), db);
    check(sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr), db);
    // One transaction holds all the rows. Without it SQLite would commit every insert on its own,
    // and building the file would take far longer.
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);

    sqlite3_stmt* s = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO user_local_album VALUES (?, ?, 0, ?, 0)", -1, &s, nullptr), db);
    for (int i = 1; i <= albums; ++i) {
        const QByteArray name = QStringLiteral("专辑 %1").arg(i).toUtf8();
        const QByteArray dirPath = QStringLiteral("D:\\Old\\Album %1").arg(i).toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text while binding. The byte arrays die at the
        // end of each turn, but the statement keeps its bindings after a reset.
        sqlite3_bind_int(s, 1, i);
        sqlite3_bind_text(s, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 3, dirPath.constData(), int(dirPath.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(s), db);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);

    // The literal 0 leaves is_deleted unset, and the three NULLs are the subtitle paths, so no row
    // refers to a subtitle file.
    check(sqlite3_prepare_v2(db, "INSERT INTO user_local_media VALUES (?, ?, ?, ?, ?, 0, NULL, NULL, NULL)", -1, &s,
                             nullptr),
          db);
    for (int i = 1; i <= media; ++i) {
        const QByteArray name = QStringLiteral("lesson %1.mp3").arg(i).toUtf8();
        const QByteArray filePath = (mediaDir + QStringLiteral("/lesson %1.mp3").arg(i)).toUtf8();
        // Later rows still get a path, but no file is there. The fill byte is i cut to 8 bits: the
        // 200 files of a default run all differ in content, while files 1 and 257 would be equal.
        if (i <= withFiles) {
            QFile f(QString::fromUtf8(filePath));
            if (f.open(QIODevice::WriteOnly))
                f.write(QByteArray(4096, char(i)));
        }
        sqlite3_bind_int(s, 1, i);
        // Deals the media to the albums in turn, with ids from 1. With 10000 albums, media 10000
        // goes to album 10000 and media 10001 to album 1 again. albums must be above zero.
        sqlite3_bind_int(s, 2, (i - 1) % albums + 1);
        sqlite3_bind_text(s, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 4, filePath.constData(), int(filePath.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 5, 1700000000000LL + i);
        check(sqlite3_step(s), db);
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);

    // The ten parameters are id, media_id, start_time, end_time, text, status, updated_at,
    // next_review, start_review_time and last_review_time, in that order. The rest is fixed: 3
    // attempts, of which 2 correct and 1 wrong, and a review progress of 1.
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO user_local_media_sentence_record VALUES "
                             "(?, ?, ?, ?, ?, '', ?, 0, 0, ?, ?, ?, 1, ?, 3, 2, 1, NULL)",
                             -1, &s, nullptr),
          db);
    // Rounds up so that no record points past the last media. 5 records over 2 media give 3 each,
    // so records 0 to 2 go to media 1 and records 3 and 4 to media 2; rounding down to 2 would
    // send record 4 to a media 3 that has no row. media must be above zero.
    const int perMedia = (records + media - 1) / media;
    for (int i = 0; i < records; ++i) {
        // With 2500 records per media, record 2503 belongs to media 2 as its sentence 3, and runs
        // from 9000 to 11500 ms.
        const int mediaId = i / perMedia + 1;
        const int n = i % perMedia;
        const QByteArray text = QStringLiteral("Sentence number %1 of this lesson.").arg(n).toUtf8();
        sqlite3_bind_int(s, 1, i + 1);
        sqlite3_bind_int(s, 2, mediaId);
        // A sentence starts every 3000 ms and lasts 2500, so the sentences of one media never
        // overlap. Their text carries n, so it differs within a media and repeats from one media
        // to the next.
        sqlite3_bind_int64(s, 3, qint64(n) * 3000);
        sqlite3_bind_int64(s, 4, qint64(n) * 3000 + 2500);
        sqlite3_bind_text(s, 5, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 6, i % 5);
        sqlite3_bind_int64(s, 7, 1700000000000LL + i);
        // Every third record gets zero for both next_review and start_review_time; the other two
        // have both dates set. The same test on both lines keeps the pair consistent.
        sqlite3_bind_int64(s, 8, i % 3 ? 1710000000000LL : 0);
        sqlite3_bind_int64(s, 9, i % 3 ? 1705000000000LL : 0);
        sqlite3_bind_int64(s, 10, 1704000000000LL);
        check(sqlite3_step(s), db);
        sqlite3_reset(s);
    }
    // Each statement is finalized before s is used for the next one. sqlite3_close refuses to
    // close a connection that still has an open statement.
    sqlite3_finalize(s);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
    return path;
}

// Writing 5 to this Linux file lowers the process's peak resident size to what is resident now.
// When the file can't be opened nothing is reset, and later readings still include earlier work.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Takes the number from a status line such as "VmHWM:   51200 kB", which gives 51200. The result
// is -1 when the file can't be read or has no such line.
qint64 peakKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Carries a task's outcome from drive to run. Once done is true, either value or error is set;
// value is optional so that T needs no default constructor.
template <typename T>
struct Slot {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

// Writes through a pointer into run's stack frame, so the slot has to stay alive until done is
// set. Every exception is caught here and kept for run to throw again in its caller.
template <typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, Slot<T>* slot)
{
    try {
        slot->value.emplace(co_await std::move(task));
    } catch (...) {
        slot->error = std::current_exception();
    }
    // Comes last, after the value or the error is in place, because run reads the slot as soon as
    // it sees this flag.
    slot->done = true;
}

template <typename T>
T run(QCoro::Task<T> task)
{
    Slot<T> slot;
    // A QCoro task starts running as soon as it is called. If it ends without suspending, done is
    // already true and the loop below is skipped, so it can't wait for an event that never comes.
    auto driver = drive(std::move(task), &slot);
    // Sleeps until the worker posts its result: a timed loop would poll and take a core from it.
    while (!slot.done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (slot.error)
        std::rethrow_exception(slot.error);
    return std::move(*slot.value);
}

// Milliseconds the sqlite3 shell takes to copy `database`, check it and print its three tables
// (to /dev/null); none when the shell is missing or fails.
std::optional<double> shellTime(const QString& database, const QString& copy)
{
    const QString sql = QStringLiteral(
        "PRAGMA quick_check; SELECT * FROM user_local_album; SELECT * FROM user_local_media; "
        "SELECT * FROM user_local_media_sentence_record;");
    // Removes what an earlier turn may have left, so each turn writes a new file.
    QFile::remove(copy);
    QProcess shell;
    shell.setStandardOutputFile(QProcess::nullDevice());
    shell.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    // Started before the process, so the figure includes launching the shell and copying the file
    // as well as the queries.
    t.start();
    // The paths and the SQL go in as $1, $2 and $3 instead of being pasted into the command, so
    // spaces or quotes in them do no harm. A failed copy stops the chain at &&, and exec makes the
    // exit code that of sqlite3 itself.
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("cp -- \"$1\" \"$2\" && exec sqlite3 -readonly \"$2\" \"$3\""),
                                            QStringLiteral("sh"), database, copy, sql});
    // -1 waits without a time limit. A process that could not start, crashed or gave a non-zero
    // code counts as a failure.
    const bool ok = shell.waitForFinished(-1) && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
    const double ms = t.nsecsElapsed() / 1e6;
    QFile::remove(copy);
    if (!ok) {
        std::fprintf(stderr, "the sqlite3 shell did not run (is the sqlite3 package installed?)\n");
        return std::nullopt;
    }
    return ms;
}

int arg(int argc, char** argv, int i, int fallback)
{
    // The fallback stands in only for a missing argument; text that is not a number becomes 0.
    return argc > i ? QByteArray(argv[i]).toInt() : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int albums = arg(argc, argv, 1, 10000);
    const int media = arg(argc, argv, 2, 50000);
    const int records = arg(argc, argv, 3, 500000);
    const int importMedia = arg(argc, argv, 4, 200);
    const int importRecords = arg(argc, argv, 5, 500000);
    const int rounds = std::max(1, arg(argc, argv, 6, 3));

    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("tmp"));
    const QString tempDir = root.path() + QStringLiteral("/tmp");
    const auto reader = std::make_shared<SqliteLegacyDatabaseReader>(tempDir);

    try {
        {
            QDir(root.path()).mkpath(QStringLiteral("a/media"));
            const QString mediaDir = root.path() + QStringLiteral("/a/media");
            const QString db = buildDatabase(root.path() + QStringLiteral("/a"), mediaDir, albums, media, records, 200);
            std::printf("preview_database_size %lld bytes\n", QFileInfo(db).size());
            LocalMediaStore store(root.path() + QStringLiteral("/a/data"));

            // The preview first, in a fresh process: its figures include reading the database.
            resetPeak();
            // Read right after the reset, so it is close to the memory resident at that moment,
            // and the growth printed below is what the preview added to it.
            const qint64 before = peakKiB();
            QElapsedTimer t;
            t.start();
            LocalLegacyImporter importer(store, reader);
            const LegacyImportPreview preview = run(importer.preview(db, std::nullopt));
            const double firstPreview = t.nsecsElapsed() / 1e6;
            std::printf("preview_time %.0f ms\n", firstPreview);
            std::printf("preview_peak_memory %lld KiB\n", peakKiB());
            std::printf("preview_peak_memory_growth %lld KiB\n", peakKiB() - before);

            // Turns against the shell; the first preview counts as the first turn's.
            const QString copy = root.path() + QStringLiteral("/a/shell-copy.db");
            std::vector<double> shell, previews, ratios;
            for (int round = 0; round < rounds; ++round) {
                const std::optional<double> shellMs = shellTime(db, copy);
                // A failed shell ends the turns. Turns already measured are still reported, and if
                // there were none the block below is skipped, as a median or maximum needs at
                // least one value.
                if (!shellMs)
                    break;
                double previewMs = firstPreview;
                if (round > 0) {
                    QElapsedTimer again;
                    again.start();
                    const LegacyImportPreview other = run(importer.preview(db, std::nullopt));
                    previewMs = again.nsecsElapsed() / 1e6;
                }
                shell.push_back(*shellMs);
                previews.push_back(previewMs);
                // Divides within one turn, so a slow spell of the machine weighs on both sides:
                // 900 ms against 600 ms gives 1.5.
                ratios.push_back(previewMs / *shellMs);
            }
            if (!shell.empty()) {
                std::printf("shell_time_median %.0f ms\n", benchMedian(shell));
                std::printf("preview_time_median %.0f ms\n", benchMedian(previews));
                std::printf("preview_to_shell_ratio_median %.2f x\n", benchMedian(ratios));
                std::printf("preview_to_shell_ratio_max %.2f x\n", *std::max_element(ratios.begin(), ratios.end()));
            }
            // Times the reader alone, without the importer around it. The file has been read
            // several times by now, so this is a warm reading.
            t.restart();
            const LegacyDatabaseSnapshot snapshot = run(reader->read(db));
            std::printf("read_snapshot_again_time %lld ms\n", t.elapsed());
            std::printf("preview_media %lld count\n", qint64(preview.media.size()));
            std::printf("preview_matched_records %d count\n", preview.matchedRecords());
        }
        {
            // The first phase's store, preview and snapshot left scope with its block. Here a
            // single album holds all the media and each has a real file, by default 200 media with
            // 2500 records apiece.
            QDir(root.path()).mkpath(QStringLiteral("b/media"));
            const QString mediaDir = root.path() + QStringLiteral("/b/media");
            const QString db = buildDatabase(root.path() + QStringLiteral("/b"), mediaDir, 1, importMedia,
                                             importRecords, importMedia);
            LocalMediaStore store(root.path() + QStringLiteral("/b/data"));
            LocalLegacyImporter importer(store, reader);
            const LegacyImportPreview preview = run(importer.preview(db, std::nullopt));
            // Selects every previewed media by its key, so the import takes the whole preview.
            QStringList keys;
            for (const auto& m : preview.media)
                keys.append(m.sourceKey);

            // Reset after the preview, so the peak reached while making it is left out; the
            // preview itself is still in memory and does count.
            resetPeak();
            QElapsedTimer t;
            t.start();
            const LegacyImportResult result = run(importer.import(preview, {}, keys));
            std::printf("import_time %lld ms\n", t.elapsed());
            std::printf("import_peak_memory %lld KiB\n", peakKiB());
            std::printf("import_media_imported %d count\n", result.imported);
            std::printf("import_media_failed %lld count\n", qint64(result.messages.size()));
            if (!result.messages.isEmpty())
                std::fprintf(stderr, "first failure: %s\n", qPrintable(result.messages.first()));
            const QFileInfo index(root.path() + QStringLiteral("/b/data/local_media/index.json"));
            std::printf("import_index_size %lld bytes\n", index.size());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
    return 0;
}
