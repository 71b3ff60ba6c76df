#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <optional>

class ApiClient;
class AppState;

// One sentence for the account's current sentence notebook. The service decides which notebook
// is current; the client never names one. Keys go out in a fixed order; optional keys that a
// sender does not use are left out.
struct NotebookSentence {
    QString sentence;
    std::optional<QString> translation;   // JSON null when absent
    QString langCode = QStringLiteral("en");
    // Only senders with a note field send "note": a text, or null for a blank note.
    bool withNote = false;
    std::optional<QString> note;
    QString source;
    QString context;
    std::optional<int> status;            // left out when absent

    QByteArray toJson() const;
};

// One word for the account's current vocabulary notebook.
struct NotebookWord {
    QString word;
    QString langCode = QStringLiteral("en");
    QString targetLang = QStringLiteral("zh");
    std::optional<QString> note;          // left out when absent

    QByteArray toJson() const;
};

// How a sender treats the sign-in: by default one token refresh and one repeat after a 401; a
// pinned writer turns that off and names the token the write must go out with.
struct NotebookWriteOptions {
    bool retry = true;
    std::optional<QString> expectedAccessToken;
};

inline constexpr const char* currentSentenceNotebookPath = "/api/v1/sentences/notebooks/current/items";
inline constexpr const char* currentVocabularyNotebookPath = "/api/v1/vocabulary/notebooks/current/items";

// POSTs the entry; the answer is not read. Failures come through as ApiClient reports them.
QCoro::Task<void> addToCurrentSentenceNotebook(ApiClient& api, NotebookSentence sentence, NotebookWriteOptions options);
QCoro::Task<void> addToCurrentVocabularyNotebook(ApiClient& api, NotebookWord word, NotebookWriteOptions options);

// Notebook writes pinned to the account that was signed in when they began. The access token
// read first goes with every write as the expected token, so the client refuses to send once
// the stored token has changed; `current()` reads the signed-in user again, for the caller to
// check after every wait.
class PinnedNotebookWriter {
public:
    static inline const QString noTokenMessage = QStringLiteral("请重新登录后收藏");
    static inline const QString accountChangedMessage = QStringLiteral("账号已变化，请重新打开此页面后保存");

    // Reads the stored access token, then asks the service who is signed in. Fails with
    // StateError(noTokenMessage) without a stored token, and StateError(accountChangedMessage)
    // when the sign-in state or the service names another user than `userId` afterwards; the
    // client's failures come through unchanged.
    static QCoro::Task<PinnedNotebookWriter> pin(AppState& state, qint64 userId);

    // Still signed in as the user the writer was pinned to.
    bool current() const;
    qint64 userId() const { return m_userId; }
    const QString& accessToken() const { return m_token; }
    // Without the 401 refresh, and refused unsent once the stored token is another.
    NotebookWriteOptions writeOptions() const { return {false, m_token}; }

    // The state must still exist (it lives as long as the program).
    QCoro::Task<void> addSentence(NotebookSentence sentence) const;
    QCoro::Task<void> addWord(NotebookWord word) const;

private:
    PinnedNotebookWriter(AppState& state, qint64 userId, QString token);

    QPointer<AppState> m_state;
    qint64 m_userId;
    QString m_token;
};
