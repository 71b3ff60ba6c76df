/*
 * Opens the library's dialogs on a bare window and answers them from code, to check how their
 * lines are laid out and what the Enter key does. A DialogDriver holds the answers: each then() is
 * registered before the runTask that opens its dialog, because the task returns only once the
 * dialog has been answered. What a dialog returns and what the callback saw of it are compared
 * afterwards.
 */
#include "gui/local_media/library_page_fixture.h"

#include "gui/local_media/library_dialogs.h"
#include "gui/ui/theme.h"

#include <QLabel>
#include <QtTest>

using library_test::DialogDriver;
using test_support::runTask;

class TestLibraryDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { KorrinTheme::apply(LocalMediaLayout::classic); }

    // Each remembered directory is offered with its three lines one under the other.
    void rescanChoicesShowTheirThreeLines_data()
    {
        QTest::addColumn<LocalMediaLayout>("layout");
        QTest::newRow("classic") << LocalMediaLayout::classic;
        QTest::newRow("cards") << LocalMediaLayout::cards;
    }
    void rescanChoicesShowTheirThreeLines()
    {
        QFETCH(LocalMediaLayout, layout);
        KorrinTheme::apply(layout);
        QWidget window;
        window.resize(800, 600);
        window.show();
        const QList<LocalScanDirectory> directories{
            LocalScanDirectory(QStringLiteral("/home/amy/Videos/course"), QStringLiteral("课程"), true),
            LocalScanDirectory(QStringLiteral("/home/amy/Music"), QStringLiteral("Music"), false)};
        // Plain rectangles and numbers are collected while the dialog is open, so the checks after
        // the task need none of its widgets.
        QList<QList<QRect>> lines;
        QList<int> heights;
        int lineHeight = 0;
        DialogDriver driver;
        driver.then([&](QDialog* d) {
            QTRY_VERIFY(d->isVisible());
            for (int i = 0; i < directories.size(); ++i) {
                auto* option = d->findChild<QPushButton*>(QStringLiteral("rescan-option-%1").arg(i));
                QVERIFY(option);
                heights << option->height();
                QList<QRect> rects;
                for (QLabel* label : option->findChildren<QLabel*>())
                    if (label->isVisible())
                        rects << label->geometry();
                lines << rects;
                lineHeight = option->fontMetrics().height();
            }
            d->reject();
        });
        // A dismissed dialog answers nullopt, so the caller can tell it from a choice.
        QCOMPARE(runTask(library_dialogs::chooseDirectory(&window, directories), 5000), std::nullopt);
        QCOMPARE(lines.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QVERIFY2(heights[i] >= 3 * lineHeight, qPrintable(QStringLiteral("%1 < 3 × %2").arg(heights[i]).arg(lineHeight)));
            QCOMPARE(lines[i].size(), 3);
            for (int k = 0; k < 3; ++k) {
                // Each line lies inside its button and starts below the end of the one before, so
                // none is cut or covered.
                QVERIFY(lines[i][k].top() >= 0 && lines[i][k].bottom() < heights[i]);
                if (k > 0)
                    QVERIFY(lines[i][k].top() > lines[i][k - 1].bottom());
            }
        }
    }

    // Enter answers with the emphasised button.
    void enterPressesTheEmphasisedButton()
    {
        QWidget window;
        window.show();
        DialogDriver driver;
        // On "取消", Enter cancels.
        driver.then([](QDialog* d) {
            // The focus is moved to "取消" by hand, since the dialog opens with the confirming
            // button focused. The false answer shows that Enter follows the focus and not a fixed
            // default.
            auto* cancel = d->findChild<QPushButton*>(QStringLiteral("confirm-dialog-cancel"));
            cancel->setFocus();
            QTest::keyClick(cancel, Qt::Key_Return);
        });
        QVERIFY(!runTask(library_dialogs::confirm(&window, QStringLiteral("移除媒体"), QStringLiteral("确定移除？"),
                                                  QStringLiteral("确认移除"), library_dialogs::AnswerTone::destructive),
                         5000));
        // Opened, the emphasised button has the focus: Enter confirms.
        auto pressEnter = [](QDialog* d) {
            // The dialog itself takes the key when none of its children has the focus.
            QTest::keyClick(d->focusWidget() ? d->focusWidget() : static_cast<QWidget*>(d), Qt::Key_Return);
        };
        driver.then(pressEnter);
        QVERIFY(runTask(library_dialogs::confirm(&window, QStringLiteral("移除媒体"), QStringLiteral("确定移除？"),
                                                 QStringLiteral("确认移除"), library_dialogs::AnswerTone::destructive),
                            5000));
        // In the text dialog Enter saves once, and an empty text keeps the dialog open.
        int shown = 0;
        // Two presses in one dialog: the first, on an empty field, is refused, the second returns
        // "新专辑". shown becomes 1 only if the dialog was still visible after the first.
        driver.then([&](QDialog* d) {
            auto* field = d->findChild<QLineEdit*>(QStringLiteral("text-dialog-field"));
            field->clear();
            QTest::keyClick(field, Qt::Key_Return);
            shown = d->isVisible() ? 1 : 0;
            // The error line makes the dialog taller; its buttons keep their height (and shape).
            auto* save = d->findChild<QPushButton*>(QStringLiteral("text-dialog-save"));
            // The error line and the new height may come only with the next layout pass, so both
            // are polled.
            QTRY_VERIFY(d->findChild<QLabel*>(QStringLiteral("text-dialog-error"))->isVisible());
            QTRY_VERIFY(save->height() >= save->sizeHint().height());
            field->setText(QStringLiteral("新专辑"));
            QTest::keyClick(field, Qt::Key_Return);
        });
        QCOMPARE(runTask(library_dialogs::askText(&window, QStringLiteral("新建专辑"), QStringLiteral("专辑名称"), QString()), 5000),
                 std::optional<QString>(QStringLiteral("新专辑")));
        QCOMPARE(shown, 1);
        driver.then(pressEnter);
        runTask(library_dialogs::importResult(&window, QStringLiteral("已导入 1 个媒体"), {QStringLiteral("a.mp3")}), 5000);
        // Every queued answer was used, so each dialog expected above really appeared.
        QVERIFY(driver.done());
    }
};

QTEST_MAIN(TestLibraryDialogs)
#include "tst_library_dialogs.moc"
