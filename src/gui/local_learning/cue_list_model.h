#pragma once

#include "core/local_media/local_media_item.h"

#include <QAbstractListModel>
#include <QColor>
#include <QFont>
#include <QStringList>

// How a layout's cue list writes and colours its rows.
struct LocalCueListLook {
    // The title of the row of cue `index`; `textShown`: the row is the current cue and its text is
    // shown. Given the list, not a cue: a row reads only the text it shows.
    QString (*title)(const LocalSubtitleList& cues, int index, bool textShown) = nullptr;
    // The colour of the cue's state.
    QColor (*color)(const LocalMediaItem& item, int index, qint64 nowMs) = nullptr;
    // Between the start and the end time.
    QString timesSeparator;
};

// The cues of the learning screen's item as list rows, worked out only when a row is drawn: a
// list of tens of thousands of cues opens at once and follows the state cheaply. Each layout
// draws the rows with its own delegate.
class LocalCueListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { ColorRole = Qt::UserRole + 1, TimesRole, CurrentRole, KeyRole };

    explicit LocalCueListModel(LocalCueListLook look, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The screen's state as the rows show it; the view is told only of the rows that changed.
    void present(const LocalMediaItem& item, int current, qint64 nowMs, bool currentTextShown);
    const LocalMediaItem& item() const { return m_item; }

private:
    void changed(int row);

    LocalCueListLook m_look;
    LocalMediaItem m_item;
    int m_count = 0;
    int m_current = -1;
    qint64 m_nowMs = 0;
    bool m_textShown = false;
    bool m_presented = false;
};

// At most `maxLines` lines of `text` wrapped in `width`, the last one cut with "…". Line breaks
// in the text count as spaces.
QStringList localWrappedLines(const QString& text, const QFont& font, int width, int maxLines);
