#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Where a lesson's media or picture is fetched from: the address the service gave, resolved
// against the service's base URL, so a relative path is served by the learning service. Only
// http and https addresses with a host come out; anything else (file:, data:, other schemes, an
// empty or malformed address) is none, and nothing is fetched.
std::optional<QUrl> resolveCourseMediaUrl(const QString& baseUrl, const QString& mediaUrl);

// True for a valid absolute http or https address with a host.
bool isCourseMediaUrl(const QUrl& url);
