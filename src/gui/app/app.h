#pragma once

#include <QString>

#include <functional>

class QMainWindow;

// The library's one entry, called by the host once the window exists: runs the start-up
// sequence and shows the root screen inside `window`. Returns false when start-up cannot go on
// (the learner has been told why); the host then exits with a non-zero status.
bool startApplication(QMainWindow* window);

// The same with the service URL and the way a start-up failure is shown given by the caller.
struct StartupOptions {
    QString serviceUrl;
    std::function<void(const QString& message)> showFailure;
};
bool startApplication(QMainWindow* window, const StartupOptions& options);
