#pragma once

// What the learning engine's tests and the learning screen's tests share: a real media store in
// temporary directories, items with a known cue pattern, fake players, and a clock the test
// moves by hand.

#include "core/app/app_services.h"
#include "core/base/json.h"
#include "core/local_learning/local_media_learning_state.h"
#include "core/local_media/local_media_store.h"
#include "support/fake_playback.h"
#include "support/run_task.h"
#include "support/test_services.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>

namespace learning_test {

using test_support::FakeLocalMediaPlayback;
using test_support::spinUntil;

constexpr qint64 kDurationMs = 60000;
// Waits that include writes to the disk: a loaded machine can take seconds per flush.
constexpr int kWaitMs = 30000;

// Cue i runs from i × 4000 + 1000 to i × 4000 + 3000 ms; its words are "cue", "says", "hello".
inline qint64 cueStartMs(int i)
{
    return i * 4000 + 1000;
}
inline qint64 cueEndMs(int i)
{
    return i * 4000 + 3000;
}

struct ItemSpec {
    int cues = 3;
    qint64 positionMs = 0;
    std::optional<int> selected{};
    bool autoSkipGaps = true;
    int repeatDelaySeconds = 3;
    double speed = 1.0;
    // Cues completed and not due for a long time: not pending.
    LocalCueSet done{};
    QString extension = QStringLiteral("mp4");
    bool video = true;
    // Cue times; none: the pattern of cueStartMs and cueEndMs.
    QList<std::pair<qint64, qint64>> times{};
};

// The store, the items and the players of a learning test.
class LearningSetup {
public:
    explicit LearningSetup(LocalLearningTimings timings = {.autosaveMs = 600000, .seekWatchdogMs = 3000,
                                                           .durationWaitMs = 15000},
                           const QString& serviceUrl = QStringLiteral("http://127.0.0.1:9"))
        : m_timings(timings), m_services(serviceUrl)
    {
        players.setSetup([](FakeLocalMediaPlayback& player) { player.durationOnOpen = kDurationMs; });
    }

    LocalMediaItem item(const ItemSpec& spec) const
    {
        LocalMediaItem::Fields f;
        f.id = QStringLiteral("a1");
        f.title = QStringLiteral("Lesson one");
        f.video = spec.video;
        f.path = storeRoot() + QStringLiteral("/files/a1.") + spec.extension;
        for (int i = 0; i < spec.cues; ++i) {
            const qint64 start = i < spec.times.size() ? spec.times[i].first : cueStartMs(i);
            const qint64 end = i < spec.times.size() ? spec.times[i].second : cueEndMs(i);
            f.subtitles << LocalSubtitle(start, end, QStringLiteral("Cue%1 says hello").arg(i),
                                         QStringLiteral("第%1句").arg(i));
        }
        f.positionMs = spec.positionMs;
        f.selectedSubtitle = spec.selected;
        f.autoSkipGaps = spec.autoSkipGaps;
        f.repeatDelaySeconds = spec.repeatDelaySeconds;
        f.speed = spec.speed;
        for (int i : spec.done.sorted()) {
            f.mastered.insert(i);
            f.reviewAt.insert(i, clock.toMSecsSinceEpoch() + 86'400'000LL * 300);
        }
        return LocalMediaItem(f);
    }

    // Stores the item as the only one of the library.
    LocalMediaItem seed(const ItemSpec& spec) { return seedItem(item(spec)); }

    LocalMediaItem seedItem(const LocalMediaItem& it)
    {
        QDir().mkpath(storeRoot() + QStringLiteral("/files"));
        // A media file the test wrote itself stays.
        QFile copy(it.path());
        if (!copy.exists() && copy.open(QIODevice::WriteOnly))
            copy.write("media");
        json::Writer w;
        w.beginObject().field("version", 1).key("items").beginArray();
        it.toJson(w);
        w.endArray().key("library");
        LocalMediaLibrary().toJson(w);
        w.endObject();
        QFile index(storeRoot() + QStringLiteral("/index.json"));
        if (index.open(QIODevice::WriteOnly | QIODevice::Truncate))
            index.write(w.bytes());
        return it;
    }

    // What the engine is built with: the fakes (or the real player), the review settings of the
    // services, the test's clock and timings.
    LocalLearningEnvironment engineEnvironment()
    {
        LocalLearningEnvironment e;
        e.playback = realPlayer ? realPlayer : players.factory();
        e.reviewSettings = &m_services->reviewSettings();
        if (!realClock)
            e.clock = [this] { return clock; };
        e.timings = m_timings;
        return e;
    }

    FakeLocalMediaPlayback& player() const { return *players.last(); }

    // The item as the store has it on disk.
    LocalMediaItem stored() { return test_support::runTask(store().list()).value(0); }

    LocalMediaStore& store() { return m_services->localMedia(); }
    AppServices& services() { return *m_services; }
    test_support::WriteFaults& writeFaults() { return m_services.writeFaults; }
    QString storeRoot() const { return m_services.dirs.dataDir() + QStringLiteral("/local_media"); }

    // Waits until the engine's player actions and saves have all ended.
    static bool drained(const LocalMediaLearningState& state)
    {
        return spinUntil([&state] { return state.pendingActions() == 0 && state.pendingSaves() == 0; }, kWaitMs);
    }

    // Waits until the engines of closed screens are gone. An engine let go by the test itself
    // (outside any event) is deleted here, as the event loop would.
    bool statesGone()
    {
        return spinUntil([this] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return std::all_of(m_states.cbegin(), m_states.cend(), [](const auto& s) { return !s; });
        }, kWaitMs);
    }

    test_support::FakePlaybackFactory players;
    // Another player than the fakes, and the system clock instead of `clock` (for a real player).
    LocalMediaPlaybackFactory realPlayer;
    bool realClock = false;
    QDateTime clock = QDateTime(QDate(2024, 1, 5), QTime(10, 0), Qt::LocalTime);

protected:
    LocalLearningTimings m_timings;
    test_support::TestServices m_services;
    // The engines the test opened.
    QList<QPointer<LocalMediaLearningState>> m_states;
};

// Starts playback and waits until the player plays and the seek is confirmed.
inline bool startPlaying(LocalMediaLearningState& state, LearningSetup& f)
{
    const int plays = f.player().count(QStringLiteral("play"));
    state.togglePlaying();
    return spinUntil([&] {
        return f.player().count(QStringLiteral("play")) > plays && !state.fields().seekTarget && !state.fields().seeking;
    }, kWaitMs);
}

// A gate for the store's writes: while closed, every write waits at its first step.
class WriteGate {
public:
    explicit WriteGate(test_support::WriteFaults& faults) : m_faults(faults)
    {
        faults.set([state = m_state](atomic_file::Step step) {
            if (step == atomic_file::Step::open) {
                state->waiting = true;
                while (!state->open.load())
                    QThread::msleep(2);
                state->waiting = false;
            }
            return false;
        });
    }
    ~WriteGate()
    {
        release();
        m_faults.clear();
    }
    bool writeWaiting() const { return m_state->waiting.load(); }
    void release() { m_state->open = true; }

private:
    struct State {
        std::atomic<bool> open{false};
        std::atomic<bool> waiting{false};
    };
    test_support::WriteFaults& m_faults;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace learning_test
