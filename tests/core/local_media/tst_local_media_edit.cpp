/*
 * Tests the splitting, merging and removal of one subtitle cue in a LocalMediaItem.
 * editLocalSubtitle() takes an item, a cue index and an action, and gives back the edited item, or
 * nothing if the action does not apply. Learning state is stored by cue index, so an edit must
 * also move the entries of all later cues; tenCues() builds an item with state on every index, and
 * expectRenumbered() compares it before and after an edit against a map from new to old indexes.
 * Other tests build small items of their own to check cut points, joined texts and limits.
 */
#include "core/local_media/local_media_edit.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Ten cues of 1000 ms each, with learning state on every index so a renumbering shows in all
// nine per-cue collections.
LocalMediaItem tenCues(qint64 offsetMs = 0)
{
    // Values such as 100 + i and 200 + i differ by index and by collection, so an entry that was
    // moved wrongly or mixed up can be told apart.
    LocalMediaItem::Fields f;
    f.id = u"item"_s;
    f.path = u"/media/item.mp4"_s;
    f.subtitleOffsetMs = offsetMs;
    f.studyMsByDay.insert(u"2024-01-05"_s, 5000);
    // The offset, the study time and the speed do not belong to a cue; they are set so that an
    // edit which loses them is noticed.
    f.speed = 1.25;
    for (int i = 0; i < 10; ++i) {
        // A cue lasts 900 ms and leaves a gap of 100 ms, so cue 3 runs from 3000 to 3900.
        f.subtitles << LocalSubtitle(i * 1000, i * 1000 + 900, u"cue %1 text"_s.arg(i), u"第%1句"_s.arg(i));
        f.mastered.insert(i);
        f.ignored.insert(i);
        f.wrong.insert(i);
        f.reviewAt.insert(i, 100 + i);
        f.reviewStartedAt.insert(i, 200 + i);
        f.reviewProgress.insert(i, i);
        f.notes.insert(i, u"note %1"_s.arg(i));
        f.history.insert(i, LocalSentenceHistory().record(true, 300 + i));
        f.screenshots.insert(i, u"shot-%1.jpg"_s.arg(i));
    }
    return LocalMediaItem(f);
}

// Checks that every per-cue collection holds, at each new index, the old index's value, or
// nothing where the map says none (notes are checked by the caller).
void expectRenumbered(const LocalMediaItem& before, const LocalMediaItem& after, const QList<int>& oldOf)
{
    QCOMPARE(after.subtitles().size(), oldOf.size());
    for (int k = 0; k < oldOf.size(); ++k) {
        const int old = oldOf[k];
        const bool kept = old >= 0;
        QCOMPARE(after.mastered().contains(k), kept);
        QCOMPARE(after.ignored().contains(k), kept);
        QCOMPARE(after.wrong().contains(k), kept);
        QCOMPARE(after.reviewAt().contains(k), kept);
        QCOMPARE(after.reviewStartedAt().contains(k), kept);
        QCOMPARE(after.reviewProgress().contains(k), kept);
        QCOMPARE(after.history().contains(k), kept);
        QCOMPARE(after.screenshots().contains(k), kept);
        if (!kept)
            continue;
        QCOMPARE(after.subtitles().at(k), before.subtitles().at(old));
        QCOMPARE(after.reviewAt().value(k), before.reviewAt().value(old));
        QCOMPARE(after.reviewStartedAt().value(k), before.reviewStartedAt().value(old));
        QCOMPARE(after.reviewProgress().value(k), before.reviewProgress().value(old));
        QCOMPARE(after.history().value(k), before.history().value(old));
        QCOMPARE(after.screenshots().value(k), before.screenshots().value(old));
        QCOMPARE(after.notes().value(k), before.notes().value(old));
    }
    // The loop looks only at indexes that still exist. The size also reveals a leftover behind
    // them, such as index 9 after a removal that leaves nine cues.
    QCOMPARE(after.mastered().size(), oldOf.size() - oldOf.count(-1));
    // Everything else of the item stays.
    QCOMPARE(after.studyMsByDay(), before.studyMsByDay());
    QCOMPARE(after.speed(), before.speed());
    QCOMPARE(after.subtitleOffsetMs(), before.subtitleOffsetMs());
}

} // namespace

class TestLocalMediaEdit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An empty `first` stands for a text that can't be split.
    void splitText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("after the comma") << u"Hello world, how are you"_s << u"Hello world,"_s << u"how are you"_s;
        QTest::newRow("full-width comma") << u"你好世界，你好吗"_s << u"你好世界，"_s << u"你好吗"_s;
        QTest::newRow("two characters") << u"ab"_s << u"a"_s << u"b"_s;
        QTest::newRow("no separator: the middle") << u"abcdefgh"_s << u"abcd"_s << u"efgh"_s;
        QTest::newRow("trimmed first") << u"  one two  "_s << u"one"_s << u"two"_s;
        // Each emoji takes two UTF-16 code units, so a cut must not fall between the two halves of
        // one.
        QTest::newRow("characters, not code units") << u"😀😀😀😀"_s << u"😀😀"_s << u"😀😀"_s;
        QTest::newRow("too short") << u" a "_s << QString() << QString();
        // Only one character is left after trimming, so there is nothing for a second half.
        QTest::newRow("nothing after the cut") << u"a "_s << QString() << QString();
    }
    void splitText()
    {
        QFETCH(QString, text);
        QFETCH(QString, first);
        QFETCH(QString, second);
        const auto parts = splitLocalSubtitleText(text);
        QCOMPARE(parts.has_value(), !first.isEmpty());
        if (parts) {
            QCOMPARE(parts->first, first);
            QCOMPARE(parts->second, second);
        }
    }

    // The time is cut in the middle: 1000 to 4000 ms gives 1000 + 3000 / 2 = 2500 as the end of
    // the first half and the start of the second.
    void splitCutsTimeAndTranslation_data()
    {
        QTest::addColumn<QString>("translation");
        QTest::addColumn<QString>("firstTranslation");
        QTest::addColumn<QString>("secondTranslation");
        QTest::newRow("translation split") << u"你好世界，你好吗"_s << u"你好世界，"_s << u"你好吗"_s;
        // A translation of one character can't be split. It stays whole on the first half and does
        // not block the split of the cue.
        QTest::newRow("translation kept whole") << u"好"_s << u"好"_s << QString();
    }
    void splitCutsTimeAndTranslation()
    {
        QFETCH(QString, translation);
        QFETCH(QString, firstTranslation);
        QFETCH(QString, secondTranslation);
        LocalMediaItem::Fields f;
        f.id = u"item"_s;
        f.subtitles << LocalSubtitle(1000, 4000, u"Hello world, how are you"_s, translation);
        const auto edited = editLocalSubtitle(LocalMediaItem(f), 0, LocalSubtitleEdit::split);
        QVERIFY(edited);
        QCOMPARE(edited->subtitles(), (QList<LocalSubtitle>{
                                          LocalSubtitle(1000, 2500, u"Hello world,"_s, firstTranslation),
                                          LocalSubtitle(2500, 4000, u"how are you"_s, secondTranslation)}));
    }

    void splitRenumbersEveryCollection()
    {
        const LocalMediaItem before = tenCues();
        const auto after = editLocalSubtitle(before, 3, LocalSubtitleEdit::split);
        QVERIFY(after);
        // Cue 3 becomes the new cues 3 and 4, both without learning state, and the old cues 4 to 9
        // move up by one to 5 to 10.
        expectRenumbered(before, *after, {0, 1, 2, -1, -1, 4, 5, 6, 7, 8, 9});
        // The old cue's note stays on the first half only.
        QCOMPARE(after->notes().value(3), u"note 3"_s);
        QVERIFY(!after->notes().contains(4));
        QCOMPARE(after->subtitles().at(3).text(), u"cue 3"_s);
        QCOMPARE(after->subtitles().at(4).text(), u"text"_s);
        // The first half is selected, and the position is set to its start.
        QCOMPARE(after->selectedSubtitle(), std::optional<int>(3));
        QCOMPARE(after->positionMs(), 3000);
    }

    void mergeRenumbersEveryCollection()
    {
        const LocalMediaItem before = tenCues();
        const auto after = editLocalSubtitle(before, 3, LocalSubtitleEdit::merge);
        QVERIFY(after);
        // The old cues 3 and 4 become one new cue without learning state, and the old cues 5 to 9
        // move down by one.
        expectRenumbered(before, *after, {0, 1, 2, -1, 5, 6, 7, 8, 9});
        // Unlike the learning state, the notes of both cues survive, joined by a line break.
        QCOMPARE(after->notes().value(3), u"note 3\nnote 4"_s);
        QCOMPARE(after->subtitles().at(3), LocalSubtitle(3000, 4900, u"cue 3 text cue 4 text"_s, u"第3句 第4句"_s));
    }

    void mergeKeepsTheLaterEndAndSkipsEmptyTranslations()
    {
        LocalMediaItem::Fields f;
        f.id = u"item"_s;
        // The second cue lies inside the first, so taking its end would shorten the merged cue
        // from 5000 to 2000 ms. The first cue has no translation, and the result must not begin
        // with a separator.
        f.subtitles << LocalSubtitle(0, 5000, u"long"_s, QString()) << LocalSubtitle(1000, 2000, u"inside"_s, u"里"_s);
        const auto after = editLocalSubtitle(LocalMediaItem(f), 0, LocalSubtitleEdit::merge);
        QVERIFY(after);
        QCOMPARE(after->subtitles(), QList<LocalSubtitle>{LocalSubtitle(0, 5000, u"long inside"_s, u"里"_s)});
        // Merging two cues without notes must not leave a note made of the line break alone.
        QVERIFY(after->notes().isEmpty());
    }

    void deleteRenumbersEveryCollection()
    {
        const LocalMediaItem before = tenCues();
        const auto after = editLocalSubtitle(before, 3, LocalSubtitleEdit::remove);
        QVERIFY(after);
        expectRenumbered(before, *after, {0, 1, 2, 4, 5, 6, 7, 8, 9});
        // The note of the removed cue is gone and that of its successor has taken its index.
        QCOMPARE(after->notes().value(3), u"note 4"_s);
    }

    // After the removal of cue 9 the selection falls on cue 8, which starts at 8000 ms. An offset
    // of 250 gives 8250, while -9000 would give -1000 and is raised to 0.
    void deletingTheLastCueSelectsTheNewLast_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("position");
        QTest::newRow("offset added") << qint64(250) << qint64(8250);
        QTest::newRow("not below 0") << qint64(-9000) << qint64(0);
    }
    void deletingTheLastCueSelectsTheNewLast()
    {
        QFETCH(qint64, offset);
        QFETCH(qint64, position);
        const auto after = editLocalSubtitle(tenCues(offset), 9, LocalSubtitleEdit::remove);
        QVERIFY(after);
        QCOMPARE(after->subtitles().size(), 9);
        QCOMPARE(after->selectedSubtitle(), std::optional<int>(8));
        QCOMPARE(after->positionMs(), position);
    }

    // In each row an action has no valid result, so the caller gets no item at all instead of an
    // unchanged copy.
    void editsThatDoNotApply_data()
    {
        QTest::addColumn<int>("cues");
        QTest::addColumn<int>("index");
        QTest::addColumn<LocalSubtitleEdit>("edit");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("length");
        QTest::newRow("merge the last") << 3 << 2 << LocalSubtitleEdit::merge << u"some words"_s << qint64(1000);
        QTest::newRow("split one character") << 3 << 1 << LocalSubtitleEdit::split << u" a "_s << qint64(1000);
        // Half of 1 ms in whole numbers is 0, which would leave a half without any length.
        QTest::newRow("split a 1 ms cue") << 3 << 1 << LocalSubtitleEdit::split << u"some words"_s << qint64(1);
        // An item that has cues must keep at least one.
        QTest::newRow("delete the only cue") << 1 << 0 << LocalSubtitleEdit::remove << u"some words"_s << qint64(1000);
        QTest::newRow("index outside") << 3 << 3 << LocalSubtitleEdit::remove << u"some words"_s << qint64(1000);
        QTest::newRow("negative index") << 3 << -1 << LocalSubtitleEdit::merge << u"some words"_s << qint64(1000);
        // The cast makes a value that is none of the three actions used in these tests.
        QTest::newRow("unknown action") << 3 << 0 << static_cast<LocalSubtitleEdit>(3) << u"some words"_s << qint64(1000);
    }
    void editsThatDoNotApply()
    {
        QFETCH(int, cues);
        QFETCH(int, index);
        QFETCH(LocalSubtitleEdit, edit);
        QFETCH(QString, text);
        QFETCH(qint64, length);
        LocalMediaItem::Fields f;
        f.id = u"item"_s;
        for (int i = 0; i < cues; ++i)
            f.subtitles << LocalSubtitle(i * 2000, i * 2000 + length, text);
        QVERIFY(!editLocalSubtitle(LocalMediaItem(f), index, edit));
    }
};

QTEST_GUILESS_MAIN(TestLocalMediaEdit)
#include "tst_local_media_edit.moc"
