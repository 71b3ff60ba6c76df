/*
 * Checks the button that opens a two-entry layout menu, through the callback handed to its
 * constructor. One test triggers the menu's actions directly and records what arrives; the other
 * opens the popup for real and closes it without choosing.
 */
#include "gui/ui/layout_menu.h"

#include <QMenu>
#include <QtTest>

class TestLocalMediaLayoutMenu : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void marksCurrentAndReportsEveryChoice()
    {
        QList<LocalMediaLayout> chosen;
        LocalMediaLayoutMenu button(LocalMediaLayout::cards, [&](LocalMediaLayout l) { chosen << l; });
        QCOMPARE(button.objectName(), QStringLiteral("local-layout-menu"));
        QCOMPARE(button.toolTip(), QStringLiteral("界面布局"));
        auto* classic = button.layoutMenu()->findChild<QAction*>(QStringLiteral("local-layout-classic"));
        auto* cards = button.layoutMenu()->findChild<QAction*>(QStringLiteral("local-layout-cards"));
        // Stops here if either entry is missing, since the lines below read through both pointers.
        QVERIFY(classic && cards);
        QCOMPARE(button.layoutMenu()->actions(), (QList<QAction*>{classic, cards}));
        QCOMPARE(classic->text(), QStringLiteral("经典布局（旧版）"));
        QCOMPARE(cards->text(), QStringLiteral("卡片布局（新版）"));
        QVERIFY(cards->isChecked());
        QVERIFY(!classic->isChecked());
        cards->trigger();                 // the current layout is reported too
        classic->trigger();
        QCOMPARE(chosen, (QList<LocalMediaLayout>{LocalMediaLayout::cards, LocalMediaLayout::classic}));
    }

    void dismissingCallsNothing()
    {
        int calls = 0;
        LocalMediaLayoutMenu button(LocalMediaLayout::classic, [&](LocalMediaLayout) { ++calls; });
        button.show();
        button.click();
        // The popup has to be seen open first: a menu that never opened would also count no calls
        // and pass.
        QTRY_VERIFY(button.layoutMenu()->isVisible());
        QTest::keyClick(button.layoutMenu(), Qt::Key_Escape);
        QTRY_VERIFY(!button.layoutMenu()->isVisible());
        // Read only after the menu has hidden.
        QCOMPARE(calls, 0);
    }
};

QTEST_MAIN(TestLocalMediaLayoutMenu)
#include "tst_layout_menu.moc"
