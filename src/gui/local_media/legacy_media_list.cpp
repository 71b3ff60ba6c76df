/*
 * Shows the preview model as a flat-looking tree and handles clicks and keys itself. A left click
 * on a media row's check box flips its tick, and a click elsewhere on the row opens or closes its
 * details. Detail and message rows keep the normal tree behaviour and can be copied by menu or
 * keyboard.
 */
#include "gui/local_media/legacy_media_list.h"

#include "gui/local_media/legacy_import_delegate.h"
#include "gui/local_media/legacy_import_model.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

LegacyMediaList::LegacyMediaList(LegacyPreviewModel* model, QWidget* parent) : QTreeView(parent), m_model(model)
{
    // Set before anything polishes the list: the theme's rule for it depends on it.
    setProperty("surface", QStringLiteral("none"));
    setModel(model);
    setItemDelegate(new LegacyRowDelegate(model, this));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(0);
    // mouseReleaseEvent() already switches the row on each release, so a built-in double-click
    // action would interfere.
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMouseTracking(false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    viewport()->setAutoFillBackground(false);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex at = indexAt(pos);
        if (!at.isValid() || m_model->isMedia(at))
            return;
        QMenu menu(this);
        menu.addAction(QStringLiteral("复制"), this, [at] {
            QApplication::clipboard()->setText(at.data(Qt::DisplayRole).toString());
        });
        menu.exec(viewport()->mapToGlobal(pos));
    });
}

void LegacyMediaList::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex at = indexAt(event->position().toPoint());
    // isMedia() is false for an invalid index, so clicks below the last row go to the base class.
    if (event->button() == Qt::LeftButton && m_model->isMedia(at)) {
        if (legacyCheckBoxArea(visualRect(at)).contains(event->position().toPoint()))
            toggle(at);
        else
            setExpanded(at, !isExpanded(at));
        // The base class doesn't see these releases, so its own click handling can't act on the
        // row as well.
        event->accept();
        return;
    }
    QTreeView::mouseReleaseEvent(event);
}

void LegacyMediaList::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex at = currentIndex();
    if (event->key() == Qt::Key_Space && m_model->isMedia(at)) {
        toggle(at);
        return;
    }
    if (event->matches(QKeySequence::Copy) && at.isValid() && !m_model->isMedia(at)) {
        QApplication::clipboard()->setText(at.data(Qt::DisplayRole).toString());
        return;
    }
    QTreeView::keyPressEvent(event);
}

void LegacyMediaList::toggle(const QModelIndex& at)
{
    // Only sends a request: the model refuses it when the row isn't checkable, and the tick
    // changes once the page returns the new selection.
    const bool on = at.data(Qt::CheckStateRole).toInt() != Qt::Checked;
    m_model->setData(at, on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}
