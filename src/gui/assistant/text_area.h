#pragma once

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>

// A multi-line text field whose height follows its text between `minLines` and `maxLines`
// (wrapped lines count); beyond that it scrolls.
inline QPlainTextEdit* growingTextArea(const QString& key, const QString& accessibleName, int minLines, int maxLines,
                                       QWidget* parent)
{
    auto* edit = new QPlainTextEdit(parent);
    edit->setObjectName(key);
    edit->setAccessibleName(accessibleName);
    edit->setTabChangesFocus(true);
    const auto fit = [edit, minLines, maxLines] {
        const int line = edit->fontMetrics().lineSpacing();
        const int frame = 2 * (edit->frameWidth() + int(edit->document()->documentMargin())) + 8;
        // The plain-text layout measures its height in lines.
        const int lines = std::clamp(int(edit->document()->size().height()), minLines, maxLines);
        edit->setFixedHeight(lines * line + frame);
    };
    QObject::connect(edit->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, edit, fit);
    fit();
    return edit;
}
