#include "core/base/errors.h"
#include "core/local_media/local_media_importer.h"
#include "core/local_media/local_media_store.h"

#include "support/run_task.h"

#include <QtTest>

using test_support::runTask;

namespace {

using Files = QMap<QString, QByteArray>;  // relative path -> content; media files: null for distinct bytes
using Items = QMap<QString, QString>;     // file name -> "album|first cue text|its translation|cue count"
using Calls = QList<QPair<int, int>>;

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
    for (const auto& [second, text] : cues)
        out += QStringLiteral("%1 --> %2\n%3\n\n").arg(clock(second * 1000), clock(second * 1000 + 2000), text);
    return out.toUtf8();
}

QByteArray srt(const QString& text)
{
    return srt({{0, text}});
}

// Source files in a temporary directory, and a store of its own.
class Fixture {
public:
    Fixture() : store(storeDir.path()) {}

    QString path(const QString& relative) const { return sourceDir.filePath(relative); }

    void write(const QString& relative, const QByteArray& content)
    {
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

    QList<LocalImportFile> batch(const QStringList& relatives) const
    {
        QList<LocalImportFile> files;
        for (const QString& relative : relatives)
            files.append({path(relative), localFileName(relative)});
        return files;
    }

    LocalImportResult import(const QList<LocalImportFile>& files, const QString& album = QStringLiteral("默认专辑"),
                             std::optional<QString> directory = std::nullopt, bool split = false, Calls* calls = nullptr)
    {
        LocalMediaImporter importer(store);
        LocalMediaImporter::Progress progress;
        if (calls)
            progress = [calls](int done, int total) { calls->append({done, total}); };
        return runTask(importer.import(files, album, directory, progress, split));
    }

    Items items()
    {
        const LocalMediaLibrary library = runTask(store.library());
        Items out;
        for (const LocalMediaItem& item : runTask(store.list())) {
            const QList<LocalSubtitle>& cues = item.subtitles();
            const LocalSubtitle first = cues.value(0);
            out.insert(library.sources().value(item.id()).name(),
                       QStringList{item.album(), first.text(), first.translation(), QString::number(cues.size())}.join(u'|'));
        }
        return out;
    }

    QTemporaryDir sourceDir;
    QTemporaryDir storeDir;
    LocalMediaStore store;
};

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

class TestLocalMediaImportBatch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pairsSubtitlesAndTranslations_data()
    {
        QTest::addColumn<Files>("files");
        QTest::addColumn<QStringList>("batch");
        QTest::addColumn<Items>("items");
        QTest::addColumn<QStringList>("messages");

        const QByteArray en = srt(QStringLiteral("Hello"));
        const QByteArray other = srt(QStringLiteral("Other"));
        const QByteArray zh = srt(QStringLiteral("你好"));
        const QString d = QStringLiteral("默认专辑|");

        QTest::newRow("exact stem wins over the English suffix")
            << Files{{"Movie.mp4", {}}, {"Movie.srt", en}, {"Movie.en.srt", other}, {"Movie.zh.srt", zh}}
            << QStringList{"Movie.mp4", "Movie.srt", "Movie.en.srt", "Movie.zh.srt"}
            << Items{{"Movie.mp4", d + "Hello|你好|1"}} << QStringList();
        QTest::newRow("letter case and suffixes")
            << Files{{"Movie.mp4", {}}, {"movie_ENG.srt", en},
                     {"MOVIE.ZH-CN.ass", QByteArray("[Events]\nDialogue: 0,0:00:00.00,0:00:02.00,D,,0,0,0,,") + "你好"}}
            << QStringList{"MOVIE.ZH-CN.ass", "movie_ENG.srt", "Movie.mp4"}
            << Items{{"Movie.mp4", d + "Hello|你好|1"}} << QStringList();
        QTest::newRow("a unique stem pairs across directories")
            << Files{{"a/Talk.mp4", {}}, {"b/Talk.srt", en}, {"c/Talk_chs.srt", zh}}
            << QStringList{"a/Talk.mp4", "b/Talk.srt", "c/Talk_chs.srt"}
            << Items{{"Talk.mp4", d + "Hello|你好|1"}} << QStringList();
        QTest::newRow("a shared stem pairs only in its directory")
            << Files{{"a/Talk.mp4", {}}, {"b/Talk.srt", en}, {"c/Talk.mp3", {}}, {"c/Talk.en.srt", other}}
            << QStringList{"a/Talk.mp4", "b/Talk.srt", "c/Talk.mp3", "c/Talk.en.srt"}
            << Items{{"Talk.mp4", d + "||0"}, {"Talk.mp3", d + "Other||1"}} << QStringList();
        QTest::newRow("one media and one subtitle of any name")
            << Files{{"clip.mp4", {}}, {"whatever.vtt", en}} << QStringList{"clip.mp4", "whatever.vtt"}
            << Items{{"clip.mp4", d + "Hello||1"}} << QStringList();
        QTest::newRow("one media and two unrelated subtitles")
            << Files{{"clip.mp4", {}}, {"x.srt", en}, {"y.srt", other}} << QStringList{"clip.mp4", "x.srt", "y.srt"}
            << Items{{"clip.mp4", d + "||0"}} << QStringList();
        QTest::newRow("the only subtitle is a translation file")
            << Files{{"Show.mp4", {}}, {"Show.zh.srt", srt(QStringLiteral("Hi\n你好"))}}
            << QStringList{"Show.mp4", "Show.zh.srt"} << Items{{"Show.mp4", d + "Hi|你好|1"}} << QStringList();
        QTest::newRow("several primary candidates")
            << Files{{"Ep.mp4", {}}, {"Ep.srt", en}, {"Ep.vtt", other}, {"Ep.zh.srt", zh}}
            << QStringList{"Ep.mp4", "Ep.srt", "Ep.vtt", "Ep.zh.srt"} << Items{{"Ep.mp4", d + "||0"}}
            << QStringList{"Ep.mp4：找到多个字幕，请在媒体菜单中选择"};
        QTest::newRow("several translation candidates")
            << Files{{"Ep.mp4", {}}, {"Ep.srt", en}, {"Ep.zh.srt", zh}, {"Ep_chs.srt", zh}}
            << QStringList{"Ep.mp4", "Ep.srt", "Ep.zh.srt", "Ep_chs.srt"} << Items{{"Ep.mp4", d + "Hello||1"}}
            << QStringList{"Ep.mp4：找到多个译文，请在媒体菜单中选择"};
        QTest::newRow("partial translation empties the unmatched cues")
            << Files{{"Ep.mp4", {}},
                     {"Ep.srt", srt({{0, "a\n甲"}, {2, "b"}, {4, "c"}, {6, "d"}, {8, "e"}, {10, "f"}, {12, "g"}, {14, "h"},
                                     {16, "i"}, {18, "j"}})},
                     {"Ep.zh.srt", srt({{4, "三"}, {6, "四"}, {8, "五"}, {10, "六"}, {12, "七"}, {14, "八"}, {16, "九"},
                                        {18, "十"}, {60, "一"}})}}
            << QStringList{"Ep.mp4", "Ep.srt", "Ep.zh.srt"} << Items{{"Ep.mp4", d + "a||10"}}
            << QStringList{"Ep.mp4：译文匹配 8 / 10 句，请检查字幕时间"};
        QTest::newRow("unreadable subtitle")
            << Files{{"Ep.mp4", {}}, {"Ep.srt", QByteArray("\xC4\xE3\xBA\xC3")}} << QStringList{"Ep.mp4", "Ep.srt"}
            << Items{{"Ep.mp4", d + "||0"}} << QStringList{"Ep.mp4：字幕未导入，字幕编码无法识别，请另存为 UTF-8 后导入"};
        QTest::newRow("unreadable translation")
            << Files{{"Ep.mp4", {}}, {"Ep.srt", en}, {"Ep.zh.srt", QByteArray(" \n")}}
            << QStringList{"Ep.mp4", "Ep.srt", "Ep.zh.srt"} << Items{{"Ep.mp4", d + "Hello||1"}}
            << QStringList{"Ep.mp4：译文未导入，字幕无法读取：文件内容为空"};
        QTest::newRow("unsupported files are left out")
            << Files{{"Ep.mp4", {}}, {"notes.txt", "x"}, {"cover.jpg", "x"}} << QStringList{"notes.txt", "Ep.mp4", "cover.jpg"}
            << Items{{"Ep.mp4", d + "||0"}} << QStringList();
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
        QCOMPARE(result.imported, int(items.size()));
        QCOMPARE(result.skipped, 0);
        QCOMPARE(f.items(), items);
    }

    void perFileFailuresAndProgress()
    {
        Fixture f;
        f.write({{"empty.mp4", QByteArray("")}, {"ok.mp3", {}}, {"ok.srt", srt(QStringLiteral("Hi"))}});
        Calls calls;
        const LocalImportResult result =
            f.import(f.batch({"empty.mp4", "gone.wav", "ok.mp3", "ok.srt"}), QStringLiteral("A"), std::nullopt, false, &calls);
        QCOMPARE(result.messages, (QStringList{"empty.mp4：媒体文件不存在或内容为空，请重新选择",
                                               "gone.wav：媒体文件不存在或内容为空，请重新选择"}));
        QCOMPARE(result.imported, 1);
        QCOMPARE(result.skipped, 0);
        QCOMPARE(calls, (Calls{{0, 3}, {1, 3}, {1, 3}, {2, 3}, {2, 3}, {3, 3}}));
        QCOMPARE(f.items(), (Items{{"ok.mp3", "A|Hi||1"}}));
    }

    void skipsFilesAlreadyStored()
    {
        Fixture f;
        f.write({{"a.mp4", {}}, {"a.srt", srt(QStringLiteral("Hi"))}, {"copy/b.mp4", QByteArray("a.mp4")}});
        QCOMPARE(f.import(f.batch({"a.mp4", "a.srt"}), QStringLiteral("First")).imported, 1);
        const Items before = f.items();
        const LocalImportResult again = f.import(f.batch({"a.mp4", "copy/b.mp4"}), QStringLiteral("Second"));
        QCOMPARE(again.imported, 0);
        QCOMPARE(again.skipped, 2);
        QCOMPARE(again.messages, (QStringList{"a.mp4：已在「First」，保留原学习记录，跳过重复文件",
                                              "b.mp4：已在「First」，保留原学习记录，跳过重复文件"}));
        QCOMPARE(f.items(), before);
    }

    void refusesBatchWithoutMedia_data()
    {
        QTest::addColumn<QStringList>("batch");
        QTest::newRow("subtitles only") << QStringList{"a.srt", "b.zh.srt"};
        QTest::newRow("nothing") << QStringList();
    }
    void refusesBatchWithoutMedia()
    {
        QFETCH(QStringList, batch);
        Fixture f;
        for (const QString& name : batch)
            f.write(name, srt(QStringLiteral("Hi")));
        Calls calls;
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
        
        QTest::newRow("split") << true
                               << Items{{"top.mp4", "Courses|||0"},
                                        {"e01.mp4", "Courses / Season 1|Hi||1"},
                                        {"x.mp3", "Courses / Season 1/Extra|||0"}}
                               << QStringList{QStringLiteral("y.mp4：专辑名称不能为空且不能超过 120 个字符")};
        QTest::newRow("one album") << false
                                   << Items{{"top.mp4", "Courses|||0"},
                                            {"e01.mp4", "Courses|Hi||1"},
                                            {"x.mp3", "Courses|||0"},
                                            {"y.mp4", "Courses|||0"}}
                                   << QStringList();
    }
    void splitsSubdirectoriesIntoAlbums()
    {
        QFETCH(bool, split);
        QFETCH(Items, items);
        QFETCH(QStringList, messages);
        Fixture f;
        f.write({{"top.mp4", {}},
                 {"Season 1/e01.mp4", {}},
                 {"Season 1/e01.srt", srt(QStringLiteral("Hi"))},
                 {"Season 1/Extra/x.mp3", {}},
                 {QString(111, u'x') + "/y.mp4", {}}});
        LocalMediaImporter importer(f.store);
        // A trailing "/" and a "." segment do not change the remembered path or the albums.
        const QString directory = f.sourceDir.path() + QStringLiteral("/./");
        const QList<LocalImportFile> files = runTask(importer.scanDirectory(directory));
        const LocalImportResult result = f.import(files, QStringLiteral("Courses"), directory, split);
        QCOMPARE(result.messages, messages);
        QCOMPARE(f.items(), items);
        const QList<LocalScanDirectory> remembered = runTask(f.store.library()).directories();
        QCOMPARE(remembered, (QList<LocalScanDirectory>{LocalScanDirectory(f.sourceDir.path(), QStringLiteral("Courses"), split)}));
    }

    void scansDirectory()
    {
        Fixture f;
        f.write({{"b/c.MP3", {}}, {"a.srt", "x"}, {".hidden.vtt", "x"}, {"notes.txt", "x"}, {"Z.mkv", {}}});
        QTemporaryDir outside;
        QFile(outside.filePath(QStringLiteral("real.mp4"))).open(QIODevice::WriteOnly);
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("real.mp4")), f.path(QStringLiteral("link.mp4"))));
        QVERIFY(QFile::link(outside.path(), f.path(QStringLiteral("linked-dir"))));
        const QList<LocalImportFile> files = runTask(LocalMediaImporter(f.store).scanDirectory(f.sourceDir.path()));
        QStringList listed;
        for (const LocalImportFile& file : files) {
            QCOMPARE(file.name, localFileName(file.path));
            listed << file.path.mid(f.sourceDir.path().size());
        }
        QCOMPARE(listed, (QStringList{"/.hidden.vtt", "/Z.mkv", "/a.srt", "/b/c.MP3"}));
    }

    void scanLimits_data()
    {
        QTest::addColumn<int>("subtitles");
        QTest::addColumn<int>("others");
        QTest::addColumn<QString>("failure");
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
        for (int i = 0; i < subtitles + others; ++i)
            QFile(dir.filePath(QStringLiteral("d/%1.%2").arg(i).arg(i < subtitles ? "srt" : "txt"))).open(QIODevice::WriteOnly);
        QTemporaryDir storeDir;
        LocalMediaStore store(storeDir.path());
        QList<LocalImportFile> files;
        const QString text = failureText([&] { files = runTask(LocalMediaImporter(store).scanDirectory(dir.path())); });
        QCOMPARE(text, failure.isEmpty() ? QStringLiteral("(no failure)") : failure);
        if (failure.isEmpty())
            QCOMPARE(files.size(), subtitles);
    }

    void scanOfMissingDirectoryFails()
    {
        Fixture f;
        QCOMPARE(failureText([&] { runTask(LocalMediaImporter(f.store).scanDirectory(f.path(QStringLiteral("none")))); }),
                 QStringLiteral("文件读取或保存失败，请检查文件权限和可用空间"));
    }
};

QTEST_GUILESS_MAIN(TestLocalMediaImportBatch)
#include "tst_local_media_import_batch.moc"
