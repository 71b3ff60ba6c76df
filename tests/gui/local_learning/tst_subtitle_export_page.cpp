/*
 * Drives the subtitle export page through its widgets, which are found by object name, with fake
 * file dialogs in place of real ones. init() pushes a page for an item with two subtitles, one of
 * them untranslated, and an offset of -300 ms. A test queues the dialog's answer, calls save(),
 * then compares the written bytes, the clipboard or the page's message. The answer has to be
 * queued before the click, because the fake dialog takes it from there. The theme test opens a
 * second page of its own, built after the theme is applied.
 */
#include "core/local_media/local_subtitle_parser.h"
#include "gui/local_learning/subtitle_export_page.h"
#include "gui/ui/app_root.h"
#include "gui/ui/navigator.h"
#include "gui/ui/theme.h"
#include "gui/wait_painted.h"
#include "support/fake_platform.h"
#include "support/legacy_tables.h"
#include "support/test_services.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace test_support;

class TestLocalSubtitleExportPage : public QObject {
    Q_OBJECT

    std::unique_ptr<TestServices> m_services;
    std::unique_ptr<AppRoot> m_root;
    // Turns null by itself when the page is destroyed with the window, as the test does not delete
    // it.
    QPointer<LocalSubtitleExportPage> m_page;

    FakeFileDialogs& dialogs() const { return *m_services->platform.fileDialogs; }
    QString label(const QString& name) const { return m_page->findChild<QLabel*>(name)->text(); }
    QPushButton* button(const QString& name) const { return m_page->findChild<QPushButton*>(name); }

    // Clicks save and waits until a new dialog has been recorded and the page is idle again.
    // Waiting only for idle could succeed before the dialog was asked for, and waiting only for
    // the dialog could return while the file was still being written.
    void save()
    {
        // Taken before the click, so a dialog from an earlier save in the same test cannot satisfy
        // the wait: with one already recorded, the wait needs a second.
        const qsizetype shown = dialogs().suggestedNames.size();
        button(u"subtitle-export-save"_s)->click();
        QTRY_VERIFY(dialogs().suggestedNames.size() > shown && !m_page->busy());
    }

private Q_SLOTS:
    void init()
    {
        m_services = std::make_unique<TestServices>();
        m_root = std::make_unique<AppRoot>();
        m_root->provide(m_services->services.get());
        m_root->navigator()->setRoot(new QWidget);
        LocalMediaItem::Fields f;
        f.id = u"m1"_s;
        // The colon and the question mark both come out as underscores in the suggested file name.
        f.title = u"Lesson 1: Why?"_s;
        // The second subtitle has no translation, so exporting translations gives one entry and
        // skips one, while exporting the original text gives both.
        f.subtitles = {LocalSubtitle(1000, 2000, u"Excuse me!"_s, u"打扰一下！"_s), LocalSubtitle(3000, 4000, u"Yes?"_s)};
        f.subtitleOffsetMs = -300;
        m_page = new LocalSubtitleExportPage(LocalMediaItem(f));
        m_root->navigator()->push(m_page);
        m_root->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_root.get()));
    }
    // The window goes first, since it was handed a raw pointer to the services.
    void cleanup()
    {
        m_root.reset();
        m_services.reset();
    }

    // The chosen kind and offset reach the file, which replaces what was there.
    void writesTheFile()
    {
        QCOMPARE(label(u"subtitle-export-offset-value"_s), u"-0.3 秒"_s);
        // Index 1 is the translation: the export below holds only the Chinese text.
        m_page->findChild<QComboBox*>(u"subtitle-export-kind"_s)->setCurrentIndex(1);
        QCOMPARE(label(u"subtitle-export-count"_s), u"可导出 1 条，跳过 1 条（缺少译文或偏移后超出时间范围）"_s);
        // With the offset switched off the times stay at 1000 and 2000 ms, so the file reads
        // 00:00:01,000 and not 00:00:00,700.
        m_page->findChild<QCheckBox*>(u"subtitle-export-offset"_s)->setChecked(false);

        const QString path = m_services->dirs.path(u"out/lesson.srt"_s);
        writeTestFile(path, "old content that is longer than the export");
        dialogs().answers.enqueue({path});
        save();

        QCOMPARE(dialogs().suggestedNames, QStringList{u"Lesson 1_ Why_.translation.adjusted.srt"_s});
        QCOMPARE(dialogs().saveGroups.size(), 1);
        QCOMPARE(dialogs().saveGroups[0].size(), size_t(1));
        QCOMPARE(dialogs().saveGroups[0][0].label, u"SRT 字幕"_s);
        QCOMPARE(dialogs().saveGroups[0][0].extensions, QStringList{u"srt"_s});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(bytes, "1\n00:00:01,000 --> 00:00:02,000\n打扰一下！\n\n"_ba);
        // Reads the export back with the program's own parser: the translation returns as the main
        // text of a single subtitle.
        QCOMPARE(parseLocalSubtitles(QString::fromUtf8(bytes), u"srt"_s),
                 QList<LocalSubtitle>{LocalSubtitle(1000, 2000, u"打扰一下！"_s)});
        QCOMPARE(m_page->message(), std::optional<QString>(u"已导出 1 条字幕"_s));
        QCOMPARE(label(u"subtitle-export-message"_s), u"已导出 1 条字幕"_s);
        QCOMPARE(button(u"subtitle-export-save"_s)->text(), u"另存为 SRT"_s);
    }

    void cancelLeavesNoMessage()
    {
        // init() makes new services for every test, so dialogs shown in other tests are not
        // counted here.
        QCOMPARE(dialogs().suggestedNames.size(), 0);
        // An empty answer stands for a dialog closed without choosing a file.
        dialogs().answers.enqueue({});
        save();
        QCOMPARE(dialogs().suggestedNames, QStringList{u"Lesson 1_ Why_.original.adjusted.srt"_s});
        QCOMPARE(m_page->message(), std::nullopt);
        QVERIFY(button(u"subtitle-export-save"_s)->isEnabled());
    }

    // A place that cannot be written: the page says so, stays usable, and copying still works.
    void failedWriteOffersTheCopy()
    {
        // A regular file stands where the path needs a directory, so the write fails without
        // depending on folder permissions.
        const QString blocker = m_services->dirs.path(u"blocker"_s);
        writeTestFile(blocker, "a file, not a directory");
        dialogs().answers.enqueue({blocker + u"/lesson.srt"_s});
        save();
        QCOMPARE(m_page->message(),
                 std::optional<QString>(u"导出未完成，请重新选择可写入的位置。也可复制字幕文本后保存为 .srt 文件。"_s));
        QVERIFY(button(u"subtitle-export-save"_s)->isEnabled());

        // Neither kind nor offset was touched, so the copy has the original texts shifted by -300
        // ms: 1000 becomes 700 and 3000 becomes 2700.
        button(u"subtitle-export-copy"_s)->click();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 u"1\n00:00:00,700 --> 00:00:01,700\nExcuse me!\n\n2\n00:00:02,700 --> 00:00:03,700\nYes?\n\n"_s);
        QCOMPARE(m_page->message(), std::optional<QString>(u"字幕文本已复制"_s));
    }

    // Under either theme the kind list opens as a plain list showing its three entries. (Opened as
    // a menu over the drop-down, the program sized its window without the list's padding and hid
    // the last entry behind a scroll arrow.)
    void kindListShowsEveryEntry_data()
    {
        QTest::addColumn<LocalMediaLayout>("layout");
        QTest::newRow("classic") << LocalMediaLayout::classic;
        QTest::newRow("cards") << LocalMediaLayout::cards;
    }
    void kindListShowsEveryEntry()
    {
        QFETCH(LocalMediaLayout, layout);
        KorrinTheme::apply(layout);
        // A page opened under the theme, as the learner opens it.
        LocalMediaItem::Fields f;
        f.id = u"m2"_s;
        f.subtitles = {LocalSubtitle(1000, 2000, u"Excuse me!"_s, u"打扰一下！"_s)};
        auto* page = new LocalSubtitleExportPage(LocalMediaItem(f));
        m_root->navigator()->push(page);
        auto* kinds = page->findChild<QComboBox*>(u"subtitle-export-kind"_s);
        QTRY_VERIFY(kinds->isVisible());
        QStyleOptionComboBox option;
        option.initFrom(kinds);
        // Zero tells the combo box to open as a list below the field; any other value asks for a
        // menu-like popup laid over it.
        QCOMPARE(kinds->style()->styleHint(QStyle::SH_ComboBox_Popup, &option, kinds), 0);
        QTest::mouseClick(kinds, Qt::LeftButton);
        QAbstractItemView* list = kinds->view();
        QTRY_VERIFY(list->isVisible());
        // Row positions are read only after the list has been painted, when its layout is settled.
        QVERIFY(waitPainted(list->viewport()));
        // A maximum of 0 means there is nothing to scroll, so all rows fit.
        QCOMPARE(list->verticalScrollBar()->maximum(), 0);
        const QRect shown = list->viewport()->rect();
        // Both rectangles are in viewport coordinates and can be compared directly. A failure
        // prints the text of the entry that is cut off.
        for (int row = 0; row < kinds->count(); ++row) {
            const QRect entry = list->visualRect(list->model()->index(row, 0));
            QVERIFY2(entry.top() >= shown.top() && entry.bottom() <= shown.bottom(), qPrintable(kinds->itemText(row)));
        }
        kinds->hidePopup();
    }
};

QTEST_MAIN(TestLocalSubtitleExportPage)
#include "tst_subtitle_export_page.moc"
