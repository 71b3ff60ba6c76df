/*
 * Checks the service URL compiled into the program and returns it without a trailing slash.
 */
#include "core/session/app_config.h"

#include "core/base/errors.h"

#include <QUrl>

QString AppConfig::invalidUrlMessage()
{
    return QStringLiteral("KORRIN service URL must be an absolute HTTP(S) URL");
}

QString AppConfig::apiBaseUrl()
{
    return normalized(QStringLiteral(VELDMARK_SERVICE_URL));
}

QString AppConfig::normalized(const QString& configured)
{
    const QUrl url(configured, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        throw StateError(invalidUrlMessage());
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        throw StateError(invalidUrlMessage());
    QString text = configured;
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}
