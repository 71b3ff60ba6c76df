#pragma once

// What the course page shows of a lesson's media: the lesson media panel for an audio or video
// lesson, the picture for an image lesson, nothing for a locked lesson, the offline copy (no
// media is kept on the device) or any other kind. Addresses are resolved against the service's
// base URL; one that is no http(s) address is never fetched.

#include "gui/courses/course_media.h"

#include <QString>

class QNetworkAccessManager;
class QWidget;
struct CourseLesson;

struct LessonMediaContext {
    QString baseUrl;                           // ApiClient::baseUrl
    QNetworkAccessManager* network = nullptr;  // fetches pictures; must outlive the widget
    CourseMediaEnvironment media;
};

// The widget, or null when the lesson shows no media. An audio or video lesson gives a
// CourseMedia named "media-" + the lesson id.
QWidget* createLessonMedia(const CourseLesson& lesson, bool offline, const LessonMediaContext& context,
                           QWidget* parent);
