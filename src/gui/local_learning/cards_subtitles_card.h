#pragma once

#include "core/local_learning/local_media_learning_state.h"

#include <QAbstractListModel>
#include <QColor>
#include <QFrame>
#include <QList>

class QLabel;
class QListView;

// One row per cue: its number in its state's colour, its title ("第 3 句", or the text of the
// current cue while shown) and its times on the media's time line.
class LocalCardsSubtitleModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { ColorRole = Qt::UserRole + 1, TimesRole, CurrentRole, KeyRole };

    struct Row {
        QString title;
        QString times;
        QColor color;
        bool current = false;
        bool operator==(const Row&) const = default;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Takes the new rows, telling the view only of those that changed.
    void setRows(QList<Row> rows);

private:
    QList<Row> m_rows;
};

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
    LocalCardsSubtitleModel* m_model;
    int m_shownIndex = -1;
};
