/*
 * These tests pin down how study time is booked on a media item: which calendar day an instant
 * belongs to, how a span is divided among days, and how much of a gap between two moments counts.
 * The helpers build instants in the machine's local zone and items with preset day totals, and the
 * slots compare the returned item or summary with figures worked out by hand. QtTest pairs each
 * `_data` slot with the slot of the same name and runs it once for each row. One test changes the
 * process-wide time zone through a guard object, which must outlive the calls that depend on it.
 */
#include "core/local_learning/local_study_time.h"

#include <QtTest>

#include <ctime>
#include <limits>

namespace {

// Instants are built from local calendar fields, so the expected day keys hold in whichever zone
// the tests run.
QDateTime local(int year, int month, int day, int hour, int minute, int second, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::LocalTime);
}

LocalMediaItem itemWith(const LocalStudyTime& days = {})
{
    LocalMediaItem::Fields f;
    f.id = QStringLiteral("item");
    f.path = QStringLiteral("/media/item.mp3");
    f.studyMsByDay = days;
    // A position other than zero lets a whole-item comparison notice an update that resets it.
    f.positionMs = 1234;
    return LocalMediaItem(f);
}

// Runs the enclosed code in another local time zone.
class LocalZone {
public:
    // Both members are initialised before the body overwrites TZ, so they hold the state from
    // before. `tzset()` makes the C library take up the new value.
    explicit LocalZone(const char* zone) : m_saved(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone()
    {
        // `qgetenv` returns an empty array both for an unset and for an empty variable. The flag
        // tells them apart, so a variable that was not set is removed again instead of being left
        // empty.
        if (m_had)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_saved;
    bool m_had;
};

} // namespace

class TestLocalStudyTime : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dayKey_data()
    {
        QTest::addColumn<QDateTime>("instant");
        QTest::addColumn<QString>("key");
        QTest::newRow("padded month and day") << local(2024, 1, 5, 12, 0, 0) << QStringLiteral("2024-01-05");
        // The year is padded to four digits: 999 becomes "0999".
        QTest::newRow("three-digit year") << local(999, 11, 30, 8, 0, 0) << QStringLiteral("0999-11-30");
        QTest::newRow("last moment of a day") << local(2025, 12, 31, 23, 59, 59, 999) << QStringLiteral("2025-12-31");
        // A UTC instant is keyed by the local date it falls on.
        QTest::newRow("given in UTC") << local(2024, 3, 9, 0, 0, 1).toUTC() << QStringLiteral("2024-03-09");
    }
    void dayKey()
    {
        QFETCH(QDateTime, instant);
        QFETCH(QString, key);
        QCOMPARE(localStudyDay(instant), key);
    }

    void spansAreSplitAtLocalMidnight_data()
    {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QList<qint64>>("added");
        QTest::newRow("within a day") << local(2024, 1, 5, 10, 0, 0) << local(2024, 1, 5, 10, 0, 4)
                                      << QStringList{QStringLiteral("2024-01-05")} << QList<qint64>{4000};
        // Two seconds lie before midnight and three after it, so one span of 5000 ms becomes 2000
        // ms and 3000 ms under two keys.
        QTest::newRow("across midnight")
            << local(2024, 1, 5, 23, 59, 58) << local(2024, 1, 6, 0, 0, 3)
            << QStringList{QStringLiteral("2024-01-05"), QStringLiteral("2024-01-06")} << QList<qint64>{2000, 3000};
        // 2024 is a leap year, so the span covers three dates: one hour is left of 28 February, 29
        // February counts in full with 86,400,000 ms, and 1 March gets its first half hour.
        QTest::newRow("over two midnights")
            << local(2024, 2, 28, 23, 0, 0) << local(2024, 3, 1, 0, 30, 0)
            << QStringList{QStringLiteral("2024-02-28"), QStringLiteral("2024-02-29"), QStringLiteral("2024-03-01")}
            << QList<qint64>{3'600'000, 86'400'000, 1'800'000};
        QTest::newRow("milliseconds kept") << local(2024, 1, 5, 10, 0, 0, 1) << local(2024, 1, 5, 10, 0, 0, 999)
                                           << QStringList{QStringLiteral("2024-01-05")} << QList<qint64>{998};
    }
    void spansAreSplitAtLocalMidnight()
    {
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(QStringList, keys);
        QFETCH(QList<qint64>, added);
        // Earlier totals grow; other days stay.
        const LocalMediaItem before = itemWith(LocalStudyTime{{QStringLiteral("2024-01-05"), 500},
                                                              {QStringLiteral("2023-12-31"), 700}});
        const LocalMediaItem after = addLocalStudyTime(before, from, to);
        // `value()` gives 0 for a day that `before` lacks, so one formula covers old and new days.
        // In the row within a day, 500 + 4000 gives 4500; across midnight, 2024-01-06 gets 0 +
        // 3000.
        for (int i = 0; i < keys.size(); ++i)
            QCOMPARE(after.studyMsByDay().value(keys[i]), before.studyMsByDay().value(keys[i]) + added[i]);
        QCOMPARE(after.studyMsByDay().value(QStringLiteral("2023-12-31")), 700);
        // Counts the days the span adds, so that the size check catches a stray entry under some
        // unexpected key. Across midnight, 2024-01-05 exists already and 2024-01-06 is new: two
        // entries become three.
        qsizetype fresh = 0;
        for (const QString& key : std::as_const(keys))
            fresh += before.studyMsByDay().contains(key) ? 0 : 1;
        QCOMPARE(after.studyMsByDay().size(), before.studyMsByDay().size() + fresh);
        // Nothing but the day totals changes.
        QCOMPARE(after.copyWith({.studyMsByDay = before.studyMsByDay()}), before);
    }

    void spanOverSkippedMidnight()
    {
        // In São Paulo the clocks went from 2018-11-03 23:59:59 straight to 2018-11-04 01:00:00.
        const LocalZone zone("America/Sao_Paulo");
        // Epoch milliseconds fix the instant without relying on how a local time near the clock
        // change is resolved. Both instants have the UTC date 2018-11-04, so the split into 2000
        // and 3000 ms comes from the local zone. That day has no 00:00:00, so its first moment is
        // 01:00:00.
        const QDateTime from = QDateTime::fromMSecsSinceEpoch(Q_INT64_C(1541300398000), Qt::UTC);   // 23:59:58 -03
        const QDateTime to = from.addMSecs(5000);                                                  // 01:00:03 -02
        QCOMPARE(localStudyDay(to), QStringLiteral("2018-11-04"));
        const LocalMediaItem after = addLocalStudyTime(itemWith(), from, to);
        QCOMPARE(after.studyMsByDay(), (LocalStudyTime{{QStringLiteral("2018-11-03"), 2000},
                                                       {QStringLiteral("2018-11-04"), 3000}}));
    }

    void totalsNearTheLimitStayAtTheLimit()
    {
        // A stored total this close to the largest qint64 (a damaged or hostile file) must not
        // wrap round to a negative time on the next step or in the summary.
        const qint64 most = std::numeric_limits<qint64>::max();
        const QString day = QStringLiteral("2024-01-05");
        // Adding four seconds to a total 1000 below the maximum would pass it by 3000. The second
        // day matters further down: with the first day at the maximum, its 5000 ms push the item's
        // own total over the limit.
        const LocalMediaItem item = itemWith(LocalStudyTime{{day, most - 1000}, {QStringLiteral("2024-01-04"), 5000}});
        const LocalMediaItem after = addLocalStudyTime(item, local(2024, 1, 5, 10, 0, 0), local(2024, 1, 5, 10, 0, 4));
        QCOMPARE(after.studyMsByDay().value(day), most);

        LocalMediaItem::Fields other;
        other.id = QStringLiteral("other");
        other.path = QStringLiteral("/media/other.mp3");
        other.studyMsByDay = LocalStudyTime{{day, most}};
        // Both items hold the maximum for the same day, so the sum for today overflows as well as
        // the overall total.
        const LocalStudySummary summary = summarizeLocalStudy({LocalMediaItem(other)}, after, day);
        QCOMPARE(summary.todayMs, most);
        QCOMPARE(summary.totalMs, most);
        QCOMPARE(localStudyTotalMs(after), most);
    }

    void attemptCountsAtTheLimitStayAtTheLimit()
    {
        // Stored counts at the largest qint64: another attempt and the summary over two cues keep
        // the largest figure instead of going negative.
        const qint64 most = std::numeric_limits<qint64>::max();
        const LocalSentenceHistory full(most, most, most, 1);
        // The three counts stay at the maximum while the last field still takes the new value, 2
        // here and 3 below. Saturation must not make `record` skip the rest of its update.
        QCOMPARE(full.record(true, 2), LocalSentenceHistory(most, most, most, 2));
        QCOMPARE(full.record(false, 3), LocalSentenceHistory(most, most, most, 3));

        LocalMediaItem::Fields f = itemWith().fields();
        // The second cue adds 1 to each sum that is already at the maximum, the smallest step that
        // would overflow. The list of other items is empty, so the figures come from this item
        // alone.
        f.history = {{0, full}, {1, LocalSentenceHistory(1, 1, 1, 1)}};
        const LocalStudySummary summary = summarizeLocalStudy({}, LocalMediaItem(f), QStringLiteral("2024-01-05"));
        QCOMPARE(summary.attempts, most);
        QCOMPARE(summary.correct, most);
        QCOMPARE(summary.errors, most);
    }

    void emptyOrReversedSpansChangeNothing_data()
    {
        QTest::addColumn<int>("lengthMs");
        QTest::newRow("zero") << 0;
        QTest::newRow("reversed") << -4000;
    }
    void emptyOrReversedSpansChangeNothing()
    {
        QFETCH(int, lengthMs);
        const QDateTime from = local(2024, 1, 5, 10, 0, 0);
        // The day already holds 500 ms, so a reversed span that was added as a negative length
        // would show up as a smaller total. Comparing whole items also rules out a new entry of
        // zero length.
        const LocalMediaItem item = itemWith(LocalStudyTime{{QStringLiteral("2024-01-05"), 500}});
        QCOMPARE(addLocalStudyTime(item, from, from.addMSecs(lengthMs)), item);
    }

    void gapRule_data()
    {
        QTest::addColumn<int>("gapMs");
        // -1 marks the rows in which no span start is expected at all, as opposed to a span of
        // zero length.
        QTest::addColumn<int>("countedMs");
        QTest::newRow("4 s counts whole") << 4000 << 4000;
        QTest::newRow("exactly 10 s counts whole") << 10000 << 10000;
        // The limit is inclusive: 10,000 ms count whole, while one millisecond more drops the
        // count to 5000.
        QTest::newRow("just over 10 s counts its last 5 s") << 10001 << 5000;
        QTest::newRow("12 s counts its last 5 s") << 12000 << 5000;
        QTest::newRow("a night counts its last 5 s") << 8 * 3600 * 1000 << 5000;
        QTest::newRow("no time") << 0 << -1;
        QTest::newRow("backwards") << -3000 << -1;
    }
    void gapRule()
    {
        QFETCH(int, gapMs);
        QFETCH(int, countedMs);
        const QDateTime previous = local(2024, 1, 5, 10, 0, 0);
        const QDateTime now = previous.addMSecs(gapMs);
        // The result is a start instant, not a length. For a gap of 10,001 ms it lies 5001 ms
        // after `previous`, which leaves 5000 ms up to `now`.
        const std::optional<QDateTime> from = localStudySpanStart(previous, now);
        if (countedMs < 0) {
            QVERIFY(!from);
            return;
        }
        // A failed check returns from the slot, so the optional is not dereferenced when it is
        // empty.
        QVERIFY(from);
        QCOMPARE(from->msecsTo(now), countedMs);
    }
};

QTEST_GUILESS_MAIN(TestLocalStudyTime)
#include "tst_local_study_time.moc"
