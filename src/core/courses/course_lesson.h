#pragma once

#include "core/courses/course_unit.h"

#include <vector>

// One lesson of a course with its chapter and its sentence units.
struct CourseLesson {
    qint64 id = 0;
    int chapterIndex = 0;
    QString title;
    QString kind;
    QString content;
    QString mediaUrl;
    QString chapterTitle;
    std::vector<CourseUnit> units;
    qint64 positionSeconds = 0;
    bool completed = false;
    bool locked = false;
    bool mediaGenerated = false;

    // An audio or video lesson: one with media to play.
    bool playsMedia() const { return kind == u"audio" || kind == u"video"; }

    // Reads the service's or the offline form of a lesson. Fails with TypeError.
    static CourseLesson fromJson(const json::Value& object, const QString& chapterTitle, int chapterIndex);
    // The offline form: no media address is kept on the device.
    void writeOfflineJson(json::Writer& writer) const;
    QByteArray toOfflineJson() const;
};
