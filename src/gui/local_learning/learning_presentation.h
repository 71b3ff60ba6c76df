#pragma once

#include "core/local_learning/local_learning_screen.h"

#include <QObject>
#include <QString>

#include <optional>

class LocalMediaLearningState;

// How the learner has arranged the learning screen: never saved, kept while the layout changes.
struct LocalPresentationFields {
    bool sidebarVisible = true;
    bool sidebarOpen = true;
    LocalSidebarTab sidebarTab = LocalSidebarTab::statistics;
    std::optional<QString> lookupWord; // the word the side panel's dictionary looks up
    bool videoVisible = true;
    bool translationVisible = false;
    bool maskVisible = false;
    double maskHeight = 0.2;
    double videoRatio = 0.5;
};

// The learning screen's presentation switches, which the page and its views share: the side
// panel and its tab, the video, the translation, the mask and the shares of the divider and the
// mask. The engine knows nothing of them; it only asks for a word to be looked up.
class LocalLearningPresentation : public QObject {
    Q_OBJECT
public:
    // Follows `state`'s requests to look a word up.
    explicit LocalLearningPresentation(LocalMediaLearningState& state, QObject* parent = nullptr);

    const LocalPresentationFields& fields() const { return m_f; }

    void setSidebar(bool visible, bool open, LocalSidebarTab tab);
    void setVideoVisible(bool visible);
    void setTranslationVisible(bool visible);
    void setMaskVisible(bool visible);
    // Share of the player column wanted for the video, kept within 0.05..0.95.
    void setVideoRatio(double ratio);
    // Share of the picture the mask covers, kept within 0.05..0.8.
    void setMaskHeight(double share);
    // Opens the side panel's dictionary on `word`; typing goes on where it was.
    void lookup(const QString& word);

Q_SIGNALS:
    void changed();

private:
    template <typename Change>
    void set(Change change)
    {
        // The screen is closing: nothing changes any more, as on the engine.
        if (engineDisposed())
            return;
        change(m_f);
        Q_EMIT changed();
    }
    bool engineDisposed() const;

    LocalMediaLearningState& m_state;
    LocalPresentationFields m_f;
};
