#pragma once

#include "core/courses/course_lesson.h"

#include <memory>
#include <optional>
#include <vector>

// One course as the service sends it or as the offline store keeps it. A copy is a course of its
// own: changing one copy leaves the others as they were. Lessons are handed out as const handles
// that stay valid, and show the changes this course's owner makes, after the course is replaced.
class CourseDetail {
public:
    // Reads {"course": {...}, "chapters": [{"title", "lessons": [...]}]}. Fails with TypeError
    // when a required key is missing or mistyped (the course needs an integer "id" and a "title").
    static CourseDetail fromJson(const json::Value& object);

    CourseDetail(const CourseDetail& other);
    CourseDetail& operator=(const CourseDetail& other);
    CourseDetail(CourseDetail&&) noexcept = default;
    CourseDetail& operator=(CourseDetail&&) noexcept = default;
    ~CourseDetail();

    qint64 id() const;
    QString title() const;
    // "description" when it is a text; empty otherwise.
    QString description() const;
    // "resume_lesson_id" when it is an integer: where the learner left off.
    std::optional<qint64> resumeLessonId() const;
    // "price_cents" when it is a number; absent counts as free.
    double priceCents() const;
    bool isFavorite() const;
    void setFavorite(bool favorite);

    // Lessons of all chapters, chapter after chapter.
    const std::vector<std::shared_ptr<const CourseLesson>>& lessons() const { return m_view; }
    // The lesson at `index` of lessons(), to change it.
    CourseLesson& lessonAt(size_t index) { return *m_lessons.at(index); }
    // The first unit with this id and revision, to change it; none when there is no such unit.
    CourseUnit* findUnit(qint64 unitId, qint64 revision);

    // The compact form kept for offline practice: chapters rebuilt from the lessons, no media
    // addresses, the course record unchanged.
    void writeOfflineJson(json::Writer& writer) const;
    QByteArray toOfflineJson() const;

private:
    CourseDetail() = default;
    void adopt(std::vector<std::shared_ptr<CourseLesson>> lessons);

    // The course record as received, with "is_favorite" as last set. Shared between copies until
    // one of them changes it.
    std::shared_ptr<const json::Document> m_course;
    std::vector<std::shared_ptr<CourseLesson>> m_lessons;
    std::vector<std::shared_ptr<const CourseLesson>> m_view;   // the same lessons, read-only
};

// One unit in one mode that needs review.
struct CourseReviewEntry {
    std::shared_ptr<const CourseLesson> lesson;
    std::shared_ptr<const CourseUnit> unit;   // one of the lesson's units
    PracticeMode mode = PracticeMode::typing;

    QString label() const;
};

// Units that need review, lesson by lesson (locked lessons skipped), modes in display order.
std::vector<CourseReviewEntry> courseReviewEntries(const CourseDetail& detail);
