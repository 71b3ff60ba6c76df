#pragma once

// An access token that expires on the fake learning service: requests carrying it get 401
// "TOKEN_EXPIRED", "/api/v1/auth/refresh" hands out the renewed pair, and the routes answer
// their scripted answer to the renewed token only.

#include "support/fake_learning_service.h"

namespace test_support {

struct TokenExpiry {
    QByteArray expired;
    QByteArray renewed;

    bool refused(const RecordedRequest& r) const { return r.header("authorization") != "Bearer " + renewed; }

    // The refresh answers the renewed pair; "/api/v1/me" names `user` to the renewed token.
    void serveRefresh(FakeLearningService& service, const QByteArray& user) const
    {
        service.onJson("POST", QStringLiteral("/api/v1/auth/refresh"), 200,
                       "{\"access_token\":\"" + renewed + "\",\"refresh_token\":\"refresh-2\"}");
        serve(service, "GET", QStringLiteral("/api/v1/me"), ScriptedResponse::json(200, user));
    }

    void serve(FakeLearningService& service, const QByteArray& method, const QString& path, const ScriptedResponse& ok) const
    {
        const TokenExpiry self = *this;
        service.onHandler(method, path, [self, ok](const RecordedRequest& r) {
            return self.refused(r) ? ScriptedResponse::error(401, "TOKEN_EXPIRED") : ok;
        });
    }
};

} // namespace test_support
