// The learning engine over the real libmpv player (null audio output, no picture) and a file
// written by the player's own encoder: open paused, play a cue to its end, repeat it, leave.

#include "core/local_learning/engine_fixture.h"

#include "core/base/task.h"
#include "core/playback/native_local_media_playback.h"
#include "support/test_media.h"

using namespace learning_test;

class TestLocalLearningPlayback : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aCueRepeatsOnTheRealPlayerAndTheCloseSavesIt()
    {
        EngineFixture f;
        f.realClock = true;
        QPointer<NativeLocalMediaPlayback> native;
        f.realPlayer = [&native] {
            NativeLocalMediaPlayback::Options options;
            options.audioOutput = QStringLiteral("null");
            auto player = std::make_unique<NativeLocalMediaPlayback>(options);
            native = player.get();
            return std::unique_ptr<LocalMediaPlayback>(std::move(player));
        };
        const ItemSpec spec{.cues = 2, .positionMs = 0, .repeatDelaySeconds = 1, .extension = QStringLiteral("mkv"),
                            .times = {{800, 1800}, {3500, 4500}}};
        QDir().mkpath(f.storeRoot() + QStringLiteral("/files"));
        test_support::writeTestMedia(f.item(spec).path(), {.seconds = 6, .video = true, .audio = true});

        // Opened paused at the start of the first cue.
        QPointer<LocalMediaLearningState> engine = f.open(spec);
        LocalMediaLearningState& state = *engine;
        QVERIFY(state.fields().ready);
        QVERIFY(native);
        QVERIFY(!native->isPlaying());
        QCOMPARE(state.fields().positionMs, 800);
        // The encoder pads the tone's last block: the file runs a little longer than asked.
        QVERIFY2(state.fields().durationMs >= 5900 && state.fields().durationMs <= 6500,
                 qPrintable(QString::number(state.fields().durationMs)));

        // Played to its end, the pending cue pauses, waits and starts over, as long as it is
        // pending.
        int repeats = 0;
        qint64 furthest = 0;
        connect(&state, &LocalMediaLearningState::changed, this, [&] {
            furthest = std::max(furthest, state.fields().positionMs);
        });
        bool wasRepeating = false;
        connect(&state, &LocalMediaLearningState::changed, this, [&] {
            if (state.fields().repeating && !wasRepeating)
                ++repeats;
            wasRepeating = state.fields().repeating;
        });
        state.togglePlaying();
        QTRY_VERIFY_WITH_TIMEOUT(native->isPlaying(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(repeats, 1, kWaitMs);
        QVERIFY2(furthest >= 1800 && furthest < 2800, qPrintable(QString::number(furthest)));
        QTRY_VERIFY_WITH_TIMEOUT(!native->isPlaying(), kWaitMs);
        QVERIFY(state.fields().playing);
        QTRY_VERIFY_WITH_TIMEOUT(!state.fields().repeating && native->isPlaying(), kWaitMs);
        QVERIFY(state.fields().positionMs < 1800);
        QTRY_COMPARE_WITH_TIMEOUT(repeats, 2, kWaitMs);
        QCOMPARE(state.fields().index, 0);
        QVERIFY(!state.fields().playbackError);
        QVERIFY(furthest < 2800);

        // Leaving pauses, saves where the cue stands, closes and releases the player.
        startTask(engine, engine->leave());
        QVERIFY(f.statesGone());
        QVERIFY(!native);
        const LocalMediaItem stored = f.stored();
        QVERIFY2(stored.positionMs() >= 800 && stored.positionMs() <= 2800, qPrintable(QString::number(stored.positionMs())));
        QCOMPARE(stored.selectedSubtitle(), std::optional<int>(0));
    }
};

QTEST_GUILESS_MAIN(TestLocalLearningPlayback)
#include "tst_local_learning_playback.moc"
