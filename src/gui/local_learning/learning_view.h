#pragma once

// The body of the learning screen in one interface layout. A view only reads the state and calls
// its operations; the page around it owns the bar, the keys and the route.

#include "core/appearance/local_media_layout.h"
#include "core/local_learning/local_media_learning_state.h"

#include <QWidget>

#include <functional>

class LocalLearningPresentation;
class LocalMediaLayoutMenu;
class PageTopBar;
class QLineEdit;

// The picture of a playback, for the video area; a black box stands in without one.
using LocalVideoViewFactory = std::function<QWidget*(LocalMediaPlayback& playback, QWidget* parent)>;

class LocalLearningView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    ~LocalLearningView() override = default;

    // Where the learner types; the page watches its keys.
    virtual QLineEdit* input() const = 0;
    // Brings the widgets in line with the state.
    virtual void render() = 0;
    // The page's bar, once, right after the view is made: a layout may add its own actions to it
    // and give it its own look.
    virtual void attachTopBar(PageTopBar* bar) { Q_UNUSED(bar); }

protected:
    // The opening is still under way: the progress bar moves. A failed one has stopped (its text
    // shows), and nothing goes on drawing beside it.
    static bool opening(const LocalLearningFields& f) { return !f.ready && !f.playbackError; }
    // Puts the layout menu into the bar, before its settings button; choosing a layout asks the
    // screen to change to it.
    static LocalMediaLayoutMenu* addLayoutMenu(PageTopBar* bar, LocalMediaLearningState& state);
};
