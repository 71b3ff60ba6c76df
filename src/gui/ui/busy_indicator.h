/*
 * Holds what a painted frame depends on: the angle the timer advances, the stroke width and the
 * colour. Both setters store a value and request a repaint, so they work mid-spin.
 */
#pragma once

#include <QTimer>
#include <QWidget>

// A small spinning arc shown while a request runs.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(int size = 22, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    void setStrokeWidth(qreal width) { m_stroke = width; update(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_timer;
    int m_angle = 0;
    qreal m_stroke = 2;
    QColor m_color;
};
