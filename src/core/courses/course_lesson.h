#pragma once

#include "core/courses/course_unit.h"

#include <memory>
#include <vector>

// One lesson of a course with its chapter. `positionSeconds` and `completed` are updated by the
// course page after it saved progress, so lessons are shared by pointer like their units.
struct CourseLesson {
    qint64 id = 0;
    int chapterIndex = 0;
    QString title;
    QString kind;
    QString content;
    QString mediaUrl;
    QString chapterTitle;
    std::vector<std::shared_ptr<CourseUnit>> units;
    qint64 positionSeconds = 0;
    bool completed = false;
    bool locked = false;
    bool mediaGenerated = false;

    // Reads the service's or the offline form of a lesson. Fails with TypeError.
    static CourseLesson fromJson(const json::Value& object, const QString& chapterTitle, int chapterIndex);
    // The offline form: no media address is kept on the device.
    void writeOfflineJson(json::Writer& writer) const;
    QByteArray toOfflineJson() const;
};
