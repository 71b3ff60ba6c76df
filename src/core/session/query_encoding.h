#pragma once

// How requests to the learning service write what the learner typed: query strings keep their
// parameters in order, form-encode them (UTF-8, a blank as "+") and write an empty value as the
// bare name; a path segment is percent-encoded as one URI component (a blank as "%20").

#include <QList>
#include <QPair>
#include <QString>

using QueryParameters = QList<QPair<QString, QString>>;

// "a b&c" -> "a+b%26c": letters, digits and "-._~" stay, every other UTF-8 byte is "%XX".
QString formEncode(const QString& value);

// "q&category&level&favorites=false&limit=20&offset=0" for q, category and level empty.
QString formQuery(const QueryParameters& parameters);

// One path segment, as a URI component: letters, digits and - _ . ! ~ * ' ( ) stay, every other
// UTF-8 byte is "%XX" (a blank "%20"). "." and ".." are written as "%2E" and "%2E%2E": HTTP stacks would otherwise
// fold them into the path ("/words/en/.." is "/words/").
QString uriPathSegment(const QString& value);
