#pragma once

#include <QPushButton>

// A push button that shows a layout of its own widgets (lines of text, an avatar and a name)
// instead of its text. Its size hints come from that layout: a plain QPushButton's know only its
// text and icon, so the layout would be squeezed into a one-line button.
class LayoutButton : public QPushButton {
    Q_OBJECT
public:
    explicit LayoutButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Wrapped lines need more height when the button is narrow.
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
};
