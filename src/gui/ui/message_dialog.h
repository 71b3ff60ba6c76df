#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>

#include <functional>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

// A small modal dialog: a title, lines of plain text and a row of buttons at the bottom right.
// Each button closes the dialog with its own answer; closing it otherwise answers 0. Enter
// presses the focused button, or the emphasised (filled or danger) one. Content shown after
// opening (a field's error line) makes the dialog taller rather than squeezing its buttons.
class MessageDialog : public QDialog {
    Q_OBJECT
public:
    // `danger` and `dangerText` are the filled and the text look of an answer that removes
    // something, in the theme's error colour.
    enum class Variant { text, tonal, filled, danger, dangerText };

    MessageDialog(const QString& title, QWidget* parent);

    // Adds a line of plain text.
    QWidget* addLine(const QString& text, const QString& objectName = {});
    QPushButton* addButton(const QString& text, int answer, const QString& objectName,
                           Variant variant = Variant::text, const QString& glyph = {});

    // Adds any widget under the lines (a field, a list, a scrolling text).
    void addWidget(QWidget* widget);
    // Asked before a button closes the dialog with its answer; false keeps the dialog open
    // (validation of a field).
    void setCloseCheck(std::function<bool(int answer)> check) { m_closeCheck = std::move(check); }

    // Opens the dialog (window-modal) and completes with the answer it was closed with, or 0 when
    // it is destroyed first.
    QCoro::Task<int> ask();

protected:
    bool event(QEvent* event) override;

private:
    QVBoxLayout* m_lines;
    QHBoxLayout* m_buttons;
    std::function<bool(int)> m_closeCheck;
};
