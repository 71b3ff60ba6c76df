/*
 * Shows a notice over a page and checks that its box fits its text, at a wide and a narrow window.
 * The page is placed in a root and the root is exposed first, because the notice is asked for
 * through the page and then measured on the root's overlay.
 */
#include "gui/ui/app_root.h"
#include "gui/ui/navigator.h"
#include "gui/ui/notice.h"
#include "gui/ui/theme.h"

#include <QtTest>

class TestNotice : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { KorrinTheme::apply(LocalMediaLayout::classic); }

    // A short sentence stays on one line; a long one wraps inside the window.
    void noticeGrowsToItsText_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("oneLine");
        QTest::newRow("short, wide window") << 1000 << QStringLiteral("已导入 3 个媒体，跳过 0 个重复文件") << true;
        QTest::newRow("short, narrow window") << 420 << QStringLiteral("已导入 3 个媒体，跳过 0 个重复文件") << true;
        QTest::newRow("long, narrow window")
            << 420 << QStringLiteral("重新导入原文字幕会清除这份媒体的逐句学习记录、译文与笔记，原始文件不会改动，请稍后再试") << false;
    }
    void noticeGrowsToItsText()
    {
        QFETCH(int, width);
        QFETCH(QString, text);
        QFETCH(bool, oneLine);
        AppRoot root;
        auto* page = new QWidget;
        root.navigator()->setRoot(page);
        root.resize(width, 700);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        showNotice(page, text);
        NoticeOverlay* notice = root.notices();
        QCOMPARE(notice->currentText(), text);
        // Whole lines that fit in the content height. The added pixel forgives rounding: 19 pixels
        // at a spacing of 20 give 20 / 20 = 1, not 0.
        const int lines = (notice->contentsRect().height() + 1) / notice->fontMetrics().lineSpacing();
        QCOMPARE(lines == 1, oneLine);
        QVERIFY(notice->height() >= notice->heightForWidth(notice->width()));
        // right() is the last column inside the box, so at a width of 420 left is at least 24 and
        // right at most 396.
        QVERIFY(notice->geometry().left() >= 24 && notice->geometry().right() < width - 24 + 1);
    }
};

QTEST_MAIN(TestNotice)
#include "tst_notice.moc"
