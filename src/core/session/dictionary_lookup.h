#pragma once

#include <QString>

// The dictionary entry of an English word with Chinese definitions, as ApiClient::dictGet takes
// it: "/dict/v1/words/en/{word}?target_lang=zh". The word is one path segment, encoded as a URI
// component: letters, digits and - _ . ! ~ * ' ( ) stay, every other character goes as its UTF-8
// bytes in %XX form (a blank is %20).
QString dictionaryWordPath(const QString& word);
