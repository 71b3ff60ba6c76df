#pragma once

#include "core/app/app_services.h"
#include "core/session/api_client.h"
#include "support/fake_platform.h"
#include "support/settle_work.h"
#include "support/temp_app_dirs.h"
#include "support/write_faults.h"

#include <QString>

#include <memory>

namespace test_support {

// The program's services as one test needs them: over fresh temporary directories, with the
// fake key store and file dialogs registered in their own registry, and the stores' atomic
// writes behind `writeFaults`. Nothing outside this object is touched.
class TestServices {
public:
    // `serviceUrl`: the fake learning service's base URL; by default a port nobody answers.
    explicit TestServices(const QString& serviceUrl = QStringLiteral("http://127.0.0.1:9"))
        : services(std::make_unique<AppServices>(dirs.directories(), serviceUrl, writeFaults.injector()))
    {
        platform.registerIn(services->platform());
    }
    // The screens are gone by now; what they started ends while the services still stand (the
    // service client is no child of theirs).
    ~TestServices() { settleWork({services.get(), &services->api()}); }

    AppServices* operator->() const { return services.get(); }
    AppServices& operator*() const { return *services; }

    TempAppDirs dirs;
    WriteFaults writeFaults;
    FakePlatform platform;
    std::unique_ptr<AppServices> services;
};

} // namespace test_support
