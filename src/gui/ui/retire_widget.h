#pragma once

class QWidget;

// Takes `widget` off its page at once and deletes it later (it may be in the middle of its own
// click): hidden, out of the widget tree, so nothing finds it by name. Every widget remembers the
// last control below it that had the focus; a control leaving with `widget` is forgotten by the
// old ancestors first. Reparenting alone leaves them pointing at it, and once it is deleted the
// window's focused child read by a screen reader, or the focus given back when the window is
// activated again, points at freed memory.
void retireLater(QWidget* widget);
