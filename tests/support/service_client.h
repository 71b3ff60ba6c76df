#pragma once

// A service client over the fake learning service, with the fake key store holding an access
// token: what tests of the screens and clocks that call the service start from.

#include "core/session/api_client.h"
#include "support/fake_learning_service.h"
#include "support/fake_platform.h"
#include "support/settle_work.h"

#include <memory>
#include <stdexcept>

namespace test_support {

struct ServiceClient {
    PlatformRegistry registry;
    FakePlatform platform{registry};
    FakeLearningService service;
    std::unique_ptr<ApiClient> client;

    explicit ServiceClient(const QString& accessToken = QStringLiteral("acc"))
    {
        if (!service.start())
            throw std::runtime_error("the fake learning service did not start");
        client = std::make_unique<ApiClient>(service.baseUrl(), registry);
        platform.keyStore->items.insert(QString::fromLatin1(SecureTokenStore::accessTokenKey), accessToken);
    }
    ~ServiceClient()
    {
        settleWork({client.get()});
        client.reset();
    }
};

} // namespace test_support
