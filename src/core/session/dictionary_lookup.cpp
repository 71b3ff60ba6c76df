#include "core/session/dictionary_lookup.h"

#include <QUrl>

QString dictionaryWordPath(const QString& word)
{
    // toPercentEncoding keeps the unreserved - . _ ~ by itself.
    const QByteArray segment = QUrl::toPercentEncoding(word, QByteArrayLiteral("!*'()"));
    return QStringLiteral("/dict/v1/words/en/") + QString::fromLatin1(segment) + QStringLiteral("?target_lang=zh");
}
