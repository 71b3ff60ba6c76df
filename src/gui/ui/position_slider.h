#pragma once

#include <QSlider>

// A horizontal position slider. A press on its track puts the handle under the pointer and starts
// a drag from there, so a click jumps to that place and a press can go on dragging; the style's
// own behaviour would only step a page towards the pointer.
class PositionSlider : public QSlider {
    Q_OBJECT
public:
    explicit PositionSlider(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
