#include "core/courses/retryable_submission.h"

#include "core/session/api_exception.h"

QString RetryableSubmission::idFor(const QByteArray& content)
{
    if (m_id.isEmpty() || content != m_fingerprint) {
        m_fingerprint = content;
        m_id = newRequestId();
    }
    return m_id;
}

void RetryableSubmission::forget()
{
    m_fingerprint.clear();
    m_id.clear();
}
