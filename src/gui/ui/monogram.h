#pragma once

#include <QColor>
#include <QWidget>

// The product's initial in a filled circle (sign-in brand row, the cards rail head) or in a
// circle holding any short text (account avatars).
// The first user-perceived character of `text` in upper case, "?" for an empty text: what an
// avatar shows for an account or a word.
QString avatarLetter(const QString& text);

class Monogram : public QWidget {
    Q_OBJECT
public:
    Monogram(int diameter, const QColor& background, const QColor& foreground, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setColors(const QColor& background, const QColor& foreground);
    void setFontPixelSize(int px) { m_fontPx = px; update(); }
    void setFontWeight(QFont::Weight weight) { m_weight = weight; update(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text = QStringLiteral("V");
    QColor m_background;
    QColor m_foreground;
    int m_fontPx;
    QFont::Weight m_weight = QFont::Black;
};
