#include "main_window.h"

#include <QOpenGLWidget>

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Veldmark"));
    setMinimumSize(420, 560);
    resize(1200, 800);
    // Video views are OpenGL widgets, and a window drawn without OpenGL is destroyed and made
    // anew when the first one appears: it jumps and loses its maximised state. An OpenGL widget
    // that is never shown makes the window an OpenGL one from its start.
    auto* surface = new QOpenGLWidget(this);
    surface->setObjectName(QStringLiteral("main-window-opengl"));
    surface->hide();
}
