/*
 * Chooses the widget for a lesson's media from its kind, after ruling out offline and locked
 * lessons.
 */
#include "gui/courses/lesson_media.h"

#include "core/courses/course_lesson.h"
#include "core/courses/course_media_url.h"
#include "gui/courses/lesson_picture.h"

QWidget* createLessonMedia(const CourseLesson& lesson, bool offline, const LessonMediaContext& context,
                           QWidget* parent)
{
    if (offline || lesson.locked)
        return nullptr;
    // An address that does not resolve becomes an empty QUrl, so the lesson still gets its widget
    // and the widget deals with the bad address.
    const QUrl url = resolveCourseMediaUrl(context.baseUrl, lesson.mediaUrl).value_or(QUrl());
    if (lesson.kind == u"image") {
        if (!context.network)
            return nullptr;
        return new LessonPicture(*context.network, url, parent);
    }
    if (lesson.kind != u"audio" && lesson.kind != u"video")
        return nullptr;
    auto* media = new CourseMedia(CourseMediaSource{url, lesson.kind == u"video", lesson.positionSeconds},
                                  context.media, parent);
    media->setObjectName(QStringLiteral("media-%1").arg(lesson.id));
    return media;
}
