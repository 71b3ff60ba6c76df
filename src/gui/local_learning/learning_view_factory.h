#pragma once

#include "gui/local_learning/learning_view.h"

// The body of the learning screen for a layout, over the screen's state.
LocalLearningView* createLocalLearningView(LocalMediaLayout layout, LocalMediaLearningState& state,
                                           LocalLearningPresentation& presentation,
                                           LocalVideoViewFactory videoView, QWidget* parent);
