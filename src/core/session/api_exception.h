#pragma once

#include "core/base/errors.h"

#include <QString>

#include <exception>

// A failure reported by the learning service, or made by the client on its behalf.
// The learner-facing sentence depends on the code only; the status is kept for callers.
class ApiException : public VeldmarkError {
public:
    ApiException(int statusCode, QString code);

    int statusCode() const { return m_statusCode; }
    const QString& code() const { return m_code; }
    // The Chinese sentence for `code`; unknown codes get a general text, never the code itself.
    QString userMessage() const { return message(); }
    // "ApiException(404, COURSE_NOT_FOUND)"
    QString toString() const;

    static QString userMessageFor(const QString& code);

private:
    int m_statusCode;
    QString m_code;
};

// The service could not be reached, or the answer did not arrive (connection refused, DNS,
// TLS, aborted). The message is the no-connection text; `detail` is the transport's own.
class NetworkError : public VeldmarkError {
public:
    explicit NetworkError(QString detail);
    const QString& detail() const { return m_detail; }

private:
    QString m_detail;
};

// The whole exchange took longer than the client's limit.
class TimeoutError : public NetworkError {
public:
    TimeoutError();
};

// The text to show for any caught failure: an ApiException's userMessage, otherwise the
// no-connection text.
QString errorMessage(const std::exception& error);
QString errorMessage(const std::exception_ptr& error);

// Text shown when the service cannot be reached.
QString noConnectionMessage();

// A new random version-4 UUID, lower-case 8-4-4-4-12, from the system's secure generator.
QString newRequestId();
