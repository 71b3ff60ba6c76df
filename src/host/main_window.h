#pragma once

#include <QMainWindow>

// The program's one window. It is drawn through OpenGL from the start, so the first video view
// shown in it leaves the window itself (its id, place and maximised state) as it was.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
};
