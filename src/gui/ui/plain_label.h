#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// How a plain-text label looks; every field is optional.
struct PlainLabelStyle {
    QString role{};         // the theme's "role" hook (caption, secondary, headline ...)
    QString objectName{};
    bool wrap = false;
    int pixelSize = 0;      // 0 keeps the inherited font
    QFont::Weight weight = QFont::Normal;
};

// A label that shows `text` literally: names of albums, files and people are never markup.
QLabel* plainLabel(const QString& text, QWidget* parent, const PlainLabelStyle& style = {});

// A tool tip that shows `text` literally. Tool tips guess rich text on their own, so outside text
// is escaped and wrapped as rich text that keeps its spaces and lines.
QString plainToolTip(const QString& text);

// Button text shown literally: `&` would otherwise mark a shortcut.
QString plainButtonText(const QString& text);
