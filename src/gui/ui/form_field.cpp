/*
 * Stacks a label, a line edit, a helper line and an error line. The two lines under the edit stay
 * hidden until they get text, and a hidden widget takes no room in the layout. Setting an error
 * also marks the edit with a property and refreshes its style, so message and outline change
 * together.
 */
#include "gui/ui/form_field.h"

#include "gui/ui/icons.h"
#include "gui/ui/theme.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

FormField::FormField(const QString& key, const QString& label, QWidget* parent) : QWidget(parent)
{
    // The key "email" gives the object names "email-field", "email-label", "email", "email-helper"
    // and "email-error".
    setObjectName(key + QStringLiteral("-field"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_label = new QLabel(label, this);
    m_label->setObjectName(key + QStringLiteral("-label"));
    m_label->setProperty("role", QStringLiteral("field-label"));
    QFont lf = m_label->font();
    lf.setPixelSize(13);
    lf.setWeight(QFont::DemiBold);
    m_label->setFont(lf);
    column->addWidget(m_label);

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(key);
    m_edit->setAccessibleName(label);
    m_edit->setMinimumHeight(48);
    // The buddy link lets a shortcut marked with & in the label move the focus to the edit.
    m_label->setBuddy(m_edit);
    column->addWidget(m_edit);

    m_helper = new QLabel(this);
    m_helper->setObjectName(key + QStringLiteral("-helper"));
    m_helper->setProperty("role", QStringLiteral("field-helper"));
    m_helper->setWordWrap(true);
    m_helper->setTextFormat(Qt::PlainText);
    m_helper->hide();
    column->addWidget(m_helper);

    m_error = new QLabel(this);
    m_error->setObjectName(key + QStringLiteral("-error"));
    m_error->setProperty("role", QStringLiteral("field-error"));
    m_error->setWordWrap(true);
    m_error->setTextFormat(Qt::PlainText);
    m_error->hide();
    column->addWidget(m_error);

    QFont small = m_helper->font();
    small.setPixelSize(12);
    m_helper->setFont(small);
    m_error->setFont(small);
}

QString FormField::text() const
{
    return m_edit->text();
}

void FormField::setHint(const QString& hint)
{
    m_edit->setPlaceholderText(hint);
}

void FormField::setHelper(const QString& helper)
{
    m_helper->setText(helper);
    m_helper->setVisible(!helper.isEmpty());
}

// Each call adds an action to the edit, so a second call puts another icon beside the first
// instead of replacing it.
void FormField::setLeadingIcon(const QString& glyph)
{
    // The field's icon is drawn as a small button: a screen reader reads it by the field's name.
    QAction* icon = m_edit->addAction(icons::icon(glyph, KorrinTheme::current().fieldIcon, 20), QLineEdit::LeadingPosition);
    icon->setText(m_label->text());
}

void FormField::setPassword(bool hidden)
{
    // This changes only what is displayed; text() returns the typed characters in both modes.
    m_edit->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
}

void FormField::setError(const QString& message)
{
    m_error->setText(message);
    m_error->setVisible(!message.isEmpty());
    // The theme outlines a field with an error in its error colour (and the error line in it).
    m_edit->setProperty("error", !message.isEmpty());
    // Re-polish so style rules keyed on the property take effect.
    m_edit->style()->unpolish(m_edit);
    m_edit->style()->polish(m_edit);
}

QString FormField::error() const
{
    // isHidden() reflects the line's own hidden state, so an error set while the page is off
    // screen is still returned. Testing isVisible() would lose it, because that also depends on
    // the parents.
    return m_error->isHidden() ? QString() : m_error->text();
}
