#pragma once

// A line of feedback inside a scrolling page (an error, a confirmation). The page keeps its
// place; a new text is scrolled into view, so the learner sees the result of what they pressed
// even when the line sits far from the control.

#include <QString>

#include <optional>

class QLabel;
class QWidget;

// Shows `text` on `line` (hidden without one); a text the line did not show is scrolled into view.
void setNoticeLine(QLabel* line, const std::optional<QString>& text);

// Scrolls the nearest scroll area around `widget` so that the widget shows, once the pending
// layouts have placed it.
void scrollIntoView(QWidget* widget);

// `widget` shows whole in the view of the nearest scroll area around it (or there is none).
bool shownInScrollView(const QWidget* widget);
