#include "gui/ui/flow_layout.h"

#include <QPushButton>
#include <QtTest>

class TestFlowLayout : public QObject {
    Q_OBJECT

    static QWidget* box(QWidget* parent, int w, int h)
    {
        auto* b = new QWidget(parent);
        b->setFixedSize(w, h);
        return b;
    }

private Q_SLOTS:
    // Items fill a row and wrap where the next would not fit; each sits in its row's middle.
    void wrapsAndCentresRows()
    {
        QWidget host;
        auto* flow = new FlowLayout(&host, 8, 6);
        QList<QWidget*> items;
        for (int i = 0; i < 4; ++i)
            items.append(box(&host, 100, 30));
        items.insert(1, box(&host, 60, 50));
        for (QWidget* w : items)
            flow->addWidget(w);

        // 100 + 8 + 60 + 8 + 100 = 276 fits in 300; the fourth wraps.
        QCOMPARE(flow->heightForWidth(300), 50 + 6 + 30);
        flow->setGeometry(QRect(0, 0, 300, 86));
        QCOMPARE(items[0]->geometry(), QRect(0, 10, 100, 30));
        QCOMPARE(items[1]->geometry(), QRect(108, 0, 60, 50));
        QCOMPARE(items[2]->geometry(), QRect(176, 10, 100, 30));
        QCOMPARE(items[3]->geometry(), QRect(0, 56, 100, 30));
        QCOMPARE(items[4]->geometry(), QRect(108, 56, 100, 30));

        // One item a row when nothing else fits beside it.
        QCOMPARE(flow->heightForWidth(110), 30 + 6 + 50 + 6 + 30 + 6 + 30 + 6 + 30);
        QCOMPARE(flow->sizeHint(), QSize(4 * 100 + 60 + 4 * 8, 50));
    }

    // In a uniform row a button stands as high as the tallest item beside it.
    void uniformRowsMatchTheirTallest()
    {
        QWidget host;
        auto* flow = new FlowLayout(&host, 8, 6);
        flow->setUniformRowHeight(true);
        QWidget* field = box(&host, 100, 50);
        auto* button = new QPushButton(QStringLiteral("加入小组"), &host);
        QVERIFY(button->sizeHint().height() < 50);
        flow->addWidget(field);
        flow->addWidget(button);
        flow->setGeometry(QRect(0, 0, 400, 50));
        QCOMPARE(button->geometry(), QRect(108, 0, button->sizeHint().width(), 50));
        QCOMPARE(field->geometry(), QRect(0, 0, 100, 50));
    }

    void hiddenItemsTakeNoPlace()
    {
        QWidget host;
        auto* flow = new FlowLayout(&host, 8, 8);
        QWidget* a = box(&host, 100, 30);
        QWidget* b = box(&host, 100, 30);
        QWidget* c = box(&host, 100, 30);
        flow->addWidget(a);
        flow->addWidget(b);
        flow->addWidget(c);
        b->hide();
        flow->setGeometry(QRect(0, 0, 220, 30));
        QCOMPARE(c->geometry().topLeft(), QPoint(108, 0));
        QCOMPARE(flow->heightForWidth(220), 30);
    }
};

QTEST_MAIN(TestFlowLayout)
#include "tst_flow_layout.moc"
