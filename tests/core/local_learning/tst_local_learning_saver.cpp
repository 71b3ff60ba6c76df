#include "core/local_learning/local_learning_rules.h"
#include "core/local_learning/local_learning_saver.h"
#include "support/learning_setup.h"

#include <QtTest>

using namespace learning_test;
using namespace Qt::StringLiterals;

namespace {

// One screen's fields and saver over the item the store holds.
struct Screen {
    Screen(LearningSetup& setup, const LocalMediaItem& item)
    {
        fields.item = item;
        saver = std::make_unique<LocalLearningSaver>(fields, setup.store(), [this] { ++changes; });
    }
    bool save() { return test_support::runTask(saver->save(fields.item)); }

    LocalLearningFields fields;
    std::unique_ptr<LocalLearningSaver> saver;
    int changes = 0;
};

} // namespace

class TestLocalLearningSaver : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A refused write keeps the item unsaved and says so; the next write that works clears it.
    void aFailedSaveStaysUnsavedUntilOneWorks()
    {
        LearningSetup setup;
        Screen screen(setup, setup.seed({.cues = 3}));
        screen.fields.item = screen.fields.item.copyWith({.positionMs = 7000});
        setup.writeFaults().set([](atomic_file::Step step) { return step == atomic_file::Step::rename; });
        QVERIFY(!screen.save());
        QVERIFY(screen.fields.dirty);
        QCOMPARE(screen.fields.saveError, LocalLearningSaver::saveFailedText());
        QCOMPARE(setup.stored().positionMs(), 0);
        QVERIFY(screen.changes > 0);

        setup.writeFaults().clear();
        QVERIFY(screen.save());
        QVERIFY(!screen.fields.saveError);
        QCOMPARE(setup.stored().positionMs(), 7000);
    }

    // What another screen saved shows here after this screen's next save; this screen's own
    // change is written beside it, not over it.
    void anotherScreensSaveIsTakenIn_data()
    {
        QTest::addColumn<bool>("changedHere");
        QTest::newRow("nothing changed here") << false;
        QTest::newRow("a cue ignored here") << true;
    }
    void anotherScreensSaveIsTakenIn()
    {
        QFETCH(bool, changedHere);
        LearningSetup setup;
        const LocalMediaItem item = setup.seed({.cues = 3});
        Screen first(setup, item);
        Screen second(setup, item);
        second.fields.item = completeLocalSentence(item, 1, 1000, LocalReviewPlan::legacyDefault());
        QVERIFY(second.save());

        if (changedHere)
            first.fields.item = ignoreLocalSentence(first.fields.item, 2);
        QVERIFY(first.save());
        QVERIFY(setup.stored().mastered().contains(1));
        QCOMPARE(setup.stored().ignored().contains(2), changedHere);
        // The screen shows both: the other screen's completion and its own change.
        QVERIFY(first.fields.item.mastered().contains(1));
        QCOMPARE(first.fields.item.ignored().contains(2), changedHere);
    }
};

QTEST_GUILESS_MAIN(TestLocalLearningSaver)
#include "tst_local_learning_saver.moc"
