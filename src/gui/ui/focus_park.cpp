/*
 * Moves the focus from a control that can no longer hold it to the scroll area, and watches that
 * control with an event filter until it can take the focus back. One control is parked at a time.
 * The focus is returned or handed over only while the area still has it, so a user who has moved
 * elsewhere is not pulled back.
 */
#include "gui/ui/focus_park.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QWidget>

namespace {

bool canTakeFocus(const QWidget* control)
{
    return control && control->isEnabled() && control->isVisible() && control->focusPolicy() != Qt::NoFocus;
}

} // namespace

FocusPark::FocusPark(QAbstractScrollArea* area) : QObject(area), m_area(area) {}

bool FocusPark::parked() const
{
    return m_control && m_area->window()->focusWidget() == m_area;
}

void FocusPark::park(QWidget* control)
{
    if (m_control && m_control != control)
        m_control->removeEventFilter(this);
    m_control = control;
    m_control->installEventFilter(this);
    m_area->setFocus(Qt::OtherFocusReason);
}

void FocusPark::giveBack(QWidget* to)
{
    if (m_control)
        m_control->removeEventFilter(this);
    m_control = nullptr;
    // `to` is a plain pointer copy, so it stays valid when it is the control just cleared from
    // m_control.
    to->setFocus(Qt::OtherFocusReason);
}

void FocusPark::handOver(QWidget* part, QWidget* instead)
{
    for (QWidget* up = part->parentWidget(); up; up = up->parentWidget()) {
        FocusPark* park = up->findChild<FocusPark*>(QString(), Qt::FindDirectChildrenOnly);
        if (!park)
            continue;
        if (park->parked() && (park->m_control == part || part->isAncestorOf(park->m_control))
            && !canTakeFocus(park->m_control) && canTakeFocus(instead))
            park->giveBack(instead);
        // The nearest ancestor that owns a FocusPark settles the matter, even when nothing is
        // handed over.
        return;
    }
}

bool FocusPark::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_control && (type == QEvent::EnabledChange || type == QEvent::Show) && parked()
        && canTakeFocus(m_control))
        giveBack(m_control);
    return QObject::eventFilter(watched, event);
}
