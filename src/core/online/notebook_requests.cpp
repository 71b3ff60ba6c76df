/*
 * Builds the paths and JSON bodies for the two kinds of notebook and reads the lists the service
 * answers with. The kind picks the root path, and the longer paths are put together from the
 * shorter ones, so both kinds share one layout. Reading is strict about the list itself but
 * lenient about its items: an item without a usable id is left out, and other missing fields get
 * defaults. The request functions at the end only join a path with a body and hand over to the
 * ApiClient.
 */
#include "core/online/notebook_requests.h"

#include "core/base/errors.h"
#include "core/base/text_util.h"
#include "core/session/api_client.h"
#include "core/session/notebook_additions.h"
#include "core/session/query_encoding.h"

#include <cmath>

namespace notebook_api {

namespace {

QString root(NotebookKind kind)
{
    return kind == NotebookKind::vocabulary ? QStringLiteral("/api/v1/vocabulary") : QStringLiteral("/api/v1/sentences");
}

QString limitQuery()
{
    return formQuery({{QStringLiteral("limit"), QString::number(listLimit)}});
}

// A missing key and a value that is no text both give an empty string, so callers cannot tell them
// apart.
QString textOf(const json::Value& object, std::string_view key)
{
    return json::string(json::member(object, key)).value_or(QString());
}

// An absent value is sent as an explicit null, so the key is present in the body either way.
void writeOptional(json::Writer& w, std::string_view key, const std::optional<QString>& value)
{
    if (value)
        w.field(key, *value);
    else
        w.nullField(key);
}

} // namespace

QString notebooksPath(NotebookKind kind)
{
    return root(kind) + QStringLiteral("/notebooks?") + limitQuery();
}

QString createNotebookPath(NotebookKind kind)
{
    return root(kind) + QStringLiteral("/notebooks");
}

// Notebook 7 of the vocabulary kind gives "/api/v1/vocabulary/notebooks/7".
QString notebookPath(NotebookKind kind, qint64 id)
{
    return createNotebookPath(kind) + QLatin1Char('/') + QString::number(id);
}

// Searching for " run " adds query=run after the limit. A blank search leaves the parameter out,
// so the path is the same as for no search.
QString entriesPath(NotebookKind kind, qint64 id, const QString& search)
{
    QueryParameters query{{QStringLiteral("limit"), QString::number(listLimit)}};
    const QString trimmed = text::trim(search);
    if (!trimmed.isEmpty())
        query.append({QStringLiteral("query"), trimmed});
    return addEntryPath(kind, id) + QLatin1Char('?') + formQuery(query);
}

// Adding and listing entries share this path; entriesPath() puts its query behind it.
QString addEntryPath(NotebookKind kind, qint64 id)
{
    return notebookPath(kind, id) + QStringLiteral("/items");
}

// Entries are addressed right under the root, without their notebook: sentence entry 12 is
// "/api/v1/sentences/items/12".
QString entryPath(NotebookKind kind, qint64 entryId)
{
    return root(kind) + QStringLiteral("/items/") + QString::number(entryId);
}

// Returns a reference into `answer`, which therefore has to outlive its use. An empty array is a
// valid list; a missing or non-array "items" fails the whole read.
const json::Value& listItems(const json::Value& answer)
{
    const json::Value* items = json::member(answer, "items");
    if (!answer.IsObject() || !items || !items->IsArray())
        throw TypeError(QStringLiteral("列表格式无效"));
    return *items;
}

std::optional<qint64> numericId(const json::Value* value)
{
    const std::optional<double> n = json::number(value);
    // The limit lies just below 2^53 (about 9.007e15), up to which a double holds every whole
    // number exactly. It also keeps the cast below within qint64, and the finite test rules out
    // NaN and infinity.
    if (!n || !std::isfinite(*n) || std::abs(*n) > 9.0e15)
        return std::nullopt;
    if (const std::optional<qint64> i = json::integer(value))
        return i;
    // Reached when json::integer() gives nothing for the number; the cast drops any fraction, so
    // 12.5 would become 12.
    return qint64(*n);
}

QList<OnlineNotebook> readNotebooks(const json::Value& answer)
{
    QList<OnlineNotebook> out;
    for (const json::Value& item : listItems(answer).GetArray()) {
        const std::optional<qint64> id = numericId(json::member(item, "id"));
        // One unusable item is passed over instead of failing the list, so the result can be
        // shorter than what was sent.
        if (!item.IsObject() || !id)
            continue;
        OnlineNotebook notebook;
        notebook.id = *id;
        notebook.name = textOf(item, "name");
        notebook.isCurrent = json::isTrue(json::member(item, "is_current"));
        // Unlike the name, the language codes stay optional, so an absent code remains distinct
        // from an empty one.
        notebook.langCode = json::string(json::member(item, "lang_code"));
        notebook.translationLangCode = json::string(json::member(item, "translation_lang_code"));
        out.append(std::move(notebook));
    }
    return out;
}

QList<NotebookEntry> readEntries(NotebookKind kind, const json::Value& answer)
{
    QList<NotebookEntry> out;
    for (const json::Value& item : listItems(answer).GetArray()) {
        const std::optional<qint64> id = numericId(json::member(item, "id"));
        if (!item.IsObject() || !id)
            continue;
        NotebookEntry entry;
        entry.id = *id;
        // Only the fields of the given kind are filled; the others keep the defaults of
        // NotebookEntry. The kind must match the path the answer came from, since nothing in the
        // answer is checked against it.
        if (kind == NotebookKind::vocabulary) {
            entry.text = textOf(item, "word");
            // Any other status, or none, counts as not resolved.
            entry.resolved = textOf(item, "dictionary_status") == QLatin1String("resolved");
            entry.masteryLevel = json::number(json::member(item, "mastery_level")).value_or(0);
            entry.reviewCount = json::number(json::member(item, "review_count")).value_or(0);
        } else {
            entry.text = textOf(item, "sentence");
            entry.translation = textOf(item, "translation");
            entry.source = textOf(item, "source");
        }
        out.append(std::move(entry));
    }
    return out;
}

// The first notebook marked current wins, even if several are; without a mark it is the first in
// the service's order. None is returned only for an empty list.
std::optional<qint64> preferredNotebook(const QList<OnlineNotebook>& notebooks)
{
    if (notebooks.isEmpty())
        return std::nullopt;
    for (const OnlineNotebook& notebook : notebooks) {
        if (notebook.isCurrent)
            return notebook.id;
    }
    return notebooks.first().id;
}

// Turns a blank form field into "no value": "  " gives none and " a " gives "a". Bodies that use
// writeOptional() then send null rather than an empty text.
std::optional<QString> optionalText(const QString& text)
{
    const QString trimmed = text::trim(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QByteArray makeCurrentBody()
{
    json::Writer w;
    w.beginObject().field("is_current", true).endObject();
    return w.bytes();
}

QByteArray vocabularyNotebookBody(const QString& name, const QString& langCode)
{
    json::Writer w;
    w.beginObject().field("name", name).field("lang_code", langCode).endObject();
    return w.bytes();
}

// The fourth member of NotebookWord is left unset here.
QByteArray wordBody(const QString& word, const QString& langCode, const QString& targetLang)
{
    return NotebookWord{word, langCode, targetLang, std::nullopt}.toJson();
}

// Only the description may be absent and is then sent as null; the name and both language codes
// are written as given, even when empty.
QByteArray sentenceNotebookBody(const QString& name, const std::optional<QString>& description,
                                const QString& langCode, const QString& translationLangCode)
{
    json::Writer w;
    w.beginObject().field("name", name);
    writeOptional(w, "description", description);
    w.field("lang_code", langCode).field("translation_lang_code", translationLangCode).endObject();
    return w.bytes();
}

// The sentence is the one text that is required. The five optional texts are written as null when
// absent, and "status" is 0 whatever the caller filled in.
QByteArray CollectedSentence::toJson() const
{
    json::Writer w;
    w.beginObject().field("sentence", sentence);
    writeOptional(w, "translation", translation);
    writeOptional(w, "lang_code", langCode);
    writeOptional(w, "note", note);
    writeOptional(w, "source", source);
    writeOptional(w, "context", context);
    w.field("status", 0).endObject();
    return w.bytes();
}

// Here and in the functions below, the client's task is returned as it is, so a failure reaches
// whoever awaits it. The body has to suit the kind: vocabularyNotebookBody() or
// sentenceNotebookBody().
QCoro::Task<json::Document> createNotebook(ApiClient& api, NotebookKind kind, QByteArray body)
{
    return api.post(createNotebookPath(kind), std::move(body));
}

QCoro::Task<json::Document> addEntry(ApiClient& api, NotebookKind kind, qint64 notebookId, QByteArray body)
{
    return api.post(addEntryPath(kind, notebookId), std::move(body));
}

// Sends nothing but the flag, so the notebook's name and languages are not part of the request.
QCoro::Task<json::Document> makeCurrent(ApiClient& api, NotebookKind kind, qint64 notebookId)
{
    return api.patch(notebookPath(kind, notebookId), makeCurrentBody());
}

QCoro::Task<json::Document> removeEntry(ApiClient& api, NotebookKind kind, qint64 entryId)
{
    return api.remove(entryPath(kind, entryId));
}

} // namespace notebook_api
