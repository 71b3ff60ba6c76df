#pragma once

#include <QString>

#include <functional>

class QWidget;

// Pages that the home shell, the sign-in page and the settings page open but that other parts
// of the program build. A part registers its page here once at start; until then the openers
// show a placeholder saying the page is not available yet.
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
    offlineCourses,      // the offline banner's page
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

namespace page_factories {

void set(PageSlot slot, PageFactory factory);
bool has(PageSlot slot);
// The page built by the registered factory, or nullptr when none is registered.
QWidget* create(PageSlot slot, const PageContext& context = {});

// The title a placeholder shows for the slot ("学习工具", "本地媒体" ...).
QString title(PageSlot slot);
// A placeholder for a page that is not available yet: an empty state, or a pushed page with a
// top bar and a back button.
QWidget* placeholder(PageSlot slot);
QWidget* pushedPlaceholder(PageSlot slot);

// `create`, or the pushed placeholder; for pages that are pushed.
QWidget* createPushed(PageSlot slot, const PageContext& context = {});

} // namespace page_factories
