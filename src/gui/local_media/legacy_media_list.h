#pragma once

#include <QTreeView>

class LegacyPreviewModel;

// The media list: a click on a row's check box ticks it, elsewhere on the row it opens or closes
// the details; Space ticks the current row; Ctrl+C copies the current detail line.
class LegacyMediaList : public QTreeView {
public:
    LegacyMediaList(LegacyPreviewModel* model, QWidget* parent);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void toggle(const QModelIndex& at);
    LegacyPreviewModel* m_model;
};
