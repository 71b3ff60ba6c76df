#pragma once

// Disabling (or hiding) the control that has the focus makes Qt hand the focus to the next
// control of the window, and the scroll area on the way scrolls to show that one: the learner's
// place jumps to the end of a list, the back button or the first word of a lesson whenever a
// control goes busy. A page's scroll area parks the focus on itself instead (which scrolls
// nothing) and gives it back to the same control once that control is enabled and shown again.

#include <QObject>
#include <QPointer>

class QAbstractScrollArea;
class QWidget;

class FocusPark : public QObject {
    Q_OBJECT
public:
    explicit FocusPark(QAbstractScrollArea* area);

    // `control`, inside the area, had the focus and can no longer keep it.
    void park(QWidget* control);

    // A part of a page whose parked control stays locked (a correct answer locks the answer
    // field) names the control the learner goes on with: it takes the focus when the control
    // parked from inside `part` cannot come back now.
    static void handOver(QWidget* part, QWidget* instead);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool parked() const;
    void giveBack(QWidget* to);

    QAbstractScrollArea* m_area;
    QPointer<QWidget> m_control;
};
