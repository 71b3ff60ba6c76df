/*
 * Builds the application and its one window, and enters the event loop only if the services start;
 * otherwise the process ends with exit code 1.
 */
#include "gui/app/app.h"
#include "host/host_setup.h"
#include "host/main_window.h"

#include <QApplication>

int main(int argc, char** argv)
{
    std::jthread fonts = loadFontConfiguration();
    QApplication application(argc, argv);
    setApplicationIdentity();
    fonts.join();
    drawIconsFromTrueTypeFile();
    loadPlayerAfterFirstPaint(&application);

    MainWindow window;
    if (!startApplication(&window, nativePlatformServices(&window, &application)))
        return 1;
    showWhenStarted(&window);
    return QApplication::exec();
}
