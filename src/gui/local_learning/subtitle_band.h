#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class FlowLayout;
class QLabel;
class QScrollArea;

// The band under the classic layout's video: the current cue as a centred, wrapping row of
// underlined words (a tapped word goes to `onWord` in its compared form) and the translation
// on a faint green strip.
class LocalSubtitleBand : public QWidget {
    Q_OBJECT
public:
    explicit LocalSubtitleBand(std::function<void(const QString&)> onWord, QWidget* parent = nullptr);

    void present(const QString& text, bool textVisible, const QString& translation, bool translationVisible);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeights();

    std::function<void(const QString&)> m_onWord;
    QScrollArea* m_wordsArea;
    QWidget* m_words;
    FlowLayout* m_flow;
    QString m_text;
    bool m_built = false;
    QScrollArea* m_translationArea;
    QLabel* m_translation;
};
