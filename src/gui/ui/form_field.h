#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

// A labelled one-line text field with an optional explanatory line and an error line under it.
// The line edit carries the field's key as object name; the error line carries key + "-error".
class FormField : public QWidget {
    Q_OBJECT
public:
    FormField(const QString& key, const QString& label, QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }
    QString text() const;

    void setHint(const QString& hint);
    void setHelper(const QString& helper);
    void setLeadingIcon(const QString& glyph);
    void setPassword(bool hidden);
    // Shows the message under the field; an empty text removes it.
    void setError(const QString& message);
    QString error() const;

private:
    QLabel* m_label;
    QLineEdit* m_edit;
    QLabel* m_helper;
    QLabel* m_error;
};
