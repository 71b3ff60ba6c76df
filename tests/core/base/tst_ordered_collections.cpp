/*
 * Puts OrderedMap through the same inserts and removals as a std::map, which holds the right
 * values, and a QList, which holds the right order. IndexSet is checked against a fixed list of
 * awkward values. For both types iteration follows insertion order while equality ignores it.
 */
#include "core/base/ordered_collections.h"

#include <QtTest>

#include <map>

// The maps and sets switch from a scan to a table as they grow: lookups, order and equality must
// stay right on both sides of that and across removals.
class TestOrderedCollections : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void mapAgreesWithReference_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("scanned") << 5;
        QTest::newRow("crossing") << 9;
        QTest::newRow("tabled") << 300;
    }

    void mapAgreesWithReference()
    {
        QFETCH(int, count);
        OrderedMap<int, qint64> map;
        std::map<int, qint64> reference;
        QList<int> order;
        // Keys out of order, every third one set twice (keeps its place).
        for (int i = 0; i < count; ++i) {
            // 7919 and 1000 share no factor, so the keys stay distinct for any count up to 1000
            // and lie in -500..499. A count of 5 gives -500, 419, 338, 257, 176.
            const int key = (i * 7919) % 1000 - 500;
            map.insert(key, i);
            reference[key] = i;
            order << key;
            if (i % 3 == 0) {
                map.insert(key, -i);
                reference[key] = -i;
            }
        }
        // Even keys go, then the first of them comes back at the end.
        map.removeIf([](int key, qint64) { return key % 2 == 0; });
        std::erase_if(reference, [](const auto& e) { return e.first % 2 == 0; });
        const auto firstEven = std::find_if(order.begin(), order.end(), [](int key) { return key % 2 == 0; });
        // The first key is -500 in every row, so that is the one that returns. With a count of 5
        // the order becomes 419, 257, -500.
        const int back = firstEven != order.end() ? *firstEven : 1000;
        order.removeIf([](int key) { return key % 2 == 0; });
        map.insert(back, 42);
        reference[back] = 42;
        order.removeAll(back);
        order << back;

        QCOMPARE(map.keys(), order);
        QCOMPARE(map.size(), qsizetype(reference.size()));
        for (const auto& [key, value] : reference)
            QCOMPARE(map.value(key, 99999), value);
        // The range starts just below the smallest key and runs past the largest, so absent keys
        // are asked for as well.
        for (int key = -501; key <= 1000; ++key)
            QCOMPARE(map.contains(key), reference.count(key) == 1);

        OrderedMap<int, qint64> reversed;
        for (qsizetype i = order.size() - 1; i >= 0; --i)
            reversed.insert(order[i], reference[order[i]]);
        QVERIFY(reversed == map);
        // The keys still match, so only the changed value can make the maps unequal.
        reversed.insert(order.first(), 7);
        QVERIFY(!(reversed == map));
    }

    void setKeepsOrderAndFindsAnyValue()
    {
        IndexSet set;
        const QList<int> values{3, 70000, -4, 0, 2000000, 64, 63, std::numeric_limits<int>::max()};
        for (int v : values)
            QVERIFY(set.insert(v));
        QVERIFY(!set.insert(64));
        QVERIFY(!set.insert(-4));
        QCOMPARE(QList<int>(set.begin(), set.end()), values);
        for (int v : values)
            QVERIFY(set.contains(v));
        // Mostly near neighbours of stored values, to catch a lookup that lands one off.
        for (int v : {1, 62, 65, -3, 2000001, 69999})
            QVERIFY(!set.contains(v));
        QVERIFY(set.remove(64));
        QVERIFY(set.remove(2000000));
        QVERIFY(!set.contains(64));
        QVERIFY(set.contains(63));
        QVERIFY(!set.remove(64));
        QVERIFY((set == IndexSet{std::numeric_limits<int>::max(), 63, 0, -4, 70000, 3}));
        // Also six values, with 5 in place of the largest int, so comparing sizes alone would not
        // tell them apart.
        QVERIFY(!(set == IndexSet{63, 0, -4, 70000, 3, 5}));
    }
};

QTEST_GUILESS_MAIN(TestOrderedCollections)
#include "tst_ordered_collections.moc"
