#pragma once

// The learning screen over a real media store in a temporary directory, a fake player and a
// clock the test moves by hand.

#include "core/appearance/appearance_settings.h"
#include "core/base/json.h"
#include "core/session/app_state.h"
#include "core/local_media/local_media_store.h"
#include "gui/local_learning/learning_page.h"
#include "gui/local_learning/learning_state.h"
#include "support/fake_playback.h"
#include "support/run_task.h"
#include "support/test_services.h"
#include "gui/ui/app_root.h"
#include "gui/ui/navigator.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>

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

class Fixture {
public:
    explicit Fixture(LocalLearningTimings timings = {.autosaveMs = 600000, .seekWatchdogMs = 3000, .durationWaitMs = 15000},
                     const QString& serviceUrl = QStringLiteral("http://127.0.0.1:9"))
        : m_timings(timings), m_services(serviceUrl)
    {
        m_root = new AppRoot(&m_window);
        m_window.setCentralWidget(m_root);
        m_root->provide(m_services.services.get());
        m_root->provide(&m_services->appearance());
        m_root->navigator()->setRoot(new QWidget);
        m_window.resize(1000, 760);
        m_window.show();
        m_window.activateWindow();
        if (!QTest::qWaitForWindowActive(&m_window))
            qWarning("the test window did not become active");
        players.setSetup([](FakeLocalMediaPlayback& player) { player.durationOnOpen = kDurationMs; });
    }

    ~Fixture()
    {
        if (m_root)
            m_root->navigator()->popToRoot();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The states end their last saves before the store and the clock they use go away.
        spinUntil([this] { return std::all_of(m_states.cbegin(), m_states.cend(), [](const auto& s) { return !s; }); },
                  kWaitMs);
        m_services.writeFaults.clear();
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

    LocalLearningPageEnvironment environment()
    {
        LocalLearningPageEnvironment e;
        e.playback = realPlayer ? realPlayer : players.factory();
        e.reviewSettings = &m_services->reviewSettings();
        if (!realClock)
            e.clock = [this] { return clock; };
        e.timings = m_timings;
        e.videoView = videoView;
        return e;
    }

    // Pushes the screen for a seeded item; waits until it is ready unless told not to.
    LocalMediaLearningPage* open(const ItemSpec& spec = {}, bool waitReady = true)
    {
        return openItem(item(spec), waitReady);
    }

    // Pushes the screen for an item of the test's own making, stored first.
    LocalMediaLearningPage* openItem(const LocalMediaItem& stored, bool waitReady = true)
    {
        const LocalMediaItem it = seedItem(stored);
        auto* page = new LocalMediaLearningPage(it, store(), layout,
                                                [this](LocalMediaLayout l) { layoutsReported << l; }, environment());
        m_states << &page->state();
        m_root->navigator()->push(page);
        if (waitReady && !spinUntil([page] { return page->state().fields().ready; }, kWaitMs))
            qWarning("the learning screen did not become ready");
        return page;
    }

    FakeLocalMediaPlayback& player() const { return *players.last(); }

    // The item as the store has it on disk.
    LocalMediaItem stored() { return test_support::runTask(store().list()).value(0); }

    LocalMediaStore& store() { return m_services->localMedia(); }
    AppServices& services() { return *m_services; }
    test_support::WriteFaults& writeFaults() { return m_services.writeFaults; }
    AppRoot* root() const { return m_root; }
    QMainWindow& window() { return m_window; }
    Navigator* navigator() const { return m_root->navigator(); }
    QString storeRoot() const { return m_services.dirs.dataDir() + QStringLiteral("/local_media"); }

    // Waits until the screen's player actions and saves have all ended.
    static bool drained(const LocalMediaLearningState& state)
    {
        return spinUntil([&state] { return state.pendingActions() == 0 && state.pendingSaves() == 0; }, kWaitMs);
    }

    // Waits until the states of closed screens are gone.
    bool statesGone()
    {
        return spinUntil([this] { return std::all_of(m_states.cbegin(), m_states.cend(), [](const auto& s) { return !s; }); },
                         kWaitMs);
    }

    // The sign-in state under the window's root, for what reaches the service through it.
    void provideAppState() { m_root->provide(&m_services->state()); }

    test_support::FakePlaybackFactory players;
    // The picture of a playback; none: a black box.
    LocalVideoViewFactory videoView;
    // Another player than the fakes, and the system clock instead of `clock` (for a real player).
    LocalMediaPlaybackFactory realPlayer;
    bool realClock = false;
    QDateTime clock = QDateTime(QDate(2024, 1, 5), QTime(10, 0), Qt::LocalTime);
    QList<LocalMediaLayout> layoutsReported;
    // The layout screens open in.
    LocalMediaLayout layout = LocalMediaLayout::classic;

private:
    LocalLearningTimings m_timings;
    test_support::TestServices m_services;
    QMainWindow m_window;
    QPointer<AppRoot> m_root;
    QList<QPointer<LocalMediaLearningState>> m_states;
};

// Starts playback and waits until the player plays and the seek is confirmed.
inline bool startPlaying(LocalMediaLearningPage* page, Fixture& f)
{
    const int plays = f.player().count(QStringLiteral("play"));
    page->state().togglePlaying();
    return spinUntil([&] {
        return f.player().count(QStringLiteral("play")) > plays && !page->state().fields().seekTarget
            && !page->state().fields().seeking;
    }, kWaitMs);
}

// The shown dialog with this object name, once it is there; null when none came.
inline QDialog* waitForDialog(const QString& objectName)
{
    QDialog* found = nullptr;
    spinUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QDialog*>(w);
            if (d && d->isVisible() && d->objectName() == objectName) {
                found = d;
                return true;
            }
        }
        return false;
    }, kWaitMs);
    return found;
}

// Presses a dialog's button by its object name.
inline bool pressInDialog(QDialog* dialog, const QString& button)
{
    auto* b = dialog ? dialog->findChild<QPushButton*>(button) : nullptr;
    if (b)
        b->click();
    return b;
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
