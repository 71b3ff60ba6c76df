#pragma once

class QMainWindow;

// The library's one entry, called by the host once the window exists: runs the start-up
// sequence and shows the root screen inside `window`. Returns false when start-up cannot go on;
// the host then exits with a non-zero status.
bool startApplication(QMainWindow* window);
