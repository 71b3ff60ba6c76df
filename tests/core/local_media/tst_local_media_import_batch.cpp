/*
 * Imports batches of media and subtitle files into a real store in a temporary directory and
 * compares the stored items, the messages and the progress calls with expected values. A fixture
 * writes the source files, builds the batch, runs the importer and flattens the store to one
 * string per file name, so a table row can state a whole outcome. The kill test starts this same
 * executable again as a child process. In that process main finds the environment variables set by
 * the test and runs an import that waits to be killed, in place of the tests.
 */
#include "core/base/errors.h"
#include "core/local_media/local_media_importer.h"
#include "core/local_media/local_media_store.h"

#include "support/run_task.h"
#include "support/write_faults.h"

#include <QtTest>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using test_support::kWaitScale;
using test_support::runTask;

namespace {

using Files = QMap<QString, QByteArray>;  // relative path -> content; media files: null for distinct bytes
using Items = QMap<QString, QString>;     // file name -> "album|first cue text|its translation|cue count"
using Calls = QList<QPair<int, int>>;

// The hour is fixed at 00, so times must stay below one hour. For example, 62000 ms gives
// 00:01:02,000.
QString clock(qint64 ms)
{
    return QStringLiteral("00:%1:%2,%3")
        .arg(ms / 60000, 2, 10, QLatin1Char('0'))
        .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(ms % 1000, 3, 10, QLatin1Char('0'));
}

// Cues of two seconds each, starting at the given seconds.
QByteArray srt(const QList<QPair<int, QString>>& cues)
{
    QString out;
    // Cues carry no counter line. The three strings go in with one arg() call, so a "%1" inside a
    // cue's text would not be replaced. A line break in the text makes a second text line in the
    // cue.
    for (const auto& [second, text] : cues)
        out += QStringLiteral("%1 --> %2\n%3\n\n").arg(clock(second * 1000), clock(second * 1000 + 2000), text);
    return out.toUtf8();
}

// One cue from 0 to 2 seconds. Two files made this way cover the same time, so one can be matched
// as the translation of the other.
QByteArray srt(const QString& text)
{
    return srt({{0, text}});
}

// Source files in a temporary directory, and a store of its own.
class Fixture {
public:
    Fixture() : store(storeDir.path()) {}

    QString path(const QString& relative) const { return sourceDir.filePath(relative); }

    // A failed open marks the test as failed but by default returns only from this helper, so the
    // caller goes on.
    void write(const QString& relative, const QByteArray& content)
    {
        // Only null content is replaced by the relative path. QByteArray("") is empty but not null
        // and gives a file of zero bytes.
        const QString full = path(relative);
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile file(full);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Distinct bytes keep the store's duplicate test from joining media files.
        file.write(content.isNull() ? relative.toUtf8() : content);
    }

    void write(const Files& files)
    {
        for (auto it = files.begin(); it != files.end(); ++it)
            write(it.key(), it.value());
    }

    // Keeps the given order and does not check that the files exist, so a test can name one that
    // was never written.
    QList<LocalImportFile> batch(const QStringList& relatives) const
    {
        QList<LocalImportFile> files;
        for (const QString& relative : relatives)
            files.append({path(relative), localFileName(relative)});
        return files;
    }

    // Each call makes a new importer, so whatever a second import knows about the first comes from
    // the store. Without calls, the progress callback stays default-constructed.
    LocalImportResult import(const QList<LocalImportFile>& files, const QString& album = QStringLiteral("默认专辑"),
                             std::optional<QString> directory = std::nullopt, bool split = false, Calls* calls = nullptr)
    {
        LocalMediaImporter importer(store);
        LocalMediaImporter::Progress progress;
        if (calls)
            progress = [calls](int done, int total) { calls->append({done, total}); };
        return runTask(importer.import(files, album, directory, progress, split));
    }

    // The key is the source's file name without its directory, so two stored items of the same
    // name would collapse into one entry. Tests that compare items need distinct names.
    Items items()
    {
        const LocalMediaLibrary library = runTask(store.library());
        Items out;
        for (const LocalMediaItem& item : runTask(store.list())) {
            const LocalSubtitleList& cues = item.subtitles();
            // value(0) yields a default cue for an empty list, so media without subtitles reads
            // "album|||0".
            const LocalSubtitle first = cues.value(0);
            out.insert(library.sources().value(item.id()).name(),
                       QStringList{item.album(), first.text(), first.translation(), QString::number(cues.size())}.join(u'|'));
        }
        return out;
    }

    QTemporaryDir sourceDir;
    // Must be declared before store: the store is built from this path and, as members are
    // destroyed in reverse order, is gone before the directory is removed.
    QTemporaryDir storeDir;
    LocalMediaStore store;
};

// Set in the environment of the child that killMidImportKeepsEveryNamedCopyAndNoOther kills.
const char* const kChildSource = "IMPORT_CHILD_SOURCE";
const char* const kChildStore = "IMPORT_CHILD_STORE";

// Turns an exception of whatever type into the text localMediaError gives for it. The fixed text
// for success lets a test check both outcomes with one comparison.
QString failureText(const std::function<void()>& work)
{
    try {
        work();
    } catch (...) {
        return localMediaError(std::current_exception());
    }
    return QStringLiteral("(no failure)");
}

} // namespace

// Each test function makes its own source and store directories, so no stored state passes from
// one row or test to the next.
class TestLocalMediaImportBatch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The batch column gives the order in which files reach the importer, which differs from the
    // sorted order in which they are written. Items and messages are the complete expected result.
    void pairsSubtitlesAndTranslations_data()
    {
        QTest::addColumn<Files>("files");
        QTest::addColumn<QStringList>("batch");
        QTest::addColumn<Items>("items");
        QTest::addColumn<QStringList>("messages");

        const QByteArray en = srt(QStringLiteral("Hello"));
        const QByteArray other = srt(QStringLiteral("Other"));
        const QByteArray zh = srt(QStringLiteral("你好"));
        // Ends with the separator, so a row adds just first text, translation and cue count: "||0"
        // stands for media without cues.
        const QString d = QStringLiteral("默认专辑|");

        // Movie.srt and Movie.en.srt could both be the primary subtitle. The exact stem is taken
        // and the other file is dropped without a message.
        QTest::newRow("exact stem wins over the English suffix")
            << Files{{u"Movie.mp4"_s, {}}, {u"Movie.srt"_s, en}, {u"Movie.en.srt"_s, other}, {u"Movie.zh.srt"_s, zh}}
            << QStringList{u"Movie.mp4"_s, u"Movie.srt"_s, u"Movie.en.srt"_s, u"Movie.zh.srt"_s}
            << Items{{u"Movie.mp4"_s, d + u"Hello|你好|1"_s}} << QStringList();
        // The media comes last in the batch, and the suffixes follow "." in one name and "_" in
        // the other, so neither order, case nor separator may matter.
        QTest::newRow("letter case and suffixes")
            << Files{{u"Movie.mp4"_s, {}}, {u"movie_ENG.srt"_s, en},
                     {u"MOVIE.ZH-CN.ass"_s, QByteArray("[Events]\nDialogue: 0,0:00:00.00,0:00:02.00,D,,0,0,0,,") + "你好"}}
            << QStringList{u"MOVIE.ZH-CN.ass"_s, u"movie_ENG.srt"_s, u"Movie.mp4"_s}
            << Items{{u"Movie.mp4"_s, d + u"Hello|你好|1"_s}} << QStringList();
        // Only one media file has the stem Talk, so subtitles from other directories can belong to
        // nothing else.
        QTest::newRow("a unique stem pairs across directories")
            << Files{{u"a/Talk.mp4"_s, {}}, {u"b/Talk.srt"_s, en}, {u"c/Talk_chs.srt"_s, zh}}
            << QStringList{u"a/Talk.mp4"_s, u"b/Talk.srt"_s, u"c/Talk_chs.srt"_s}
            << Items{{u"Talk.mp4"_s, d + u"Hello|你好|1"_s}} << QStringList();
        // Two media files share the stem Talk, so b/Talk.srt could belong to either and is given
        // to neither. c/Talk.en.srt lies beside the mp3 and goes to it.
        QTest::newRow("a shared stem pairs only in its directory")
            << Files{{u"a/Talk.mp4"_s, {}}, {u"b/Talk.srt"_s, en}, {u"c/Talk.mp3"_s, {}}, {u"c/Talk.en.srt"_s, other}}
            << QStringList{u"a/Talk.mp4"_s, u"b/Talk.srt"_s, u"c/Talk.mp3"_s, u"c/Talk.en.srt"_s}
            << Items{{u"Talk.mp4"_s, d + u"||0"_s}, {u"Talk.mp3"_s, d + u"Other||1"_s}} << QStringList();
        // The names do not match, yet with one file of each kind the pair is taken. The .vtt holds
        // the plain cue text from srt(), so it must also be readable without a WEBVTT header.
        QTest::newRow("one media and one subtitle of any name")
            << Files{{u"clip.mp4"_s, {}}, {u"whatever.vtt"_s, en}} << QStringList{u"clip.mp4"_s, u"whatever.vtt"_s}
            << Items{{u"clip.mp4"_s, d + u"Hello||1"_s}} << QStringList();
        // The rule for a lone pair no longer applies with a second subtitle. The media is imported
        // bare, and no message is given because no name matched.
        QTest::newRow("one media and two unrelated subtitles")
            << Files{{u"clip.mp4"_s, {}}, {u"x.srt"_s, en}, {u"y.srt"_s, other}} << QStringList{u"clip.mp4"_s, u"x.srt"_s, u"y.srt"_s}
            << Items{{u"clip.mp4"_s, d + u"||0"_s}} << QStringList();
        // With no primary beside it, the .zh file becomes the primary subtitle, and its own two
        // lines are split into text and translation.
        QTest::newRow("the only subtitle is a translation file")
            << Files{{u"Show.mp4"_s, {}}, {u"Show.zh.srt"_s, srt(QStringLiteral("Hi\n你好"))}}
            << QStringList{u"Show.mp4"_s, u"Show.zh.srt"_s} << Items{{u"Show.mp4"_s, d + u"Hi|你好|1"_s}} << QStringList();
        // Both files have the exact stem, so no choice is made. The translation is left out as
        // well, since there are no primary cues to attach it to.
        QTest::newRow("several primary candidates")
            << Files{{u"Ep.mp4"_s, {}}, {u"Ep.srt"_s, en}, {u"Ep.vtt"_s, other}, {u"Ep.zh.srt"_s, zh}}
            << QStringList{u"Ep.mp4"_s, u"Ep.srt"_s, u"Ep.vtt"_s, u"Ep.zh.srt"_s} << Items{{u"Ep.mp4"_s, d + u"||0"_s}}
            << QStringList{u"Ep.mp4：找到多个字幕，请在媒体菜单中选择"_s};
        // Here the primary is clear and is kept. Only the translation is ambiguous and left out.
        QTest::newRow("several translation candidates")
            << Files{{u"Ep.mp4"_s, {}}, {u"Ep.srt"_s, en}, {u"Ep.zh.srt"_s, zh}, {u"Ep_chs.srt"_s, zh}}
            << QStringList{u"Ep.mp4"_s, u"Ep.srt"_s, u"Ep.zh.srt"_s, u"Ep_chs.srt"_s} << Items{{u"Ep.mp4"_s, d + u"Hello||1"_s}}
            << QStringList{u"Ep.mp4：找到多个译文，请在媒体菜单中选择"_s};
        // The ten cues start at 0, 2 to 18 seconds. The translations at 4 to 18 match eight of
        // them, and the one at 60 matches nothing, hence 8 / 10. The first cue had its own
        // translation 甲, which is emptied because no translation matched it, so the item reads
        // "a||10".
        QTest::newRow("partial translation empties the unmatched cues")
            << Files{{u"Ep.mp4"_s, {}},
                     {u"Ep.srt"_s, srt({{0, u"a\n甲"_s}, {2, u"b"_s}, {4, u"c"_s}, {6, u"d"_s}, {8, u"e"_s}, {10, u"f"_s}, {12, u"g"_s}, {14, u"h"_s},
                                     {16, u"i"_s}, {18, u"j"_s}})},
                     {u"Ep.zh.srt"_s, srt({{4, u"三"_s}, {6, u"四"_s}, {8, u"五"_s}, {10, u"六"_s}, {12, u"七"_s}, {14, u"八"_s}, {16, u"九"_s},
                                        {18, u"十"_s}, {60, u"一"_s}})}}
            << QStringList{u"Ep.mp4"_s, u"Ep.srt"_s, u"Ep.zh.srt"_s} << Items{{u"Ep.mp4"_s, d + u"a||10"_s}}
            << QStringList{u"Ep.mp4：译文匹配 8 / 10 句，请检查字幕时间"_s};
        // The bytes are not valid UTF-8. The media is still imported, without cues, and the
        // reader's own text ends the message.
        QTest::newRow("unreadable subtitle")
            << Files{{u"Ep.mp4"_s, {}}, {u"Ep.srt"_s, QByteArray("\xC4\xE3\xBA\xC3")}} << QStringList{u"Ep.mp4"_s, u"Ep.srt"_s}
            << Items{{u"Ep.mp4"_s, d + u"||0"_s}} << QStringList{u"Ep.mp4：字幕未导入，字幕编码无法识别，请另存为 UTF-8 后导入"_s};
        // A file of white space counts as empty. The primary subtitle stays although its
        // translation fails.
        QTest::newRow("unreadable translation")
            << Files{{u"Ep.mp4"_s, {}}, {u"Ep.srt"_s, en}, {u"Ep.zh.srt"_s, QByteArray(" \n")}}
            << QStringList{u"Ep.mp4"_s, u"Ep.srt"_s, u"Ep.zh.srt"_s} << Items{{u"Ep.mp4"_s, d + u"Hello||1"_s}}
            << QStringList{u"Ep.mp4：译文未导入，字幕无法读取：文件内容为空"_s};
        // Such files give no message and are not counted as skipped either: the test below expects
        // zero for each row.
        QTest::newRow("unsupported files are left out")
            << Files{{u"Ep.mp4"_s, {}}, {u"notes.txt"_s, "x"}, {u"cover.jpg"_s, "x"}} << QStringList{u"notes.txt"_s, u"Ep.mp4"_s, u"cover.jpg"_s}
            << Items{{u"Ep.mp4"_s, d + u"||0"_s}} << QStringList();
    }
    void pairsSubtitlesAndTranslations()
    {
        QFETCH(Files, files);
        QFETCH(QStringList, batch);
        QFETCH(Items, items);
        QFETCH(QStringList, messages);
        Fixture f;
        f.write(files);
        const LocalImportResult result = f.import(f.batch(batch));
        QCOMPARE(result.messages, messages);
        // Counts media, not files: a subtitle that was paired adds nothing to the number.
        QCOMPARE(result.imported, int(items.size()));
        QCOMPARE(result.skipped, 0);
        QCOMPARE(f.items(), items);
    }

    void perFileFailuresAndProgress()
    {
        Fixture f;
        // empty.mp4 really has zero bytes because its content is not null, and gone.wav is left
        // unwritten. Both must fail with the same message without stopping ok.mp3.
        f.write({{u"empty.mp4"_s, QByteArray("")}, {u"ok.mp3"_s, {}}, {u"ok.srt"_s, srt(QStringLiteral("Hi"))}});
        Calls calls;
        const LocalImportResult result =
            f.import(f.batch({u"empty.mp4"_s, u"gone.wav"_s, u"ok.mp3"_s, u"ok.srt"_s}), QStringLiteral("A"), std::nullopt, false, &calls);
        QCOMPARE(result.messages, (QStringList{u"empty.mp4：媒体文件不存在或内容为空，请重新选择"_s,
                                               u"gone.wav：媒体文件不存在或内容为空，请重新选择"_s}));
        QCOMPARE(result.imported, 1);
        QCOMPARE(result.skipped, 0);
        // The total is three because ok.srt is not counted. Each media file reports once before
        // and once after its turn, a failed one too, so 1 and 2 appear twice.
        QCOMPARE(calls, (Calls{{0, 3}, {1, 3}, {1, 3}, {2, 3}, {2, 3}, {3, 3}}));
        QCOMPARE(f.items(), (Items{{u"ok.mp3"_s, u"A|Hi||1"_s}}));
    }

    void skipsFilesAlreadyStored()
    {
        Fixture f;
        // The default content of a.mp4 is its own name, so copy/b.mp4 gets the same bytes under
        // another name. Duplicates must be found by content.
        f.write({{u"a.mp4"_s, {}}, {u"a.srt"_s, srt(QStringLiteral("Hi"))}, {u"copy/b.mp4"_s, QByteArray("a.mp4")}});
        QCOMPARE(f.import(f.batch({u"a.mp4"_s, u"a.srt"_s}), QStringLiteral("First")).imported, 1);
        const Items before = f.items();
        // Asks for another album and brings no subtitle. The stored item must keep its album and
        // its cue, and the message names the album that holds it.
        const LocalImportResult again = f.import(f.batch({u"a.mp4"_s, u"copy/b.mp4"_s}), QStringLiteral("Second"));
        QCOMPARE(again.imported, 0);
        QCOMPARE(again.skipped, 2);
        QCOMPARE(again.messages, (QStringList{u"a.mp4：已在「First」，保留原学习记录，跳过重复文件"_s,
                                              u"b.mp4：已在「First」，保留原学习记录，跳过重复文件"_s}));
        QCOMPARE(f.items(), before);
    }

    void refusesBatchWithoutMedia_data()
    {
        QTest::addColumn<QStringList>("batch");
        QTest::newRow("subtitles only") << QStringList{u"a.srt"_s, u"b.zh.srt"_s};
        QTest::newRow("nothing") << QStringList();
    }
    void refusesBatchWithoutMedia()
    {
        QFETCH(QStringList, batch);
        Fixture f;
        for (const QString& name : batch)
            f.write(name, srt(QStringLiteral("Hi")));
        Calls calls;
        // A directory is passed on purpose: a refused batch must neither report progress nor leave
        // that directory remembered in the library.
        QCOMPARE(failureText([&] { f.import(f.batch(batch), QStringLiteral("A"), f.sourceDir.path(), false, &calls); }),
                 QStringLiteral("请选择音频或视频；已有媒体请通过菜单添加字幕"));
        QVERIFY(calls.isEmpty());
        QVERIFY(runTask(f.store.library()).directories().isEmpty());
    }

    void splitsSubdirectoriesIntoAlbums_data()
    {
        QTest::addColumn<bool>("split");
        QTest::addColumn<Items>("items");
        QTest::addColumn<QStringList>("messages");
        
        // The album of a subdirectory is "Courses / " plus its relative path, with deeper levels
        // still joined by a bare "/". The folder of 111 letters gives 10 + 111 = 121 characters,
        // one above the limit, so y.mp4 fails alone.
        QTest::newRow("split") << true
                               << Items{{u"top.mp4"_s, u"Courses|||0"_s},
                                        {u"e01.mp4"_s, u"Courses / Season 1|Hi||1"_s},
                                        {u"x.mp3"_s, u"Courses / Season 1/Extra|||0"_s}}
                               << QStringList{QStringLiteral("y.mp4：专辑名称不能为空且不能超过 120 个字符")};
        // The same tree without splitting: the long folder name never becomes part of an album, so
        // y.mp4 is imported too.
        QTest::newRow("one album") << false
                                   << Items{{u"top.mp4"_s, u"Courses|||0"_s},
                                            {u"e01.mp4"_s, u"Courses|Hi||1"_s},
                                            {u"x.mp3"_s, u"Courses|||0"_s},
                                            {u"y.mp4"_s, u"Courses|||0"_s}}
                                   << QStringList();
    }
    void splitsSubdirectoriesIntoAlbums()
    {
        QFETCH(bool, split);
        QFETCH(Items, items);
        QFETCH(QStringList, messages);
        Fixture f;
        f.write({{u"top.mp4"_s, {}},
                 {u"Season 1/e01.mp4"_s, {}},
                 {u"Season 1/e01.srt"_s, srt(QStringLiteral("Hi"))},
                 {u"Season 1/Extra/x.mp3"_s, {}},
                 {QString(111, u'x') + u"/y.mp4"_s, {}}});
        LocalMediaImporter importer(f.store);
        // A trailing "/" and a "." segment do not change the remembered path or the albums.
        const QString directory = f.sourceDir.path() + QStringLiteral("/./");
        const QList<LocalImportFile> files = runTask(importer.scanDirectory(directory)).files;
        const LocalImportResult result = f.import(files, QStringLiteral("Courses"), directory, split);
        QCOMPARE(result.messages, messages);
        QCOMPARE(f.items(), items);
        // The directory is remembered with its album and split flag even in the row where one file
        // failed.
        const QList<LocalScanDirectory> remembered = runTask(f.store.library()).directories();
        QCOMPARE(remembered, (QList<LocalScanDirectory>{LocalScanDirectory(f.sourceDir.path(), QStringLiteral("Courses"), split)}));
    }

    void recordsEachSourcesRealPath()
    {
        // One batch: files of one folder, a link to a file, a folder reached through a link, a
        // path that climbs out and back.
        Fixture f;
        QTemporaryDir outside;
        QVERIFY(QDir().mkpath(outside.filePath(QStringLiteral("sub"))));
        // Each file holds its relative name, like those of the fixture, so the five sources have
        // distinct bytes and none is skipped as a duplicate.
        for (const QString& name : {u"real.mp4"_s, u"sub/b.mp3"_s}) {
            QFile file(outside.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(name.toUtf8());
        }
        f.write({{u"a.mp3"_s, {}}, {u"d.mp3"_s, {}}, {u"dir/c.mp3"_s, {}}});
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("real.mp4")), f.path(QStringLiteral("link.mp4"))));
        QVERIFY(QFile::link(outside.path(), f.path(QStringLiteral("linked-dir"))));
        const QStringList relatives{u"a.mp3"_s, u"link.mp4"_s, u"linked-dir/sub/b.mp3"_s, u"dir/../dir/c.mp3"_s, u"d.mp3"_s};
        QCOMPARE(f.import(f.batch(relatives)).imported, int(relatives.size()));
        const LocalMediaLibrary library = runTask(f.store.library());
        QStringList recorded;
        // Prepending turns the list round. The comparison with the batch order therefore relies on
        // list() giving the item imported last first.
        for (const LocalMediaItem& item : runTask(f.store.list()))
            recorded.prepend(library.sources().value(item.id()).path());
        // canonicalFilePath resolves links and ".." segments, so link.mp4 is expected under its
        // target in the outside directory.
        QStringList real;
        for (const QString& relative : relatives)
            real.append(QFileInfo(f.path(relative)).canonicalFilePath());
        QCOMPARE(recorded, real);
    }

    void scansDirectory()
    {
        Fixture f;
        f.write({{u"b/c.MP3"_s, {}}, {u"a.srt"_s, "x"}, {u".hidden.vtt"_s, "x"}, {u"notes.txt"_s, "x"}, {u"Z.mkv"_s, {}}});
        QTemporaryDir outside;
        // The temporary QFile closes at the end of the statement and leaves an empty file. Neither
        // the link to it nor the linked directory may appear in the scan.
        QFile(outside.filePath(QStringLiteral("real.mp4"))).open(QIODevice::WriteOnly);
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("real.mp4")), f.path(QStringLiteral("link.mp4"))));
        QVERIFY(QFile::link(outside.path(), f.path(QStringLiteral("linked-dir"))));
        // Names unpacked from an archive made under GBK: "中文" as a file and as a folder.
        const QByteArray root = QFile::encodeName(f.sourceDir.path());
        const QByteArray gbk("\xD6\xD0\xCE\xC4");
        // The POSIX calls take the raw bytes of the name. A path held in a QString could not carry
        // bytes that are not UTF-8.
        QCOMPARE(::mkdir((root + "/" + gbk).constData(), 0700), 0);
        for (const QByteArray& name : QByteArrayList{gbk + ".mp4", gbk + "/a.srt", gbk + ".txt"}) {
            const int fd = ::open((root + "/" + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, "x", 1), ssize_t(1));
            ::close(fd);
        }
        const LocalDirectoryScan scan = runTask(LocalMediaImporter(f.store).scanDirectory(f.sourceDir.path()));
        QStringList listed;
        for (const LocalImportFile& file : scan.files) {
            QCOMPARE(file.name, localFileName(file.path));
            // Cutting off the root leaves the leading "/" on each entry.
            listed << file.path.mid(f.sourceDir.path().size());
        }
        // Paths come sorted by character code, so "." precedes "Z" and capitals precede small
        // letters. The hidden file and the upper-case extension are accepted, while notes.txt is
        // not.
        QCOMPARE(listed, (QStringList{u"/.hidden.vtt"_s, u"/Z.mkv"_s, u"/a.srt"_s, u"/b/c.MP3"_s}));
        // Left out and counted, not listed under a name that opens nothing.
        QCOMPARE(scan.unreadableNames, 2);
        QCOMPARE(localUnreadableNamesMessage(scan.unreadableNames),
                 u"2 个文件的名称不是 UTF-8 编码，未能导入，请重命名后再导入"_s);
    }

    void scanLimits_data()
    {
        QTest::addColumn<int>("subtitles");
        QTest::addColumn<int>("others");
        QTest::addColumn<QString>("failure");
        // An empty failure means that the scan must succeed. The 2000 files and their directory
        // stay far below the entry limit, so these two rows test the file limit alone.
        QTest::newRow("2000 files") << 2000 << 0 << QString();
        QTest::newRow("2001 files") << 2001 << 0 << "一次最多扫描 2000 个媒体和字幕文件";
        // The sub-directory holding the files counts as an entry.
        QTest::newRow("10000 entries") << 0 << 9999 << QString();
        QTest::newRow("10001 entries") << 0 << 10000 << "目录内容过多，请选择更小的子目录";
    }
    void scanLimits()
    {
        QFETCH(int, subtitles);
        QFETCH(int, others);
        QFETCH(QString, failure);
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("d"));
        // The first files, as many as subtitles says, end in .srt and the rest in .txt. The latter
        // count as entries but are not listed.
        for (int i = 0; i < subtitles + others; ++i)
            QFile(dir.filePath(QStringLiteral("d/%1.%2").arg(i).arg(i < subtitles ? u"srt"_s : u"txt"_s))).open(QIODevice::WriteOnly);
        QTemporaryDir storeDir;
        LocalMediaStore store(storeDir.path());
        QList<LocalImportFile> files;
        const QString text = failureText([&] { files = runTask(LocalMediaImporter(store).scanDirectory(dir.path())).files; });
        QCOMPARE(text, failure.isEmpty() ? QStringLiteral("(no failure)") : failure);
        if (failure.isEmpty())
            QCOMPARE(files.size(), subtitles);
    }

    void killMidImportKeepsEveryNamedCopyAndNoOther()
    {
        // A child process imports a folder and is killed while a batch's copies are made but not
        // yet named: when its second index write begins.
        Fixture f;
        // More cues than one batch holds.
        constexpr int kFiles = 600;
        // Cues start three seconds apart and last two, so they do not overlap. The last starts at
        // 297 seconds, within the hour that clock() can write.
        QList<QPair<int, QString>> cues;
        for (int c = 0; c < 100; ++c)
            cues.append({3 * c, QStringLiteral("line %1").arg(c)});
        const QByteArray subtitles = srt(cues);
        for (int i = 0; i < kFiles; ++i) {
            const QString name = QStringLiteral("clip %1").arg(i, 3, 10, QLatin1Char('0'));
            f.write(name + QStringLiteral(".mp3"), QByteArray());
            f.write(name + QStringLiteral(".srt"), subtitles);
        }
        QProcess child;
        // Starts from this process's own environment, so the child also gets the settings it needs
        // to load and run.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildSource), f.sourceDir.path());
        // A directory of its own below the fixture's store directory: f.store does not use it, and
        // it is removed with the fixture.
        environment.insert(QString::fromLatin1(kChildStore), f.storeDir.path() + QStringLiteral("/killed"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QByteArray said;
        // The macro may evaluate this many times. Output is collected in said, so the line is
        // found even when it arrives in two pieces.
        QTRY_VERIFY_WITH_TIMEOUT((said += child.readAllStandardOutput()).contains("second write"), 60000 * kWaitScale);
        child.kill();
        QVERIFY(child.waitForFinished());

        const QString root = f.storeDir.path() + QStringLiteral("/killed/local_media");
        // Has to be counted before the next store runs, because that store's first operation
        // removes the copies no index names.
        const int copiesLeft = int(QDir(root + QStringLiteral("/files")).entryList(QDir::Files | QDir::Hidden).size());
        LocalMediaStore next(f.storeDir.path() + QStringLiteral("/killed"));
        const QList<LocalMediaItem> items = runTask(next.list());
        const LocalMediaLibrary library = runTask(next.library());
        // The first index write finished, so some items exist. The second did not, so there are
        // fewer than all, and copies without an item were left behind.
        QVERIFY(!items.isEmpty());
        QVERIFY(items.size() < kFiles);
        QVERIFY(copiesLeft > items.size());
        QStringList named;
        for (const LocalMediaItem& item : items) {
            named.append(QFileInfo(item.path()).fileName());
            QFile copy(item.path());
            QVERIFY(copy.open(QIODevice::ReadOnly));
            // The sources were written with null content, so each copy must hold exactly its
            // source's file name. A cut or mixed-up copy would differ.
            const QString source = library.sources().find(item.id())->name();
            QCOMPARE(copy.readAll(), source.toUtf8());
        }
        named.sort();
        // The next run's first operation removed the copies no index names.
        QCOMPARE(QDir(root + QStringLiteral("/files")).entryList(QDir::Files | QDir::Hidden, QDir::Name), named);
    }

    void scanOfMissingDirectoryFails()
    {
        Fixture f;
        QCOMPARE(failureText([&] { runTask(LocalMediaImporter(f.store).scanDirectory(f.path(QStringLiteral("none")))); }),
                 QStringLiteral("文件读取或保存失败，请检查文件权限和可用空间"));
    }
};

// The child of killMidImportKeepsEveryNamedCopyAndNoOther: imports the folder it is given and,
// when its second index write begins, says so and waits there to be killed.
int importUntilKilled(const QString& source, const QString& store)
{
    // Declared before the store that gets its injector, so it is destroyed after that store.
    test_support::WriteFaults faults;
    // Shared, so that copies of the callback count together, and atomic, so that the count holds
    // whichever thread runs the step.
    auto writes = std::make_shared<std::atomic<int>>(0);
    faults.set([writes](atomic_file::Step step) {
        // Counts only the open step, so the several steps of one write add one. The first write
        // returns false here, and the parent relies on it having finished.
        if (step == atomic_file::Step::open && ++*writes == 2) {
            std::printf("second write\n");
            // Output to a pipe is buffered in full, so without the flush the parent would wait for
            // a line that never leaves this process.
            std::fflush(stdout);
            // pause() returns after a handled signal, so the loop keeps the write from going on
            // until the process is killed.
            for (;;)
                ::pause();
        }
        return false;
    });
    LocalMediaStore media(store, {}, faults.injector());
    LocalMediaImporter importer(media);
    const QList<LocalImportFile> files = runTask(importer.scanDirectory(source)).files;
    runTask(importer.import(files, QStringLiteral("默认专辑")), 600000);
    return 1; // killed before this
}

// Written by hand in place of a QTest main macro because the child must be told apart before a
// test runs. Only the source variable is checked, so whoever starts a child has to set both.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildSource))
        return importUntilKilled(qEnvironmentVariable(kChildSource), qEnvironmentVariable(kChildStore));
    TestLocalMediaImportBatch test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_local_media_import_batch.moc"
