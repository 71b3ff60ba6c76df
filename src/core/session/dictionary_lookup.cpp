#include "core/session/dictionary_lookup.h"

#include "core/session/query_encoding.h"

QString dictionaryWordPath(const QString& word)
{
    return QStringLiteral("/dict/v1/words/en/") + uriPathSegment(word) + QStringLiteral("?target_lang=zh");
}
