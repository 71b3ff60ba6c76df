#pragma once

#include "core/local_learning/local_learning_screen.h"

#include <QString>
#include <QStringList>
#include <QToolButton>

#include <functional>
#include <optional>

class LocalMediaItem;
class LocalMediaLearningState;
class LocalMediaStore;
class LocalReviewSettings;
class QMenu;
class QWidget;

// What a page opened from the learning tools is built from.
struct LocalLearningToolContext {
    QWidget* screen;                 // the learning screen (for the window's scopes)
    const LocalMediaItem& item;      // the screen's working copy
    int index;                       // the current cue
    LocalMediaStore& store;
    LocalReviewSettings* reviewSettings; // none: the program's shared settings
    std::optional<QString> lookupWord;   // the word looked up last
};

// Builds a tool's page; the screen pushes it and waits until it closes.
using LocalLearningToolPage = std::function<QWidget*(const LocalLearningToolContext&)>;

// The pages of the tools menu. An entry without a page is shown disabled.
struct LocalLearningToolPages {
    LocalLearningToolPage exportSubtitles;
    LocalLearningToolPage review;
    LocalLearningToolPage history;
    LocalLearningToolPage notebook;
    LocalLearningToolPage assistant;

    // The page of a tool, or an empty function.
    const LocalLearningToolPage& page(LocalLearningTool tool) const;

    // The pages the program has.
    static LocalLearningToolPages standard();
};

// The tools menu's entries in their order: the tool, its value (the end of its object name) and
// its text.
struct LocalLearningToolEntry {
    LocalLearningTool tool;
    QString value;
    QString text;
};
const QList<LocalLearningToolEntry>& localLearningToolEntries();

// The tools menu button of the learning screen's bars ("local-learning-tools"): enabled unless a
// completion is saved or the screen is leaving; each entry runs the state's tool, and is enabled
// as the state says when the menu opens. Entries are named "local-learning-tool-" + value.
class LocalLearningToolsButton : public QToolButton {
    Q_OBJECT
public:
    LocalLearningToolsButton(LocalMediaLearningState& state, QWidget* parent = nullptr);

    QMenu* entries() const { return m_menu; }
    // Brings the button and its entries in line with the state.
    void render();

private:
    LocalMediaLearningState& m_state;
    QMenu* m_menu;
};
