#include "gui/ui/plain_label.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTextLayout>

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

QStringList elidedLines(const QString& text, const QFont& font, int width, int maxLines)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart()).simplified();
            lines << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return text;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QString plainButtonText(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return escaped;
}
