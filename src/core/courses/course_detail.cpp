#include "core/courses/course_detail.h"

#include "core/courses/course_json.h"

CourseDetail CourseDetail::fromJson(const json::Value& object)
{
    using namespace course_json;
    requireObject(object);
    const json::Value* course = json::member(object, "course");
    if (!course || !course->IsObject())
        fail();
    requireInteger(*course, "id");
    requireString(*course, "title");

    CourseDetail d;
    d.m_course = std::make_shared<json::Document>();
    d.m_course->CopyFrom(*course, d.m_course->GetAllocator());

    const json::Value* chapters = list(object, "chapters", false);
    int index = 0;
    for (const auto& chapter : chapters->GetArray()) {
        requireObject(chapter);
        const QString chapterTitle = requireString(chapter, "title");
        for (const auto& lesson : list(chapter, "lessons", false)->GetArray())
            d.m_lessons.push_back(std::make_shared<CourseLesson>(CourseLesson::fromJson(lesson, chapterTitle, index)));
        ++index;
    }
    return d;
}

qint64 CourseDetail::id() const
{
    return *json::integer(json::member(*m_course, "id"));
}

QString CourseDetail::title() const
{
    return json::string(json::member(*m_course, "title")).value_or(QString());
}

double CourseDetail::priceCents() const
{
    return json::number(json::member(*m_course, "price_cents")).value_or(0.0);
}

bool CourseDetail::isFavorite() const
{
    return json::isTrue(json::member(*m_course, "is_favorite"));
}

void CourseDetail::setFavorite(bool favorite)
{
    if (json::Value* v = json::member(*m_course, "is_favorite"))
        v->SetBool(favorite);
    else
        m_course->AddMember("is_favorite", json::Value(favorite), m_course->GetAllocator());
}

void CourseDetail::writeOfflineJson(json::Writer& w) const
{
    // Chapters in the order of their first lesson; read back they are numbered from 0 again.
    std::vector<int> order;
    for (const auto& l : m_lessons) {
        if (std::find(order.begin(), order.end(), l->chapterIndex) == order.end())
            order.push_back(l->chapterIndex);
    }
    w.beginObject().key("course").value(*m_course);
    w.key("chapters").beginArray();
    for (int chapter : order) {
        bool first = true;
        for (const auto& l : m_lessons) {
            if (l->chapterIndex != chapter)
                continue;
            if (first) {
                w.beginObject().field("title", l->chapterTitle).key("lessons").beginArray();
                first = false;
            }
            l->writeOfflineJson(w);
        }
        w.endArray().endObject();
    }
    w.endArray().endObject();
}

QByteArray CourseDetail::toOfflineJson() const
{
    json::Writer w;
    writeOfflineJson(w);
    return w.bytes();
}

QString CourseReviewEntry::label() const
{
    return lesson->title + QStringLiteral(" · ") + courseModeLabel(mode).value_or(QString()) + QStringLiteral(" · ")
        + unit->translation;
}

std::vector<CourseReviewEntry> courseReviewEntries(const CourseDetail& detail)
{
    std::vector<CourseReviewEntry> entries;
    for (const auto& lesson : detail.lessons()) {
        if (lesson->locked)
            continue;
        for (const auto& unit : lesson->units) {
            for (const auto& [mode, label] : courseModeLabels()) {
                if (unit->needsReview(mode))
                    entries.push_back({lesson, unit, mode});
            }
        }
    }
    return entries;
}
