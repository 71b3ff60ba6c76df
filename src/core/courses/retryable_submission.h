#pragma once

#include <QByteArray>
#include <QString>

// The client id of a retryable write: sending the same content again (the same JSON text)
// reuses the id, so the service counts the write once; other content gets a new id.
class RetryableSubmission {
public:
    // The id for `content`: the kept one when the content is unchanged, else a new one.
    QString idFor(const QByteArray& content);
    // After the service accepted the write, where the next one must be new even with the same
    // content.
    void forget();

    bool isEmpty() const { return m_id.isEmpty(); }
    const QString& id() const { return m_id; }
    const QByteArray& fingerprint() const { return m_fingerprint; }

private:
    QByteArray m_fingerprint;
    QString m_id;
};
