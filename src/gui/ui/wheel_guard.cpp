/*
 * Filters the events of the whole application and reacts to two of them on combo boxes, spin boxes
 * and sliders. On Polish it takes wheel focus away from them; on Wheel without focus it resends
 * the event to the viewport of the nearest enclosing scroll area. Other events pass through
 * untouched.
 */
#include "gui/ui/wheel_guard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

const char* const guardName = "veldmark-wheel-guard";

bool guarded(const QObject* object)
{
    if (qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object))
        return true;
    // QScrollBar derives from QAbstractSlider, so it has to be excluded explicitly.
    return qobject_cast<const QAbstractSlider*>(object) && !qobject_cast<const QScrollBar*>(object);
}

class WheelGuard : public QObject {
public:
    explicit WheelGuard(QObject* parent) : QObject(parent) { setObjectName(QLatin1String(guardName)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Polish && guarded(watched)) {
            auto* control = static_cast<QWidget*>(watched);
            // WheelFocus holds the bits of StrongFocus plus one more, so the whole mask is
            // compared; a test for non-zero would also match ClickFocus and raise it to
            // StrongFocus.
            if ((control->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
                control->setFocusPolicy(Qt::StrongFocus);
        } else if (event->type() == QEvent::Wheel && guarded(watched) && !static_cast<QWidget*>(watched)->hasFocus()) {
            // Kept from the control and handed to the view of the nearest scroll area around it
            // (these controls do not let a wheel they ignore go on to their parents).
            const auto* wheel = static_cast<QWheelEvent*>(event);
            for (QWidget* up = static_cast<QWidget*>(watched)->parentWidget(); up; up = up->parentWidget()) {
                if (auto* area = qobject_cast<QAbstractScrollArea*>(up)) {
                    QWidget* view = area->viewport();
                    QWheelEvent scroll(view->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(), wheel->pixelDelta(),
                                       wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                                       wheel->source(), wheel->pointingDevice());
                    QCoreApplication::sendEvent(view, &scroll);
                    break;
                }
            }
            // Accepted so that Qt does not offer it to the parents as well; with no scroll area
            // around, the wheel does nothing.
            event->accept();
            return true;
        }
        return false;
    }
};

} // namespace

void installWheelGuard(QApplication* application)
{
    // A second call finds the first guard by name among the direct children, so events are not
    // filtered twice.
    if (!application || application->findChild<QObject*>(QLatin1String(guardName), Qt::FindDirectChildrenOnly))
        return;
    application->installEventFilter(new WheelGuard(application));
}
