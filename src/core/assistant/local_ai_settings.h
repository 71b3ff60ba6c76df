#pragma once

#include "core/base/atomic_file.h"
#include "core/base/errors.h"
#include "core/base/serial_queue.h"
#include "core/base/shared_load.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class PlatformRegistry;

// The one failure of the assistant; the message is the text shown to the learner.
class LocalAiException : public VeldmarkError {
public:
    using VeldmarkError::VeldmarkError;
};

extern const QString defaultLocalAiWordPrompt;
extern const QString defaultLocalAiSentencePrompt;

// The chat-completions service the learner chose for this device. Never holds the key itself:
// `secretId` names the key-store item that does.
class LocalAiConfiguration {
public:
    static constexpr int maxModelLength = 200;
    static constexpr int maxPromptLength = 12000;

    QString endpoint;
    QString model;
    QString wordPrompt = defaultLocalAiWordPrompt;
    QString sentencePrompt = defaultLocalAiSentencePrompt;
    std::optional<QString> secretId;

    bool configured() const { return !endpoint.isEmpty() && !model.isEmpty(); }

    // The parsed endpoint; throws LocalAiException with the first rule that fails.
    QUrl validate() const;

    QByteArray toJson() const;
    // A decoded settings file; throws LocalAiException.
    static LocalAiConfiguration fromJson(const QByteArray& bytes);

    static bool validSecretId(const QString& id);
    // Scheme, host and port of an endpoint, for telling whether a stored key may follow it.
    static QString origin(const QString& endpoint);

    bool operator==(const LocalAiConfiguration&) const = default;
};

// What one request needs: a validated configuration and the key, if any.
struct LocalAiAccess {
    LocalAiConfiguration configuration;
    std::optional<QString> apiKey;
};

// The template with "{sentence}", "{word}" and "{translation}" replaced in one left-to-right
// pass; inserted values are never scanned again.
QString renderLocalAiPrompt(const QString& templateText, const QString& sentence, const QString& translation,
                            const QString& word);

// Whether a key may travel in an HTTP header: Qt writes header values as given, so a line break
// or another control character would start a header of its own.
bool localAiKeyHeaderSafe(const QString& key);

// "local_ai_settings.json" in the application-support directory.
class FileLocalAiConfigurationStore {
public:
    static constexpr qint64 maxFileBytes = 128 * 1024;
    static inline const QString fileName = QStringLiteral("local_ai_settings.json");

    explicit FileLocalAiConfigurationStore(std::function<QString()> directory,
                                           atomic_file::FaultInjector writeFaults = {});

    // No file reads as the defaults. Throws LocalAiException, FormatError or FileSystemError.
    QCoro::Task<LocalAiConfiguration> read() const;
    QCoro::Task<void> write(LocalAiConfiguration configuration) const;
    // The file's path; its directory is created when missing.
    QString filePath() const;

private:
    std::function<QString()> m_directory;
    atomic_file::FaultInjector m_writeFaults;
};

// API keys in the system key store, one item per key. Every call is bounded in time: a key store
// waiting for the learner's authorisation fails the call (the system call itself runs on).
class SecureLocalAiSecretStore {
public:
    // The registry is asked on every call and must outlive the store.
    explicit SecureLocalAiSecretStore(const PlatformRegistry& platform,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(20));

    QCoro::Task<std::optional<QString>> read(QString key) const;
    QCoro::Task<void> write(QString key, QString value) const;
    QCoro::Task<void> remove(QString key) const;

    std::chrono::milliseconds timeout() const { return m_timeout; }

private:
    const PlatformRegistry* m_platform;
    std::chrono::milliseconds m_timeout;
};

// The assistant's settings of this device: not shared, every screen makes, loads and disposes
// its own. Loads and saves of one instance run one after the other; `changed` is emitted when
// each starts and ends.
class LocalAiSettings : public QObject {
    Q_OBJECT
public:
    LocalAiSettings(FileLocalAiConfigurationStore store, SecureLocalAiSecretStore secrets, QObject* parent = nullptr);
    ~LocalAiSettings() override;

    const LocalAiConfiguration& configuration() const { return m_configuration; }
    bool hasApiKey() const { return m_apiKey && !m_apiKey->isEmpty(); }
    bool loadFailed() const { return m_loadFailed; }
    const std::optional<QString>& error() const { return m_error; }
    int revision() const { return m_revision; }

    // Never fails. Without `reload` every caller shares the load asked for first.
    QFuture<void> load(bool reload = false);
    // A null key keeps the stored key, an empty one removes it, any other text replaces it.
    QCoro::Task<void> save(LocalAiConfiguration configuration, std::optional<QString> apiKey);
    // Throws LocalAiException.
    LocalAiAccess access() const;

    // Forgets the key and stops telling listeners; running operations finish silently.
    void dispose();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<void> runLoad();
    QCoro::Task<void> runSave(LocalAiConfiguration configuration, std::optional<QString> apiKey);
    QCoro::Task<void> writeNewKey(QString itemKey, QString key);
    void notify();
    static QString newSecretId();

    FileLocalAiConfigurationStore m_store;
    SecureLocalAiSecretStore m_secrets;
    SerialQueue m_queue;
    LocalAiConfiguration m_configuration;
    std::optional<QString> m_apiKey;
    bool m_loadFailed = false;
    std::optional<QString> m_error;
    int m_revision = 0;
    bool m_disposed = false;
    SharedLoad m_load;
};
