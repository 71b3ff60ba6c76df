/*
 * Declares a body widget in which two list views, each with its own model, show the cards, while
 * ordinary child widgets make up the summary, the filter tabs, the search and the empty state. As
 * painted cards hold no child widgets, a click reaches this class as a point in a view and has to
 * be mapped to a part of a card.
 */
#pragma once

#include "gui/local_media/library_body.h"

class LocalAlbumCardDelegate;
class LocalLibraryAlbumModel;
class LocalLibraryMediaModel;
class LocalMediaSelectionBar;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QScrollArea;

// The classic layout's body: the albums overview with its album cards and the review-all
// button, or an album / the review list with its summary card, filter tabs, search and media
// cards. The cards are delegate-drawn rows of two list views.
class LocalMediaLibraryClassicBody : public LocalMediaLibraryBody {
    Q_OBJECT
public:
    LocalMediaLibraryClassicBody(const LocalMediaLibraryParts& parts, QWidget* parent);

    void render() override;

    QListView* albumsView() const { return m_albumsView; }
    QListView* mediaView() const { return m_mediaView; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Stat {
        QLabel* text;
        QString label;
    };
    // Takes `stat` by reference, so that the label can be handed back through it besides the
    // widget returned.
    QWidget* makeStat(QWidget* parent, const QString& icon, const QString& label, const QString& name, Stat& stat);
    QWidget* buildSummary();
    QWidget* buildFilterTabs();
    QWidget* buildEmptyState();
    void showContent(QWidget* content);
    void placeBusy();
    void renderSummary();
    void renderEmpty(bool inList, const QString& query);
    void albumClicked(const QPoint& pos);
    void mediaClicked(const QPoint& pos);
    bool showCardToolTip(QListView* view, const QPoint& pos, const QPoint& globalPos);

    // The pointers from here on have no initialiser, so none may be read, not even by an event
    // handler, before it is assigned.
    LocalMediaSelectionBar* m_selectionBar;
    QProgressBar* m_busyBar;
    QLabel* m_status;
    QFrame* m_summary;
    QLabel* m_summaryIcon;
    QLabel* m_summaryTitle;
    Stat m_statMedia, m_statCues, m_statWords, m_statDone, m_statDue;
    QLabel* m_summaryPercent;
    QProgressBar* m_summaryBar;
    QWidget* m_filterTabs;
    QList<QPushButton*> m_tabs;
    QLineEdit* m_search;
    QPushButton* m_reviewAll;
    QLabel* m_error;
    QScrollArea* m_scroll;
    QWidget* m_loading;
    QListView* m_albumsView;
    QListView* m_mediaView;
    QWidget* m_empty;
    QLabel* m_emptyIcon;
    QLabel* m_emptyText;
    QPushButton* m_emptyImport;
    QLabel* m_emptyNote;
    LocalLibraryAlbumModel* m_albumModel;
    LocalLibraryMediaModel* m_mediaModel;
    // Kept because the pills' height depends on the view's font and the album's numbers, so
    // geometry() needs a delegate object; a media card's geometry is static.
    LocalAlbumCardDelegate* m_albumDelegate;
};
