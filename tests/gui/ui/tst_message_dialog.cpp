/*
 * Puts a message dialog's question to the test and checks which number comes back, and when the
 * dialog is deleted. Each test queues its click or its closing with a zero timer before it waits
 * on ask(), so the action runs once the event loop turns, with the question already open. The
 * limit of 5000 keeps a lost answer from hanging the run.
 */
#include "support/run_task.h"
#include "gui/ui/message_dialog.h"

#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using test_support::runTask;

class TestMessageDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A dialog deleted on close still delivers its answer, and is deleted afterwards.
    void answersWhenDeletedOnClose()
    {
        QWidget parent;
        parent.show();
        // Turns null when the dialog is destroyed, so the end of the test can ask about it without
        // touching freed memory.
        QPointer<MessageDialog> dialog = new MessageDialog(QStringLiteral("标题"), &parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->addButton(QStringLiteral("好"), 7, QStringLiteral("ok"));
        QTimer::singleShot(0, dialog, [dialog] { dialog->findChild<QPushButton*>(QStringLiteral("ok"))->click(); });
        QCOMPARE(runTask(dialog->ask(), 5000), 7);
        // The test function runs outside an event loop, so a pending deferred deletion is carried
        // out here by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!dialog);
    }

    // A dialog that dies with its window unanswered answers 0, so its asker moves on.
    void answersNothingWhenItsWindowDies_data()
    {
        QTest::addColumn<bool>("closeWindow");
        QTest::addColumn<bool>("deleteOnClose");
        QTest::addRow("window destroyed") << false << false;
        QTest::addRow("window closed") << true << false;
        QTest::addRow("window closed, dialog deleted on close") << true << true;
    }
    void answersNothingWhenItsWindowDies()
    {
        QFETCH(bool, closeWindow);
        QFETCH(bool, deleteOnClose);
        auto* window = new QWidget;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        QPointer<MessageDialog> dialog = new MessageDialog(QStringLiteral("标题"), window);
        dialog->setAttribute(Qt::WA_DeleteOnClose, deleteOnClose);
        dialog->addButton(QStringLiteral("好"), 7, QStringLiteral("ok"));
        // The timer hangs on the application, not on the window, because its own lambda destroys
        // or closes that window.
        QTimer::singleShot(0, qApp, [window, closeWindow] {
            if (closeWindow)
                window->close();
            else
                delete window;
        });
        // The only button would answer 7, so 0 can't have come from a click.
        QCOMPARE(runTask(dialog->ask(), 5000), 0);
        QVERIFY(!dialog);
    }

    void closeCheckKeepsTheDialogOpen()
    {
        QWidget parent;
        parent.show();
        MessageDialog dialog(QStringLiteral("标题"), &parent);
        QPushButton* save = dialog.addButton(QStringLiteral("保存"), 1, QStringLiteral("save"));
        QPushButton* cancel = dialog.addButton(QStringLiteral("取消"), 0, QStringLiteral("cancel"));
        int checks = 0;
        // Returning false refuses the close: save brings 1 and is held back, cancel brings 0 and
        // goes through.
        dialog.setCloseCheck([&](int answer) {
            ++checks;
            return answer == 0;
        });
        QTimer::singleShot(0, &dialog, [&] {
            save->click();
            QVERIFY(dialog.isVisible());
            cancel->click();
        });
        QCOMPARE(runTask(dialog.ask(), 5000), 0);
        // An unanswered dialog gives 0 as well; the count of two shows that both clicks went
        // through the check.
        QCOMPARE(checks, 2);
    }
};

QTEST_MAIN(TestMessageDialog)
#include "tst_message_dialog.moc"
