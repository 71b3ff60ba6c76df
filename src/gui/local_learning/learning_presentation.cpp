/*
 * Applies changes to how the learning screen is arranged and announces them. Each setter hands a
 * small edit to set(), which drops it once the engine is disposed and otherwise applies it and
 * emits changed(). A lookup request from the engine takes the same path.
 */
#include "gui/local_learning/learning_presentation.h"

#include "core/local_learning/local_media_learning_state.h"

#include <algorithm>

LocalLearningPresentation::LocalLearningPresentation(LocalMediaLearningState& state, QObject* parent)
    : QObject(parent), m_state(state)
{
    connect(&state, &LocalMediaLearningState::lookupRequested, this, &LocalLearningPresentation::lookup);
}

bool LocalLearningPresentation::engineDisposed() const
{
    return m_state.fields().disposed;
}

void LocalLearningPresentation::setSidebar(bool visible, bool open, LocalSidebarTab tab)
{
    set([=](LocalPresentationFields& f) {
        f.sidebarVisible = visible;
        f.sidebarOpen = open;
        f.sidebarTab = tab;
    });
}

void LocalLearningPresentation::setVideoVisible(bool visible)
{
    set([visible](LocalPresentationFields& f) { f.videoVisible = visible; });
}

void LocalLearningPresentation::setTranslationVisible(bool visible)
{
    set([visible](LocalPresentationFields& f) { f.translationVisible = visible; });
}

void LocalLearningPresentation::setMaskVisible(bool visible)
{
    set([visible](LocalPresentationFields& f) { f.maskVisible = visible; });
}

void LocalLearningPresentation::setVideoRatio(double ratio)
{
    set([ratio](LocalPresentationFields& f) { f.videoRatio = std::clamp(ratio, 0.05, 0.95); });
}

void LocalLearningPresentation::setMaskHeight(double share)
{
    set([share](LocalPresentationFields& f) { f.maskHeight = std::clamp(share, 0.05, 0.8); });
}

void LocalLearningPresentation::lookup(const QString& word)
{
    set([&word](LocalPresentationFields& f) {
        // Capturing the word by reference is fine because set() runs the edit before it returns.
        f.lookupWord = word;
        f.sidebarVisible = true;
        f.sidebarOpen = true;
        f.sidebarTab = LocalSidebarTab::dictionary;
    });
    // Runs even when set() dropped the edit.
    m_state.focusInput();
}
