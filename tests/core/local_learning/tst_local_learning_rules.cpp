/*
 * Checks the rules that move one cue between new, wrong, mastered and ignored, decide when it is
 * due again, and compare typed text with a cue's words. A test fills plain fields with the help of
 * a few builders, wraps them in an item, calls a free function and compares what comes back. Rules
 * that depend on time take it as an argument, and those that change a cue return a new item, so
 * neither a clock nor a store is involved. Time cases sit directly on a limit and one millisecond
 * beside it.
 */
#include "core/local_learning/local_learning_rules.h"

#include <QtTest>

using namespace Qt::StringLiterals;

using std::chrono::seconds;

namespace {

constexpr qint64 kT0 = 1'700'000'000'000;
constexpr qint64 kSecond = 1000;
constexpr qint64 kYear = 365LL * 86400 * kSecond;
constexpr qint64 kAbsent = -1;

// Gives fields rather than an item, so that a test can add learning state before it builds the
// item. Cue i runs from i * 1000 to i * 1000 + 900 ms: cue 2 spans 2000 to 2900. A count of 0
// gives an item without cues.
LocalMediaItem::Fields cues(int count)
{
    LocalMediaItem::Fields f;
    f.id = QStringLiteral("item");
    f.title = QStringLiteral("title");
    f.path = QStringLiteral("/media/item.mp3");
    for (int i = 0; i < count; ++i)
        f.subtitles.append(LocalSubtitle(i * 1000, i * 1000 + 900, QStringLiteral("cue %1").arg(i)));
    return f;
}

// Cue i pending exactly when `pending` has it: the others are mastered with a later review.
LocalMediaItem pendingOnly(int count, const QList<int>& pending)
{
    LocalMediaItem::Fields f = cues(count);
    for (int i = 0; i < count; ++i) {
        if (!pending.contains(i)) {
            f.mastered.insert(i);
            f.reviewAt.insert(i, kT0 + 1);
        }
    }
    return LocalMediaItem(f);
}

const LocalReviewPlan& shortPlan()
{
    static const LocalReviewPlan plan(QStringLiteral("short"), QStringLiteral("short"),
                                      {seconds(60), seconds(600), seconds(3600)});
    return plan;
}


// Cue 1 of three in the state the letters name (m mastered, w wrong, i ignored, d its review due,
// r its review set later), in a round, with one earlier attempt in its history; cue 2 mastered.
LocalMediaItem cueInState(const QString& state)
{
    LocalMediaItem::Fields f = cues(3);
    if (state.contains(u'm'))
        f.mastered.insert(1);
    if (state.contains(u'w'))
        f.wrong.insert(1);
    if (state.contains(u'i'))
        f.ignored.insert(1);
    if (state.contains(u'd'))
        f.reviewAt.insert(1, kT0);
    if (state.contains(u'r'))
        f.reviewAt.insert(1, kT0 + 1);
    // The round is stored whatever the letters say, so a missing s in stateOf shows that a rule
    // dropped it, as ignoring does.
    f.reviewStartedAt.insert(1, kT0 - 5);
    f.reviewProgress.insert(1, 2);
    f.history.insert(1, LocalSentenceHistory(1, 1, 0, 7));
    f.mastered.insert(2);
    return LocalMediaItem(f);
}

// The state of cue 1 in the same letters, with "s" for a kept round and "h<attempts>/<errors>".
QString stateOf(const LocalMediaItem& item)
{
    QString s;
    if (item.mastered().contains(1))
        s += u'm';
    if (item.wrong().contains(1))
        s += u'w';
    if (item.ignored().contains(1))
        s += u'i';
    if (const qint64* at = item.reviewAt().find(1))
        s += *at <= kT0 ? u'd' : u'r';
    if (item.reviewStartedAt().contains(1) && item.reviewProgress().contains(1))
        s += u's';
    const LocalSentenceHistory h = item.history().value(1);
    s += QStringLiteral(" h%1/%2").arg(h.attempts()).arg(h.errors());
    return s;
}

} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data: that one fills a table, and
// the test runs once per row and reads the cells by column name with QFETCH. The cells of a row
// must follow the order and types of the addColumn calls.
class TestLocalMediaLearning : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pending_data()
    {
        QTest::addColumn<bool>("mastered");
        QTest::addColumn<bool>("ignored");
        QTest::addColumn<bool>("wrong");
        QTest::addColumn<qint64>("reviewAt");
        QTest::addColumn<bool>("expected");
        QTest::newRow("new cue") << false << false << false << kAbsent << true;
        QTest::newRow("wrong cue") << false << false << true << kAbsent << true;
        // Ignored outranks the other marks: this cue would be due by its review time and the next
        // row's by its wrong mark, yet neither is pending.
        QTest::newRow("ignored, mastered and past due") << true << true << false << kT0 - 1 << false;
        QTest::newRow("ignored and wrong") << false << true << true << kAbsent << false;
        QTest::newRow("mastered without review time") << true << false << false << kAbsent << false;
        QTest::newRow("review time reached to the millisecond") << true << false << false << kT0 << true;
        QTest::newRow("review time one millisecond away") << true << false << false << kT0 + 1 << false;
    }
    void pending()
    {
        QFETCH(bool, mastered);
        QFETCH(bool, ignored);
        QFETCH(bool, wrong);
        QFETCH(qint64, reviewAt);
        QFETCH(bool, expected);
        LocalMediaItem::Fields f = cues(2);
        if (mastered)
            f.mastered.insert(1);
        if (ignored)
            f.ignored.insert(1);
        if (wrong)
            f.wrong.insert(1);
        // The missing entry is a case of its own. A stored -1 would be a time long past and make a
        // mastered cue due, while a mastered cue without an entry stays done.
        if (reviewAt != kAbsent)
            f.reviewAt.insert(1, reviewAt);
        QCOMPARE(localSentencePending(LocalMediaItem(f), 1, kT0), expected);
    }

    // The search begins behind the current cue, runs round the end and comes to the current cue
    // last. In the first row it tries 1 and stops at 2; in the second it goes from 3 round to 0.
    void nextPending_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("pending");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("expected"); // -1: none
        QTest::newRow("the next one") << 4 << QList<int>{0, 2, 3} << 0 << 2;
        QTest::newRow("wraps round") << 4 << QList<int>{0, 1} << 3 << 0;
        QTest::newRow("current cue is tried last") << 4 << QList<int>{2} << 2 << 2;
        QTest::newRow("nothing pending") << 4 << QList<int>{} << 1 << -1;
        QTest::newRow("no cues") << 0 << QList<int>{} << 0 << -1;
        QTest::newRow("before the first cue") << 3 << QList<int>{0, 2} << -1 << 0;
        // Counting on from 10 gives 11, which is 3 modulo 4 cues, and cue 3 is pending. A search
        // that started over at cue 0 would answer 1.
        QTest::newRow("past the last cue") << 4 << QList<int>{1, 3} << 10 << 3;
    }
    void nextPending()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, pending);
        QFETCH(int, current);
        QFETCH(int, expected);
        const auto next = nextLocalPendingSentence(pendingOnly(count, pending), current, kT0);
        QCOMPARE(next, expected < 0 ? std::nullopt : std::optional<int>(expected));
    }

    // A first completion without an error skips the plan: progress goes to the last step and the
    // next review is a year away. A wrong cue begins a round at progress 1. Inside a round the
    // progress grows by one per completion, while the wait is the gap between the last interval
    // reached since the start and the next one.
    void completes_data()
    {
        QTest::addColumn<QString>("state"); // letters: m mastered, w wrong, i ignored
        QTest::addColumn<qint64>("started");
        QTest::addColumn<qint64>("progress");
        QTest::addColumn<qint64>("expectedStarted");
        QTest::addColumn<qint64>("expectedProgress");
        QTest::addColumn<qint64>("expectedInterval");
        // Short plan: 60 s, 600 s, 3600 s from the start of a round.
        QTest::newRow("first completion without error") << "" << kAbsent << kAbsent << kT0 << 3LL << kYear;
        QTest::newRow("wrong restarts the round") << "mw" << kT0 - 700 * kSecond << 2LL << kT0 << 1LL << 60 * kSecond;
        QTest::newRow("wrong after a finished round") << "w" << kT0 - 5 << 3LL << kT0 << 1LL << 60 * kSecond;
        QTest::newRow("previously ignored") << "i" << kAbsent << kAbsent << kT0 << 3LL << kYear;
        QTest::newRow("round without start") << "m" << kAbsent << 1LL << kT0 << 2LL << 60 * kSecond;
        // 30 s into the round no interval has been reached, so the wait is the full 60 s from now,
        // not the 30 s left until the first interval.
        QTest::newRow("before the first interval") << "m" << kT0 - 30 * kSecond << 1LL << kT0 - 30 * kSecond << 2LL
                                                   << 60 * kSecond;
        // 60 s elapsed already counts as reached, so the wait is the gap to the second interval:
        // 600 - 60 = 540 s.
        QTest::newRow("exactly the first interval moves on") << "m" << kT0 - 60 * kSecond << 1LL << kT0 - 60 * kSecond
                                                             << 2LL << 540 * kSecond;
        QTest::newRow("a millisecond before the second") << "m" << kT0 - 600 * kSecond + 1 << 1LL
                                                         << kT0 - 600 * kSecond + 1 << 2LL << 540 * kSecond;
        // 700 s lie past both 60 and 600, so the next gap is 3600 - 600 = 3000 s. The progress
        // still goes from 1 to 2, since it counts completions and not intervals.
        QTest::newRow("late review skips a step") << "m" << kT0 - 700 * kSecond << 1LL << kT0 - 700 * kSecond << 2LL
                                                  << 3000 * kSecond;
        QTest::newRow("exactly the last interval ends the round") << "m" << kT0 - 3600 * kSecond << 2LL
                                                                  << kT0 - 3600 * kSecond << 3LL << kYear;
        // Progress 3 is the plan's length, so there is no round to go on with: the start moves to
        // now and the cue gets the result of a first success.
        QTest::newRow("finished round starts over") << "m" << kT0 - 5 << 3LL << kT0 << 3LL << kYear;
        QTest::newRow("mastered without progress") << "m" << kT0 - 5 << kAbsent << kT0 << 3LL << kYear;
        QTest::newRow("ignored while in a round") << "mi" << kT0 - 30 * kSecond << 1LL << kT0 - 30 * kSecond << 2LL
                                                  << 60 * kSecond;
    }
    void completes()
    {
        QFETCH(QString, state);
        QFETCH(qint64, started);
        QFETCH(qint64, progress);
        QFETCH(qint64, expectedStarted);
        QFETCH(qint64, expectedProgress);
        QFETCH(qint64, expectedInterval);
        LocalMediaItem::Fields f = cues(3);
        if (state.contains(u'm'))
            f.mastered.insert(1);
        if (state.contains(u'w'))
            f.wrong.insert(1);
        if (state.contains(u'i'))
            f.ignored.insert(1);
        if (started != kAbsent)
            f.reviewStartedAt.insert(1, started);
        if (progress != kAbsent)
            f.reviewProgress.insert(1, progress);
        // Another cue's state and the history are left alone.
        f.mastered.insert(2);
        f.reviewAt.insert(2, 42);
        f.history.insert(1, LocalSentenceHistory(1, 0, 1, 7));
        const LocalMediaItem before(f);

        const LocalMediaItem after = completeLocalSentence(before, 1, kT0, shortPlan());

        // Built from the input with just the changes a completion may make, so the comparison of
        // whole items below also catches a change to the cues, the history or cue 2.
        LocalMediaItem::Fields expected = f;
        expected.mastered.insert(1);
        expected.wrong.remove(1);
        expected.ignored.remove(1);
        expected.reviewAt.insert(1, kT0 + expectedInterval);
        expected.reviewStartedAt.insert(1, expectedStarted);
        expected.reviewProgress.insert(1, expectedProgress);
        QCOMPARE(after.fields().reviewAt.value(1), kT0 + expectedInterval);
        QCOMPARE(after.fields().reviewProgress.value(1), expectedProgress);
        QCOMPARE(after.fields().reviewStartedAt.value(1), expectedStarted);
        QVERIFY(after == LocalMediaItem(expected));
        QVERIFY(before == LocalMediaItem(f));
    }

    void builtInPlanRound()
    {
        constexpr qint64 minute = 60 * kSecond;
        LocalMediaItem::Fields f = cues(1);
        // The wrong mark is what opens a round. Without it this completion would end like the
        // fresh cue further down, with progress 12.
        f.wrong.insert(0);
        const LocalReviewPlan& plan = LocalReviewPlan::legacyDefault();
        LocalMediaItem item = completeLocalSentence(LocalMediaItem(f), 0, kT0, plan);
        QCOMPARE(item.reviewAt().value(0), kT0 + 5 * minute);
        QCOMPARE(item.reviewProgress().value(0), 1);
        // 6 minutes are past the 5-minute interval and the next lies at 30, so the wait is 30 - 5
        // = 25 minutes, counted from this review.
        item = completeLocalSentence(item, 0, kT0 + 6 * minute, plan);
        QCOMPARE(item.reviewAt().value(0), kT0 + 6 * minute + 25 * minute);
        QCOMPARE(item.reviewProgress().value(0), 2);
        // At 40 minutes the 30-minute interval has passed too. The next is at 720, which gives 720
        // - 30 = 690 minutes.
        item = completeLocalSentence(item, 0, kT0 + 40 * minute, plan);
        QCOMPARE(item.reviewAt().value(0), kT0 + 40 * minute + 690 * minute);
        QCOMPARE(item.reviewProgress().value(0), 3);
        QVERIFY(!localSentencePending(item, 0, kT0 + 40 * minute + 690 * minute - 1));
        QVERIFY(localSentencePending(item, 0, kT0 + 40 * minute + 690 * minute));

        LocalMediaItem::Fields fresh = cues(1);
        const LocalMediaItem first = completeLocalSentence(LocalMediaItem(fresh), 0, kT0, plan);
        QCOMPARE(first.reviewProgress().value(0), 12);
        QCOMPARE(first.reviewAt().value(0), kT0 + kYear);
    }

    // Ignoring clears the marks, the review time and the round, but keeps the history. Revealing
    // swaps mastered for wrong and leaves the round and a due time in place; a cue that is
    // ignored, or mastered and not yet due, stays as it is. Retrying works on those too and drops
    // the review time. Recording touches the history alone.
    void changesState_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ignore a new cue") << "" << "ignore" << "i h1/0";
        QTest::newRow("ignore a mastered cue forgets its review") << "mr" << "ignore" << "i h1/0";
        QTest::newRow("ignore a wrong cue") << "w" << "ignore" << "i h1/0";
        QTest::newRow("reveal a new cue, counted") << "" << "reveal counted" << "ws h2/1";
        QTest::newRow("reveal a new cue again, not counted") << "w" << "reveal" << "ws h1/0";
        QTest::newRow("reveal a due cue") << "md" << "reveal counted" << "wds h2/1";
        QTest::newRow("reveal a cue not due changes nothing") << "mr" << "reveal counted" << "mrs h1/0";
        QTest::newRow("reveal an ignored cue changes nothing") << "i" << "reveal counted" << "is h1/0";
        QTest::newRow("retry a mastered cue") << "mr" << "retry" << "ws h1/0";
        QTest::newRow("retry an ignored cue") << "i" << "retry" << "ws h1/0";
        QTest::newRow("record a correct attempt") << "w" << "record right" << "ws h2/0";
        QTest::newRow("record a wrong attempt") << "mr" << "record wrong" << "mrs h2/1";
    }
    void changesState()
    {
        QFETCH(QString, state);
        QFETCH(QString, change);
        QFETCH(QString, expected);
        const LocalMediaItem before = cueInState(state);
        const LocalMediaItem copy = before;
        LocalMediaItem after;
        // The first word picks the rule and the last one its flag: a plain "reveal" does not end
        // with "counted" and so passes false, as "record wrong" does for not ending with "right".
        if (change == u"ignore"_s)
            after = ignoreLocalSentence(before, 1);
        else if (change.startsWith(u"reveal"_s))
            after = revealLocalSentence(before, 1, change.endsWith(u"counted"_s), kT0);
        else if (change == u"retry"_s)
            after = retryLocalSentence(before, 1);
        else
            after = recordLocalSentence(before, 1, change.endsWith(u"right"_s), kT0);
        QCOMPARE(stateOf(after), expected);
        // Only cue 1 changes, and the argument stays as it was.
        QVERIFY(after.mastered().contains(2));
        QCOMPARE(after.subtitles(), before.subtitles());
        QVERIFY(before == copy);
    }

    void counts_data()
    {
        // One cue per letter group, comma separated, in the letters of cueInState.
        QTest::addColumn<QString>("cueStates");
        QTest::addColumn<QList<int>>("expected"); // total, mastered, ignored, finished, open, done, to review
        QTest::newRow("no cues") << "" << QList<int>{0, 0, 0, 0, 0, 0, 0};
        QTest::newRow("new and wrong") << ",w" << QList<int>{2, 0, 0, 0, 2, 0, 1};
        QTest::newRow("mastered, due or not") << "m,mr,md" << QList<int>{3, 3, 0, 3, 0, 2, 1};
        QTest::newRow("ignored counts as finished only") << "i,iw,imd" << QList<int>{3, 1, 3, 3, 0, 0, 0};
        // For a mastered cue the review time decides and the wrong mark does not: mwr is done, mwd
        // is to review.
        QTest::newRow("mastered and wrong at once") << "mwr,mwd" << QList<int>{2, 2, 0, 2, 0, 1, 1};
    }
    void counts()
    {
        QFETCH(QString, cueStates);
        QFETCH(QList<int>, expected);
        // Splitting an empty string gives one empty piece, which would turn the row without cues
        // into a row with one new cue.
        const QStringList states = cueStates.isEmpty() ? QStringList{} : cueStates.split(u',');
        LocalMediaItem::Fields f = cues(int(states.size()));
        for (int i = 0; i < states.size(); ++i) {
            const QString& state = states[i];
            if (state.contains(u'm'))
                f.mastered.insert(i);
            if (state.contains(u'w'))
                f.wrong.insert(i);
            if (state.contains(u'i'))
                f.ignored.insert(i);
            if (state.contains(u'd'))
                f.reviewAt.insert(i, kT0);
            if (state.contains(u'r'))
                f.reviewAt.insert(i, kT0 + 1);
        }
        const LocalCueCounts c = localCueCounts(LocalMediaItem(f), kT0);
        // The extra parentheses keep the preprocessor from taking the commas inside the braces as
        // separators between macro arguments.
        QCOMPARE((QList<int>{c.total, c.mastered, c.ignored, c.finished, c.open, c.done, c.toReview}), expected);
    }

    // What is kept is a to z, 0 to 9 and the straight apostrophe, after lowering the case and
    // turning both curly apostrophes into the straight one. An accented letter is dropped, not
    // reduced to its plain form.
    void normalisesInput_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("curly apostrophe and punctuation") << "Don’t!" << "don't";
        QTest::newRow("left curly apostrophe") << "‘Tis" << "'tis";
        QTest::newRow("accented letter dropped") << "café" << "caf";
        QTest::newRow("digits kept") << "3rd" << "3rd";
        QTest::newRow("spaces dropped") << " Hello, World " << "helloworld";
        QTest::newRow("other scripts dropped") << "你好" << "";
    }
    void normalisesInput()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(localLearningInput(input), expected);
    }

    void wordsToType_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("short and repeated words") << "I don't know, I KNOW." << QStringList{u"don't"_s, u"know"_s};
        QTest::newRow("curly apostrophe") << "It’s mine" << QStringList{u"it's"_s, u"mine"_s};
        QTest::newRow("digits split words") << "the 3rd time" << QStringList{u"the"_s, u"rd"_s, u"time"_s};
        QTest::newRow("apostrophes only") << "'' a ’’" << QStringList{};
        QTest::newRow("no text") << "" << QStringList{};
    }
    void wordsToType()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(localLearningWords(text), expected);
    }

    void masks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("revealed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing revealed") << "I don’t know." << QStringList{} << "I _____ ____.";
        QTest::newRow("revealed word keeps its curly apostrophe") << "I don’t know." << QStringList{u"don't"_s} << "I don’t ____.";
        QTest::newRow("revealed matches any case") << "Know KNOW" << QStringList{u"know"_s} << "Know KNOW";
        QTest::newRow("digits and other scripts stay") << "the 3rd 次" << QStringList{} << "___ 3__ 次";
        QTest::newRow("apostrophes only stay") << "'' ok" << QStringList{} << "'' __";
    }
    void masks()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, revealed);
        QFETCH(QString, expected);
        QCOMPARE(localMaskedSentence(text, QSet<QString>(revealed.begin(), revealed.end())), expected);
    }
};

// Runs the slots under a QCoreApplication, without a GUI. The moc output is included below because
// the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestLocalMediaLearning)
#include "tst_local_learning_rules.moc"
