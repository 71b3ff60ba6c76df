/*
 * Checks which tools the learning screen offers and in what order a tool talks to the screen
 * around it. A rig joins the real tools and the real sentence player to a host that writes its
 * calls into a list, and to a fake page that notes what it was asked to show. The tests set the
 * shared fields directly, run a tool to its end and compare the two lists. The order of the calls
 * matters as much as the calls themselves.
 */
#include "core/local_learning/local_learning_tools.h"
#include "support/fake_learning_host.h"
#include "support/learning_setup.h"

#include <QtTest>

using namespace learning_test;
using namespace Qt::StringLiterals;
using test_support::FakeLearningHost;

Q_DECLARE_METATYPE(LocalLearningTool)

namespace {

// The screen around the tools: records the dialog clock and the saves in order.
class ToolsHost : public LocalLearningToolsHost {
public:
    FakeLearningHost fakePage;
    bool blocked = false;
    QStringList calls;

    // The interface is const but hands out a page that can be changed, and showing something on
    // the fake page adds to its asked list, hence the cast.
    LocalLearningHost* page() const override { return const_cast<FakeLearningHost*>(&fakePage); }
    bool dialogsBlocked() const override { return blocked; }
    bool screenShown() const override { return fakePage.shown; }
    void openDialog() override { calls << u"open"_s; }
    void returnFromDialog() override { calls << u"return"_s; }
    QCoro::Task<bool> save() override
    {
        calls << u"save"_s;
        co_return true;
    }
    // Notes the call and drops the item, so rig.fields.item stays what the test put there.
    void update(const LocalMediaItem&) override { calls << u"update"_s; }
    void toolsChanged() override {}
    void toolMessage(const QString& text) override { calls << u"notice "_s + text; }
};

class NoPlayer : public LocalSentencePlayerHost {
public:
    void playerChanged() override {}
    void sentenceFinished() override {}
    QCoro::Task<bool> savePosition() override { co_return true; }
    void focusInput() override {}
    void playerNotice(const QString&) override {}
};

struct Rig {
    Rig()
        : player(fields, noPlayer, {}, {}, [this] { return setup.clock; }),
          tools(fields, host, player, setup.store())
    {
    }
    // Members are built in the order they are declared: the setup, the fields and both hosts must
    // stand before the player, and the player before the tools, which are handed references to
    // them. The player's clock captures this, so a rig must stay where it was built.
    LearningSetup setup;
    LocalLearningFields fields;
    NoPlayer noPlayer;
    ToolsHost host;
    LocalSentencePlayer player;
    LocalLearningTools tools;
};

} // namespace

class TestLocalLearningTools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Which entries can be used, by what the screen has: cues, a video, a screenshot of the
    // current cue, a page for the tool, the player ready.
    void entriesFollowTheScreen_data()
    {
        QTest::addColumn<LocalLearningTool>("tool");
        QTest::addColumn<QString>("screen"); // c cues, v video, s screenshot, p page, r ready
        QTest::addColumn<bool>("enabled");
        using T = LocalLearningTool;
        // The statistics need their page and nothing else. Export and assistant need cues as well,
        // and a note needs cues but no page.
        QTest::newRow("history with its page, no cues") << T::history << "p" << true;
        QTest::newRow("review without its page") << T::review << "cvr" << false;
        QTest::newRow("export without cues") << T::exportSubtitles << "pvr" << false;
        QTest::newRow("export with cues") << T::exportSubtitles << "cp" << true;
        QTest::newRow("assistant with cues") << T::assistant << "cp" << true;
        QTest::newRow("note with cues, no page") << T::note << "c" << true;
        QTest::newRow("note without cues") << T::note << "pvr" << false;
        QTest::newRow("screenshot of a ready video") << T::screenshot << "cvr" << true;
        QTest::newRow("screenshot before ready") << T::screenshot << "cv" << false;
        QTest::newRow("screenshot of sound only") << T::screenshot << "cr" << false;
        QTest::newRow("view a screenshot taken") << T::viewScreenshot << "cs" << true;
        QTest::newRow("view without one") << T::viewScreenshot << "cvrp" << false;
    }
    void entriesFollowTheScreen()
    {
        QFETCH(LocalLearningTool, tool);
        QFETCH(QString, screen);
        QFETCH(bool, enabled);
        Rig rig;
        LocalMediaItem::Fields f = rig.setup.item({.cues = screen.contains(u'c') ? 2 : 0}).fields();
        f.video = screen.contains(u'v');
        // The screenshot belongs to cue 0. The test leaves the current index alone, so the row
        // that expects true relies on cue 0 being current.
        if (screen.contains(u's'))
            f.screenshots.insert(0, u"shot.jpg"_s);
        rig.fields.item = LocalMediaItem(f);
        rig.fields.ready = screen.contains(u'r');
        if (!screen.contains(u'p'))
            rig.host.fakePage.toolPages.clear();
        QCOMPARE(rig.tools.toolEnabled(tool), enabled);
    }

    // A page tool opens over the screen with the study clock stopped; the statistics read the
    // store, so the item is saved before they open. Blocked dialogs open nothing.
    void aPageToolOpensOverTheScreen_data()
    {
        QTest::addColumn<LocalLearningTool>("tool");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("asked");
        using T = LocalLearningTool;
        // The dialog opens before the save, so the study clock has stopped by the time the item is
        // written, and the return comes after the page is done.
        QTest::newRow("history") << T::history << false << QStringList{u"open"_s, u"save"_s, u"return"_s}
                                 << QStringList{u"page history"_s};
        QTest::newRow("review") << T::review << false << QStringList{u"open"_s, u"return"_s}
                                << QStringList{u"page review"_s};
        QTest::newRow("blocked") << T::review << true << QStringList{} << QStringList{};
    }
    void aPageToolOpensOverTheScreen()
    {
        QFETCH(LocalLearningTool, tool);
        QFETCH(bool, blocked);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, asked);
        Rig rig;
        rig.fields.item = rig.setup.item({.cues = 2});
        rig.host.blocked = blocked;
        // Runs the coroutine to its end, so both lists are complete when they are compared.
        test_support::runTask(rig.tools.learningTool(tool));
        QCOMPARE(rig.host.calls, calls);
        QCOMPARE(rig.host.fakePage.asked, asked);
    }

    // A screenshot asked of media without a picture only says so.
    void aScreenshotOfSoundOnlySaysSo()
    {
        Rig rig;
        rig.fields.item = rig.setup.item({.cues = 2, .video = false});
        // With cues present and the player ready, the picture is the one thing missing. The entry
        // is disabled in this state, yet a direct call still answers with the notice, and no
        // dialog opens or closes around it.
        rig.fields.ready = true;
        test_support::runTask(rig.tools.learningTool(LocalLearningTool::screenshot));
        QCOMPARE(rig.host.calls, QStringList{u"notice "_s + LocalLearningTools::screenshotUnsupportedText()});
    }
};

QTEST_GUILESS_MAIN(TestLocalLearningTools)
#include "tst_local_learning_tools.moc"
