// A scroll area read by a screen reader: the same children as before, in the same order, and
// nothing (no crash) for an index that has just gone out of range.

#include "gui/ui/accessible_scroll_area.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QtTest>

class TestAccessibleScrollArea : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { installAccessibleScrollAreas(); }

    void childrenAreTheViewportAndTheBarsShown_data()
    {
        QTest::addColumn<int>("contentHeight");
        QTest::addColumn<int>("expected");
        QTest::newRow("content fits: the viewport alone") << 50 << 1;
        QTest::newRow("content taller: the vertical bar too") << 2000 << 2;
    }

    void childrenAreTheViewportAndTheBarsShown()
    {
        QFETCH(int, contentHeight);
        QFETCH(int, expected);
        QScrollArea area;
        auto* content = new QLabel(QStringLiteral("词"));
        content->setMinimumSize(100, contentHeight);
        area.setWidget(content);
        area.resize(300, 200);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&area);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::Client);
        QCOMPARE(face->childCount(), expected);
        QCOMPARE(face->child(0)->object(), area.viewport());
        if (expected == 2)
            QCOMPARE(face->child(1)->object(), area.verticalScrollBar()->parentWidget());
        for (int i = 0; i < expected; ++i)
            QCOMPARE(face->indexOfChild(face->child(i)), i);
        QCOMPARE(face->child(expected), nullptr);
        QCOMPARE(face->child(-1), nullptr);

        // The bar hides while a page rebuilds its rows: a reader that counted two asks for the
        // second child after it has gone.
        content->setMinimumSize(100, 50);
        area.verticalScrollBar()->hide();
        QCOMPARE(face->child(expected), nullptr);
        QCOMPARE(face->child(1), nullptr);
    }

    // Item views and text editors keep the interfaces Qt gives them.
    void otherScrollingWidgetsKeepTheirOwn()
    {
        QListWidget list;
        QTextEdit text;
        QCOMPARE(QAccessible::queryAccessibleInterface(&list)->role(), QAccessible::List);
        QCOMPARE(QAccessible::queryAccessibleInterface(&text)->role(), QAccessible::EditableText);
    }
};

QTEST_MAIN(TestAccessibleScrollArea)
#include "tst_accessible_scroll_area.moc"
