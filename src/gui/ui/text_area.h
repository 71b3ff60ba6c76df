#pragma once

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>
#include <functional>

namespace text_area_detail {
// The theme's style sheet sets the field's font after it was made: measure again then.
class Refit : public QObject {
public:
    Refit(std::function<void()> fit, QObject* parent) : QObject(parent), m_fit(std::move(fit)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::FontChange || type == QEvent::StyleChange || type == QEvent::Polish)
            m_fit();
        return false;
    }

private:
    std::function<void()> m_fit;
};
} // namespace text_area_detail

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
    edit->installEventFilter(new text_area_detail::Refit(fit, edit));
    fit();
    return edit;
}
