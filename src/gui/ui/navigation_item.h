#pragma once

#include <QAbstractButton>
#include <QColor>

// Colours of a navigation rail or bottom bar.
struct NavigationColors {
    QColor background;
    QColor indicator;
    QColor selectedIcon;
    QColor icon;
    QColor selectedLabel;
    QColor label;
    bool boldSelectedLabel = true;
};

// One destination of a navigation rail or a bottom bar, drawn in the rail's colours: an indicator
// pill behind the icon when selected, the label under the icon (or beside it when extended).
class NavigationItem : public QAbstractButton {
    Q_OBJECT
public:
    enum class Shape { rail, extendedRail, bottomBar };

    NavigationItem(const QString& label, const QString& glyph, const QString& selectedGlyph, QWidget* parent = nullptr);

    void setShape(Shape shape);
    Shape shape() const { return m_shape; }
    void setColors(const NavigationColors& colors);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_glyph;
    QString m_selectedGlyph;
    Shape m_shape = Shape::rail;
    NavigationColors m_colors;
    bool m_hovered = false;
};
