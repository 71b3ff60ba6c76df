#pragma once

#include "core/courses/course_lesson.h"

#include <memory>
#include <optional>
#include <vector>

// One course as the service sends it or as the offline store keeps it. Copies are handles: they
// share the course record, the lessons and the units, so the course page, its practice panel and
// whoever saves the course see one set of learning flags.
class CourseDetail {
public:
    // Reads {"course": {...}, "chapters": [{"title", "lessons": [...]}]}. Fails with TypeError
    // when a required key is missing or mistyped (the course needs an integer "id" and a "title").
    static CourseDetail fromJson(const json::Value& object);

    // The course record exactly as received.
    const json::Value& course() const { return *m_course; }
    qint64 id() const;
    QString title() const;
    // "price_cents" when it is a number; absent counts as free.
    double priceCents() const;
    bool isFavorite() const;
    void setFavorite(bool favorite);

    // Lessons of all chapters, chapter after chapter.
    const std::vector<std::shared_ptr<CourseLesson>>& lessons() const { return m_lessons; }

    // The compact form kept for offline practice: chapters rebuilt from the lessons, no media
    // addresses, the course record unchanged.
    void writeOfflineJson(json::Writer& writer) const;
    QByteArray toOfflineJson() const;

private:
    std::shared_ptr<json::Document> m_course;
    std::vector<std::shared_ptr<CourseLesson>> m_lessons;
};

// One unit in one mode that needs review.
struct CourseReviewEntry {
    std::shared_ptr<CourseLesson> lesson;
    std::shared_ptr<CourseUnit> unit;
    PracticeMode mode = PracticeMode::typing;

    QString label() const;
};

// Units that need review, lesson by lesson (locked lessons skipped), modes in display order.
std::vector<CourseReviewEntry> courseReviewEntries(const CourseDetail& detail);
