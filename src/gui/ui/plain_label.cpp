/*
 * Makes labels, tool tips and button texts show outside text literally, each by the means its
 * widget needs.
 */
#include "gui/ui/plain_label.h"

#include <QLabel>

QLabel* plainLabel(const QString& text, QWidget* parent, const PlainLabelStyle& style)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    if (!style.objectName.isEmpty())
        label->setObjectName(style.objectName);
    if (!style.role.isEmpty())
        label->setProperty("role", style.role);
    label->setWordWrap(style.wrap);
    if (style.pixelSize > 0) {
        QFont f = label->font();
        f.setPixelSize(style.pixelSize);
        f.setWeight(style.weight);
        label->setFont(f);
    }
    return label;
}

QString plainToolTip(const QString& text)
{
    // An empty tip stays empty; wrapped in a paragraph it would count as a tip to show.
    if (text.isEmpty())
        return text;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QString plainButtonText(const QString& text)
{
    QString escaped = text;
    // "A & B" becomes "A && B", which a button draws as "A & B".
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}
