#pragma once

#include "core/appearance/local_media_layout.h"

#include <QHash>
#include <QString>

#include <functional>

class LocalMediaItem;
class LocalMediaStore;
class QWidget;

// Pages that the home shell, the sign-in page and the settings page open but that other parts
// of the program build. A part registers its page with the root's factories once at start;
// until then the openers show a placeholder saying the page is not available yet.
enum class PageSlot {
    dashboard,           // home destination 0
    courses,             // 1
    dictionary,          // 2
    vocabulary,          // 3
    review,              // 4
    sentences,           // 5
    localMediaEmbedded,  // 6: the library page inside the home shell
    localMediaPushed,    // the library page pushed over another page
    learningTools,       // the tools menu of the home shell's top bar
    offlineCourses,      // the offline banner's page, also in the tools menu
    learningReport,      // pages of the tools menu
    learningNotes,
    scenes,
    learningGroups,
    learningCommerce,
    localReviewSettings, // entries of the settings page
    localAiSettings,
};

// What an opener hands to the page it builds. Only the dashboard uses the callbacks: the shell
// sets `onOpenVocabulary` for a signed-in learner and `onOpenCourses` for a guest.
struct PageContext {
    std::function<void()> onOpenVocabulary;
    std::function<void()> onOpenCourses;
};

using PageFactory = std::function<QWidget*(const PageContext&)>;

// Builds the learning screen for a media item: the item, the store, the layout, and a function
// that reports a layout chosen on that screen back to the library page.
using LearningPageFactory = std::function<QWidget*(const LocalMediaItem& item, LocalMediaStore& store,
                                                   LocalMediaLayout layout,
                                                   std::function<void(LocalMediaLayout)> onLayoutChanged)>;

// The factories of one window, owned by its root (AppRoot::pages()).
class PageFactories {
public:
    void set(PageSlot slot, PageFactory factory);
    bool has(PageSlot slot) const;
    // The page built by the registered factory, or nullptr when none is registered.
    QWidget* create(PageSlot slot, const PageContext& context = {}) const;
    // `create`, or the pushed placeholder; for pages that are pushed.
    QWidget* createPushed(PageSlot slot, const PageContext& context = {}) const;

    // Set once at start-up by the learning screen; without one, the library's "播放" says it is
    // not available.
    void setLearningPage(LearningPageFactory factory) { m_learningPage = std::move(factory); }
    const LearningPageFactory& learningPage() const { return m_learningPage; }

    // The title a placeholder shows for the slot ("学习工具", "本地媒体" ...).
    static QString title(PageSlot slot);
    // A placeholder for a page that is not available yet: an empty state, or a pushed page with
    // a top bar and a back button.
    static QWidget* placeholder(PageSlot slot);
    static QWidget* pushedPlaceholder(PageSlot slot);

private:
    QHash<int, PageFactory> m_factories;
    LearningPageFactory m_learningPage;
};
