// A row taken off its page while one of its controls had the focus: once it is deleted, no
// ancestor remembers that control, and the window's focused child as a screen reader asks for it
// reads as nothing rather than freed memory (the address sanitizer reports the read).

#include "gui/ui/retire_widget.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

class TestRetireWidget : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The focused control is the only one of the window (the focus has nowhere to go), or one of
    // several.
    void forgetsTheFocusOfARetiredRow_data()
    {
        QTest::addColumn<bool>("otherControl");
        QTest::newRow("alone") << false;
        QTest::newRow("with another control") << true;
    }
    void forgetsTheFocusOfARetiredRow()
    {
        QFETCH(bool, otherControl);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* list = new QWidget(&window);
        auto* rows = new QVBoxLayout(list);
        column->addWidget(list);
        auto* row = new QWidget(list);
        auto* answer = new QPushButton(QStringLiteral("认识"), row);
        (new QVBoxLayout(row))->addWidget(answer);
        rows->addWidget(row);
        if (otherControl)
            column->addWidget(new QPushButton(QStringLiteral("刷新"), &window));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        answer->setFocus();
        QCOMPARE(window.focusWidget(), answer);

        const QWidget* const pressed = answer;   // compared, never read once deleted
        QPointer<QWidget> gone(row);
        retireLater(row);
        QVERIFY(!window.isAncestorOf(answer));
        QTRY_VERIFY(!gone);
        QVERIFY(window.focusWidget() != pressed);
        QVERIFY(list->focusWidget() != pressed);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&window);
        QVERIFY(face);
        QAccessibleInterface* focused = face->focusChild();
        QVERIFY(!focused || focused->object() != nullptr);
    }
};

QTEST_MAIN(TestRetireWidget)
#include "tst_retire_widget.moc"
