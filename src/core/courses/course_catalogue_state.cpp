/*
 * Keeps one page of courses and the filters it was asked with. The topic, level and favourites
 * choices and an account switch store their value and go straight to load(0), while the search
 * text waits for whichever load comes next. Each request takes a new number from m_generation, and
 * its answer is applied only while that number is the latest, so the last request wins whatever
 * order the answers come in.
 */
#include "core/courses/course_catalogue_state.h"

#include "core/base/task.h"
#include "core/courses/course_service.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"

CourseCatalogueState::CourseCatalogueState(QObject* parent) : QObject(parent) {}

CourseCatalogueState::~CourseCatalogueState()
{
    m_closed = true;
    ++m_generation;
}

CourseCatalogueQuery CourseCatalogueState::query(int offset) const
{
    return CourseCatalogueQuery{m_search, m_category, m_level, m_favoritesOnly, offset};
}

void CourseCatalogueState::setSearch(const QString& search)
{
    m_search = search;
}

void CourseCatalogueState::followAccount(ApiClient& api, const QString& accountKey)
{
    m_api = &api;
    // m_accountKey starts without a value, so the first call loads even for "guest", although
    // m_guest is already true.
    if (accountKey == m_accountKey)
        return;
    m_accountKey = accountKey;
    m_guest = accountKey == QLatin1String("guest");
    m_favoritesOnly = false;
    m_items.clear();
    ++m_itemsVersion;
    startTask(this, load(0));
}

QCoro::Task<void> CourseCatalogueState::load(int offset)
{
    if (!m_api)
        co_return;
    QPointer<CourseCatalogueState> self(this);
    const int generation = ++m_generation;
    m_loading = true;
    m_error.reset();
    Q_EMIT changed();
    std::optional<CourseCataloguePage> page;
    std::exception_ptr failure;
    try {
        CourseService courses(*m_api);
        auto asking = courses.catalogue(query(offset), m_guest);
        page = co_await std::move(asking);
    } catch (...) {
        failure = std::current_exception();
    }
    // self comes first because a destroyed object's members cannot be read. A load overtaken by a
    // newer one leaves m_loading set; the newer one clears it.
    if (!self || m_closed || generation != m_generation)
        co_return;
    if (page) {
        m_items = std::move(page->items);
        ++m_itemsVersion;
        m_offset = offset;
        m_hasMore = page->hasMore;
    } else {
        // The previous courses, offset and hasMore stay in place beside the error.
        m_error = errorMessage(failure);
    }
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<void> CourseCatalogueState::chooseCategory(QString category)
{
    m_category = std::move(category);
    return load(0);
}

QCoro::Task<void> CourseCatalogueState::chooseLevel(QString level)
{
    m_level = std::move(level);
    return load(0);
}

QCoro::Task<void> CourseCatalogueState::showFavoritesOnly(bool on)
{
    m_favoritesOnly = on;
    return load(0);
}
