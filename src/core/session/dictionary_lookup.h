#pragma once

// The learning service's public dictionary: its languages, the path of a word's entry and the
// entry itself, read in one place for every screen that looks a word up. All of it goes through
// ApiClient::dictGet (no token, JSON answers).

#include "core/base/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class ApiClient;

// "/dict/v1/languages"
QString dictionaryLanguagesPath();

// "/dict/v1/words/{source}/{word}?target_lang={target}", English to Chinese unless told otherwise.
// The source and the word are each one path segment encoded as a URI component (letters, digits
// and - _ . ! ~ * ' ( ) stay, every other character goes as its UTF-8 bytes in %XX form, a blank
// as %20); the target is form-encoded.
QString dictionaryWordPath(const QString& word, const QString& sourceLang = QStringLiteral("en"),
                           const QString& targetLang = QStringLiteral("zh"));

// A language of the list: a source with its targets, or a target.
struct DictionaryLanguage {
    QString code;
    QString chineseName;
    QString name;
    QList<DictionaryLanguage> targets;   // "targets" of a source; empty when absent or no list

    // "chinese_name", else "name", else "code": the first that is not empty.
    QString displayName() const;
};

// The "sources" of the language list, in the order sent; an element that is no object counts as
// a language without code or names. Fails with FormatError when "sources" is no list.
QList<DictionaryLanguage> readDictionaryLanguages(const json::Value& answer);

struct DictionaryDefinition {
    std::optional<QString> pos;
    std::optional<QString> translation;
    std::optional<QString> meaning;

    // The sense to show: the translation, else the meaning, else nothing.
    QString sense() const;
};

struct DictionaryExample {
    QString sentence;
    std::optional<QString> translation;
};

// A word's entry. Each member is read as text (a text as it is, any other value in its JSON
// form); a null member counts as absent. Elements of "definitions" and "examples" that are no
// objects are skipped, and an absent list counts as empty.
struct DictionaryEntry {
    // Screens list this many examples at most.
    static constexpr int shownExamples = 5;

    std::optional<QString> word;
    std::optional<QString> phonetic;
    QList<DictionaryDefinition> definitions;
    QList<DictionaryExample> examples;

    // Fails with FormatError when the answer is no object.
    static DictionaryEntry fromJson(const json::Value& answer);

    // The senses, one a line.
    QString senses() const;
};

// GET the language list and read it.
QCoro::Task<QList<DictionaryLanguage>> fetchDictionaryLanguages(ApiClient& api);
// GET a word's entry and read it.
QCoro::Task<DictionaryEntry> lookUpWord(ApiClient& api, QString word, QString sourceLang, QString targetLang);
// English to Chinese.
QCoro::Task<DictionaryEntry> lookUpWord(ApiClient& api, QString word);
