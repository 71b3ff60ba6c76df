#pragma once

#include <QFrame>

class QHBoxLayout;
class QLabel;
class QToolButton;

// The bar at the top of a pushed page: an optional back button, the title and trailing buttons.
class PageTopBar : public QFrame {
    Q_OBJECT
public:
    explicit PageTopBar(const QString& title, bool showBack, QWidget* parent = nullptr);

    void addTrailing(QWidget* widget);
    QToolButton* backButton() const { return m_back; }
    QLabel* titleLabel() const { return m_title; }

    // A flat icon button in the style of the bars (tooltip, object name, glyph colour).
    static QToolButton* iconButton(const QString& glyph, const QString& tooltip, const QString& objectName,
                                   const QColor& color, QWidget* parent);

private:
    QHBoxLayout* m_row;
    QToolButton* m_back = nullptr;
    QLabel* m_title;
};
