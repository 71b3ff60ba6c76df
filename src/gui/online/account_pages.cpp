/*
 * Binds six page slots to factories, each of which builds a new page on every call and ignores the
 * page context.
 */
#include "gui/online/account_pages.h"

#include "gui/online/learning_commerce_page.h"
#include "gui/online/learning_groups_page.h"
#include "gui/online/learning_notes_page.h"
#include "gui/online/learning_report_page.h"
#include "gui/online/offline_courses_page.h"
#include "gui/online/scenes_page.h"
#include "gui/ui/page_factories.h"

void registerAccountPages(PageFactories& pages)
{
    // The pages are created without a parent, so the caller of a factory has to take ownership.
    // The explicit QWidget* return type gives all the lambdas one signature although each creates
    // a different class.
    pages.set(PageSlot::offlineCourses, [](const PageContext&) -> QWidget* { return new OfflineCoursesPage; });
    pages.set(PageSlot::learningReport, [](const PageContext&) -> QWidget* { return new LearningReportPage; });
    pages.set(PageSlot::learningNotes, [](const PageContext&) -> QWidget* { return new LearningNotesPage; });
    pages.set(PageSlot::scenes, [](const PageContext&) -> QWidget* { return new ScenesPage; });
    pages.set(PageSlot::learningGroups, [](const PageContext&) -> QWidget* { return new LearningGroupsPage; });
    pages.set(PageSlot::learningCommerce, [](const PageContext&) -> QWidget* { return new LearningCommercePage; });
}
