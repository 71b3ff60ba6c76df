#pragma once

// A screen reader asks for children by index and may ask for one that has just gone: a scroll
// bar hides while a page rebuilds its rows, and the area has one child fewer for a moment.
// Qt 6.4's own interface for scroll areas reads past the end of its child list then, and the
// program crashes. This installs an interface for scroll areas (item views and text editors keep
// Qt's) with the same children in the same order that answers nothing for an index out of range.
// Installed once, before the first window is shown.
void installAccessibleScrollAreas();
