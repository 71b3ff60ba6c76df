/*
 * Converts one lesson between JSON and CourseLesson. Reading takes the required texts through the
 * strict readers, so a bad key ends in TypeError, and hands each entry of "units" to CourseUnit.
 * Writing produces the offline form. The chapter's title and index come from the caller and are
 * not written, so whoever reads a stored lesson has to supply them again.
 */
#include "core/courses/course_lesson.h"

#include "core/courses/course_json.h"

CourseLesson CourseLesson::fromJson(const json::Value& object, const QString& chapterTitle, int chapterIndex)
{
    using namespace course_json;
    requireObject(object);
    CourseLesson l;
    l.id = requireInteger(object, "id");
    l.chapterIndex = chapterIndex;
    l.title = requireString(object, "title");
    l.kind = requireString(object, "kind");
    l.content = requireString(object, "content");
    // A non-null playback address wins over media_url; a mistyped one fails instead of falling
    // back.
    const json::Value* playback = json::member(object, "media_playback_url");
    l.mediaUrl = playback && !playback->IsNull() ? requireString(object, "media_playback_url")
                                                 : requireString(object, "media_url");
    l.chapterTitle = chapterTitle;
    if (const json::Value* units = list(object, "units", true)) {
        l.units.reserve(units->Size());
        for (const auto& u : units->GetArray())
            l.units.push_back(CourseUnit::fromJson(u));
    }
    l.positionSeconds = integerOr(object, "position_seconds", 0);
    l.completed = json::isTrue(json::member(object, "completed"));
    l.locked = json::isTrue(json::member(object, "locked"));
    l.mediaGenerated = json::isTrue(json::member(object, "media_generated"));
    return l;
}

void CourseLesson::writeOfflineJson(json::Writer& w) const
{
    // The media_url key stays in the output because fromJson requires it when there is no playback
    // address.
    w.beginObject()
        .field("id", id)
        .field("title", title)
        .field("kind", kind)
        .field("content", content)
        .field("media_url", "")
        .field("position_seconds", positionSeconds)
        .field("completed", completed)
        .field("locked", locked)
        .field("media_generated", mediaGenerated);
    w.key("units").beginArray();
    for (const CourseUnit& u : units)
        u.writeJson(w);
    w.endArray().endObject();
}

QByteArray CourseLesson::toOfflineJson() const
{
    json::Writer w;
    writeOfflineJson(w);
    return w.bytes();
}
