/*
 * Lays out the dictation area and joins three ways of typing into one stream of edits. Keys
 * pressed in the line edit arrive through its own signal, while the on-screen keys and the
 * backspace button build the new text themselves and pass it on through setEdited(). The screen
 * answers with setInputs(), which writes texts and state back without raising another edit.
 * Changing the mode must be followed by both renderMode() and arrange(), because visibility, input
 * method settings and band heights depend on it.
 */
#include "gui/local_learning/dictation_input.h"

#include "gui/local_learning/classic_look.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

using namespace classic_look;

// The on-screen keyboard: three rows of letters and the apostrophe, and one wide key that submits.
// No key takes the focus, so the field keeps it.
class LocalClassicSoftKeyboard : public QWidget {
public:
    LocalClassicSoftKeyboard(std::function<void(const QString&)> onKey, std::function<void()> onSubmit, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("local-soft-keyboard"));
        setAttribute(Qt::WA_StyledBackground);
        const QStringList rows{QStringLiteral("QWERTYUIOP"), QStringLiteral("ASDFGHJKL'"), QStringLiteral("ZXCVBNM")};
        for (const QString& row : rows) {
            QList<QToolButton*> keys;
            for (const QChar c : row) {
                auto* key = new QToolButton(this);
                // The key shows the capital but types the small letter, which is also used in the
                // object name.
                const QString lower = QString(c).toLower();
                key->setObjectName(c == QLatin1Char('\'') ? QStringLiteral("local-soft-key-apostrophe")
                                                          : QStringLiteral("local-soft-key-") + lower);
                key->setText(QString(c));
                key->setFocusPolicy(Qt::NoFocus);
                connect(key, &QToolButton::clicked, this, [onKey, lower] { onKey(lower); });
                keys << key;
            }
            m_rows << keys;
        }
        m_submit = new QToolButton(this);
        m_submit->setObjectName(QStringLiteral("local-word-submit"));
        m_submit->setText(QStringLiteral("空格/回车"));
        m_submit->setFocusPolicy(Qt::NoFocus);
        connect(m_submit, &QToolButton::clicked, this, [onSubmit] { onSubmit(); });
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        const double gap = 4;
        // Three letter rows and the submit key share the height with three gaps between them: 212
        // high gives (212 - 12) / 4 = 50 a row. Below 12 the rows become zero high instead of
        // negative.
        const double rowHeight = std::max(0.0, (height() - 3 * gap) / 4);
        // The first two rows hold ten keys each, the apostrophe being the tenth of the second, so
        // a tenth of the width fits both exactly.
        const double unit = width() / 10.0;
        for (int r = 0; r < m_rows.size(); ++r) {
            // The last letter row is centred with a key and a half of blank on each side.
            const double left = r == 2 ? 1.5 * unit : 0;
            for (int k = 0; k < m_rows[r].size(); ++k) {
                const QRectF cell(left + k * unit, r * (rowHeight + gap), unit, rowHeight);
                m_rows[r][k]->setGeometry(cell.adjusted(2, 0, -2, 0).toRect());
            }
        }
        m_submit->setGeometry(QRectF(2, 3 * (rowHeight + gap), width() - 4, rowHeight).toRect());
    }

private:
    QList<QList<QToolButton*>> m_rows;
    QToolButton* m_submit;
};

LocalFittedText::LocalFittedText(QWidget* parent) : QWidget(parent)
{
    // Clicks pass through the text to the widget beneath, so the label never takes part in mouse
    // handling.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LocalFittedText::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    update();
}

void LocalFittedText::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

void LocalFittedText::setStyle(double pixelSize, bool bold, double letterSpacing)
{
    m_pixelSize = pixelSize;
    m_bold = bold;
    m_spacing = letterSpacing;
    update();
}

void LocalFittedText::paintEvent(QPaintEvent*)
{
    if (m_text.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f = font();
    f.setBold(m_bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, m_spacing);
    f.setPixelSize(std::max(1, int(m_pixelSize)));
    // Scaled down, never up, to the box less 8 at each side.
    const QRectF box = QRectF(rect()).adjusted(8, 0, -8, 0);
    const QFontMetricsF metrics(f);
    const double w = metrics.horizontalAdvance(m_text);
    const double h = metrics.height();
    const double scale = std::min({1.0, w > 0 ? box.width() / w : 1.0, h > 0 ? box.height() / h : 1.0});
    if (scale < 1.0)
        f.setPixelSize(std::max(1, int(m_pixelSize * scale)));
    p.setFont(f);
    p.setPen(m_color);
    p.drawText(box, Qt::AlignCenter, m_text);
}

LocalClassicLearningInput::LocalClassicLearningInput(std::function<void(const QString&)> onEdited,
                                                   std::function<void()> onSubmit, QWidget* parent)
    : QWidget(parent), m_onEdited(std::move(onEdited)), m_onSubmit(std::move(onSubmit))
{
    setObjectName(QStringLiteral("local-dictation-input"));
    m_reveal = new LocalFittedText(this);
    m_reveal->setObjectName(QStringLiteral("local-word-reveal"));
    m_result = new LocalFittedText(this);
    m_result->setObjectName(QStringLiteral("local-answer-result"));
    m_mirror = new LocalFittedText(this);
    m_mirror->setObjectName(QStringLiteral("local-current-input"));

    m_modeButton = new QToolButton(this);
    m_modeButton->setObjectName(QStringLiteral("local-input-mode"));
    m_modeButton->setFocusPolicy(Qt::NoFocus);
    connect(m_modeButton, &QToolButton::clicked, this, [this] { cycleMode(); });
    m_backspace = new QToolButton(this);
    m_backspace->setObjectName(QStringLiteral("local-input-backspace"));
    m_backspace->setToolTip(QStringLiteral("退格"));
    m_backspace->setFocusPolicy(Qt::NoFocus);
    m_backspace->setIcon(classic_look::icon(QStringLiteral("backspace"), white(0.7), 20));
    connect(m_backspace, &QToolButton::clicked, this, [this] { backspace(); });

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("local-word-input"));
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setFrame(false);
    // textEdited reports only the user's own edits, not setText(), so writing the screen's text
    // back in setInputs() cannot loop into the callback.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_onEdited)
            m_onEdited(text);
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { submit(); });

    m_soft = new LocalClassicSoftKeyboard([this](const QString& key) { type(key); }, [this] { submit(); }, this);
    // This comes last because it touches the button, the field, the mirror and the on-screen
    // keyboard, which must all exist by then.
    renderMode();
}

void LocalClassicLearningInput::setInputs(const Inputs& inputs, const QString& text)
{
    // Compared before the old inputs are overwritten. Of the inputs only the text size affects the
    // arrangement, so the other changes need no new layout.
    const bool fontChanged = inputs.largeText != m_in.largeText;
    m_in = inputs;
    m_reveal->setText(inputs.revealText);
    const QString result = inputs.resultText.value_or(QString());
    m_result->setText(result);
    // resultColor() reads the stored inputs, so they must be replaced before this line.
    m_result->setColor(resultColor());
    // Read-only rather than disabled while typing is not allowed (a completion being saved): a
    // disabled field would hand the keyboard to the next field of the window, the side panel's
    // dictionary say, and the next word would go there.
    m_field->setReadOnly(!inputs.enabled);
    m_backspace->setEnabled(inputs.enabled);
    // setText() moves the cursor to the end and drops the selection. Skipping it for equal text
    // keeps the caret in place when the screen redraws while the user edits the middle of a word.
    if (m_field->text() != text)
        m_field->setText(text);
    m_mirror->setText(text);
    if (fontChanged)
        arrange();
}

QColor LocalClassicLearningInput::resultColor() const
{
    const QString result = m_in.resultText.value_or(QString());
    if (result.contains(QStringLiteral("✓")))
        return green();
    if (result.contains(QStringLiteral("✗")))
        return red();
    return white();
}

void LocalClassicLearningInput::cycleMode()
{
    // Runs 1, 2, 3 and back to 1, since 3 % 3 + 1 = 1.
    m_mode = m_mode % 3 + 1;
    renderMode();
    arrange();
    QPointer<LocalClassicLearningInput> self(this);
    // Focus and the platform's input panel are handled on the next pass of the event loop, once
    // the new mode has been laid out. The mode is read at that time, so after several quick clicks
    // the last one decides.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible())
            return;
        self->m_field->setFocus(Qt::OtherFocusReason);
        if (self->m_mode == 3)
            QGuiApplication::inputMethod()->show();
        else
            QGuiApplication::inputMethod()->hide();
    });
}

void LocalClassicLearningInput::renderMode()
{
    struct Look {
        const char* tooltip;
        const char* glyph;
        QColor color;
    };
    const Look look = m_mode == 1   ? Look{"输入模式：隐藏", "keyboard_hide", white(0.7)}
                      : m_mode == 2 ? Look{"输入模式：软键盘", "keyboard", blue()}
                                    : Look{"输入模式：系统输入法", "edit", orange()};
    m_modeButton->setToolTip(QString::fromUtf8(look.tooltip));
    m_modeButton->setIcon(classic_look::icon(QString::fromLatin1(look.glyph), look.color, 20));
    // Only the system input method mode lets the platform's input method and suggestions in.
    const bool system = m_mode == 3;
    m_field->setAttribute(Qt::WA_InputMethodEnabled, system);
    m_field->setInputMethodHints(system ? Qt::ImhNone : Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_field->setPlaceholderText(system ? QStringLiteral("使用系统输入法输入") : QString());
    // In the system mode the field moves to a band of its own, and the mirror shows the typed text
    // in the place where the field was.
    m_mirror->setVisible(system);
    m_soft->setVisible(m_mode == 2);
}

void LocalClassicLearningInput::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void LocalClassicLearningInput::arrange()
{
    // The desktop has no on-screen inset at the bottom.
    const double c = std::max(0, height());
    // Aims at 60 % of the height within 140..260, but never above 65 % of it, so the bands keep at
    // least 35 %. A height of 400 gives 240; 200 gives 130, because the minimum of 140 exceeds the
    // 65 % limit; 600 gives 260.
    m_keyboard = m_mode == 2 ? std::min(0.65 * c, std::clamp(0.6 * c, 140.0, 260.0)) : 0;
    m_band = (c - m_keyboard) / bandCount();
    // The limits apply before doubling, so large text can reach 72. With a height of 400 and the
    // on-screen keyboard, a band is 160 / 3 = 53.3 high and the font 32, or 64 when large. Lines
    // that become too wide or high are shrunk when painted.
    m_font = std::clamp(0.6 * m_band, 12.0, 36.0) * (m_in.largeText ? 2 : 1);
    const int w = width();
    const auto band = [this, w](int i) { return QRectF(0, i * m_band, w, m_band).toRect(); };
    m_reveal->setGeometry(band(0));
    m_reveal->setStyle(m_font, false, 1.2);
    m_result->setGeometry(band(1));
    m_result->setStyle(m_font, false, 0);
    const QRect inputBand = band(2);
    const int icon = std::max(1, std::min(20, inputBand.height()));
    // Normally 20 + 16 = 36, but not higher than the band, so the buttons do not spill into the
    // neighbouring bands.
    const int button = std::min(inputBand.height(), icon + 16);
    m_modeButton->setIconSize(QSize(icon, icon));
    m_backspace->setIconSize(QSize(icon, icon));
    m_modeButton->setGeometry(inputBand.left() + 8, inputBand.center().y() - button / 2, button, button);
    m_backspace->setGeometry(inputBand.right() - 8 - button, inputBand.center().y() - button / 2, button, button);
    // Leaves the button and 8 on either side of it free at both ends: 52 each for a button of 36.
    // Equal margins keep the typed word centred.
    const QRect middle = inputBand.adjusted(button + 16, 0, -(button + 16), 0);
    QFont fieldFont = font();
    fieldFont.setBold(true);
    // A line edit does not shrink its text to fit, so the size is limited by the band height: a
    // band of 53.3 allows 40 even when the other bands use 64. The mirror gets the same limit.
    fieldFont.setPixelSize(std::max(1, int(std::min(m_font, 0.76 * m_band))));
    m_field->setFont(fieldFont);
    m_mirror->setStyle(std::min(m_font, 0.76 * m_band), true, 0);
    if (m_mode == 3) {
        m_mirror->setGeometry(middle);
        m_field->setGeometry(band(3).adjusted(8, 0, -8, 0));
    } else {
        m_field->setGeometry(middle);
    }
    m_soft->setGeometry(QRectF(0, c - m_keyboard, w, m_keyboard).toRect());
}

// Carries out the edits that do not come from the line edit itself. setText() sends no textEdited,
// so the callback is called by hand, and the cursor is set after the text because setText() moves
// it to the end. If the callback leads back to setInputs() with the same text, the field and its
// caret stay untouched.
void LocalClassicLearningInput::setEdited(const QString& text, int cursor)
{
    m_field->setText(text);
    m_field->setCursorPosition(cursor);
    m_mirror->setText(text);
    if (m_onEdited)
        m_onEdited(text);
    m_field->setFocus(Qt::OtherFocusReason);
}

void LocalClassicLearningInput::type(const QString& text)
{
    if (!m_in.enabled)
        return;
    const QString current = m_field->text();
    // A selection is replaced, otherwise the text goes in at the caret: typing x over the selected
    // bc in abcd gives axd with the caret at 2.
    int start = m_field->hasSelectedText() ? m_field->selectionStart() : m_field->cursorPosition();
    int length = m_field->hasSelectedText() ? int(m_field->selectedText().size()) : 0;
    // A start outside the text turns the edit into a plain append that removes nothing.
    if (start < 0 || start > current.size()) {
        start = int(current.size());
        length = 0;
    }
    setEdited(current.left(start) + text + current.mid(start + length), start + int(text.size()));
}

void LocalClassicLearningInput::backspace()
{
    if (!m_in.enabled)
        return;
    if (m_field->hasSelectedText()) {
        // Typing an empty text over the selection deletes it and leaves the caret where it began.
        type(QString());
        return;
    }
    const QString current = m_field->text();
    const int caret = std::clamp(m_field->cursorPosition(), 0, int(current.size()));
    if (caret == 0) {
        m_field->setFocus(Qt::OtherFocusReason);
        return;
    }
    // One user-perceived character: a letter with its marks, a whole emoji.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, current);
    // For an e followed by a combining accent and the caret at 2, the previous boundary is 0, so
    // both code units go together. When no boundary is reported, one code unit is removed.
    graphemes.setPosition(caret);
    const qsizetype previous = graphemes.toPreviousBoundary();
    const int from = previous < 0 ? caret - 1 : int(previous);
    setEdited(current.left(from) + current.mid(caret), from);
}

// The field's Enter and the keyboard's wide key both end here, so the enabled check covers both.
// The focus returns to the field after the callback, ready for the next word.
void LocalClassicLearningInput::submit()
{
    if (!m_in.enabled)
        return;
    if (m_onSubmit)
        m_onSubmit();
    m_field->setFocus(Qt::OtherFocusReason);
}
