#pragma once

class QFileDialog;
class QWidget;

// Gives the toolkit's file dialog room for its columns: a size that suits the screen of `window`
// (the primary screen without one). The theme keeps the pages' roomy field, button and list
// styles out of it.
void prepareFileDialog(QFileDialog* dialog, const QWidget* window);
