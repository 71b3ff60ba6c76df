#pragma once

#include "core/local_learning/local_media_learning_state.h"

#include <QFrame>

class QLabel;
class QListView;
class LocalCueListModel;

// The subtitles card of the cards layout: the header with the count done, and the list of cues;
// choosing a row moves to its cue once the media is ready.
class LocalCardsSubtitlesCard : public QFrame {
    Q_OBJECT
public:
    explicit LocalCardsSubtitlesCard(LocalMediaLearningState& state, QWidget* parent = nullptr);

    QListView* list() const { return m_list; }
    void render();

private:
    LocalMediaLearningState& m_state;
    QLabel* m_progress;
    QLabel* m_empty;
    QListView* m_list;
    LocalCueListModel* m_model;
    int m_shownIndex = -1;
};
