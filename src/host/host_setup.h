#pragma once

#include "gui/app/app.h"

#include <QString>

#include <thread>

class QApplication;
class QMainWindow;

// Starts reading fontconfig's configuration on a thread of its own, to call before the
// application object is made. Otherwise the interface thread reads it when it first measures a
// text, after the toolkit has started; here the two overlap. The thread is waited for when the
// returned handle goes.
std::jthread loadFontConfiguration();

// The icon font is often installed both as TrueType and as compressed web fonts. The toolkit draws
// from whichever fontconfig lists last, and unpacking a compressed one costs the first window
// about 10 ms. Registered again from its TrueType file, after the toolkit has read the installed
// fonts, the icons are drawn from that file. Returns the file, empty where there is none (then
// nothing changes).
QString drawIconsFromTrueTypeFile();

// Opens the player library once the first frame is on screen, so the first playback does not wait
// for it and start-up does not share the processor with it.
void loadPlayerAfterFirstPaint(QApplication* application);

// The program's identity (the standard directories follow its name), set once the application
// object exists and before anything asks for a directory.
void setApplicationIdentity();

// Registers the native platform services, by name in this order, into the program's registry
// once it exists. The media libraries need nothing registered.
PlatformRegistration nativePlatformServices(QMainWindow* window, QApplication* application);
