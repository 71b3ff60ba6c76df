#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QToolButton;
class LocalFittedText;
class LocalClassicSoftKeyboard;

// The classic layout's dictation input: the cue with its untyped words masked, the verdict on the
// last word, and the field the next word is typed into, in bands of equal height. Three input
// modes: the field alone (hardware keyboard), the field with an on-screen keyboard of its own,
// and an extra band where the field takes the system's input method. It owns no learning logic:
// edits go to `onEdited` (the screen's input text), Enter and the keyboard's wide key to
// `onSubmit` while enabled.
class LocalClassicLearningInput : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QString revealText;                 // the masked cue
        std::optional<QString> resultText;  // the verdict on the last word
        bool enabled = false;
        bool largeText = true;              // doubles the bands' font
    };

    LocalClassicLearningInput(std::function<void(const QString&)> onEdited, std::function<void()> onSubmit,
                             QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    // The screen redrew: new texts, the input's text and whether typing is allowed.
    void setInputs(const Inputs& inputs, const QString& text);

    // 1 field alone, 2 on-screen keyboard, 3 system input method.
    int inputMode() const { return m_mode; }
    void cycleMode();
    // The editing actions of the buttons and the on-screen keyboard.
    void type(const QString& text);
    void backspace();
    void submit();

    // The arrangement, for its tests.
    int bandCount() const { return m_mode == 3 ? 4 : 3; }
    double bandHeight() const { return m_band; }
    double keyboardHeight() const { return m_keyboard; }
    double bandFontSize() const { return m_font; }
    QColor resultColor() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();
    void renderMode();
    void setEdited(const QString& text, int cursor);

    std::function<void(const QString&)> m_onEdited;
    std::function<void()> m_onSubmit;
    Inputs m_in;
    int m_mode = 1;
    double m_band = 0;
    double m_keyboard = 0;
    double m_font = 12;
    LocalFittedText* m_reveal;
    LocalFittedText* m_result;
    LocalFittedText* m_mirror;
    QToolButton* m_modeButton;
    QToolButton* m_backspace;
    QLineEdit* m_field;
    LocalClassicSoftKeyboard* m_soft;
};

// A line of text centred in its box, its font scaled down until it fits.
class LocalFittedText : public QWidget {
    Q_OBJECT
public:
    explicit LocalFittedText(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    QColor color() const { return m_color; }
    void setText(const QString& text);
    void setColor(const QColor& color);
    void setStyle(double pixelSize, bool bold, double letterSpacing);
    // The font the text is drawn in: the set size and letter spacing, scaled down together until
    // the whole line fits the box (8 in from each side), never up.
    QFont fittedFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_color;
    double m_pixelSize = 14;
    bool m_bold = false;
    double m_spacing = 0;
};
