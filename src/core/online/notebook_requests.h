#pragma once

// The account's vocabulary and sentence notebooks on the learning service: where they live, what
// their lists hold and the bodies of the writes. Both kinds share one shape; their paths differ.

#include "core/base/json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

enum class NotebookKind { vocabulary, sentences };

struct OnlineNotebook {
    qint64 id = 0;
    QString name;
    bool isCurrent = false;                     // only the literal true counts
    std::optional<QString> langCode;            // none when missing or not text
    std::optional<QString> translationLangCode;
};

// One row of a notebook: a word of a vocabulary notebook or a sentence of a sentence notebook.
struct NotebookEntry {
    qint64 id = 0;
    QString text;               // "word" or "sentence"
    // Words.
    bool resolved = false;      // "dictionary_status" is "resolved"
    double masteryLevel = 0;
    double reviewCount = 0;
    // Sentences.
    QString translation;
    QString source;
};

class ApiClient;

namespace notebook_api {

inline constexpr int listLimit = 100;

QString notebooksPath(NotebookKind kind);                 // the listing, "?limit=100"
QString createNotebookPath(NotebookKind kind);
QString notebookPath(NotebookKind kind, qint64 id);       // make current
// The entries of a notebook; the search text trimmed, form-encoded as "&query=" when not empty.
QString entriesPath(NotebookKind kind, qint64 id, const QString& search);
QString addEntryPath(NotebookKind kind, qint64 id);
QString entryPath(NotebookKind kind, qint64 entryId);      // delete

// The "items" list of a listing answer; TypeError for an answer of another shape.
const json::Value& listItems(const json::Value& answer);
// Elements that are no object or carry no numeric "id" are left out: nothing can be done with them.
QList<OnlineNotebook> readNotebooks(const json::Value& answer);
QList<NotebookEntry> readEntries(NotebookKind kind, const json::Value& answer);

// A JSON number used as an integer (3 and 3.0 alike); none for anything else.
std::optional<qint64> numericId(const json::Value* value);
// The first current notebook, else the first one; none for an empty list.
std::optional<qint64> preferredNotebook(const QList<OnlineNotebook>& notebooks);

// The text trimmed at both ends, or none when that is empty.
std::optional<QString> optionalText(const QString& text);

QByteArray makeCurrentBody();
QByteArray vocabularyNotebookBody(const QString& name, const QString& langCode);
QByteArray wordBody(const QString& word, const QString& langCode, const QString& targetLang);
QByteArray sentenceNotebookBody(const QString& name, const std::optional<QString>& description,
                                const QString& langCode, const QString& translationLangCode);

struct CollectedSentence {
    QString sentence;
    std::optional<QString> translation;
    std::optional<QString> langCode;    // the notebook's own, null when it has none
    std::optional<QString> note;
    std::optional<QString> source;
    std::optional<QString> context;
    QByteArray toJson() const;          // status 0
};

// The notebook pages' writes, one typed request each; they answer the service's document.
// POST a new notebook with its body (vocabularyNotebookBody, sentenceNotebookBody).
QCoro::Task<json::Document> createNotebook(ApiClient& api, NotebookKind kind, QByteArray body);
// POST an entry into a notebook (wordBody, CollectedSentence::toJson).
QCoro::Task<json::Document> addEntry(ApiClient& api, NotebookKind kind, qint64 notebookId, QByteArray body);
// PATCH a notebook to be the current one.
QCoro::Task<json::Document> makeCurrent(ApiClient& api, NotebookKind kind, qint64 notebookId);
// DELETE an entry.
QCoro::Task<json::Document> removeEntry(ApiClient& api, NotebookKind kind, qint64 entryId);

} // namespace notebook_api
