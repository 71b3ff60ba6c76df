#pragma once

#include "gui/local_learning/learning_view.h"

class QBoxLayout;
class QLabel;
class QProgressBar;
class QScrollArea;
class LocalCardsMediaCard;
class LocalCardsPracticeCard;
class LocalCardsSubtitlesCard;

// The body of the learning screen in the cards layout: a light scrolling page, at most 1120
// wide, with the media, practice and subtitles cards. From 720 of width the media and subtitles
// cards stand left of the practice card; below, all three make one column. It only reads the
// state and calls its operations.
class LocalLearningCardsView : public LocalLearningView {
    Q_OBJECT
public:
    // The content width from which the cards stand in two columns.
    static constexpr int twoColumnWidth = 720;

    LocalLearningCardsView(LocalMediaLearningState& state, LocalLearningPresentation& presentation,
                           LocalVideoViewFactory videoView, QWidget* parent = nullptr);

    QLineEdit* input() const override;
    void render() override;
    // Adds the layout menu before the settings.
    void attachTopBar(PageTopBar* bar) override;

    bool twoColumns() const { return m_twoColumns; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void arrange();

    LocalMediaLearningState& m_state;
    QScrollArea* m_scroll;
    QBoxLayout* m_page;
    QWidget* m_content;
    QProgressBar* m_opening;
    QLabel* m_error;
    QWidget* m_cards;
    LocalCardsMediaCard* m_media;
    LocalCardsPracticeCard* m_practice;
    LocalCardsSubtitlesCard* m_subtitles;
    bool m_twoColumns = false;
    bool m_arranged = false;
};
