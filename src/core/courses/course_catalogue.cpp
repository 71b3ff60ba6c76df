/*
 * Builds the request for a page of courses and reads the answer into summaries. The query object
 * yields the path with its parameters, and guests get a different endpoint from signed-in users.
 * Reading is lenient for single fields, which fall back to empty text or zero, but strict about
 * the list itself: without an array of items the whole page fails. The label tables pair the keys
 * with the texts to show.
 */
#include "core/courses/course_catalogue.h"

#include "core/base/errors.h"
#include "core/session/query_encoding.h"

namespace {

QString text(const json::Value& object, std::string_view key)
{
    // The kind is checked before the member is looked up, so an item that is not an object gives
    // empty text instead of failing the page.
    return object.IsObject() ? json::string(json::member(object, key)).value_or(QString()) : QString();
}

qint64 count(const json::Value& object, std::string_view key)
{
    const std::optional<double> n = object.IsObject() ? json::number(json::member(object, key)) : std::nullopt;
    // The conversion drops any fraction: 3.7 counts as 3.
    return qint64(n.value_or(0));
}

} // namespace

const QList<QPair<QString, QString>>& courseTopicLabels()
{
    static const QList<QPair<QString, QString>> labels{
        {QStringLiteral("daily"), QStringLiteral("日常表达")}, {QStringLiteral("travel"), QStringLiteral("旅行出行")},
        {QStringLiteral("work"), QStringLiteral("工作交流")},  {QStringLiteral("study"), QStringLiteral("学习提升")},
        {QStringLiteral("other"), QStringLiteral("其他")}};
    return labels;
}

const QList<QPair<QString, QString>>& courseLevelLabels()
{
    static const QList<QPair<QString, QString>> labels{{QStringLiteral("beginner"), QStringLiteral("入门")},
                                                       {QStringLiteral("intermediate"), QStringLiteral("进阶")},
                                                       {QStringLiteral("advanced"), QStringLiteral("高级")}};
    return labels;
}

QString courseCatalogueLabel(const QList<QPair<QString, QString>>& table, const QString& key)
{
    for (const auto& [k, v] : table) {
        // An empty key never matches, so it yields an empty label just as an unknown key does.
        if (k == key && !key.isEmpty())
            return v;
    }
    return {};
}

QString CourseCatalogueQuery::query(bool guest) const
{
    // A guest's query says "false" for favorites even when favoritesOnly is set.
    return formQuery({{QStringLiteral("q"), search.trimmed()},
                      {QStringLiteral("category"), category},
                      {QStringLiteral("level"), level},
                      {QStringLiteral("favorites"), !guest && favoritesOnly ? QStringLiteral("true") : QStringLiteral("false")},
                      {QStringLiteral("limit"), QString::number(pageSize)},
                      {QStringLiteral("offset"), QString::number(offset)}});
}

QString CourseCatalogueQuery::path(bool guest) const
{
    return (guest ? QStringLiteral("/api/v1/public/courses?") : QStringLiteral("/api/v1/courses?")) + query(guest);
}

CourseSummary CourseSummary::fromJson(const json::Value& item)
{
    CourseSummary s;
    // An id of 0 stands for one that is absent or not an integer.
    s.id = json::integer(item.IsObject() ? json::member(item, "id") : nullptr).value_or(0);
    s.title = text(item, "title");
    s.category = text(item, "category");
    s.level = text(item, "level");
    s.description = text(item, "description");
    s.lessonCount = count(item, "lesson_count");
    s.completedCount = count(item, "completed_count");
    const json::Value* resume = item.IsObject() ? json::member(item, "resume_lesson_id") : nullptr;
    // An explicit null means the same as an absent member: no lesson to resume.
    s.resumable = resume && !resume->IsNull();
    return s;
}

CourseCataloguePage CourseCataloguePage::fromJson(const json::Value& answer)
{
    const json::Value* list = answer.IsObject() ? json::member(answer, "items") : nullptr;
    // Raised rather than returning an empty page, so a malformed answer can be told from a search
    // without results.
    if (!list || !list->IsArray())
        throw FormatError(QStringLiteral("课程列表的回应格式不正确"));
    CourseCataloguePage page;
    for (const json::Value& item : list->GetArray())
        page.items.append(CourseSummary::fromJson(item));
    // No check of the kind is needed here: a list was found above, so the answer is an object.
    page.hasMore = json::isTrue(json::member(answer, "has_more"));
    return page;
}
