// The learning screen over a library at the index size cap, with the fake player standing in
// for libmpv: the time from the open request to the screen's first painted frame (and to ready),
// and the longest stretch the user-interface thread was busy while the screen plays and saves
// every 5 seconds, measured as the lateness of a 1 ms timer. The lateness counts time the thread
// was not scheduled too; "ui_cpu_stretch_max" is the CPU time the thread itself spent within one
// such stretch, which a loaded machine does not inflate.
// Then it types the current cue into the dictation input: handling and repainting per keystroke.
// Last, the long lists: the time from asking to the first painted frame for the classic panel's
// cue list, the switch to the cards layout (with its cue list) and the switch back, with the
// window's look following the layout as in the program, and the longest time the event loop was
// held up during a switch. Beside them, the floor: a plain Qt program of its own
// (peers/plain_switch.cpp) swapping two bodies of as many widgets, visible as many, and a list of
// as many rows, under the same style sheets and in the same steps.
// usage: bench_learning_screen [cues=3000] [autosaves=3] [autosave_ms=5000]
// Needs the test helpers (VELDMARK_TESTS) for the fake player.
// Run with a display (xvfb-run) or QT_QPA_PLATFORM=offscreen.

#include "core/appearance/appearance_settings.h"
#include "core/appearance/appearance_store.h"
#include "core/base/json.h"
#include "core/local_learning/local_learning_rules.h"
#include "bench_media_items.h"
#include "bench_median.h"
#include "bench_thread_cpu.h"
#include "core/local_media/local_media_store.h"
#include "gui/local_learning/classic_sidebar.h"
#include "gui/local_learning/classic_view.h"
#include "gui/local_learning/learning_page.h"
#include "gui/ui/app_root.h"
#include "gui/ui/navigator.h"
#include "gui/ui/theme.h"
#include "support/fake_playback.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr qint64 kIndexCap = 20971520;

// Three hours, or as long as the cues need.
qint64 durationFor(int cues)
{
    return std::max<qint64>(3 * 3600 * 1000, qint64(cues) * 3000 + 1000);
}


// Writes an index of the studied item and as many others as fit under the cap (with room for
// the study time the run adds). Returns the studied item.
LocalMediaItem writeLibrary(const QString& root, int cues, qint64* indexBytes)
{
    QDir().mkpath(root + QStringLiteral("/files"));
    const LocalMediaItem studied = benchMediaItem(root, 0, cues);
    const qint64 studiedBytes = studied.toJson().size();
    const qint64 otherBytes = benchMediaItem(root, 1, 300).toJson().size();
    const qint64 room = kIndexCap - 64 * 1024 - studiedBytes;
    const int others = int(room / (otherBytes + 1));
    *indexBytes = benchWriteIndex(root, [&](json::Writer& w) {
        studied.toJson(w);
        for (int i = 1; i <= others; ++i)
            benchMediaItem(root, i, 300).toJson(w);
    });
    QFile copy(studied.path());
    if (!copy.open(QIODevice::WriteOnly))
        qFatal("cannot write the media copy");
    copy.write("media");
    return studied;
}

// Notes the first paint of a widget or of anything inside it (opaque children paint in its place).
class PaintWatch : public QObject {
public:
    QElapsedTimer* clock = nullptr;
    QWidget* target = nullptr;
    qint64 firstPaintNs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && firstPaintNs < 0 && target && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget == target || target->isAncestorOf(widget))
                firstPaintNs = clock->nsecsElapsed();
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int cues = argc > 1 ? std::atoi(argv[1]) : 3000;
    const int autosaves = argc > 2 ? std::atoi(argv[2]) : 3;
    const int autosaveMs = argc > 3 ? std::atoi(argv[3]) : 5000;

    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/local_media");
    qint64 indexBytes = 0;
    const LocalMediaItem studied = writeLibrary(root, cues, &indexBytes);
    std::printf("index_bytes %lld bytes\n", static_cast<long long>(indexBytes));
    std::printf("cues %d count\n", cues);


    // The library lists the store before it opens an item: the store then knows its index.
    LocalMediaStore store(dir.path());
    {
        bool listed = false;
        auto listing = [&]() -> QCoro::Task<void> {
            auto items = store.list();
            co_await std::move(items);
            listed = true;
        };
        auto running = listing();
        while (!listed)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    // The program's look follows the layout setting; a switch re-themes the whole window.
    AppearanceSettings appearance(std::make_shared<FileAppearanceStore>([path = dir.path()] { return path; }));
    KorrinTheme::follow(&appearance);
    QMainWindow window;
    auto* appRoot = new AppRoot(&window);
    appRoot->provide(&appearance);
    window.setCentralWidget(appRoot);
    appRoot->navigator()->setRoot(new QWidget);
    window.resize(1200, 800);
    window.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    // The fake plays by itself: it reports its position every 40 ms while playing.
    test_support::FakePlaybackFactory players;
    players.setSetup([cues](test_support::FakeLocalMediaPlayback& player) { player.durationOnOpen = durationFor(cues); });
    LocalLearningPageEnvironment environment;
    environment.playback = players.factory();
    environment.timings.autosaveMs = autosaveMs;

    QElapsedTimer clock;
    PaintWatch watch;
    watch.clock = &clock;
    app.installEventFilter(&watch);
    clock.start();
    auto* page = new LocalMediaLearningPage(studied, store, LocalMediaLayout::classic, {}, environment);
    watch.target = page;
    appRoot->navigator()->push(page);
    LocalMediaLearningState& state = page->state();
    qint64 readyNs = -1;
    while (readyNs < 0 || watch.firstPaintNs < 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (readyNs < 0 && state.fields().ready)
            readyNs = clock.nsecsElapsed();
        if (clock.elapsed() > 20000) {
            std::fprintf(stderr, "the screen did not open\n");
            return 1;
        }
    }
    app.removeEventFilter(&watch);
    std::printf("open_to_first_paint %.1f ms\n", watch.firstPaintNs / 1e6);
    std::printf("open_to_ready %.1f ms\n", readyNs / 1e6);

    test_support::FakeLocalMediaPlayback* player = players.last();
    qint64 playhead = state.fields().positionMs;
    QObject::connect(player, &test_support::FakeLocalMediaPlayback::commandIssued, player, [&](const QString& c) {
        if (c.startsWith(QStringLiteral("seek ")))
            playhead = c.mid(5).toLongLong();
    });
    QTimer playing;
    playing.setInterval(40);
    QObject::connect(&playing, &QTimer::timeout, player, [&] {
        if (!player->playing())
            return;
        playhead += 40;
        player->emitPosition(playhead);
    });
    playing.start();
    // Straight playback: what the screen writes comes from the housekeeping tick alone.
    state.changeRepeat(false);
    state.togglePlaying();

    // The 1 ms beat: its lateness is how long the thread was busy with something else.
    QElapsedTimer beatClock;
    qint64 lastBeat = 0;
    qint64 lastCpu = benchThreadCpuNanos();
    qint64 longestCpu = 0;
    qint64 longest = 0;
    qint64 longestWhileSaving = 0;
    std::vector<qint64> gaps;
    int savesSeen = 0;
    bool saving = false;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = beatClock.nsecsElapsed();
        const qint64 gap = now - lastBeat;
        const qint64 cpu = benchThreadCpuNanos();
        longestCpu = std::max(longestCpu, cpu - lastCpu);
        lastCpu = cpu;
        lastBeat = now;
        gaps.push_back(gap);
        longest = std::max(longest, gap);
        const bool savingNow = state.pendingSaves() > 0;
        if (savingNow && !saving)
            ++savesSeen;
        if (savingNow || saving)
            longestWhileSaving = std::max(longestWhileSaving, gap);
        saving = savingNow;
    });
    beatClock.start();
    beat.start();
    QElapsedTimer run;
    run.start();
    const qint64 runMs = qint64(autosaves) * autosaveMs + autosaveMs / 2;
    while (run.elapsed() < runMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    beat.stop();
    playing.stop();

    std::sort(gaps.begin(), gaps.end());
    std::printf("saves_seen %d count\n", savesSeen);
    std::printf("ui_stretch_max %.2f ms\n", longest / 1e6);
    std::printf("ui_stretch_max_while_saving %.2f ms\n", longestWhileSaving / 1e6);
    std::printf("ui_cpu_stretch_max %.2f ms\n", longestCpu / 1e6);
    std::printf("ui_beat_p99 %.2f ms\n", gaps.empty() ? 0.0 : gaps[gaps.size() * 99 / 100] / 1e6);
    std::printf("positions_kept %lld ms\n", static_cast<long long>(state.fields().positionMs));

    // Typing the current cue into the dictation input, word by word with Space after each: the
    // time from the key press to the screen painted again, per keystroke.
    state.pause();
    while (state.pendingActions() > 0 || state.pendingSaves() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    QLineEdit* input = page->input();
    input->setFocus(Qt::OtherFocusReason);

    QCoreApplication::processEvents();
    const QStringList words = localLearningWords(state.fields().item.subtitles().value(state.fields().index).text());
    QString typed;
    for (const QString& word : words)
        typed += word + QLatin1Char(' ');
    std::vector<qint64> keys;
    std::vector<qint64> keysCpu;
    for (const QChar c : typed) {
        const int key = c == QLatin1Char(' ') ? int(Qt::Key_Space)
            : c.isDigit() ? int(Qt::Key_0) + (c.unicode() - '0')
            : c == QLatin1Char('\'') ? int(Qt::Key_Apostrophe)
                                     : int(Qt::Key_A) + (c.toLower().unicode() - 'a');
        QElapsedTimer keyClock;
        keyClock.start();
        const qint64 keyCpu = benchThreadCpuNanos();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(input, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(input, &release);
        // Whatever the key changed is laid out and painted before the clock stops.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        window.repaint();
        keys.push_back(keyClock.nsecsElapsed());
        keysCpu.push_back(benchThreadCpuNanos() - keyCpu);

    }
    // The last Space completes the cue: the item changes, is saved, and the next cue comes.
    std::printf("typing_key_completing %.2f ms\n", keys.empty() ? 0.0 : keys.back() / 1e6);
    // The thread's own CPU time for it, which a loaded machine does not inflate.
    std::printf("typing_key_completing_cpu %.2f ms\n", keysCpu.empty() ? 0.0 : keysCpu.back() / 1e6);
    std::printf("typing_key_cpu_max %.2f ms\n",
                keysCpu.empty() ? 0.0 : *std::max_element(keysCpu.begin(), keysCpu.end()) / 1e6);
    std::sort(keys.begin(), keys.end());
    std::printf("typing_keys %d count\n", int(keys.size()));
    std::printf("typing_key_p50 %.2f ms\n", keys.empty() ? 0.0 : keys[keys.size() / 2] / 1e6);
    std::printf("typing_key_max %.2f ms\n", keys.empty() ? 0.0 : keys.back() / 1e6);
    std::printf("typing_words_revealed %d count\n", int(state.fields().revealed.size()));

    // The long lists. Each figure runs from the learner's request to the first painted frame of
    // what was asked for (the layout switch replaces the body from the event loop).
    // Also the longest stretch the event loop could not run meanwhile (nothing repainted, no key
    // handled), as the largest gap between the beats of a 1 ms timer, the request included.
    double blockedMs = 0;
    const auto untilPainted = [&](const std::function<void()>& act, const std::function<QWidget*()>& target) {
        PaintWatch shown;
        QElapsedTimer since;
        shown.clock = &since;
        app.installEventFilter(&shown);
        qint64 lastBeatNs = 0;
        qint64 longestNs = 0;
        QTimer switchBeat;
        switchBeat.setTimerType(Qt::PreciseTimer);
        switchBeat.setInterval(1);
        QObject::connect(&switchBeat, &QTimer::timeout, [&] {
            const qint64 now = since.nsecsElapsed();
            longestNs = std::max(longestNs, now - lastBeatNs);
            lastBeatNs = now;
        });
        switchBeat.start();
        since.start();
        act();
        while (shown.firstPaintNs < 0) {
            shown.target = target();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (since.elapsed() > 120000) {
                std::fprintf(stderr, "nothing was painted\n");
                std::exit(1);
            }
        }
        // The turns after the first frame belong to the switch too (the rest of a fade, a
        // deletion): a few more beats.
        const qint64 until = since.nsecsElapsed() + 300 * 1000000LL;
        while (since.nsecsElapsed() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        switchBeat.stop();
        longestNs = std::max(longestNs, since.nsecsElapsed() - lastBeatNs);
        blockedMs = longestNs / 1e6;
        app.removeEventFilter(&shown);
        return shown.firstPaintNs / 1e6;
    };
    const auto cueList = [page]() -> QWidget* {
        auto* view = page->findChild<LocalLearningClassicView*>();
        return view && view->sidebar() ? view->sidebar()->cueList()->viewport() : nullptr;
    };
    // Three rounds, from the statistics tab in the classic layout each time; the medians.
    std::vector<double> listOpen;
    std::vector<double> toCards;
    std::vector<double> toClassic;
    std::vector<double> blocked;
    // Each body's widgets, all and shown, for the floor's bodies.
    int bodyWidgets[2] = {0, 0};
    int bodyShown[2] = {0, 0};
    const auto countBody = [&](LocalMediaLayout layout, const QString& name) {
        auto* body = page->findChild<QWidget*>(name);
        if (!body)
            return;
        const QList<QWidget*> all = body->findChildren<QWidget*>();
        const int i = layout == LocalMediaLayout::classic ? 0 : 1;
        bodyWidgets[i] = int(all.size()) + 1;
        bodyShown[i] = 1 + int(std::count_if(all.begin(), all.end(), [](QWidget* w) { return w->isVisible(); }));
    };
    for (int round = 0; round < 3; ++round) {
        page->presentation().setSidebar(true, true, LocalSidebarTab::statistics);
        QCoreApplication::processEvents();
        listOpen.push_back(untilPainted([&] { page->presentation().setSidebar(true, true, LocalSidebarTab::subtitles); }, cueList));
        // The shown body, not one being made: the figure ends when the learner sees the layout.
        toCards.push_back(untilPainted([&] { state.changeLayout(LocalMediaLayout::cards); }, [page] {
            auto* body = page->findChild<QWidget*>(QStringLiteral("local-learning-cards-view"));
            return body && body->isVisible() ? body : nullptr;
        }));
        blocked.push_back(blockedMs);
        countBody(LocalMediaLayout::cards, QStringLiteral("local-learning-cards-view"));
        // Back to the classic layout, whose panel opens on the cue list again.
        toClassic.push_back(untilPainted([&] { state.changeLayout(LocalMediaLayout::classic); }, [&]() -> QWidget* {
            QWidget* list = cueList();
            return list && list->isVisible() ? list : nullptr;
        }));
        blocked.push_back(blockedMs);
        countBody(LocalMediaLayout::classic, QStringLiteral("local-classic-view"));
    }
    if (KorrinTheme::current().layout != LocalMediaLayout::classic) {
        std::fprintf(stderr, "the program's look did not follow the layout\n");
        return 1;
    }
    std::printf("cue_list_open %.1f ms\n", benchMedian(listOpen));
    std::printf("layout_switch_to_cards %.1f ms\n", benchMedian(toCards));
    std::printf("layout_switch_to_classic %.1f ms\n", benchMedian(toClassic));
    // The visible stall: no repaint and no key handled for this long at a time.
    std::printf("layout_switch_blocked_max %.1f ms\n", *std::max_element(blocked.begin(), blocked.end()));
    std::printf("layout_switch_blocked_median %.1f ms\n", benchMedian(blocked));
    std::printf("layout_switch_body_widgets %d/%d classic, %d/%d cards count\n", bodyShown[0], bodyWidgets[0],
                bodyShown[1], bodyWidgets[1]);

    // The floor, in a process of its own: the same sheets, bodies as large, the same rows.
    const auto writeSheet = [&](const QString& name, const QString& text) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
            qFatal("cannot write a style sheet for the floor");
        return file.fileName();
    };
    QProcess floor;
    floor.start(QStringLiteral(VELDMARK_PLAIN_SWITCH_PATH),
                {writeSheet(QStringLiteral("classic.qss"), KorrinTheme::classic().styleSheet()),
                 writeSheet(QStringLiteral("cards.qss"), KorrinTheme::light().styleSheet()),
                 writeSheet(QStringLiteral("dark.qss"), KorrinTheme::classic().darkStyleSheet()),
                 QString::number(bodyWidgets[0]), QString::number(bodyShown[0]), QString::number(bodyWidgets[1]),
                 QString::number(bodyShown[1]), QString::number(cues), QStringLiteral("3")});
    if (!floor.waitForFinished(180000) || floor.exitStatus() != QProcess::NormalExit || floor.exitCode() != 0) {
        std::fprintf(stderr, "the floor did not run\n");
        return 1;
    }
    const QByteArray floorFigures = floor.readAllStandardOutput();
    if (!floorFigures.contains("plain_switch_blocked_max")) {
        std::fprintf(stderr, "the floor printed no figure\n");
        return 1;
    }
    std::fputs(floorFigures.constData(), stdout);

    // Leave as the learner does, so the last save lands before the store goes away.
    QPointer<LocalMediaLearningState> alive(&state);
    appRoot->navigator()->popPage(page);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    while (alive || appearance.pendingSaves() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    return 0;
}
