/*
 * Asks the dictionary service for its languages or for a word's entry and turns the JSON answers
 * into plain structs. Each request builds a path, waits for the client's dictGet and hands the
 * document to a reader. The readers throw FormatError only when the outer shape is wrong; odd or
 * absent inner values become empty or are skipped, so one bad element does not lose the rest.
 */
#include "core/session/dictionary_lookup.h"

#include "core/base/errors.h"
#include "core/session/api_client.h"
#include "core/session/query_encoding.h"

namespace {

// A member as text: a text as it is, any other value in its JSON form; none when absent or null.
std::optional<QString> textMember(const json::Value& object, std::string_view key)
{
    // The callers have already checked that the value is an object. A number such as 5 comes back
    // as "5".
    const json::Value* value = json::member(object, key);
    if (!value || value->IsNull())
        return std::nullopt;
    return value->IsString() ? json::toQString(*value) : QString::fromUtf8(json::serialize(*value));
}

// The language list's own reading: only texts count.
QString textOf(const json::Value& object, std::string_view key)
{
    // Elements of the list arrive here unchecked, so the object test comes before the member is
    // read.
    return object.IsObject() ? json::string(json::member(object, key)).value_or(QString()) : QString();
}

DictionaryLanguage readLanguage(const json::Value& object)
{
    DictionaryLanguage language;
    language.code = textOf(object, "code");
    language.chineseName = textOf(object, "chinese_name");
    language.name = textOf(object, "name");
    const json::Value* targets = object.IsObject() ? json::member(object, "targets") : nullptr;
    if (targets && targets->IsArray()) {
        // Reads each target with the same function, so a target's own "targets" would be kept as
        // well.
        for (const json::Value& target : targets->GetArray())
            language.targets.append(readLanguage(target));
    }
    return language;
}

} // namespace

QString dictionaryLanguagesPath()
{
    return QStringLiteral("/dict/v1/languages");
}

QString dictionaryWordPath(const QString& word, const QString& sourceLang, const QString& targetLang)
{
    // For "ice cream" from "en" to "zh" this gives "/dict/v1/words/en/ice%20cream?target_lang=zh".
    return QStringLiteral("/dict/v1/words/") + uriPathSegment(sourceLang) + QLatin1Char('/') + uriPathSegment(word)
        + QStringLiteral("?target_lang=") + formEncode(targetLang);
}

QString DictionaryLanguage::displayName() const
{
    for (const QString* text : {&chineseName, &name, &code}) {
        if (!text->isEmpty())
            return *text;
    }
    return {};
}

QList<DictionaryLanguage> readDictionaryLanguages(const json::Value& answer)
{
    const json::Value* sources = answer.IsObject() ? json::member(answer, "sources") : nullptr;
    // An absent "sources" fails, while an empty list is a valid answer with no languages.
    if (!sources || !sources->IsArray())
        throw FormatError(QStringLiteral("词典语言的回应格式不正确"));
    QList<DictionaryLanguage> languages;
    for (const json::Value& source : sources->GetArray())
        languages.append(readLanguage(source));
    return languages;
}

QString DictionaryDefinition::sense() const
{
    // A translation that is present but empty still wins over the meaning; only an absent or null
    // one falls back.
    return translation ? *translation : meaning.value_or(QString());
}

DictionaryEntry DictionaryEntry::fromJson(const json::Value& answer)
{
    if (!answer.IsObject())
        throw FormatError(QStringLiteral("词条的回应格式不正确"));
    DictionaryEntry entry;
    entry.word = textMember(answer, "word");
    entry.phonetic = textMember(answer, "phonetic");
    const json::Value* definitions = json::member(answer, "definitions");
    if (definitions && definitions->IsArray()) {
        for (const json::Value& d : definitions->GetArray()) {
            if (d.IsObject())
                entry.definitions.append({textMember(d, "pos"), textMember(d, "translation"), textMember(d, "meaning")});
        }
    }
    const json::Value* examples = json::member(answer, "examples");
    if (examples && examples->IsArray()) {
        for (const json::Value& e : examples->GetArray()) {
            // An example without a sentence is kept with an empty one, not dropped.
            if (e.IsObject())
                entry.examples.append({textMember(e, "sentence").value_or(QString()), textMember(e, "translation")});
        }
    }
    return entry;
}

QString DictionaryEntry::senses() const
{
    // A definition with neither translation nor meaning still adds its own empty line.
    QStringList lines;
    for (const DictionaryDefinition& definition : definitions)
        lines.append(definition.sense());
    return lines.join(QLatin1Char('\n'));
}

QCoro::Task<QList<DictionaryLanguage>> fetchDictionaryLanguages(ApiClient& api)
{
    auto asking = api.dictGet(dictionaryLanguagesPath());
    const json::Document answer = co_await std::move(asking);
    co_return readDictionaryLanguages(answer);
}

// The texts are taken by value so that they live in the coroutine across the wait; the client is
// held by reference and must outlive the task.
QCoro::Task<DictionaryEntry> lookUpWord(ApiClient& api, QString word, QString sourceLang, QString targetLang)
{
    auto asking = api.dictGet(dictionaryWordPath(word, sourceLang, targetLang));
    const json::Document answer = co_await std::move(asking);
    co_return DictionaryEntry::fromJson(answer);
}

QCoro::Task<DictionaryEntry> lookUpWord(ApiClient& api, QString word)
{
    return lookUpWord(api, std::move(word), QStringLiteral("en"), QStringLiteral("zh"));
}
