/*
 * Writes sentences and words to the account's current notebooks. The entry is turned into JSON,
 * then both kinds go out through one shared POST. PinnedNotebookWriter adds a check of the account
 * before the first write and sends its token along with each later one.
 */
#include "core/session/notebook_additions.h"

#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/session/api_client.h"
#include "core/session/app_state.h"

namespace {

QCoro::Task<void> postEntry(ApiClient& api, QString path, QByteArray body, NotebookWriteOptions options)
{
    ApiRequestOptions request;
    request.method = "POST";
    request.body = std::move(body);
    request.retry = options.retry;
    request.expectedAccessToken = std::move(options.expectedAccessToken);
    QCoro::Task<json::Document> sending = api.request(std::move(path), std::move(request));
    // The answer is dropped; a failure reaches the caller as the exception rethrown by this wait.
    co_await std::move(sending);
}

} // namespace

QByteArray NotebookSentence::toJson() const
{
    json::Writer w;
    w.beginObject();
    w.field("sentence", sentence);
    if (translation)
        w.field("translation", *translation);
    else
        w.nullField("translation");
    w.field("lang_code", langCode);
    // The note has three forms: no key without withNote, null when withNote is set but the note is
    // absent, and otherwise the text.
    if (withNote) {
        if (note)
            w.field("note", *note);
        else
            w.nullField("note");
    }
    w.field("source", source);
    w.field("context", context);
    if (status)
        w.field("status", *status);
    w.endObject();
    return w.bytes();
}

QByteArray NotebookWord::toJson() const
{
    json::Writer w;
    w.beginObject();
    w.field("word", word);
    w.field("lang_code", langCode);
    w.field("target_lang", targetLang);
    if (note)
        w.field("note", *note);
    w.endObject();
    return w.bytes();
}

QCoro::Task<void> addToCurrentSentenceNotebook(ApiClient& api, NotebookSentence sentence, NotebookWriteOptions options)
{
    // The JSON is made during the call, so the task carries the finished bytes and does not need
    // the sentence.
    return postEntry(api, QString::fromLatin1(currentSentenceNotebookPath), sentence.toJson(), std::move(options));
}

QCoro::Task<void> addToCurrentVocabularyNotebook(ApiClient& api, NotebookWord word, NotebookWriteOptions options)
{
    return postEntry(api, QString::fromLatin1(currentVocabularyNotebookPath), word.toJson(), std::move(options));
}

PinnedNotebookWriter::PinnedNotebookWriter(AppState& state, qint64 userId, QString token)
    : m_state(&state), m_userId(userId), m_token(std::move(token))
{
}

QCoro::Task<PinnedNotebookWriter> PinnedNotebookWriter::pin(AppState& state, qint64 userId)
{
    // The state may be destroyed during either wait. The guard then turns null, and it is tested
    // after each wait before the state is used again.
    QPointer<AppState> guard(&state);
    QCoro::Task<std::optional<QString>> reading = state.api().tokens().readAccessToken();
    const std::optional<QString> token = co_await std::move(reading);
    if (!guard)
        throw StateError(accountChangedMessage);
    if (!token)
        throw StateError(noTokenMessage);
    QCoro::Task<json::Document> asking = state.api().me();
    json::Document me = co_await std::move(asking);
    if (!guard)
        throw StateError(accountChangedMessage);
    PinnedNotebookWriter writer(*guard, userId, *token);
    // Both the local state and the service must name this user. An answer without an integer id
    // compares unequal, so it counts as a changed account.
    if (!writer.current() || json::integer(json::member(me, "id")) != userId)
        throw StateError(accountChangedMessage);
    co_return writer;
}

bool PinnedNotebookWriter::current() const
{
    // A signed-in user without an integer id never matches.
    return m_state && m_state->phase() == SessionPhase::signedIn && m_state->userId() == m_userId;
}

QCoro::Task<void> PinnedNotebookWriter::addSentence(NotebookSentence sentence) const
{
    // This is no coroutine, so the error is thrown by the call itself and not by waiting on the
    // task. Whether the account is still current is not tested here.
    if (!m_state)
        throw StateError(accountChangedMessage);
    return addToCurrentSentenceNotebook(m_state->api(), std::move(sentence), writeOptions());
}

QCoro::Task<void> PinnedNotebookWriter::addWord(NotebookWord word) const
{
    if (!m_state)
        throw StateError(accountChangedMessage);
    return addToCurrentVocabularyNotebook(m_state->api(), std::move(word), writeOptions());
}
