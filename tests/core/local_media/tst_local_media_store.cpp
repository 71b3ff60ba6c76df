/*
 * Drives a LocalMediaStore over a fresh temporary directory for each test and checks both what its
 * tasks return and what it leaves on disk. A test usually places source files outside the store,
 * runs operations through runTask or expectFailure, and then reads the index, the copies or the
 * screenshots back directly. Hand-written index texts and a second store over the same directory
 * serve to compare what the store remembers with what a full read finds. Write failures and the
 * moment of a write come from a shared fault hook, and ids and times from a counting clock. Each
 * store has to be destroyed before its directory goes.
 */
#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/local_media/local_media_store.h"
#include "support/run_task.h"
#include "support/test_services.h"
#include "support/write_faults.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

using test_support::expectFailure;
using test_support::runTask;

namespace {

// The user-visible texts are repeated here word for word, so a changed wording fails these tests.
// Several tests tell one cause from another by the text alone, because the exception type is
// StateError in each case.
const QString kFileAccess = QStringLiteral("本地媒体文件无法读写，请检查存储空间及文件权限");
const QString kDamaged = QStringLiteral("本地媒体记录损坏，请保留应用数据后重试");
const QString kLibraryDamaged = QStringLiteral("本地媒体专辑记录损坏，请保留应用数据后重试");
const QString kFilesLinked = QStringLiteral("本地媒体存储目录无效，请保留应用数据后重试");
// Equals 20 * 1024 * 1024 bytes. The index may be exactly this long; 20971521 bytes are refused on
// reading, and a change that would pass the limit is refused on writing.
constexpr qint64 kLimit = 20971520;

// A missing or unreadable file gives the same empty array as an empty one, so tests that care
// about the difference check QFile::exists as well.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates missing parent directories and overwrites in place, without the store's temporary file
// and rename. That lets a test change the index behind the store's back. A failed QVERIFY here
// leaves this helper only: the test is marked failed, but its caller runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Fails every atomic write of the store while alive.
struct FailingWrites {
    // Keep the object in a block of its own: the destructor ends the failures, and the checks
    // after the block need a store that can write again.
    explicit FailingWrites(test_support::WriteFaults& faults) : m_faults(faults)
    {
        // Returning true makes the step fail. Failing at the rename, not at the open, means the
        // new text may already lie beside the index, which is why failedWriteKeepsOldIndex also
        // looks for a remaining ".next" file.
        m_faults.set([](atomic_file::Step s) { return s == atomic_file::Step::rename; });
    }
    // Clears the hook and does not bring back an earlier one, so it can't be nested inside a test
    // that has set its own predicate.
    ~FailingWrites() { m_faults.clear(); }
    test_support::WriteFaults& m_faults;
};

// The text a failed attempt shows.
QString failureMessage(const std::exception_ptr& failure)
{
    // The pointer must not be null, since rethrowing a null exception_ptr is undefined. Callers
    // first check that the attempt has no outcome.
    try {
        std::rethrow_exception(failure);
    } catch (const StateError& e) {
        return e.message();
    } catch (...) {
        // Turns another exception type into a text that matches no expected message, so the
        // comparison fails instead of the exception leaving the test.
        return QStringLiteral("(another failure)");
    }
}

} // namespace

// Qt Test runs init before and cleanup after each test, and for data-driven tests around each row,
// so no row sees the files, clock or faults of another. A slot ending in _data fills the table for
// the slot of the same name.
class TestLocalMediaStore : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Replaced by startStore, so a reference taken from store() must not be kept across a restart.
    std::unique_ptr<LocalMediaStore> m_store;
    // Shared with the callback inside the store and kept by the fixture, so ticks go on counting
    // when startStore makes a new store and ids from before and after a restart differ. A tick
    // counts as a microsecond: importMakesACopy expects the import time in milliseconds to be the
    // tick divided by 1000.
    std::shared_ptr<std::atomic<qint64>> m_clock;
    // Outlives the single stores. A predicate set by a test stays until it is cleared, so what it
    // captures must not be a local variable of the test.
    test_support::WriteFaults m_writeFaults;

    QString dataDir() const { return m_dir->path() + QStringLiteral("/data"); }
    // The store is given dataDir() and adds "local_media" by itself; the tests spell the path out
    // to check where the files really land.
    QString root() const { return dataDir() + QStringLiteral("/local_media"); }
    QString indexPath() const { return root() + QStringLiteral("/index.json"); }
    LocalMediaStore& store() { return *m_store; }

    // A media file outside the store.
    QString source(const QString& name, const QByteArray& bytes)
    {
        // Using a name twice overwrites the earlier source file. The stored copy is unaffected,
        // which lets a test import "a.mp3" again with other contents.
        const QString path = m_dir->path() + QStringLiteral("/src/") + name;
        writeFile(path, bytes);
        return path;
    }

    // Imports under the source's own file name and drops the "imported" flag. Bytes that are
    // already stored would return the existing item, so tests that need separate items give each
    // file its own contents, such as "aaa" and "bbb". An empty album name puts the item in "默认专辑".
    LocalMediaItem import(const QString& album, const QString& name, const QByteArray& bytes,
                          LocalMediaStore::ImportOptions options = {})
    {
        const LocalImportOutcome outcome = runTask(store().importFileResult(album, name, source(name, bytes), options));
        return outcome.item;
    }

    // The newest import comes first: after importing a and then b, index 0 is b and index 1 is a.
    // Many checks below rely on this order.
    QList<LocalMediaItem> items() { return runTask(store().list()); }
    LocalMediaLibrary library() { return runTask(store().library()); }

    // A new store over the same directory, as the next run of the program makes it.
    void startStore()
    {
        // The old store must be gone before the next one opens the same directory; assigning alone
        // would build the new one while the old one still lives.
        m_store.reset();
        // The callback holds its own shared pointer, so it stays valid however long the store
        // keeps it. fetch_add returns the value before the increment, so the first call yields the
        // starting value.
        m_store = std::make_unique<LocalMediaStore>(dataDir(), [clock = m_clock] { return clock->fetch_add(1); },
                                                    m_writeFaults.injector());
    }

    // Ends with a slash, unlike root(), so a file name can be appended directly.
    QString filesDir() const { return root() + QStringLiteral("/files/"); }

    json::Document indexDocument() { return json::parse(readFile(indexPath()), QStringLiteral("bad index")); }

    // Builds one record as the item class encodes it, with just the fields a row needs. The path
    // is taken as given, so the damaged rows can put an invalid one into an otherwise good record.
    QString itemJson(const QString& id, const QString& path)
    {
        LocalMediaItem::Fields f;
        f.id = id;
        f.title = QStringLiteral("t");
        f.path = path;
        return QString::fromUtf8(LocalMediaItem(f).toJson());
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // The first tick becomes the first part of the first id in hexadecimal, so that id begins
        // with "5f0000000000-". Screenshot names carry a tick too and are matched by their "5f".
        m_clock = std::make_shared<std::atomic<qint64>>(0x5f0000000000);
        // Needed because a failed check returns from a test at once and may skip the test's own
        // clearing; importFilesNamesABatchInOneIndexWrite leaves its predicate set in any case.
        m_writeFaults.clear();
        startStore();
    }
    void cleanup()
    {
        // Store first: resetting m_dir deletes the whole tree, which must not happen under a store
        // that is still at work.
        m_store.reset();
        m_dir.reset();
    }

    // --- directory, index file and chain

    void emptyStore()
    {
        QVERIFY(items().isEmpty());
        QVERIFY(library() == LocalMediaLibrary());
        // Reading creates the "files" directory but no index; the index appears with the first
        // change.
        QVERIFY(!QFile::exists(indexPath()));
        QVERIFY(QFileInfo(root() + QStringLiteral("/files")).isDir());
        runTask(store().createAlbum(QStringLiteral("A")));
        // Pins the compact layout and the key order: version, items, library. The tests with an
        // "own layout" depend on this exact beginning, as a single extra space makes the store
        // read the text as one document instead.
        QVERIFY(readFile(indexPath()).startsWith(R"({"version":1,"items":[],"library":{"albums":["A"],)"));
    }

    // Checks the wiring of the program's services, not the store: the instance they hand out has
    // to work under the data directory of the same services.
    void programStoreUsesItsDataDirectory()
    {
        test_support::TestServices services;
        runTask(services->localMedia().createAlbum(QStringLiteral("A")));
        QVERIFY(QFile::exists(services.dirs.dataDir() + QStringLiteral("/local_media/index.json")));
    }

    void indexSizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("readable");
        QTest::newRow("exactly the limit") << kLimit << true;
        QTest::newRow("one byte more") << kLimit + 1 << false;
    }
    void indexSizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, readable);
        QByteArray text = R"({"version":1,"items":[],"library":{"albums":["X"]}})";
        // Blanks after the closing brace are valid JSON, so both rows hold the same content and
        // differ in length alone.
        text.append(QByteArray(size - text.size(), ' '));
        writeFile(indexPath(), text);
        // Guards the test itself: with a wrong size the two rows would no longer sit on either
        // side of the limit.
        QCOMPARE(QFileInfo(indexPath()).size(), size);
        if (readable)
            QCOMPARE(library().albums(), QStringList{QStringLiteral("X")});
        else
            QCOMPARE(expectFailure<StateError>(store().list()), QStringLiteral("本地媒体记录过大，暂时无法读取"));
    }

    // The rows up to "not utf-8" leave out the library or break the text early; the rows after it
    // have the store's own layout, which takes another way through the reader. Both ways must give
    // the same message for the same damage.
    void damagedIndex_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        // "@" stands for the store's root, which exists only once the test runs.
        const QString files = QStringLiteral("@/files/");
        // A record that passes every check, so that each row built from it has one fault and fails
        // for that fault.
        const QByteArray good = itemJson(QStringLiteral("ab-1"), files + QStringLiteral("ab-1.mp4")).toUtf8();
        auto index = [](const QByteArray& items) { return R"({"version":1,"items":[)" + items + "]}"; };
        QTest::newRow("not json") << QByteArray("{\"version\":1,") << kDamaged;
        QTest::newRow("top level list") << QByteArray("[]") << kDamaged;
        QTest::newRow("version 2") << QByteArray(R"({"version":2,"items":[]})") << kDamaged;
        // The version has to be the integer 1; a real number of equal value is refused.
        QTest::newRow("version 1.0") << QByteArray(R"({"version":1.0,"items":[]})") << kDamaged;
        QTest::newRow("items object") << QByteArray(R"({"version":1,"items":{}})") << kDamaged;
        QTest::newRow("item not object") << index("3") << kDamaged;
        QTest::newRow("bad item") << index(R"({"id":"ab-1"})") << kDamaged;
        // The key is present but holds an object where a list belongs, so the row covers a wrong
        // type, where "bad item" covers missing keys.
        QTest::newRow("item type failure") << index(QByteArray(good).replace(R"("mastered":[])", R"("mastered":{})")) << kDamaged;
        QTest::newRow("same id twice") << index(good + "," + good) << kDamaged;
        QTest::newRow("outside files") << index(itemJson(u"ab-1"_s, u"@/ab-1.mp4"_s).toUtf8()) << kDamaged;
        // The path lies inside "files" and has a media extension, but the base name "ab-2" isn't
        // the id "ab-1". The two must agree, as a copy is tied to its item by name.
        QTest::newRow("name is not the id") << index(itemJson(u"ab-1"_s, files + u"ab-2.mp4"_s).toUtf8()) << kDamaged;
        QTest::newRow("capital extension") << index(itemJson(u"ab-1"_s, files + u"ab-1.MP4"_s).toUtf8()) << kDamaged;
        // Resolves to "data/x/files/ab-1.mp4": the first ".." leaves "files", the second leaves
        // "local_media". The end still reads "files/ab-1.mp4", so a check of the last parts alone
        // would let it through.
        QTest::newRow("dot-dot escape") << index(itemJson(u"ab-1"_s, files + u"../../x/files/ab-1.mp4"_s).toUtf8()) << kDamaged;
        QTest::newRow("not media") << index(itemJson(u"ab-1"_s, files + u"ab-1.txt"_s).toUtf8()) << kDamaged;
        QTest::newRow("id with capitals") << index(itemJson(u"AB-1"_s, files + u"AB-1.mp4"_s).toUtf8()) << kDamaged;
        // A parser that recursed once per bracket could run out of stack here. The depth has to
        // end in an ordinary error, not in a crash.
        QTest::newRow("a million [") << QByteArray(1000000, '[') << kDamaged;
        QTest::newRow("deep item") << index(QByteArray(1000000, '[')) << kDamaged;
        // The explicit length of 8 keeps the leading NUL and the seven letters. A reader that
        // stopped at the NUL would see a complete, valid index and miss the rest.
        QTest::newRow("nul then text") << index(good) + QByteArray("\0garbage", 8) << kDamaged;
        // The byte 0xff occurs in no UTF-8 text. Text that can't be decoded counts as a failed
        // file access, not as a damaged record, hence the other message.
        QTest::newRow("not utf-8") << QByteArray("{\"version\":1,\"items\":[],\"x\":\"\xff\"}") << kFileAccess;
        // Laid out as the store writes it, so read record by record.
        auto own = [](const QByteArray& items) { return R"({"version":1,"items":[)" + items + R"(],"library":{}})"; };
        QTest::newRow("own layout, bad item") << own(good + R"(,{"id":"ab-2"})") << kDamaged;
        QTest::newRow("own layout, same id twice") << own(good + "," + good) << kDamaged;
        // The brackets are balanced, so the end of the record can be found and the nesting depth
        // is what gets it refused.
        QTest::newRow("own layout, deep item") << own("{\"a\":" + QByteArray(1000, '[') + QByteArray(1000, ']') + "}") << kDamaged;
        // Twelve bytes: eight for the key and colon, two quotes, the "t" and the NUL. Without the
        // length the array would end at the NUL and lose the closing quote.
        QTest::newRow("own layout, nul in an item") << own(QByteArray(good).replace(R"("title":"t")", QByteArray("\"title\":\"t\0\"", 12))) << kDamaged;
        // Listing fails although each item is good, because the library part isn't JSON at all.
        // damagedLibraryStillLists shows the milder case, well-formed JSON with a bad entry, where
        // listing goes on.
        QTest::newRow("own layout, library not json") << QByteArray(own(good)).replace(R"("library":{})", R"("library":{x})") << kDamaged;
        QTest::newRow("own layout, item not utf-8") << own(QByteArray(good).replace(R"("title":"t")", "\"title\":\"\xff\"")) << kFileAccess;
    }
    void damagedIndex()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        // Done before writing, since the table was filled without knowing the temporary directory.
        // Rows without "@/" pass unchanged.
        text.replace("@/", root().toUtf8() + "/");
        writeFile(indexPath(), text);
        QCOMPARE(expectFailure<StateError>(store().list()), message);
        QCOMPARE(expectFailure<StateError>(store().createAlbum(QStringLiteral("A"))), message);
        // A change must not replace an index the store couldn't read, or the user's records would
        // be lost. The file therefore has to stay the same byte for byte after both failures.
        QCOMPARE(readFile(indexPath()), text);
    }

    void managedPathsAreAccepted()
    {
        const QString files = root() + QStringLiteral("/files/");
        // The path cleans up to "files/ab-1.ogg" and is accepted in its longer spelling. Neither
        // the directory "x" nor the copy itself exists, so the check works on the text of the path
        // and listing doesn't ask for the file.
        writeFile(indexPath(), R"({"version":1,"items":[)"
                                   + itemJson(QStringLiteral("ab-1"), root() + QStringLiteral("/./files/x/../ab-1.ogg")).toUtf8()
                                   + "]}");
        QCOMPARE(items().size(), 1);
    }

    void symlinkedFilesDirectory()
    {
        const LocalMediaItem item = import(QString(), QStringLiteral("a.mp3"), "abc");
        const QString elsewhere = m_dir->path() + QStringLiteral("/elsewhere");
        // Moving the directory and linking to it keeps each copy reachable under its old path. The
        // link itself is thus the sole reason for the refusals.
        QVERIFY(QDir().rename(root() + QStringLiteral("/files"), elsewhere));
        QVERIFY(QFile::link(elsewhere, root() + QStringLiteral("/files")));
        QCOMPARE(expectFailure<StateError>(store().list()), kFilesLinked);
        QCOMPARE(expectFailure<StateError>(store().library()), kFilesLinked);
        QCOMPARE(expectFailure<StateError>(store().save(item)), kFilesLinked);
        // Reading a screenshot needs nothing from "files", yet it is refused too: the directory
        // check comes before the particular operation.
        QCOMPARE(expectFailure<StateError>(store().readScreenshot(QStringLiteral("a-1.jpg"))), kFilesLinked);
        QCOMPARE(expectFailure<StateError>(store().importFileResult({}, u"b.mp3"_s, source(u"b.mp3"_s, "x"))), kFilesLinked);
    }

    void failedWriteKeepsOldIndex()
    {
        runTask(store().createAlbum(QStringLiteral("A")));
        const QByteArray before = readFile(indexPath());
        {
            FailingWrites failing(m_writeFaults);
            QCOMPARE(expectFailure<StateError>(store().createAlbum(QStringLiteral("B"))), kFileAccess);
        }
        // The new text goes to a file beside the index and takes its place by a rename, so a
        // failure before that leaves the old index whole.
        QCOMPARE(readFile(indexPath()), before);
        QVERIFY(!QFile::exists(indexPath() + QStringLiteral(".next")));
        // The same store must recover without a restart, and "B" must appear once, so the failed
        // change can't have stayed in its memory.
        runTask(store().createAlbum(QStringLiteral("B")));
        QCOMPARE(library().albums(), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    }

    // A link waiting at the temporary name must be replaced, not opened. Writing through it would
    // overwrite a file elsewhere, and renaming it would turn the index into a link; the checks
    // below cover both.
    void linkedNextFileIsNotWrittenThrough()
    {
        runTask(store().createAlbum(QStringLiteral("A")));
        const QString elsewhere = m_dir->path() + QStringLiteral("/elsewhere.json");
        writeFile(elsewhere, "precious");
        QVERIFY(QFile::link(elsewhere, indexPath() + QStringLiteral(".next")));
        runTask(store().createAlbum(QStringLiteral("B")));
        QCOMPARE(readFile(elsewhere), QByteArray("precious"));
        QVERIFY(!QFileInfo(indexPath()).isSymLink());
        QCOMPARE(library().albums(), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    }

    void fifoIndexFailsAtOnce()
    {
        // Written first, so the store also compares the file with the text it remembers.
        runTask(store().createAlbum(QStringLiteral("A")));
        // The name has to be free first, because mkfifo fails when something already exists there.
        QVERIFY(QFile::remove(indexPath()));
        // Opening a FIFO for reading normally blocks until a writer appears. With no writer here,
        // a plain open would hang the store and the test.
        QCOMPARE(::mkfifo(QFile::encodeName(indexPath()).constData(), 0600), 0);
        // Both tasks are started before either is awaited, so the second stands behind the failing
        // one. Its empty result for a missing screenshot shows that the queue moves on.
        auto listing = store().list();
        auto next = store().readScreenshot(QStringLiteral("abc-1.jpg"));
        QCOMPARE(expectFailure<StateError>(std::move(listing)), kFileAccess);
        QVERIFY(!runTask(std::move(next)));
        QCOMPARE(expectFailure<StateError>(store().createAlbum(QStringLiteral("B"))), kFileAccess);
    }

    void tooLargeChangeIsRefused()
    {
        // A stored index a few bytes below the limit: any new album pushes it over.
        QByteArray text = R"({"version":1,"items":[],"library":{"albums":[],"sources":{},"legacyImports":{"k":"")"
                          R"(},"directories":[],"preferences":{"mediaSort":"imported","albumSort":"name","mediaAscending":false,"albumAscending":true}}})";
        // Leaves the text four bytes below the limit. The new album name needs eleven, three
        // characters of three UTF-8 bytes and two quotes, so the result would be seven bytes too
        // long.
        const qsizetype pad = kLimit - text.size() - 4;
        // The offset of 5 skips "k":" and lands between the value's two quotes, so the filler
        // becomes the value and the text stays valid JSON in the store's layout.
        text.insert(text.indexOf(R"("k":"")") + 5, QByteArray(pad, 'p'));
        writeFile(indexPath(), text);
        QCOMPARE(expectFailure<StateError>(store().createAlbum(QStringLiteral("新专辑"))),
                 QStringLiteral("本地媒体记录已达到大小限制，请先清理不需要的记录"));
        QCOMPARE(readFile(indexPath()), text);
    }

    void damagedLibraryStillLists()
    {
        import(QStringLiteral("A"), QStringLiteral("a.mp3"), "abc");
        json::Document doc = indexDocument();
        // The entry is a reference into doc, so removing the member changes the document
        // serialized below. The result is still well-formed JSON, but the source record lacks a
        // required field.
        json::Value& entry = (*json::member(*json::member(doc, "library"), "sources")).MemberBegin()->value;
        entry.RemoveMember("bytes");
        writeFile(indexPath(), json::serialize(doc));
        // Listing needs the items alone and must not fail over a library entry that it doesn't
        // use.
        QCOMPARE(items().size(), 1);
        QCOMPARE(expectFailure<StateError>(store().library()), kLibraryDamaged);
        QCOMPARE(expectFailure<StateError>(store().createAlbum(QStringLiteral("B"))), kLibraryDamaged);
        QCOMPARE(expectFailure<StateError>(store().importFileResult({}, u"b.mp3"_s, source(u"b.mp3"_s, "x"))), kLibraryDamaged);
        // Saving progress still works and keeps the library part as it was.
        const QByteArray library = json::serialize(*json::member(indexDocument(), "library"));
        const LocalMediaItem item = items().first();
        runTask(store().save(item.copyWith({.positionMs = 5})));
        QCOMPARE(items().first().positionMs(), 5);
        // Both sides are parsed and serialized again, so this compares the content of the library
        // part. A save that rebuilt it from a decoded library would have had to fail or drop the
        // bad entry.
        QCOMPARE(json::serialize(*json::member(indexDocument(), "library")), library);
        QCOMPARE(expectFailure<StateError>(store().library()), kLibraryDamaged);
    }

    void albumListIsCompletedFromItems()
    {
        const QString files = root() + QStringLiteral("/files/");
        auto item = [&](const QString& id, const QString& album) {
            LocalMediaItem::Fields f;
            f.id = id;
            f.title = id;
            f.path = files + id + QStringLiteral(".mp3");
            f.album = album;
            return LocalMediaItem(f).toJson();
        };
        writeFile(indexPath(), R"({"version":1,"items":[)" + item(u"a-1"_s, u"Z"_s) + "," + item(u"a-2"_s, u"B"_s) + ","
                                   + item(u"a-3"_s, u"Z"_s) + R"(],"library":{"albums":["B","Q"]}})");
        // The stored names keep their order, B and then Q, and albums named by items alone follow.
        // Z is on two items but is added once; B is already there.
        QCOMPARE(library().albums(), QStringList({u"B"_s, u"Q"_s, u"Z"_s}));
    }

    void failedOperationDoesNotStopTheChain()
    {
        std::vector<int> finished;
        // The coroutine reads "finished" through this lambda's captures, so the lambda has to
        // outlive its tasks. It is declared before them and therefore destroyed after them.
        auto track = [&](int n, QCoro::Task<void> t) -> QCoro::Task<void> {
            try {
                co_await std::move(t);
            } catch (const StateError&) {
            }
            finished.push_back(n);
        };
        auto t1 = track(1, store().createAlbum(QStringLiteral("A")));
        // A blank name is refused. Placing the failure in the middle shows both that it is
        // reported in its turn and that the third operation still runs.
        auto t2 = track(2, store().createAlbum(QStringLiteral("  ")));
        // Renaming "A" can succeed only after the first task has created it, so the final album
        // list proves the order as well.
        auto t3 = track(3, store().renameAlbum(QStringLiteral("A"), QStringLiteral("B")));
        // The calls return while work is still waiting; otherwise the test would show nothing
        // about queueing.
        QVERIFY(store().pendingOperations() > 0);
        // This read joins the queue behind the three changes, so when it is done each of them has
        // ended.
        const LocalMediaLibrary lib = library();
        QCOMPARE(finished, std::vector<int>({1, 2, 3}));
        QCOMPARE(lib.albums(), QStringList{QStringLiteral("B")});
        runTask(std::move(t1));
        runTask(std::move(t2));
        runTask(std::move(t3));
    }

    // --- save and the library record

    void saveReplacesTheItem()
    {
        const LocalMediaItem a = import(QString(), QStringLiteral("a.mp3"), "aaa",
                                        {.subtitles = {LocalSubtitle(0, 10, u"one"_s), LocalSubtitle(10, 20, u"two"_s)}});
        const LocalMediaItem b = import(QString(), QStringLiteral("b.mp3"), "bbb");
        // The item has two subtitles, so valid indexes are 0 and 1. Saving drops the rest:
        // mastered {1, 7} becomes {1}, and of the notes for 9 and 0 just 0 remains.
        runTask(store().save(a.copyWith({.album = QStringLiteral("新"), .positionMs = 15, .mastered = LocalCueSet{1, 7},
                                         .notes = LocalCueTexts{{9, u"x"_s}, {0, u"y"_s}}})));
        const QList<LocalMediaItem> stored = items();
        QCOMPARE(stored.size(), 2);
        // A saved item keeps its place in the list; being changed last doesn't move it to the
        // front.
        QCOMPARE(stored[0].id(), b.id());
        QCOMPARE(stored[1].positionMs(), 15);
        QCOMPARE(stored[1].mastered(), LocalCueSet{1});
        QCOMPARE(stored[1].notes().keys(), QList<int>{0});
        QVERIFY(library().albums().contains(QStringLiteral("新")));
    }

    void reusedRecordsWriteWhatAFullReadWrites()
    {
        const LocalMediaItem a = import(QStringLiteral("A"), QStringLiteral("a.mp3"), "aaa",
                                        {.subtitles = {LocalSubtitle(0, 10, u"one"_s, u"一"_s), LocalSubtitle(10, 20, u"two \"2\""_s)}});
        const LocalMediaItem b = import(QStringLiteral("B"), QStringLiteral("b.mp4"), "bbb",
                                        {.subtitles = {LocalSubtitle(5, 9, u"three"_s)}});
        // Fills b with values that are easy to encode differently, a line break, a fraction and an
        // index of zero, before its record is carried over unchanged by the save of a.
        runTask(store().save(b.copyWith({.notes = LocalCueTexts{{0, u"备注\n"_s}}, .speed = 1.25, .selectedSubtitle = 0})));
        const QByteArray start = readFile(indexPath());
        // This store wrote the index last, so it reuses b's record; a fresh store encodes it again.
        const LocalMediaItem changed = a.copyWith({.album = QStringLiteral("C"), .positionMs = 7, .mastered = LocalCueSet{1},
                                                   .history = LocalCueHistories{{0, LocalSentenceHistory(1, 2, 0, 5)}}});
        runTask(store().save(changed));
        const QByteArray reused = readFile(indexPath());
        // Puts the index back to the state before the save, so both stores make the same change
        // from the same starting text.
        writeFile(indexPath(), start);
        LocalMediaStore fresh(dataDir());
        runTask(fresh.save(changed));
        // Compared as bytes, not as items: reusing a stored record must not even change spacing,
        // key order or number format.
        QCOMPARE(reused, readFile(indexPath()));
        QVERIFY(reused.contains(R"("speed":1.25)"));
        // Items read from the remembered records are the items a full read finds.
        LocalMediaStore other(dataDir());
        const QList<LocalMediaItem> listed = items();
        QVERIFY(listed == runTask(other.list()));
        QCOMPARE(listed[1].history().value(0).attempts(), 1);
    }

    void textInOwnLayoutIsReadAsAFullReadReadsIt()
    {
        // Strings with braces, brackets, quotes and backslashes: the record bounds are found
        // outside strings only.
        const LocalMediaItem a = import(QStringLiteral("A"), QStringLiteral("a.mp3"), "aaa",
                                        {.subtitles = {LocalSubtitle(0, 10, u"}]{[\"\\"_s, u"\\\""_s)}});
        const LocalMediaItem b = import(QStringLiteral("B}"), QStringLiteral("b.mp4"), "bbb");
        // The title is a backslash, a quote and a brace after the "x". Once encoded, both first
        // characters are escaped, so a scan that misjudged an escape would take the brace for the
        // end of the record.
        runTask(store().save(a.copyWith({.title = QStringLiteral("x\\\"}"), .positionMs = 4})));
        const QByteArray text = readFile(indexPath());
        // The same text laid out otherwise is read as one document.
        writeFile(indexPath(), QByteArray(text).replace(R"({"version":1,)", R"({"version":1 ,)"));
        // The temporary store lives until the end of the full expression, and runTask finishes
        // within it, so the task never outlasts its store.
        const QList<LocalMediaItem> whole = runTask(LocalMediaStore(dataDir()).list());
        writeFile(indexPath(), text);
        // A new store remembers nothing, so the next read has to find the records in the file text
        // itself.
        startStore();
        QVERIFY(items() == whole);
        QCOMPARE(whole[1].title(), QStringLiteral("x\\\"}"));
        QCOMPARE(library().albums(), runTask(LocalMediaStore(dataDir()).library()).albums());
        // What the read remembered is checked against the file again, as a written text is.
        writeFile(indexPath(), QByteArray(text).replace(R"("title":"b")", R"("title":"z")"));
        // The edit keeps the length of the file, so a store that compared sizes would go on
        // returning the old title "b".
        QCOMPARE(items()[0].title(), QStringLiteral("z"));
    }

    void savesChangingTheRememberedTextWriteWhatAFullReadWrites()
    {
        const LocalMediaItem a = import(QStringLiteral("A"), QStringLiteral("a.mp3"), "aaa");
        const LocalMediaItem b = import(QStringLiteral("B"), QStringLiteral("b.mp3"), "bbb",
                                        {.subtitles = {LocalSubtitle(0, 10, u"one"_s), LocalSubtitle(10, 20, u"two"_s)}});
        const LocalMediaItem c = import(QStringLiteral("C"), QStringLiteral("c.mp3"), "ccc");
        // The middle record grows past the end of the old text, shrinks, keeps its length and
        // moves to a new album; then the first and the last change.
        const QList<LocalMediaItem> edits = {
            b.copyWith({.notes = LocalCueTexts{{0, QString(3000, u'长')}}}), b.copyWith({.positionMs = 1}),
            b.copyWith({.positionMs = 2}), b.copyWith({.album = QStringLiteral("新专辑")}),
            a.copyWith({.positionMs = 70000}), c.copyWith({.mastered = LocalCueSet{}, .speed = 0.75})};
        // Each edit starts from the item as imported and replaces the whole record. The second one
        // therefore drops the 3000-character note of the first, 9000 bytes in UTF-8, and the
        // record shrinks again.
        for (const LocalMediaItem& edit : edits) {
            const QByteArray before = readFile(indexPath());
            runTask(store().save(edit));
            const QByteArray saved = readFile(indexPath());
            // From the same text laid out otherwise, a store decodes every item and writes anew.
            writeFile(indexPath(), QByteArray(before).replace(R"({"version":1,)", R"({"version":1 ,)"));
            runTask(LocalMediaStore(dataDir()).save(edit));
            // Equality matters for the next round too: the other store wrote last, but with the
            // same bytes, so the text remembered by the main store still matches the file and its
            // next save works on that text.
            QCOMPARE(saved, readFile(indexPath()));
        }
        const QList<LocalMediaItem> listed = items();
        QCOMPARE(listed.size(), 3);
        QVERIFY(listed == runTask(LocalMediaStore(dataDir()).list()));
        QVERIFY(library().albums().contains(QStringLiteral("新专辑")));
    }

    void failedSaveKeepsOldIndex()
    {
        const LocalMediaItem a = import(QString(), QStringLiteral("a.mp3"), "aaa");
        const LocalMediaItem b = import(QString(), QStringLiteral("b.mp3"), "bbb");
        const QByteArray before = readFile(indexPath());
        {
            FailingWrites failing(m_writeFaults);
            QCOMPARE(expectFailure<StateError>(store().save(a.copyWith({.positionMs = 5}))), kFileAccess);
        }
        QCOMPARE(readFile(indexPath()), before);
        // Index 1 is a, the older import. Its position is still 0, so the refused save isn't
        // visible to later reads.
        QCOMPARE(items().value(1).positionMs(), 0);
        runTask(store().save(b.copyWith({.positionMs = 6})));
        const QList<LocalMediaItem> stored = items();
        QCOMPARE(stored.value(0).positionMs(), 6);
        // Saving b writes the complete index. Had the failed edit of a been kept in memory, it
        // would have reached the disk along with this write.
        QCOMPARE(stored.value(1).positionMs(), 0);
    }

    void indexChangedByAnotherWriterIsReadAgain()
    {
        const LocalMediaItem a = import(QString(), QStringLiteral("a.mp3"), "aaa");
        const LocalMediaItem b = import(QString(), QStringLiteral("b.mp3"), "bbb");
        // Same length, so only the contents tell the change.
        QByteArray text = readFile(indexPath());
        // Makes sure the replacement below really changes something; a missing match would leave
        // the file as it was and the test would prove nothing.
        QVERIFY(text.contains(R"("title":"a")"));
        writeFile(indexPath(), text.replace(R"("title":"a")", R"("title":"z")"));
        runTask(store().save(b.copyWith({.positionMs = 3})));
        const QList<LocalMediaItem> stored = items();
        QCOMPARE(stored[1].id(), a.id());
        // The save of b must start from the file as it is now. Writing from the remembered text
        // would have turned the other writer's "z" back into "a".
        QCOMPARE(stored[1].title(), QStringLiteral("z"));
        QCOMPARE(stored[0].positionMs(), 3);
    }

    void saveOfRemovedItemDoesNothing()
    {
        const LocalMediaItem a = import(QString(), QStringLiteral("a.mp3"), "aaa");
        runTask(store().remove(a.id()));
        const QByteArray before = readFile(indexPath());
        // A player may still hold a copy of an item that was removed meanwhile. Saving it is no
        // error, but it must not bring the record back or touch the index.
        runTask(store().save(a.copyWith({.positionMs = 9})));
        QCOMPARE(readFile(indexPath()), before);
    }

    void updateEditsTheItemAsStoredNow()
    {
        const LocalMediaItem a = import(QString(), QStringLiteral("a.mp3"), "aaa",
                                        {.subtitles = {LocalSubtitle(0, 10, u"one"_s), LocalSubtitle(10, 20, u"two"_s)}});
        // Progress saved after a caller took its copy; the edit is applied on top of it.
        auto progress = store().save(a.copyWith({.positionMs = 15, .mastered = LocalCueSet{1}}));
        // The callback gets the record as it stands when the update's turn comes, after the queued
        // save. Saving a renamed copy of "a" instead would have put the position back to 0 and
        // lost the mastered sentence.
        auto rename = store().update(a.id(), [](const LocalMediaItem& current) {
            return current.copyWith({.title = QStringLiteral("新名")});
        });
        runTask(std::move(progress));
        const std::optional<LocalMediaItem> saved = runTask(std::move(rename));
        QVERIFY(saved);
        const LocalMediaItem stored = items().value(0);
        QCOMPARE(stored.title(), QStringLiteral("新名"));
        QCOMPARE(stored.positionMs(), 15);
        QCOMPARE(stored.mastered(), LocalCueSet{1});

        // A refused edit writes nothing; a vanished item gives none.
        const QByteArray before = readFile(indexPath());
        // What the callback throws reaches the caller unchanged, so an edit can refuse with a
        // message of its own.
        QCOMPARE(expectFailure<StateError>(store().update(a.id(), [](const LocalMediaItem&) -> LocalMediaItem {
                     throw StateError(QStringLiteral("请先添加原文字幕"));
                 })),
                 QStringLiteral("请先添加原文字幕"));
        QCOMPARE(readFile(indexPath()), before);
        runTask(store().remove(a.id()));
        // The result is empty instead of a failure, so callers have to test the optional before
        // they use it.
        QVERIFY(!runTask(store().update(a.id(), [](const LocalMediaItem& current) { return current; })));
    }

    // "change" picks the field that is altered and "kind" the exception type: StateError for a
    // conflict with the stored item, FormatError for a record that is invalid in itself.
    void saveFailures_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("video flipped") << 0 << "state" << "本地媒体文件路径不能更改，请重新导入";
        QTest::newRow("path elsewhere") << 1 << "format" << "本地媒体存储路径无效";
        // The ".mkv" path is well formed, inside "files" and named after the id. It is refused
        // because it isn't the path stored for this item.
        QTest::newRow("other managed path") << 2 << "state" << "本地媒体文件路径不能更改，请重新导入";
        QTest::newRow("blank title at the call") << 3 << "format" << "本地媒体记录无效";
    }
    void saveFailures()
    {
        QFETCH(int, change);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const LocalMediaItem a = import(QString(), QStringLiteral("a.mp4"), "aaa");
        LocalMediaItem::Fields f = a.fields();
        if (change == 0)
            f.video = false;
        else if (change == 1)
            f.path = m_dir->path() + QStringLiteral("/") + a.id() + QStringLiteral(".mp4");
        else if (change == 2)
            f.path = root() + QStringLiteral("/files/") + a.id() + QStringLiteral(".mkv");
        else
            f.title = QStringLiteral(" ");
        const QByteArray before = readFile(indexPath());
        auto task = store().save(LocalMediaItem(f));
        // An invalid record is found at the call, before anything is queued. The error isn't
        // thrown there, though: it waits in the returned task and appears when that is awaited.
        if (change == 3)
            QCOMPARE(store().pendingOperations(), 0);
        // The expected type is a template argument and can't come from the table, so each kind
        // needs its own branch.
        if (kind == QLatin1String("format"))
            QCOMPARE(expectFailure<FormatError>(std::move(task)), message);
        else
            QCOMPARE(expectFailure<StateError>(std::move(task)), message);
        QCOMPARE(readFile(indexPath()), before);
    }

    void preferencesAndDirectories()
    {
        runTask(store().savePreferences(LocalLibraryPreferences(LocalMediaSort::name, LocalAlbumSort::progress, true, false)));
        QCOMPARE(library().preferences(), LocalLibraryPreferences(LocalMediaSort::name, LocalAlbumSort::progress, true, false));
        // The directory has to be an absolute path; "music" would depend on the working directory.
        QCOMPARE(expectFailure<StateError>(store().rememberDirectory(LocalScanDirectory(u"music"_s, u"A"_s, false))),
                 QStringLiteral("请选择有效目录"));
        runTask(store().rememberDirectory(LocalScanDirectory(u"/m/a"_s, u"A"_s, false)));
        runTask(store().rememberDirectory(LocalScanDirectory(u"/m/b"_s, u"B"_s, false)));
        // Directories are identified by path. Remembering "/m/a" again replaces its entry and
        // moves it to the end, so "/m/b" now comes first.
        runTask(store().rememberDirectory(LocalScanDirectory(u"/m/a"_s, u"C"_s, true)));
        QCOMPARE(library().directories(),
                 QList<LocalScanDirectory>({LocalScanDirectory(u"/m/b"_s, u"B"_s, false), LocalScanDirectory(u"/m/a"_s, u"C"_s, true)}));
        // Changing the directories rewrites the library part and must carry the preferences along.
        QCOMPARE(library().preferences().mediaSort(), LocalMediaSort::name);
    }

    // --- albums

    void createAlbum()
    {
        // Trimming covers the ideographic space U+3000 as well as plain blanks. The second call
        // then names the same album and succeeds without adding another entry.
        runTask(store().createAlbum(QStringLiteral("  周末听力 \u3000")));
        runTask(store().createAlbum(QStringLiteral("周末听力")));
        runTask(store().createAlbum(QString(120, QChar(u'长'))));
        QCOMPARE(library().albums(), QStringList({QStringLiteral("周末听力"), QString(120, QChar(u'长'))}));
        // The limit is inclusive: 120 characters pass above and 121 fail. The last name is given
        // its length of 3, since it would otherwise end at the NUL and become a valid "a".
        for (const QString& bad : {QString(121, QChar(u'长')), QStringLiteral(" \t"), QString::fromUtf16(u"a\0b", 3)})
            QCOMPARE(expectFailure<StateError>(store().createAlbum(bad)), QStringLiteral("专辑名称不能为空且不能超过 120 个字符"));
    }

    void renameAlbum()
    {
        const LocalMediaItem a = import(QStringLiteral("A"), QStringLiteral("a.mp3"), "aaa");
        import(QStringLiteral("Other"), QStringLiteral("b.mp3"), "bbb");
        runTask(store().createAlbum(QStringLiteral("Z")));
        runTask(store().rememberDirectory(LocalScanDirectory(u"/m/a"_s, u"A"_s, true)));
        {
            FailingWrites failing(m_writeFaults); // renaming to its own name writes nothing
            runTask(store().renameAlbum(QStringLiteral("A"), QStringLiteral(" A ")));
        }
        QCOMPARE(expectFailure<StateError>(store().renameAlbum(u"A"_s, u"Z"_s)), QStringLiteral("已有同名专辑，请先选择其他名称"));
        QCOMPARE(expectFailure<StateError>(store().renameAlbum(u"Nope"_s, u"New"_s)), QStringLiteral("专辑不存在，请刷新后重试"));
        // The old name is looked up exactly as given, while the new one is trimmed: " A" finds
        // nothing, but " A " as a new name means "A".
        QCOMPARE(expectFailure<StateError>(store().renameAlbum(u" A"_s, u"New"_s)), QStringLiteral("专辑不存在，请刷新后重试"));
        runTask(store().renameAlbum(QStringLiteral("A"), QStringLiteral(" 新名 ")));
        const LocalMediaLibrary lib = library();
        // The renamed album keeps its place in front instead of moving to the end, and its
        // remembered directory and its items follow the new name.
        QCOMPARE(lib.albums(), QStringList({u"新名"_s, u"Other"_s, u"Z"_s}));
        QCOMPARE(lib.directories(), QList<LocalScanDirectory>{LocalScanDirectory(u"/m/a"_s, u"新名"_s, true)});
        QCOMPARE(items()[1].id(), a.id());
        QCOMPARE(items()[1].album(), QStringLiteral("新名"));
        QCOMPARE(items()[0].album(), QStringLiteral("Other"));
    }

    void deleteAlbumKeepingMedia()
    {
        const LocalMediaItem a = import(QStringLiteral("A"), QStringLiteral("a.mp3"), "aaa");
        runTask(store().rememberDirectory(LocalScanDirectory(u"/m/a"_s, u"A"_s, false)));
        runTask(store().rememberDirectory(LocalScanDirectory(u"/m/b"_s, u"B"_s, false)));
        // With false the items move to "默认专辑", which is created when needed, and their files and
        // source records stay. The directory remembered for the album goes, as it would otherwise
        // feed an album that no longer exists.
        runTask(store().deleteAlbum(QStringLiteral("A"), false));
        const LocalMediaLibrary lib = library();
        QCOMPARE(lib.albums(), QStringList({QStringLiteral("默认专辑")}));
        QCOMPARE(lib.directories(), QList<LocalScanDirectory>{LocalScanDirectory(u"/m/b"_s, u"B"_s, false)});
        QCOMPARE(lib.sources().keys(), QStringList{a.id()});
        QCOMPARE(items().first().album(), QStringLiteral("默认专辑"));
        QVERIFY(QFile::exists(a.path()));
        // The default album can't hand its media on to itself, so deleting it while keeping them
        // is refused; the next test deletes it together with its copies.
        QCOMPARE(expectFailure<StateError>(store().deleteAlbum(QStringLiteral("默认专辑"), false)),
                 QStringLiteral("默认专辑仍有媒体，请先移动媒体或明确选择移除副本"));
    }

    void deleteAlbumRemovingCopies()
    {
        const LocalMediaItem a = import(QString(), QStringLiteral("a.mp4"), "aaa");
        const LocalMediaItem b = import(QStringLiteral("B"), QStringLiteral("b.mp4"), "bbb");
        const QString shot = runTask(store().saveScreenshot(a.id(), "jpeg"));
        const QString otherShot = runTask(store().saveScreenshot(b.id(), "jpeg"));
        runTask(store().deleteAlbum(QStringLiteral("默认专辑"), true));
        QCOMPARE(items().size(), 1);
        QCOMPARE(items().first().id(), b.id());
        const LocalMediaLibrary lib = library();
        QCOMPARE(lib.sources().keys(), QStringList{b.id()});
        // The default album gets no special treatment once it is empty: it leaves the list like
        // any other.
        QCOMPARE(lib.albums(), QStringList{QStringLiteral("B")});
        QVERIFY(!QFile::exists(a.path()));
        QVERIFY(QFile::exists(b.path()));
        QVERIFY(!runTask(store().readScreenshot(shot)));
        QVERIFY(runTask(store().readScreenshot(otherShot)));
    }

    void moveMany()
    {
        const LocalMediaItem a = import(QString(), QStringLiteral("a.mp3"), "aaa");
        const LocalMediaItem b = import(QString(), QStringLiteral("b.mp3"), "bbb");
        // Unknown ids are skipped without an error, but the target album is created all the same,
        // under its trimmed name.
        runTask(store().moveMany({QStringLiteral("nothing")}, QStringLiteral(" Only ")));
        QCOMPARE(library().albums(), QStringList({QStringLiteral("默认专辑"), QStringLiteral("Only")}));
        runTask(store().moveMany({a.id(), b.id()}, QStringLiteral("X")));
        // Moving the last items out doesn't remove the album they came from.
        QCOMPARE(library().albums(), QStringList({QStringLiteral("默认专辑"), QStringLiteral("Only"), QStringLiteral("X")}));
        QCOMPARE(items()[0].album(), QStringLiteral("X"));
        QCOMPARE(items()[0].id(), b.id());
        QCOMPARE(expectFailure<StateError>(store().moveMany({a.id()}, QString())), QStringLiteral("专辑名称不能为空且不能超过 120 个字符"));
    }

    // --- removal

    void removeManyDeletesCopiesAndScreenshots()
    {
        const LocalMediaItem a = import(QStringLiteral("A"), QStringLiteral("a.mp4"), "aaa");
        const LocalMediaItem b = import(QStringLiteral("A"), QStringLiteral("b.mp4"), "bbb");
        runTask(store().saveScreenshot(a.id(), "jpeg"));
        const QString shots = root() + QStringLiteral("/screenshots/");
        // Stands for a screenshot whose write was interrupted. It begins with a's id, so it goes
        // with a although its name doesn't end in ".jpg".
        writeFile(shots + a.id() + QStringLiteral("-1-2.jpg.next"), "left over");
        writeFile(shots + b.id() + QStringLiteral("-1-2.jpg"), "keep");
        runTask(store().removeMany({a.id(), QStringLiteral("unknown")}));
        QCOMPARE(items().size(), 1);
        QVERIFY(!QFile::exists(a.path()));
        QCOMPARE(QDir(shots).entryList(QDir::Files), QStringList{b.id() + QStringLiteral("-1-2.jpg")});
        const LocalMediaLibrary lib = library();
        QCOMPARE(lib.sources().keys(), QStringList{b.id()});
        QCOMPARE(lib.albums(), QStringList{QStringLiteral("A")});
    }

    // The index is written first and the files are deleted after that. In the other order a failed
    // write would leave an index that names copies already gone.
    void copiesGoOnlyAfterTheIndexIsWritten()
    {
        const LocalMediaItem a = import(QStringLiteral("A"), QStringLiteral("a.mp4"), "aaa");
        const QString shot = runTask(store().saveScreenshot(a.id(), "jpeg"));
        {
            FailingWrites failing(m_writeFaults);
            QCOMPARE(expectFailure<StateError>(store().remove(a.id())), kFileAccess);
            QCOMPARE(expectFailure<StateError>(store().deleteAlbum(QStringLiteral("A"), true)), kFileAccess);
        }
        QVERIFY(QFile::exists(a.path()));
        QVERIFY(runTask(store().readScreenshot(shot)));
        QCOMPARE(items().size(), 1);
    }

    // --- import

    void importMakesACopy()
    {
        const QString path = source(QStringLiteral("clip.MP4"), "video bytes");
        const QDateTime modified = QDateTime::fromMSecsSinceEpoch(1700000000000);
        {
            // ReadWrite keeps the contents; WriteOnly on its own would truncate the file before
            // its time is set.
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
        }
        const QString link = m_dir->path() + QStringLiteral("/link.mp4");
        QVERIFY(QFile::link(path, link));
        // The blank album becomes the default one. From the name, everything up to the last
        // backslash is cut and the rest trimmed, which leaves "clip.MP4": title "clip", and
        // extension "mp4" in lower case for the copy.
        const LocalImportOutcome outcome = runTask(store().importFileResult(
            QStringLiteral(" "), QStringLiteral("C:\\videos\\ clip.MP4 "), link,
            {.subtitles = {LocalSubtitle(0, 500, QStringLiteral("Hi"), QStringLiteral("嗨"))}}));
        QVERIFY(outcome.imported);
        const LocalMediaItem item = outcome.item;
        // The id joins the clock tick in hexadecimal with sixteen further hexadecimal digits, so
        // two imports at the same tick can still get different ids.
        QVERIFY(QRegularExpression(QStringLiteral("\\A5f0000000000-[0-9a-f]{16}\\z")).match(item.id()).hasMatch());
        QCOMPARE(item.title(), QStringLiteral("clip"));
        QCOMPARE(item.album(), QStringLiteral("默认专辑"));
        QCOMPARE(item.path(), root() + QStringLiteral("/files/") + item.id() + QStringLiteral(".mp4"));
        QVERIFY(item.video());
        QCOMPARE(item.subtitles().size(), 1);
        QCOMPARE(readFile(item.path()), QByteArray("video bytes"));
        QCOMPARE(items(), QList<LocalMediaItem>{item});
        const LocalMediaLibrary lib = library();
        QCOMPARE(lib.albums(), QStringList{QStringLiteral("默认专辑")});
        const LocalImportSource* src = lib.sources().find(item.id());
        QVERIFY(src);
        // The import went through a link, but the file behind it is recorded, so one source gives
        // one path whichever way it was reached.
        QCOMPARE(src->path(), QFileInfo(path).canonicalFilePath());
        QCOMPARE(src->name(), QStringLiteral("clip.MP4"));
        QCOMPARE(src->bytes(), 11);
        QCOMPARE(src->modifiedMs(), modified.toMSecsSinceEpoch());
        // The division rounds down: 104453604638721 / 1000 gives 104453604638, and the tick before
        // it gives the same. The check thus fixes the unit, not the number of clock calls.
        QCOMPARE(src->importedMs(), 0x5f0000000001 / 1000);
        // A new import goes first.
        const LocalMediaItem second = import(QStringLiteral("B"), QStringLiteral("song.flac"), "audio");
        QVERIFY(!second.video());
        QCOMPARE(items().first().id(), second.id());
    }

    void importNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("extension");
        QTest::newRow("upper case") << "clip.MP4" << "clip" << "mp4";
        // The dot at the start still marks the extension, but the title keeps the full name,
        // because it would otherwise be empty.
        QTest::newRow("leading dot only") << ".mp3" << ".mp3" << "mp3";
        QTest::newRow("two dots") << "a.b.ogg" << "a.b" << "ogg";
        QTest::newRow("path in name") << "dir/sub/x.ts" << "x" << "ts";
    }
    void importNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QString, extension);
        // The source file is called "media" and has no extension, so title and type must come from
        // the given name, not from the path.
        const LocalImportOutcome outcome = runTask(store().importFileResult({}, name, source(u"media"_s, "m")));
        QCOMPARE(outcome.item.title(), title);
        QVERIFY(outcome.item.path().endsWith(QLatin1Char('.') + extension));
    }

    void importFailures_data()
    {
        QTest::addColumn<QString>("album");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path"); // relative to the test directory unless absolute
        QTest::addColumn<QString>("message");
        QTest::newRow("relative path") << "" << "a.mp3" << "!relative/a.mp3" << "请选择有效的本地媒体文件";
        // The "@" is turned into a NUL character by the test. A path cut off there would name
        // another file than the one that was passed.
        QTest::newRow("nul in path") << "" << "a.mp3" << "src/a@.mp3" << "请选择有效的本地媒体文件";
        QTest::newRow("not media") << "" << "notes.txt" << "src/a.mp3" << "暂不支持此媒体格式，请选择常用音频或视频文件";
        QTest::newRow("no extension") << "" << "clip" << "src/a.mp3" << "暂不支持此媒体格式，请选择常用音频或视频文件";
        QTest::newRow("missing") << "" << "b.mp3" << "src/none.mp3" << "媒体文件不存在或内容为空，请重新选择";
        QTest::newRow("empty") << "" << "e.mp3" << "src/empty.mp3" << "媒体文件不存在或内容为空，请重新选择";
        QTest::newRow("directory") << "" << "d.mp3" << "src" << "媒体文件不存在或内容为空，请重新选择";
        QTest::newRow("long album") << QString(121, u'a') << "a.mp3" << "src/a.mp3" << "专辑名称不能为空且不能超过 120 个字符";
        // Album, type and path are all invalid, and the album's message is expected, so this row
        // fixes the order of the checks.
        QTest::newRow("album before path") << QString(121, u'a') << "a.txt" << "!x" << "专辑名称不能为空且不能超过 120 个字符";
    }
    void importFailures()
    {
        QFETCH(QString, album);
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(QString, message);
        // Both files exist in each row, so a row fails for its own fault and not for a missing
        // source.
        source(QStringLiteral("a.mp3"), "abc");
        source(QStringLiteral("empty.mp3"), "");
        QString full = path.startsWith(u'!') ? path.mid(1) : m_dir->path() + u'/' + path;
        full.replace(QLatin1Char('@'), QChar(0));
        QCOMPARE(expectFailure<StateError>(store().importFileResult(album, name, full)), message);
        QVERIFY(items().isEmpty());
        // A refused import must leave neither a copy nor a partial file behind.
        QVERIFY(QDir(root() + QStringLiteral("/files")).isEmpty());
    }

    void importWithBadCueFails()
    {
        // A subtitle from 5 to 5 lasts no time. Building it is allowed and the import refuses it,
        // with FormatError, since the record itself is invalid.
        QCOMPARE(expectFailure<FormatError>(store().importFileResult(
                     {}, u"a.mp3"_s, source(u"a.mp3"_s, "abc"), {.subtitles = {LocalSubtitle(5, 5, QStringLiteral("x"))}})),
                 QStringLiteral("本地字幕记录无效"));
        QVERIFY(QDir(root() + QStringLiteral("/files")).isEmpty());
    }

    void duplicateByContent()
    {
        const LocalMediaItem first = import(QStringLiteral("A"), QStringLiteral("a.mp3"), "same bytes");
        import(QStringLiteral("A"), QStringLiteral("other.mp3"), "same bytez"); // same length, other bytes
        const LocalImportOutcome again = runTask(store().importFileResult(QStringLiteral("B"), u"renamed.mp3"_s, source(u"renamed.mp3"_s, "same bytes")));
        QVERIFY(!again.imported);
        // The stored item comes back as it is: neither the new name nor album "B" is applied to
        // it, and no album is created for the attempt.
        QCOMPARE(again.item, first);
        QCOMPARE(QDir(root() + QStringLiteral("/files")).entryList(QDir::Files).size(), 2);
        QVERIFY(!library().albums().contains(QStringLiteral("B")));
        // With a legacy key no content check is made: a second copy appears.
        const LocalImportOutcome legacy = runTask(store().importFileResult(
            QStringLiteral("A"), u"a.mp3"_s, source(u"a.mp3"_s, "same bytes"), {.legacySourceKey = QStringLiteral("old:1")}));
        QVERIFY(legacy.imported);
        QVERIFY(legacy.item.id() != first.id());
        QCOMPARE(QDir(root() + QStringLiteral("/files")).entryList(QDir::Files).size(), 3);
    }

    void legacyKeyShortcut()
    {
        const QString path = source(QStringLiteral("a.mp3"), "abc");
        int restores = 0;
        // Captures by reference, which works because each runTask ends before the test leaves the
        // scope of "restores".
        auto restore = [&](const LocalMediaItem& item) {
            ++restores;
            // The blanks around the album are there to show that a restored name is trimmed like
            // one that is typed in.
            return item.copyWith({.album = QStringLiteral(" 旧专辑 "), .legacySourceKey = QStringLiteral("old:1")});
        };
        const LocalMediaItem first = runTask(store().importLegacy(QStringLiteral("A"), u"a.mp3"_s, path, restore, QStringLiteral("old:1")));
        QCOMPARE(first.album(), QStringLiteral("旧专辑"));
        QCOMPARE(first.legacySourceKey(), QStringLiteral("old:1"));
        QCOMPARE(library().legacyImports().value(QStringLiteral("old:1")), first.id());
        QVERIFY(library().albums().contains(QStringLiteral("旧专辑")));
        // The key maps to a stored item: that item comes back, even for another file.
        const LocalMediaItem again = runTask(store().importLegacy(QStringLiteral("A"), u"x.mp3"_s, source(u"x.mp3"_s, "other"), restore, QStringLiteral("old:1")));
        QCOMPARE(again, first);
        // The shortcut returns before the callback is used, so progress made since the first
        // import isn't overwritten with old data.
        QCOMPARE(restores, 1);
        // Once the item is gone the key imports anew and is mapped to the new id.
        runTask(store().remove(first.id()));
        const LocalMediaItem fresh = runTask(store().importLegacy(QStringLiteral("A"), u"a.mp3"_s, path, restore, QStringLiteral("old:1")));
        QVERIFY(fresh.id() != first.id());
        QCOMPARE(library().legacyImports().value(QStringLiteral("old:1")), fresh.id());
        // The new id replaces the old one under the same key; the removed item leaves no second
        // entry.
        QCOMPARE(library().legacyImports().size(), 1);
    }

    void restoreMustKeepIdAndPath_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("other managed id") << 0 << "state" << "旧版媒体恢复路径无效";
        QTest::newRow("unmanaged path") << 1 << "format" << "本地媒体存储路径无效";
        QTest::newRow("blank album") << 2 << "state" << "专辑名称不能为空且不能超过 120 个字符";
        QTest::newRow("invalid cue") << 3 << "format" << "本地字幕记录无效";
    }
    // The callback runs on an item whose copy is already made, so each refusal must also take that
    // copy away again. The checks at the end look for this.
    void restoreMustKeepIdAndPath()
    {
        QFETCH(int, change);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        auto restore = [&](const LocalMediaItem& item) {
            LocalMediaItem::Fields f = item.fields();
            if (change == 0) {
                // Id and path fit each other and would pass as a record of their own. They are
                // refused because the copy was stored under a different id.
                f.id = QStringLiteral("abc");
                f.path = root() + QStringLiteral("/files/abc.mp3");
            } else if (change == 1) {
                f.path = QStringLiteral("/tmp/x.mp3");
            } else if (change == 2) {
                // A blank album means the default one in an import request, but in a restored item
                // it is an error.
                f.album = QStringLiteral(" ");
            } else {
                f.subtitles = {LocalSubtitle(3, 1, QStringLiteral("x"))};
            }
            return LocalMediaItem(f);
        };
        auto task = store().importLegacy(QStringLiteral("A"), u"a.mp3"_s, source(u"a.mp3"_s, "abc"), restore, QStringLiteral("k"));
        if (kind == QLatin1String("format"))
            QCOMPARE(expectFailure<FormatError>(std::move(task)), message);
        else
            QCOMPARE(expectFailure<StateError>(std::move(task)), message);
        QVERIFY(items().isEmpty());
        QVERIFY(QDir(root() + QStringLiteral("/files")).isEmpty());
    }

    void importFilesNamesABatchInOneIndexWrite()
    {
        const LocalMediaItem kept = import(QString(), QStringLiteral("kept.mp3"), "kept");
        // Held by shared pointer because the predicate stays in m_writeFaults after this test has
        // returned.
        auto writes = std::make_shared<std::atomic<int>>(0);
        m_writeFaults.set([writes](atomic_file::Step step) {
            // Each atomic write opens its file once, so counting this step counts writes. The two
            // copies don't show up in it, and returning false lets the writes go on.
            if (step == atomic_file::Step::open)
                ++*writes;
            return false;
        });
        const QList<LocalImportRequest> requests{
            {QStringLiteral("A"), QStringLiteral("a.mp3"), source(QStringLiteral("a.mp3"), "aaa"), {}},
            {QStringLiteral("B"), QStringLiteral("b.mp4"), source(QStringLiteral("b.mp4"), "bbb"),
             {LocalSubtitle(0, 500, QStringLiteral("Hi"), QString())}},
            // The same bytes as a file earlier in the batch, and as a stored copy.
            {QStringLiteral("A"), QStringLiteral("again.mp3"), source(QStringLiteral("again.mp3"), "aaa"), {}},
            {QStringLiteral("A"), QStringLiteral("old.mp3"), source(QStringLiteral("old.mp3"), "kept"), {}},
            {QStringLiteral("A"), QStringLiteral("gone.mp3"), m_dir->path() + QStringLiteral("/src/none.mp3"), {}},
        };
        // The time limit is far beyond what five small files need, so it can't cut the batch
        // short.
        const QList<LocalImportAttempt> attempts = runTask(store().importFiles(requests, std::chrono::hours(1)));
        QCOMPARE(writes->load(), 1);
        QCOMPARE(attempts.size(), requests.size());
        QVERIFY(attempts[0].outcome && attempts[0].outcome->imported);
        QVERIFY(attempts[1].outcome && attempts[1].outcome->imported);
        const LocalMediaItem a = attempts[0].outcome->item;
        const LocalMediaItem b = attempts[1].outcome->item;
        // The first file isn't in the index yet when its twin is examined, so duplicates have to
        // be looked for among the earlier files of the batch too.
        QVERIFY(attempts[2].outcome && !attempts[2].outcome->imported);
        QCOMPARE(attempts[2].outcome->item.id(), a.id());
        QVERIFY(attempts[3].outcome && !attempts[3].outcome->imported);
        QCOMPARE(attempts[3].outcome->item.id(), kept.id());
        // A missing source fails its own attempt alone; the files before it are still imported and
        // the batch task itself succeeds.
        QVERIFY(!attempts[4].outcome);
        QCOMPARE(failureMessage(attempts[4].failure), QStringLiteral("媒体文件不存在或内容为空，请重新选择"));
        // As single imports leave them: newest first, each copy whole, each source recorded.
        QCOMPARE(items(), (QList<LocalMediaItem>{b, a, kept}));
        QCOMPARE(readFile(a.path()), QByteArray("aaa"));
        QCOMPARE(readFile(b.path()), QByteArray("bbb"));
        QCOMPARE(b.subtitles().size(), 1);
        const LocalMediaLibrary lib = library();
        QCOMPARE(lib.albums(), (QStringList{QStringLiteral("默认专辑"), QStringLiteral("A"), QStringLiteral("B")}));
        QCOMPARE(lib.sources().find(b.id())->name(), QStringLiteral("b.mp4"));
        // Hidden files are listed as well, so a remaining partial copy would be counted. The three
        // are the earlier copy and the two new ones.
        QCOMPARE(QDir(filesDir()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }

    void importFilesTakesOneFileAtLeastWhenItsTimeIsUp()
    {
        const QList<LocalImportRequest> requests{
            {QString(), QStringLiteral("a.mp3"), source(QStringLiteral("a.mp3"), "aaa"), {}},
            {QString(), QStringLiteral("b.mp3"), source(QStringLiteral("b.mp3"), "bbb"), {}},
        };
        const QList<LocalImportAttempt> attempts = runTask(store().importFiles(requests, std::chrono::milliseconds(0)));
        // Even a limit of zero gets one file done, so repeated calls make progress. The result is
        // then shorter than the request list, and the caller has to pass the remaining files
        // again.
        QCOMPARE(attempts.size(), 1);
        QVERIFY(attempts[0].outcome && attempts[0].outcome->imported);
        QCOMPARE(items().size(), 1);
    }

    void failedBatchRemovesItsCopies()
    {
        const LocalMediaItem kept = import(QString(), QStringLiteral("kept.mp3"), "kept");
        const QList<LocalImportRequest> requests{
            {QString(), QStringLiteral("a.mp3"), source(QStringLiteral("a.mp3"), "aaa"), {}},
            {QString(), QStringLiteral("b.mp3"), source(QStringLiteral("b.mp3"), "bbb"), {}},
        };
        QList<LocalImportAttempt> attempts;
        {
            FailingWrites failing(m_writeFaults);
            // The batch doesn't throw when its common index write fails; the failure is stored in
            // each attempt whose copy depended on it.
            attempts = runTask(store().importFiles(requests, std::chrono::hours(1)));
        }
        QCOMPARE(attempts.size(), 2);
        for (const LocalImportAttempt& attempt : attempts) {
            QVERIFY(!attempt.outcome);
            QCOMPARE(failureMessage(attempt.failure), kFileAccess);
        }
        // Both copies were complete before the index write failed. They must go, since no index
        // names them, while the earlier copy stays.
        QCOMPARE(QDir(filesDir()).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(kept.path()).fileName()});
        QCOMPARE(items(), QList<LocalMediaItem>{kept});
    }

    void failedImportRemovesItsCopy()
    {
        import(QString(), QStringLiteral("a.mp3"), "aaa");
        {
            FailingWrites failing(m_writeFaults);
            QCOMPARE(expectFailure<StateError>(store().importFileResult({}, u"b.mp3"_s, source(u"b.mp3"_s, "bbb"))), kFileAccess);
        }
        QCOMPARE(QDir(root() + QStringLiteral("/files")).entryList(QDir::Files).size(), 1);
        QCOMPARE(items().size(), 1);
    }

    void firstOperationSweepsUnnamedCopies()
    {
        const LocalMediaItem kept = import(QString(), QStringLiteral("a.mp3"), "aaa");
        const QString outside = m_dir->path() + QStringLiteral("/outside.mp4");
        writeFile(outside, "outside");
        // Closes the store so that the files below appear between two runs; the new store then
        // meets them with its first operation.
        m_store.reset();
        // What an interrupted import leaves, and what is no copy at all.
        writeFile(filesDir() + QStringLiteral("5f0-1.mp4.partial"), "half");
        writeFile(filesDir() + QStringLiteral("5f0-2.mp4"), "whole");
        QVERIFY(QFile::link(outside, filesDir() + QStringLiteral("5f0-3.mp4")));
        QVERIFY(QDir().mkpath(filesDir() + QStringLiteral("sub")));
        startStore();
        QCOMPARE(items().size(), 1);
        // The partial and the unnamed copy are gone. The link stays and so does its target: the
        // sweep takes regular files and leaves links and directories alone.
        QCOMPARE(QDir(filesDir()).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name),
                 QStringList({QStringLiteral("5f0-3.mp4"), QFileInfo(kept.path()).fileName()}));
        QCOMPARE(readFile(kept.path()), QByteArray("aaa"));
        QCOMPARE(readFile(outside), QByteArray("outside"));
        QVERIFY(QFileInfo(filesDir() + QStringLiteral("sub")).isDir());
        // Only the first operation sweeps: a later file is not this run's business.
        writeFile(filesDir() + QStringLiteral("5f0-4.mp4"), "later");
        runTask(store().createAlbum(QStringLiteral("B")));
        QVERIFY(QFile::exists(filesDir() + QStringLiteral("5f0-4.mp4")));
    }

    void unreadableIndexSweepsNothing()
    {
        import(QString(), QStringLiteral("a.mp3"), "aaa");
        const QByteArray index = readFile(indexPath());
        m_store.reset();
        writeFile(indexPath(), "{");
        writeFile(filesDir() + QStringLiteral("5f0-2.mp4"), "whole");
        startStore();
        // Without a readable index the store can't tell which copies are named, so deleting
        // anything could destroy the user's media.
        QCOMPARE(expectFailure<StateError>(store().list()), kDamaged);
        writeFile(indexPath(), index);
        QCOMPARE(items().size(), 1);
        // The unnamed copy survives even the later, successful listing, so the failed first
        // operation isn't made up for by a second sweep.
        QCOMPARE(QDir(filesDir()).entryList(QDir::Files).size(), 2);
    }

    void copyIsCompleteBeforeTheIndexNamesIt()
    {
        // What "files" holds when the index write begins.
        auto seen = std::make_shared<QMap<QString, qint64>>();
        // Runs inside the store's write, at the moment the new index file is opened. It takes the
        // directory as a value and the result by shared pointer, so it uses no local variable of
        // the test.
        m_writeFaults.set([seen, files = filesDir()](atomic_file::Step step) {
            if (step == atomic_file::Step::open) {
                seen->clear();
                for (const QFileInfo& f : QDir(files).entryInfoList(QDir::Files | QDir::Hidden))
                    seen->insert(f.fileName(), f.size());
            }
            return false;
        });
        // 3145735 bytes, an odd number, so a copy made in even-sized pieces ends with a short one
        // that must not be lost.
        const QByteArray bytes(3 * 1024 * 1024 + 7, 'v');
        const LocalMediaItem item = import(QString(), QStringLiteral("a.mp4"), bytes);
        m_writeFaults.clear();
        // One file under its final name and in full length: no partial name is left at that
        // moment, so a crash during the index write can't leave an index naming an incomplete
        // copy.
        QCOMPARE(*seen, (QMap<QString, qint64>{{QFileInfo(item.path()).fileName(), bytes.size()}}));
        QCOMPARE(readFile(item.path()), bytes);
    }

    // --- screenshots

    void screenshotSizes_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("none") << qint64(0) << false;
        // 10 * 1024 * 1024 bytes is the largest accepted size; an empty image is refused with the
        // same message.
        QTest::newRow("10 MiB") << qint64(10485760) << true;
        QTest::newRow("one byte more") << qint64(10485761) << false;
    }
    void screenshotSizes()
    {
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        const LocalMediaItem a = import(QString(), QStringLiteral("a.mp4"), "aaa");
        const QByteArray bytes(size, 'j');
        if (!accepted) {
            QCOMPARE(expectFailure<StateError>(store().saveScreenshot(a.id(), bytes)), QStringLiteral("截图不能为空且不得超过 10 MB"));
            return;
        }
        const QString name = runTask(store().saveScreenshot(a.id(), bytes));
        // The name is the item's id, a clock tick and a further part, all in characters that
        // readScreenshot accepts. Starting with the id is what lets a removal find the item's
        // screenshots.
        QVERIFY(QRegularExpression(QStringLiteral("\\A") + QRegularExpression::escape(a.id()) + QStringLiteral("-5f[0-9a-f]+-[0-9a-f]+\\.jpg\\z"))
                    .match(name).hasMatch());
        QCOMPARE(runTask(store().readScreenshot(name)), std::optional<QByteArray>(bytes));
        QVERIFY(!QFile::exists(root() + QStringLiteral("/screenshots/") + name + QStringLiteral(".next")));
    }

    void screenshotOfRemovedItem()
    {
        const LocalMediaItem a = import(QString(), QStringLiteral("a.mp4"), "aaa");
        runTask(store().remove(a.id()));
        // Otherwise the image would belong to no item and no later removal would delete it.
        QCOMPARE(expectFailure<StateError>(store().saveScreenshot(a.id(), "j")), QStringLiteral("媒体已移除，不能保存截图"));
    }

    void readScreenshotNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("slash") << "a/b.jpg";
        QTest::newRow("dot dot") << "../abc.jpg";
        QTest::newRow("capitals") << "ABC.jpg";
        QTest::newRow("png") << "abc.png";
        QTest::newRow("bare extension") << ".jpg";
        // In many regular expressions "$" also matches before a final line break, so a name check
        // written that way would let this one pass.
        QTest::newRow("final newline") << "abc.jpg\n";
    }
    void readScreenshotNames()
    {
        QFETCH(QString, name);
        QCOMPARE(expectFailure<StateError>(store().readScreenshot(name)), QStringLiteral("截图路径无效"));
    }

    void readScreenshotFiles()
    {
        // A missing screenshot is an empty result, not an error. This first read also creates the
        // "screenshots" directory, without which the link below could not be made.
        QVERIFY(!runTask(store().readScreenshot(QStringLiteral("abc-1.jpg"))));
        const QString shots = root() + QStringLiteral("/screenshots/");
        writeFile(m_dir->path() + QStringLiteral("/secret"), "secret");
        // The name is valid and the target readable, so only a check of the file itself can keep
        // its contents from being returned.
        QVERIFY(QFile::link(m_dir->path() + QStringLiteral("/secret"), shots + QStringLiteral("abc-2.jpg")));
        QVERIFY(QDir().mkpath(shots + QStringLiteral("abc-3.jpg")));
        // One byte above the size that saveScreenshot accepts, so reading keeps the same limit as
        // writing.
        writeFile(shots + QStringLiteral("abc-4.jpg"), QByteArray(10485761, 'x'));
        for (const char* name : {"abc-2.jpg", "abc-3.jpg", "abc-4.jpg"})
            QCOMPARE(expectFailure<StateError>(store().readScreenshot(QString::fromLatin1(name))), QStringLiteral("截图文件无效"));
    }

    void symlinkedScreenshotsDirectory()
    {
        const LocalMediaItem a = import(QString(), QStringLiteral("a.mp4"), "aaa");
        QVERIFY(QDir().mkpath(m_dir->path() + QStringLiteral("/shots")));
        // Importing doesn't create "screenshots", so the name is still free here and the link is
        // in place before the first screenshot operation.
        QVERIFY(QFile::link(m_dir->path() + QStringLiteral("/shots"), root() + QStringLiteral("/screenshots")));
        QCOMPARE(expectFailure<StateError>(store().saveScreenshot(a.id(), "j")), QStringLiteral("本地截图目录无效"));
        QCOMPARE(expectFailure<StateError>(store().readScreenshot(QStringLiteral("a-1.jpg"))), QStringLiteral("本地截图目录无效"));
    }
};

// Provides an application object, and with it an event loop for the tasks, without needing a
// display. The moc file is included below because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(TestLocalMediaStore)
#include "tst_local_media_store.moc"
