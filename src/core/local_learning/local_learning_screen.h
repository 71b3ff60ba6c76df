#pragma once

// The parts of the learning screen that its engine and its page both name.

// The entries of the tools menu, in the menu's order.
enum class LocalLearningTool {
    exportSubtitles, // the subtitle export page
    review,          // the review plans page
    history,         // the study statistics page
    notebook,        // saving the cue to the account's notebooks
    assistant,       // the assistant page for the cue
    note,            // the cue's note
    screenshot,      // a screenshot of the cue
    viewScreenshot,  // the cue's screenshot
};

// The tabs of the classic layout's side panel, in the rail's order.
enum class LocalSidebarTab { subtitles, dictionary, words, statistics, assistant };
