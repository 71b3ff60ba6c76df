#pragma once

#include "core/assistant/local_ai_settings.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// Marks a call ended by its cancel; callers ignore it.
class LocalAiCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "local AI call cancelled"; }
};

struct LocalAiAnswer {
    QString text;            // trimmed, never empty
    bool truncated = false;  // the service stopped at its output limit
};

// One running question. `cancel` ends it at once with LocalAiCancelled and aborts its request;
// after the end it does nothing.
class LocalAiCall {
public:
    void cancel();
    bool done() const { return m_state->done; }

    // The outcome; may be awaited once. Fails with LocalAiException or LocalAiCancelled.
    QCoro::Task<LocalAiAnswer> answer() { return std::move(m_task); }

private:
    friend class LocalAiClient;
    struct State {
        QPointer<QNetworkReply> reply;
        bool done = false;
        bool cancelled = false;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    QCoro::Task<LocalAiAnswer> m_task;
};

// Sends one question to the learner's chat-completions service: one POST, no redirect followed,
// the whole exchange bounded in time and the reply in size, every failure a Chinese text.
class LocalAiClient {
public:
    static constexpr qint64 maxReplyBytes = 1024 * 1024;
    static constexpr int maxQuestionLength = 24000;

    // The manager lives as long as the program and must outlive every call.
    explicit LocalAiClient(QNetworkAccessManager& network,
                           std::chrono::milliseconds timeout = std::chrono::seconds(60));

    // Returns at once; every check and failure arrives through the call's answer.
    std::shared_ptr<LocalAiCall> start(const LocalAiAccess& access, const QString& question) const;

    std::chrono::milliseconds timeout() const { return m_timeout; }

private:
    static QCoro::Task<LocalAiAnswer> send(QNetworkAccessManager* network, std::shared_ptr<LocalAiCall::State> state,
                                           LocalAiAccess access, QString question, std::chrono::milliseconds timeout);

    QNetworkAccessManager* m_network;
    std::chrono::milliseconds m_timeout;
};
