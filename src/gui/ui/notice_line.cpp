#include "gui/ui/notice_line.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

namespace {

// Layout requests travel up one level per round (a panel, its column, the scroll area's page).
constexpr int kLayoutRounds = 8;
// Turns of the event loop over which a line that is still moving is followed.
constexpr int kFollowTurns = 10;

QScrollArea* enclosingScrollArea(const QWidget* widget)
{
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(up))
            return scroll;
    }
    return nullptr;
}

// Brings the line into view once the pending layouts have placed it; while later turns still
// move it (the rest of the page settling), follows it.
void reveal(QPointer<QWidget> line, int turns, QRect placed)
{
    QTimer::singleShot(0, line, [line, turns, placed] {
        for (int i = 0; i < kLayoutRounds && line; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (!line || !line->isVisible())
            return;
        QScrollArea* scroll = enclosingScrollArea(line);
        if (!scroll || !scroll->widget())
            return;
        const QRect now(line->mapTo(scroll->widget(), QPoint(0, 0)), line->size());
        scroll->ensureWidgetVisible(line, 0, 24);
        if (now != placed && turns > 0)
            reveal(line, turns - 1, now);
    });
}

} // namespace

void setNoticeLine(QLabel* line, const std::optional<QString>& text)
{
    const QString shown = text.value_or(QString());
    const bool fresh = !shown.isEmpty() && (shown != line->text() || line->isHidden());
    line->setText(shown);
    line->setVisible(text.has_value());
    if (fresh)
        scrollIntoView(line);
}

void scrollIntoView(QWidget* widget)
{
    reveal(widget, kFollowTurns, QRect());
}

bool shownInScrollView(const QWidget* widget)
{
    if (!widget->isVisible())
        return false;
    QScrollArea* scroll = enclosingScrollArea(widget);
    if (!scroll)
        return true;
    const QRect at(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
    return scroll->viewport()->rect().contains(at);
}
