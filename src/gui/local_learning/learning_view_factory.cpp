/*
 * Creates the learning screen's body for a chosen layout, passing each view the same state,
 * presentation, picture factory and parent.
 */
#include "gui/local_learning/learning_view_factory.h"

#include "gui/local_learning/cards_view.h"
#include "gui/local_learning/classic_view.h"
#include "gui/local_learning/learning_basic_view.h"

LocalLearningView* createLocalLearningView(LocalMediaLayout layout, LocalMediaLearningState& state,
                                           LocalLearningPresentation& presentation, LocalVideoViewFactory videoView,
                                           QWidget* parent)
{
    switch (layout) {
    case LocalMediaLayout::classic:
        return new LocalLearningClassicView(state, presentation, std::move(videoView), parent);
    case LocalMediaLayout::cards:
        return new LocalLearningCardsView(state, presentation, std::move(videoView), parent);
    }
    // Reached by every layout without a case above, so a newly added layout shows the basic view
    // until it gets its own.
    return new LocalLearningBasicView(state, presentation, std::move(videoView), parent);
}
