/*
 * Checks the arithmetic between stored subtitle times and the player's timeline. A cue's start and
 * end are its stored times plus the item's subtitle offset, held between 0 and 2147483647 ms, and
 * a position is mapped back to a cue by the same shifted starts. The tests build their items in
 * memory and compare plain numbers.
 */
#include "core/local_learning/local_cue_timeline.h"

#include <QtTest>

namespace {

// Cues at 1000-1900, 3000-3900, 5000-5900 ms (stored).
LocalMediaItem threeCues(qint64 offsetMs)
{
    LocalMediaItem::Fields f;
    f.id = QStringLiteral("item");
    f.path = QStringLiteral("/media/item.mp3");
    for (int i = 0; i < 3; ++i)
        f.subtitles.append(LocalSubtitle(1000 + i * 2000, 1900 + i * 2000, QStringLiteral("cue %1").arg(i)));
    f.subtitleOffsetMs = offsetMs;
    return LocalMediaItem(f);
}

} // namespace

class TestLocalCueTimeline : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void boundsCarryTheOffset_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<int>("index");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::newRow("no offset") << qint64(0) << 1 << qint64(3000) << qint64(3900);
        QTest::newRow("later") << qint64(1500) << 1 << qint64(4500) << qint64(5400);
        QTest::newRow("earlier") << qint64(-300) << 0 << qint64(700) << qint64(1600);
        // Start and end are clamped separately: 1000 - 1950 = -950 and 1900 - 1950 = -50 both
        // become 0.
        QTest::newRow("clamped at 0") << qint64(-1950) << 0 << qint64(0) << qint64(0);
        // 5000 + 2147483000 = 2147488000 lies above 2147483647, the largest signed 32-bit number,
        // so start and end both stop there.
        QTest::newRow("clamped at the top") << qint64(2147483000) << 2 << qint64(2147483647) << qint64(2147483647);
    }
    void boundsCarryTheOffset()
    {
        QFETCH(qint64, offset);
        QFETCH(int, index);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        const LocalMediaItem item = threeCues(offset);
        QCOMPARE(localCueStart(item, index), start);
        QCOMPARE(localCueEnd(item, index), end);
        // Stored times stay as they were.
        QCOMPARE(item.subtitles().at(index).startMs(), 1000 + index * 2000);
    }

    void indexAt_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<int>("index");
        QTest::newRow("before the first cue") << qint64(0) << qint64(200) << 0;
        QTest::newRow("at a start") << qint64(0) << qint64(3000) << 1;
        QTest::newRow("in the gap after a cue") << qint64(0) << qint64(4500) << 1;
        QTest::newRow("after the last") << qint64(0) << qint64(99000) << 2;
        // The cues now start at 2000, 4000 and 6000, so 3500 still belongs to the first.
        QTest::newRow("shifted later") << qint64(1000) << qint64(3500) << 0;
        QTest::newRow("shifted earlier") << qint64(-1000) << qint64(2000) << 1;
    }
    void indexAt()
    {
        QFETCH(qint64, offset);
        QFETCH(qint64, position);
        QFETCH(int, index);
        QCOMPARE(localCueIndexAt(threeCues(offset), position), index);
    }

    void indexAtStopsAtTheFirstLaterCue()
    {
        // Out-of-order cues: the scan stops at the first cue that starts later.
        LocalMediaItem::Fields f;
        f.subtitles = {LocalSubtitle(1000, 1500, QStringLiteral("a")), LocalSubtitle(5000, 5500, QStringLiteral("b")),
                       LocalSubtitle(2000, 2500, QStringLiteral("c"))};
        // "c" started at 2000 and would fit 3000, but "b" at 5000 ends the scan first, so "a" is
        // the answer.
        QCOMPARE(localCueIndexAt(LocalMediaItem(f), 3000), 0);
        // An item without cues also gives 0, so the index alone does not prove that a cue exists.
        QCOMPARE(localCueIndexAt(LocalMediaItem(), 3000), 0);
    }
};

QTEST_GUILESS_MAIN(TestLocalCueTimeline)
#include "tst_local_cue_timeline.moc"
