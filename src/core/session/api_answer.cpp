/*
 * Turns the body and status of an answer into either a JSON value or an ApiException.
 */
#include "core/session/api_answer.h"

#include "core/session/api_exception.h"

namespace api_answer {

json::Document value(const QByteArray& body)
{
    json::Document out;   // null: none
    if (!body.isEmpty()) {
        if (auto parsed = json::tryParse(body))
            out = std::move(*parsed);
    }
    return out;
}

json::Document accept(int status, json::Document value)
{
    if (status >= 200 && status <= 299)
        return value;
    // A redirect the client did not follow arrives here with a null value, so a 302 becomes
    // ApiException(302, "REQUEST_FAILED").
    QString code = QStringLiteral("REQUEST_FAILED");
    if (value.IsObject()) {
        if (auto text = json::string(json::member(value, "code")))
            code = *text;
    }
    throw ApiException(status, code);
}

void failUnreadable(int status)
{
    throw ApiException(status, QStringLiteral("REQUEST_FAILED"));
}

} // namespace api_answer
