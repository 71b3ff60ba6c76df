#include "core/local_learning/local_sentence_player.h"
#include "support/learning_setup.h"

#include <QtTest>

using namespace learning_test;
using namespace Qt::StringLiterals;

namespace {

// The screen around the player: counts what the player asks.
class PlayerHost : public LocalSentencePlayerHost {
public:
    int changes = 0;
    int finished = 0;
    int saves = 0;
    int focus = 0;
    QStringList notices;

    void playerChanged() override { ++changes; }
    void sentenceFinished() override { ++finished; }
    QCoro::Task<bool> savePosition() override
    {
        ++saves;
        co_return true;
    }
    void focusInput() override { ++focus; }
    void playerNotice(const QString& text) override { notices << text; }
};

// A player over its own fields, as the engine holds them after its start: cue `index` current,
// repeat mode on.
struct Rig {
    explicit Rig(const ItemSpec& spec = {}, int index = 0, LocalLearningTimings timings = {})
    {
        fields.item = setup.item(spec);
        fields.positionMs = spec.positionMs;
        fields.index = index;
        fields.loop = true;
        player = std::make_unique<LocalSentencePlayer>(fields, host, setup.players.factory(), timings,
                                                       [this] { return setup.clock; });
    }
    bool open()
    {
        player->open(std::nullopt);
        return spinUntil([this] { return fields.ready; }, kWaitMs);
    }
    FakeLocalMediaPlayback& fake() { return setup.player(); }

    LearningSetup setup;
    LocalLearningFields fields;
    PlayerHost host;
    std::unique_ptr<LocalSentencePlayer> player;
};

} // namespace

class TestLocalSentencePlayer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Opening sets the rate and puts the player at the current cue's start, paused; typing
    // can begin.
    void opensPausedAtTheCue()
    {
        Rig rig({.cues = 3, .positionMs = 0, .speed = 0.75}, 1);
        QVERIFY(rig.open());
        QCOMPARE(rig.fake().commands.mid(1), (QStringList{u"rate 0.75"_s, u"seek %1"_s.arg(cueStartMs(1))}));
        QCOMPARE(rig.fields.positionMs, cueStartMs(1));
        QVERIFY(!rig.fields.playing);
        QCOMPARE(rig.fake().count(u"play"_s), 0);
        QTRY_COMPARE(rig.host.focus, 1);
    }

    // At the end of the current cue a pending one plays again from its start (with no delay, at
    // once); a learned one hands over to the screen.
    void aCueEndRepeatsOrGoesOn_data()
    {
        QTest::addColumn<bool>("learned");
        QTest::newRow("pending") << false;
        QTest::newRow("learned") << true;
    }
    void aCueEndRepeatsOrGoesOn()
    {
        QFETCH(bool, learned);
        Rig rig({.cues = 3, .repeatDelaySeconds = 0, .done = learned ? LocalCueSet{0} : LocalCueSet{}});
        QVERIFY(rig.open());
        rig.player->togglePlaying();
        QTRY_VERIFY(!rig.fields.seekTarget && rig.fake().playing());
        rig.setup.clock = rig.setup.clock.addMSecs(cueEndMs(0) - cueStartMs(0));
        const int pauses = rig.fake().count(u"pause"_s);
        rig.fake().emitPosition(cueEndMs(0));
        if (learned) {
            QCOMPARE(rig.host.finished, 1);
            return;
        }
        QCOMPARE(rig.host.finished, 0);
        QVERIFY(rig.fields.repeating);
        const qsizetype seeks = rig.fake().named(u"seek"_s).size();
        QTRY_COMPARE_WITH_TIMEOUT(rig.fake().named(u"seek"_s).size(), seeks + 1, kWaitMs);
        QCOMPARE(rig.fake().named(u"seek"_s).last(), u"seek %1"_s.arg(cueStartMs(0)));
        // With no delay the player is not stopped first: the cue starts over at once.
        QCOMPARE(rig.fake().count(u"pause"_s), pauses);
        QTRY_VERIFY_WITH_TIMEOUT(rig.fake().playing() && !rig.fields.repeating, kWaitMs);
    }

    // A seek no position confirms stops playback with its text; the position is saved.
    void anUnconfirmedSeekStops()
    {
        Rig rig({.cues = 3}, 0, {.autosaveMs = 600000, .seekWatchdogMs = 50, .durationWaitMs = 15000});
        QVERIFY(rig.open());
        rig.fake().confirmSeeks = false;
        rig.player->seekSentence(2, true);
        QCOMPARE(rig.fields.index, 2);
        QTRY_COMPARE_WITH_TIMEOUT(rig.fields.playbackError, LocalSentencePlayer::seekStalledText(), kWaitMs);
        QVERIFY(!rig.fields.playing);
        QVERIFY(rig.host.saves >= 1);
    }

    // A cue that starts past the media's end is not sought: the screen says why.
    void aCueOutsideTheMediaIsRefused()
    {
        Rig rig({.cues = 2, .times = {{1000, 2000}, {kDurationMs + 1000, kDurationMs + 2000}}});
        QVERIFY(rig.open());
        const qsizetype seeks = rig.fake().named(u"seek"_s).size();
        rig.player->seekSentence(1);
        QCOMPARE(rig.host.notices, QStringList{LocalSentencePlayer::cueOutOfMediaText()});
        QCOMPARE(rig.fields.index, 0);
        test_support::runTask(rig.player->drain());
        QCOMPARE(rig.fake().named(u"seek"_s).size(), seeks);
    }
};

QTEST_GUILESS_MAIN(TestLocalSentencePlayer)
#include "tst_local_sentence_player.moc"
