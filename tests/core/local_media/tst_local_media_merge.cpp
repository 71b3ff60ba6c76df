// Writing one screen's changes over an item another screen saved meanwhile: per cue, study time
// added up, settings, and cue lists renumbered by an edit on either side.

#include "core/local_media/local_media_edit.h"
#include "core/local_media/local_media_merge.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The common starting point of the tests. Cue i runs from i * 1000 to i * 1000 + 900, so cue 2
// covers 2000 to 2900, and the cues have different texts. The study time, position and selection
// are already set, so a merge has old values to tell apart from changes.
LocalMediaItem fiveCues()
{
    LocalMediaItem::Fields f;
    f.id = u"item"_s;
    f.path = u"/media/item.mp4"_s;
    for (int i = 0; i < 5; ++i)
        f.subtitles << LocalSubtitle(i * 1000, i * 1000 + 900, u"cue %1, text"_s.arg(i), QString());
    f.studyMsByDay.insert(u"2024-01-05"_s, 5000);
    f.positionMs = 100;
    f.selectedSubtitle = 0;
    return LocalMediaItem(f);
}

// The item with cue `i` mastered once, as a completion leaves it.
LocalMediaItem mastered(const LocalMediaItem& item, int i)
{
    LocalMediaItem::Fields f = item.fields();
    f.mastered.insert(i);
    f.wrong.remove(i);
    // Times derived from the index show which cue a merged entry came from: cue 1 gets 1001 and
    // cue 3 gets 1003.
    f.reviewAt.insert(i, 1000 + i);
    // Continues the cue's existing record, so mastering it again would add another attempt.
    f.history.insert(i, f.history.value(i).record(true, 500 + i));
    return LocalMediaItem(f);
}

// Adds to what the day already holds: 3000 on top of the base's 5000 gives 8000. The merge has to
// work out the added part again from such totals.
LocalMediaItem studied(const LocalMediaItem& item, const QString& day, qint64 ms)
{
    LocalMediaItem::Fields f = item.fields();
    f.studyMsByDay.insert(day, f.studyMsByDay.value(day) + ms);
    return LocalMediaItem(f);
}

} // namespace

// In these tests the merge gets the item both sides started from, then this screen's version, then
// the stored one. A change means a difference from the first, so both versions must be derived
// from the same base.
class TestLocalMediaMerge : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nothingElseWrittenKeepsMine()
    {
        // Mine and the store both moved the position, to 3000 and 50. Mine wins, and the result
        // must equal mine in full.
        const LocalMediaItem base = fiveCues();
        const LocalMediaItem mine = mastered(base, 2).copyWith({.positionMs = 3000, .selectedSubtitle = 2});
        // The store moved only the place (another save of this screen's own position).
        QCOMPARE(mergeLocalMediaItem(base, mine, base.copyWith({.positionMs = 50})), mine);
    }

    void eachSideKeepsItsOwnCues()
    {
        const LocalMediaItem base = fiveCues();
        LocalMediaItem theirs = studied(mastered(base, 1), u"2024-01-05"_s, 3000);
        theirs = theirs.copyWith({.positionMs = 9000, .subtitleOffsetMs = 200, .selectedSubtitle = 4});
        LocalMediaItem mine = studied(mastered(base, 3), u"2024-01-05"_s, 2000);
        mine = studied(mine, u"2024-01-06"_s, 1000).copyWith({.positionMs = 3000, .speed = 1.5, .selectedSubtitle = 3});

        // For 2024-01-05 the base has 5000, theirs 8000 and mine 7000. The merged 10000 is the
        // base plus the gains of 3000 and 2000. Adding the two totals would give 15000 and count
        // the base twice.
        const LocalMediaItem out = mergeLocalMediaItem(base, mine, theirs);
        QCOMPARE(out.mastered(), (LocalCueSet{1, 3}));
        QCOMPARE(out.history().keys().size(), 2);
        QCOMPARE(out.reviewAt().value(1), 1001);
        QCOMPARE(out.reviewAt().value(3), 1003);
        // Each screen's time counts once.
        QCOMPARE(out.studyMsByDay().value(u"2024-01-05"_s), 10000);
        QCOMPARE(out.studyMsByDay().value(u"2024-01-06"_s), 1000);
        // A setting changed on one side comes from that side: the speed from mine, the subtitle
        // offset from theirs. Position and selection were changed on both, and there mine wins.
        QCOMPARE(out.speed(), 1.5);
        QCOMPARE(out.subtitleOffsetMs(), 200);
        QCOMPARE(out.positionMs(), 3000);
        QCOMPARE(out.selectedSubtitle(), std::optional<int>(3));
    }

    void theLaterChangeOfACueWins()
    {
        const LocalMediaItem base = fiveCues();
        // Both sides changed cue 2: theirs mastered it, mine marked it wrong and added a note. The
        // version being written counts as the later one, so their review time goes away together
        // with the mastered mark.
        const LocalMediaItem theirs = mastered(base, 2);
        LocalMediaItem::Fields f = base.fields();
        f.wrong.insert(2);
        f.notes.insert(2, u"tricky"_s);
        const LocalMediaItem out = mergeLocalMediaItem(base, LocalMediaItem(f), theirs);
        // The whole state of the cue comes from one side: never mastered and wrong at once.
        QVERIFY(!out.mastered().contains(2));
        QVERIFY(!out.reviewAt().contains(2));
        QVERIFY(out.wrong().contains(2));
        QCOMPARE(out.notes().value(2), u"tricky"_s);
    }

    void aCueEditOnEitherSideRenumbersTheOther_data()
    {
        QTest::addColumn<bool>("mineEdits");
        QTest::addColumn<int>("edit");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("completed");   // the other side's completed cue, in the old numbering
        QTest::addColumn<int>("expected");    // where it ends up; -1: replaced by the edit
        QTest::addColumn<int>("cueCount");
        // Splitting cue 1 makes two cues of it, so all after it move up by one: old cue 3 becomes
        // 4 and five cues become six.
        QTest::newRow("mine split before") << true << int(LocalSubtitleEdit::split) << 1 << 3 << 4 << 6;
        QTest::newRow("mine merged before") << true << int(LocalSubtitleEdit::merge) << 0 << 3 << 2 << 4;
        QTest::newRow("mine deleted after") << true << int(LocalSubtitleEdit::remove) << 4 << 1 << 1 << 4;
        // Progress on a cue the edit has removed is dropped. It must not slide onto the cue that
        // takes over number 2.
        QTest::newRow("mine deleted it") << true << int(LocalSubtitleEdit::remove) << 2 << 2 << -1 << 4;
        QTest::newRow("theirs split before") << false << int(LocalSubtitleEdit::split) << 0 << 2 << 3 << 6;
        QTest::newRow("theirs deleted before") << false << int(LocalSubtitleEdit::remove) << 1 << 4 << 3 << 4;
        // Merging at 2 joins cues 2 and 3. The completed cue 3 no longer exists as it was, so its
        // progress is not passed on to the joined cue.
        QTest::newRow("theirs merged it") << false << int(LocalSubtitleEdit::merge) << 2 << 3 << -1 << 4;
    }

    void aCueEditOnEitherSideRenumbersTheOther()
    {
        QFETCH(bool, mineEdits);
        QFETCH(int, edit);
        QFETCH(int, at);
        QFETCH(int, completed);
        QFETCH(int, expected);
        QFETCH(int, cueCount);
        const LocalMediaItem base = fiveCues();
        // The edit may yield no item, so the optional is checked before it is used. QVERIFY leaves
        // the test when it is empty.
        const std::optional<LocalMediaItem> edited = editLocalSubtitle(base, at, LocalSubtitleEdit(edit));
        QVERIFY(edited);
        const LocalMediaItem other = mastered(base, completed);
        // The completion is made on the unedited base and thus uses the old numbering. The merge
        // has to translate it, whichever side holds the edit.
        const LocalMediaItem out = mineEdits ? mergeLocalMediaItem(base, *edited, other)
                                             : mergeLocalMediaItem(base, other, *edited);
        QCOMPARE(out.subtitles(), edited->subtitles());
        QCOMPARE(out.subtitles().size(), cueCount);
        // The set and the history must be renumbered together. If one were left in the old
        // numbering, progress would be split between two cues.
        QCOMPARE(out.mastered(), expected < 0 ? LocalCueSet{} : LocalCueSet{expected});
        QCOMPARE(out.history().keys(), expected < 0 ? QList<int>{} : QList<int>{expected});
    }

    void theCurrentCueFollowsTheOtherSidesEdit()
    {
        const LocalMediaItem base = fiveCues();
        const LocalMediaItem theirs = *editLocalSubtitle(base, 0, LocalSubtitleEdit::remove);
        // Cue 3 is selected in the old numbering. As theirs removed cue 0, the same cue is now
        // number 2, and keeping 3 would select its neighbour.
        const LocalMediaItem mine = base.copyWith({.positionMs = 3000, .selectedSubtitle = 3});
        QCOMPARE(mergeLocalMediaItem(base, mine, theirs).selectedSubtitle(), std::optional<int>(2));
    }
};

QTEST_GUILESS_MAIN(TestLocalMediaMerge)
#include "tst_local_media_merge.moc"
