/*
 * Gives the window its title, smallest size and starting size.
 */
#include "main_window.h"

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Veldmark"));
    setMinimumSize(420, 560);
    resize(1200, 800);
}
