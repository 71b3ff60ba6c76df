#pragma once

#include "core/appearance/local_media_layout.h"
#include "core/local_learning/local_learning_screen.h"
#include "core/local_media/local_media_item.h"
#include "core/playback/local_media_playback.h"

#include <QDateTime>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class AppearanceSettings;
class LocalReviewSettings;

// The learning screen's clocks, shortened by tests.
struct LocalLearningTimings {
    int autosaveMs = 5000;      // housekeeping: study time, autosave, due reviews
    int seekWatchdogMs = 3000;  // a seek no position confirmed by then pauses the screen
    int durationWaitMs = 15000; // opening fails when the player gives no length by then
};

// What the learning engine takes from the program besides its item, store and layout.
struct LocalLearningEnvironment {
    LocalMediaPlaybackFactory playback;             // none or an empty answer: nothing plays
    LocalReviewSettings* reviewSettings = nullptr;  // none: the built-in plan
    std::function<QDateTime()> clock;               // the local time; the system clock when empty
    LocalLearningTimings timings;
};

// How a seek of the learning screen treats the cue and playback.
struct LocalSeekOptions {
    std::optional<int> index{};  // the cue to select; the cue at the target when none
    std::optional<bool> play{};  // none keeps the playing state
    bool resetWords = true;      // select the cue afresh (typed words, text band)
};

// Everything the learning screen shows and decides on, for the layouts to read. Field names
// follow the screen's description; only the state changes them.
struct LocalLearningFields {
    LocalMediaItem item;                 // working copy; every edit replaces it
    LocalMediaLayout layout = LocalMediaLayout::classic;
    QPointer<AppearanceSettings> appearance;
    std::optional<QDateTime> studyMark;  // start of the study time not yet counted
    bool appResumed = true;
    QString input;                       // the dictation input's text
    qint64 positionMs = 0;               // last accepted position on the media's time line
    std::optional<QDateTime> positionAt;
    qint64 durationMs = 0;
    int index = 0;                       // current cue (0 without cues)
    int generation = 0;
    std::optional<qint64> seekTarget;    // a seek no position has confirmed yet
    std::optional<QDateTime> seekAt;
    std::optional<double> dragMs;        // the timeline while dragged
    bool ready = false;                  // opened and positioned; player events count from here
    bool disposed = false;
    bool playing = false;                // the screen wants the player to play
    bool repeating = false;              // the current cue waits for its repeat
    bool seeking = false;
    bool dirty = false;
    bool originalVisible = false;
    bool allDone = false;
    bool cueDone = false;
    bool completing = false;
    bool dialogOpen = false;
    bool leaving = false;
    bool canPop = false;
    QSet<QString> revealed;
    std::optional<QString> feedback;
    std::optional<QString> playbackError;
    std::optional<QString> saveError;
    bool timingVisible = false;
    bool completionShown = false;
    bool loop = false;                   // repeat mode
};

// Makes cue `index` the current one, afresh: nothing typed, revealed or judged yet, its text
// hidden again in repeat mode.
inline void selectLocalCue(LocalLearningFields& f, int index)
{
    f.index = index;
    f.input.clear();
    f.revealed.clear();
    f.feedback.reset();
    if (f.loop)
        f.originalVisible = false;
    f.allDone = false;
    f.cueDone = false;
}
