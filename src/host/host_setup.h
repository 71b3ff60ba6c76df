#pragma once

#include "gui/app/app.h"

class QApplication;
class QMainWindow;

// The program's identity (the standard directories follow its name), set once the application
// object exists and before anything asks for a directory.
void setApplicationIdentity();

// Registers the native platform services, by name in this order, into the program's registry
// once it exists. The media libraries need nothing registered.
PlatformRegistration nativePlatformServices(QMainWindow* window, QApplication* application);
