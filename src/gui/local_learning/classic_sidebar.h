#pragma once

#include "core/local_learning/local_learning_rules.h"
#include "core/local_learning/local_learning_screen.h"
#include "core/local_media/local_media_item.h"
#include "core/session/dictionary_lookup.h"

#include <QCoro/QCoroTask>
#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class BusyIndicator;
class LocalClassicCueDelegate;
class LocalCueListModel;
class QListView;

// The status colour of cue `index` in the classic side panel: ignored light grey, mastered
// orange while due and green otherwise, wrong red, never practised dark grey.
QColor localClassicSubtitleColor(const LocalMediaItem& item, int index, qint64 nowMs);

// The distinct words of all cue texts for the words tab: lower case, at least two characters,
// ascending by character codes.
QStringList localClassicVocabulary(const LocalMediaItem& item);

// What the learning screen hands the panel on each of its renders.
struct LocalClassicSidebarInputs {
    LocalMediaItem item;
    int index = 0;
    LocalSidebarTab tab = LocalSidebarTab::statistics;
    qint64 nowMs = 0;                   // for the due tests
    bool largeText = true;
    bool enabled = false;               // cue taps and cue actions possible
    std::optional<QString> lookupWord;  // the word the screen wants looked up
};

// What the panel reports back.
struct LocalClassicSidebarActions {
    std::function<void(int)> select;
    std::function<void()> retry;
    std::function<void()> complete;
    std::function<void()> editNote;
    std::function<void()> adjustOffset;
    std::function<void(const QString&)> lookup;
    std::function<void()> ai;
};

// The dark side panel of the classic learning screen, one tab at a time: the cue list, the
// dictionary, the words of the subtitles, the statistics with the actions on the current cue,
// and the way to the assistant. It reads the item and never changes it.
//
// The dictionary looks words up through the service client of the window's sign-in state; only
// the latest look-up that no edit of the field replaced is shown. Closing the panel (deleting it)
// drops a running look-up.
class LocalClassicSidebar : public QFrame {
    Q_OBJECT
public:
    static QString unavailableText();

    explicit LocalClassicSidebar(LocalClassicSidebarActions actions, QWidget* parent = nullptr);
    ~LocalClassicSidebar() override;

    // The screen rebuilt the panel with these values.
    void setInputs(const LocalClassicSidebarInputs& inputs);
    const LocalClassicSidebarInputs& inputs() const { return m_in; }

    // Looks the dictionary field's text up (its submit and search button).
    QCoro::Task<void> lookup();
    bool lookingUp() const { return m_loading; }
    // The cue list (its rows are the model's).
    QListView* cueList() const { return m_cueList; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitCueLines();

    void acceptLookupWord();
    void invalidateLookup();
    void render();
    void renderCues();
    void renderDictionary();
    void renderVocabulary();
    void renderStatistics();
    QWidget* buildCues();
    QWidget* buildDictionary();
    QWidget* buildVocabulary();
    QWidget* buildStatistics();
    QWidget* buildAssistant();
    QLabel* header(const QString& text, QWidget* parent) const;

    LocalClassicSidebarActions m_actions;
    LocalClassicSidebarInputs m_in;
    bool m_hasInputs = false;

    QStackedWidget* m_tabs;
    // Cue list.
    QWidget* m_cuePage;
    QLabel* m_cueEmpty;
    QListView* m_cueList;
    LocalCueListModel* m_cueModel;
    LocalClassicCueDelegate* m_cueDelegate;
    // The entries' lines were worked out for these cues at this width.
    LocalSubtitleList m_linesFor;
    int m_linesWidth = -1;
    // Dictionary.
    QLineEdit* m_query;
    QToolButton* m_search;
    BusyIndicator* m_busy;
    QLabel* m_idle;
    QLabel* m_error;
    QWidget* m_entryCard;
    QVBoxLayout* m_entryColumn;
    std::optional<DictionaryEntry> m_entry;   // its word filled in from the field when absent
    std::optional<QString> m_lookupError;
    bool m_loading = false;
    int m_serial = 0;
    bool m_entryShown = false;
    // Words.
    QLabel* m_wordsHeader;
    QLabel* m_wordsNote;
    QLabel* m_wordsEmpty;
    QListWidget* m_words;
    QList<QString> m_wordsOf;  // the cue texts the list was made from
    // Statistics.
    bool m_counted = false;
    qint64 m_countedSecond = -1;
    LocalMediaItem m_countedItem;
    LocalCueCounts m_counts;
    QWidget* m_statsBody;
    QLabel* m_statsEmpty;
    QLabel* m_total;
    QLabel* m_done;
    QLabel* m_toReview;
    QLabel* m_minutes;
    QWidget* m_attemptsRow;
    QWidget* m_correctRow;
    QLabel* m_attempts;
    QLabel* m_correct;
    QProgressBar* m_progress;
    QLabel* m_percent;
    QWidget* m_positionRow;
    QLabel* m_position;
    QPushButton* m_complete;
    QPushButton* m_retry;
    QPushButton* m_note;
    QPushButton* m_offset;
    // Assistant.
    QPushButton* m_ai;
};
