#pragma once

#include "core/base/app_paths.h"

#include <QString>

#include <chrono>

#include <functional>

class PlatformRegistry;
class QMainWindow;

// Registers the host's native services into the program's registry.
using PlatformRegistration = std::function<void(PlatformRegistry& registry)>;

// The library's one entry, called by the host once the window exists: builds the program's
// services over the user's standard directories, lets `registerPlatform` fill their platform
// registry, runs the start-up sequence and shows the root screen inside `window`. Returns false
// when start-up cannot go on (the learner has been told why); the host then exits with a
// non-zero status.
bool startApplication(QMainWindow* window, const PlatformRegistration& registerPlatform);

// The same with everything given by the caller.
struct StartupOptions {
    QString serviceUrl;
    std::function<void(const QString& message)> showFailure;
    AppDirectories directories;
    PlatformRegistration registerPlatform;
};
bool startApplication(QMainWindow* window, const StartupOptions& options);

// Shows the window that `startApplication` filled once the first restore has settled which page
// it opens on, or after `startupPageAfter` when that takes longer (the start-up page shows until
// then). A start that settles at once opens on its own page, without the start-up page flashing
// first. The default is longer than a restore from the key store takes, and short enough to pass
// for the window opening.
void showWhenStarted(QMainWindow* window, std::chrono::milliseconds startupPageAfter = std::chrono::milliseconds(150));
