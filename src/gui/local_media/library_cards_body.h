#pragma once

#include "gui/local_media/library_body.h"

class LocalLibraryMediaModel;
class LocalMediaSelectionBar;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QScrollArea;

// Where the parts of a compact media tile lie inside its row rectangle.
struct LocalCompactTileGeometry {
    QRect card, leading, title, lines, menu;

    static LocalCompactTileGeometry of(const QRect& row);
    static int height();
};

// The cards layout's body: one centred column with the introduction and the two import
// buttons, search, album chips, filter chips and one compact tile per visible media item.
// The whole column scrolls ("local-library-cards"); the tiles are delegate-drawn rows of one list
// that grows with them, so thousands of items cost no widgets.
class LocalMediaLibraryCardsBody : public LocalMediaLibraryBody {
    Q_OBJECT
public:
    LocalMediaLibraryCardsBody(const LocalMediaLibraryParts& parts, QWidget* parent);

    void render() override;

    QListView* mediaView() const { return m_mediaView; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void renderAlbumChips();
    void fitAlbumChips();
    void mediaClicked(const QPoint& pos);
    void openMenu(const QString& id, const QRect& button);
    void fitList();

    QScrollArea* m_scroll;
    LocalMediaSelectionBar* m_selectionBar;
    QPushButton* m_importFiles;
    QPushButton* m_importDirectory;
    QProgressBar* m_busyBar;
    QLabel* m_status;
    QLineEdit* m_search;
    QScrollArea* m_albumScroll;
    QWidget* m_albumChips;
    QHBoxLayout* m_albumRow;
    QStringList m_chipAlbums; // the albums the chips were built for
    bool m_chipReview = false;
    QList<QPushButton*> m_filters;
    QLabel* m_error;
    QWidget* m_loading;
    QListView* m_mediaView;
    QWidget* m_empty;
    QLabel* m_emptyTitle;
    QLabel* m_emptyMessage;
    LocalLibraryMediaModel* m_mediaModel;
};
