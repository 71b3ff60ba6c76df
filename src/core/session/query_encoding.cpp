#include "core/session/query_encoding.h"

#include <QByteArray>
#include <QUrl>

QString formEncode(const QString& value)
{
    // Percent-encode everything but the unreserved characters, then write blanks as "+".
    const QByteArray encoded = QUrl::toPercentEncoding(value, QByteArrayLiteral(" "));
    QByteArray out = encoded;
    out.replace(' ', '+');
    return QString::fromLatin1(out);
}

QString formQuery(const QueryParameters& parameters)
{
    QString query;
    for (const auto& [name, value] : parameters) {
        if (!query.isEmpty())
            query += QLatin1Char('&');
        query += formEncode(name);
        if (!value.isEmpty())
            query += QLatin1Char('=') + formEncode(value);
    }
    return query;
}

QString uriPathSegment(const QString& value)
{
    if (value == QLatin1String("."))
        return QStringLiteral("%2E");
    if (value == QLatin1String(".."))
        return QStringLiteral("%2E%2E");
    // A URI component keeps ! ' ( ) * as they are, besides the unreserved - . _ ~.
    return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArrayLiteral("!'()*")));
}
