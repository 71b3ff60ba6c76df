/*
 * Turns the address given for a lesson's media into an absolute one and lets it through only if it
 * is http or https with a host.
 */
#include "core/courses/course_media_url.h"

std::optional<QUrl> resolveCourseMediaUrl(const QString& baseUrl, const QString& mediaUrl)
{
    const QString address = mediaUrl.trimmed();
    if (address.isEmpty())
        return std::nullopt;
    const QUrl base(baseUrl, QUrl::StrictMode);
    const QUrl reference(address, QUrl::StrictMode);
    if (!base.isValid() || !reference.isValid())
        return std::nullopt;
    // An absolute reference replaces the base's scheme and host, so the check has to run on the
    // result.
    const QUrl url = base.resolved(reference);
    if (!isCourseMediaUrl(url))
        return std::nullopt;
    return url;
}

bool isCourseMediaUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}
