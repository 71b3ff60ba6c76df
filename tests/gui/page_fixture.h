#pragma once

// A window with the root, the sign-in state over the fake learning service and the appearance
// settings, as the pages find them in the running program.

#include "core/session/app_state.h"
#include "core/session/api_client.h"
#include "core/appearance/appearance_settings.h"
#include "support/fake_learning_service.h"
#include "support/run_task.h"
#include "support/test_services.h"
#include "gui/ui/theme.h"
#include "gui/ui/app_root.h"
#include "gui/ui/navigator.h"

#include <QMainWindow>
#include <QtTest>

namespace test_support {

struct PageFixture {
    FakeLearningService service;
    TestServices services{startedUrl(service)};
    QMainWindow window;
    AppRoot* root = nullptr;
    ApiClient* api = &services->api();
    AppState* state = &services->state();
    AppearanceSettings* appearance = &services->appearance();

    explicit PageFixture(LocalMediaLayout layout = LocalMediaLayout::classic)
    {
        root = new AppRoot(&window);
        window.setCentralWidget(root);
        root->provide(services.services.get());
        root->provide(state);
        root->provide(appearance);
        if (layout != LocalMediaLayout::classic)
            runTask(appearance->selectLayout(layout));
        KorrinTheme::follow(appearance);
        window.resize(1200, 800);
        window.show();
    }

    Navigator* navigator() const { return root->navigator(); }

    static QString startedUrl(FakeLearningService& service)
    {
        if (!service.start())
            qFatal("fake service did not start");
        return service.baseUrl();
    }

    // Signs in through the fake service as the user of the JSON record.
    void signIn(const QByteArray& user = R"({"id":7,"username":"amy.chen","email":"amy@example.com"})")
    {
        service.onJson("POST", QStringLiteral("/api/v1/auth/login"), 200,
                       R"({"access_token":"access-1","refresh_token":"refresh-1"})");
        service.onJson("GET", QStringLiteral("/api/v1/me"), 200, user);
        runTask(state->login(QStringLiteral("amy"), QStringLiteral("secret-1")));
    }

    // Sets the window so that the root's width is `width`.
    void resizeTo(int width, int height = 800)
    {
        window.resize(width, height);
        QCoreApplication::processEvents();
    }

    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        return root->findChild<T*>(name);
    }
};

} // namespace test_support
