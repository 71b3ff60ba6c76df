#pragma once

#include "gui/local_media/library_body.h"

#include <QFrame>
#include <QList>

class QLabel;
class QPushButton;
class QToolButton;

// The bar of the selection mode: how many are selected, select the shown list, batch move and
// removal, and the end of the selection. Both layouts show it over their list.
class LocalMediaSelectionBar : public QFrame {
    Q_OBJECT
public:
    LocalMediaSelectionBar(const LocalMediaLibraryParts& parts, QWidget* parent);

    // `shown` are the data indexes of the list the page shows now.
    void render(const QList<int>& shown);

private:
    LocalMediaLibraryParts m_parts;
    QList<int> m_shown;
    QLabel* m_count;
    QPushButton* m_selectAll;
    QPushButton* m_move;
    QPushButton* m_remove;
    QToolButton* m_close;
};
