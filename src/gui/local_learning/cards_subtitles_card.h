#pragma once

#include "core/local_learning/local_media_learning_state.h"

#include <QFont>
#include <QFrame>

class QLabel;
class QListView;

class LocalCueListModel;

// The number of a cue in its circle: the font at `pixelSize`, made smaller until `text` fits
// the circle's `diameter` with a little room.
QFont localCueNumberFont(const QFont& base, int pixelSize, const QString& text, double diameter);

// The subtitles card of the cards layout: the header with the count done, and the list of cues;
// choosing a row moves to its cue once the media is ready.
class LocalCardsSubtitlesCard : public QFrame {
    Q_OBJECT
public:
    explicit LocalCardsSubtitlesCard(LocalMediaLearningState& state, QWidget* parent = nullptr);

    QListView* list() const { return m_list; }
    void render();

private:
    // Shows the current cue's row in the middle of the list, and on the page.
    void showCurrentRow();

    LocalMediaLearningState& m_state;
    QLabel* m_progress;
    QLabel* m_empty;
    QListView* m_list;
    LocalCueListModel* m_model;
    int m_shownIndex = -1;
    bool m_dragging = false;
};
