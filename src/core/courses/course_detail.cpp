/*
 * Holds one course as two parts: the course record, kept as JSON and read key by key on demand,
 * and the lessons, parsed into objects and flattened from their chapters into one list. Copies
 * share the record until setFavorite() replaces it, but get lessons of their own. The chapter
 * number and title stored in each lesson are what writeOfflineJson() later rebuilds the chapters
 * from, and courseReviewEntries() walks the same list for units to review.
 */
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
    // A deep copy with its own allocator, so the course does not depend on the parsed answer
    // staying alive.
    auto record = std::make_shared<json::Document>();
    record->CopyFrom(*course, record->GetAllocator());
    d.m_course = std::move(record);

    const json::Value* chapters = list(object, "chapters", false);
    std::vector<std::shared_ptr<CourseLesson>> lessons;
    int index = 0;
    for (const auto& chapter : chapters->GetArray()) {
        requireObject(chapter);
        const QString chapterTitle = requireString(chapter, "title");
        for (const auto& lesson : list(chapter, "lessons", false)->GetArray())
            lessons.push_back(std::make_shared<CourseLesson>(CourseLesson::fromJson(lesson, chapterTitle, index)));
        // A chapter without lessons still uses up a number but leaves nothing else behind:
        // chapters with 2, 0 and 1 lessons give lessons numbered 0, 0 and 2.
        ++index;
    }
    d.adopt(std::move(lessons));
    return d;
}

CourseDetail::CourseDetail(const CourseDetail& other) : m_course(other.m_course)
{
    std::vector<std::shared_ptr<CourseLesson>> lessons;
    lessons.reserve(other.m_lessons.size());
    for (const auto& lesson : other.m_lessons)
        lessons.push_back(std::make_shared<CourseLesson>(*lesson));
    adopt(std::move(lessons));
}

CourseDetail& CourseDetail::operator=(const CourseDetail& other)
{
    // The temporary goes to the move assignment, so this does not call itself. The copy is
    // complete before anything here changes, so a copy that throws leaves this course as it was.
    if (this != &other)
        *this = CourseDetail(other);
    return *this;
}

CourseDetail::~CourseDetail() = default;

// Both lists hold the same lessons in the same order; lessonAt() relies on that when it takes an
// index found in lessons(). Replace them only together.
void CourseDetail::adopt(std::vector<std::shared_ptr<CourseLesson>> lessons)
{
    m_lessons = std::move(lessons);
    m_view.assign(m_lessons.begin(), m_lessons.end());
}

qint64 CourseDetail::id() const
{
    // Dereferenced without a test because fromJson() rejects a course without an integer "id".
    return *json::integer(json::member(*m_course, "id"));
}

QString CourseDetail::title() const
{
    return json::string(json::member(*m_course, "title")).value_or(QString());
}

QString CourseDetail::description() const
{
    return json::string(json::member(*m_course, "description")).value_or(QString());
}

std::optional<qint64> CourseDetail::resumeLessonId() const
{
    return json::integer(json::member(*m_course, "resume_lesson_id"));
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
    // Other copies may share the current record, so the change is made in a fresh copy that then
    // takes its place.
    auto record = std::make_shared<json::Document>();
    record->CopyFrom(*m_course, record->GetAllocator());
    if (json::Value* v = json::member(*record, "is_favorite"))
        v->SetBool(favorite);
    else
        record->AddMember("is_favorite", json::Value(favorite), record->GetAllocator());
    m_course = std::move(record);
}

CourseUnit* CourseDetail::findUnit(qint64 unitId, qint64 revision)
{
    for (const auto& lesson : m_lessons) {
        for (CourseUnit& unit : lesson->units) {
            if (unit.id == unitId && unit.revision == revision)
                return &unit;
        }
    }
    return nullptr;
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
        // Lessons numbered 0, 0 and 2 give the order {0, 2} and so two chapters, the first with
        // two lessons.
        for (const auto& l : m_lessons) {
            if (l->chapterIndex != chapter)
                continue;
            // The title comes from the chapter's first lesson. Each number in the order was taken
            // from a lesson, so the chapter is sure to be opened before it is closed below.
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
        for (const CourseUnit& unit : lesson->units) {
            for (const auto& [mode, label] : courseModeLabels()) {
                if (unit.needsReview(mode))
                    entries.push_back({lesson, std::shared_ptr<const CourseUnit>(lesson, &unit), mode});
            }
        }
    }
    return entries;
}
