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
