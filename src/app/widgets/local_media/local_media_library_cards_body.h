#pragma once

#include "widgets/local_media/local_media_library_body.h"

class LocalLibraryMediaModel;
class LocalMediaSelectionBar;
class QLabel;
class QLineEdit;
class QListView;

// The cards layout's body: for now a search field and the plain list of the visible media.
class LocalMediaLibraryCardsBody : public LocalMediaLibraryBody {
    Q_OBJECT
public:
    LocalMediaLibraryCardsBody(LocalMediaLibraryPage& page, QWidget* parent);

    void render() override;

    QListView* mediaView() const { return m_list; }
    LocalLibraryMediaModel* mediaModel() const { return m_model; }

private:
    LocalMediaSelectionBar* m_selectionBar;
    QLineEdit* m_search;
    QLabel* m_message;
    QListView* m_list;
    LocalLibraryMediaModel* m_model;
};
