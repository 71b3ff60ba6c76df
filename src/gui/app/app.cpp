#include "gui/app/app.h"

#include "core/base/task.h"
#include "core/session/app_state.h"
#include "core/session/app_config.h"
#include "core/appearance/appearance_settings.h"
#include "core/base/errors.h"
#include "core/session/api_client.h"
#include "core/local_learning/local_review_settings.h"
#include "gui/local_media/library_page.h"
#include "gui/ui/theme.h"
#include "gui/app/veldmark_app.h"
#include "gui/ui/app_root.h"
#include "gui/ui/navigator.h"

#include <QCoro/QCoroFuture>
#include <QLocale>
#include <QMainWindow>
#include <QMessageBox>

#include <clocale>

namespace {

void showStartupFailure(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Veldmark"), QStringLiteral("Veldmark 无法启动"),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(message);
    box.exec();
}

// Waits for the three start-up loads. Failures are the loads' own business: the review settings
// and the appearance keep theirs for their pages, and the root shows the sign-in page when the
// restore fails.
QCoro::Task<void> finishStartup(QFuture<void> reviewSettings, QCoro::Task<void> appearance,
                                QCoro::Task<void> restore)
{
    try {
        co_await std::move(restore);
    } catch (...) {
    }
    try {
        co_await std::move(appearance);
    } catch (...) {
    }
    co_await reviewSettings;
}

} // namespace

bool startApplication(QMainWindow* window)
{
    return startApplication(window, {QStringLiteral(VELDMARK_SERVICE_URL), showStartupFailure});
}

bool startApplication(QMainWindow* window, const StartupOptions& options)
{
    // 1. The toolkit: the host made the QApplication; the window is handed to us.
    // 2. The media player library: libmpv reads numbers with the C locale, which Qt replaced
    //    with the user's when the QApplication started.
    std::setlocale(LC_NUMERIC, "C");

    // 3. The service client, which checks the configured URL.
    ApiClient* api = nullptr;
    try {
        api = new ApiClient(options.serviceUrl);
    } catch (const StateError& e) {
        if (options.showFailure)
            options.showFailure(e.message());
        return false;
    }

    // 4. The sign-in state, owner of the client and of the device stores.
    auto* state = new AppState(api, window);

    // 5. The shared review settings start loading.
    QFuture<void> reviewSettings = LocalReviewSettings::shared().load();

    // 6. The appearance starts loading; the whole window follows the chosen layout.
    AppearanceSettings* appearance = &state->appearance();
    QCoro::Task<void> appearanceLoad = appearance->load();
    KorrinTheme::follow(appearance);

    // 7. The root screen, with the pages other parts build registered for their openers.
    LocalMediaLibraryPage::registerPages();
    window->setWindowTitle(QStringLiteral("Veldmark"));
    auto* root = new AppRoot(window);
    root->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    root->provide(state);
    root->provide(appearance);
    window->setCentralWidget(root);
    auto* app = new VeldmarkApp(state);
    auto followLayout = [app, appearance] { app->setCardsLayout(appearance->layout() == LocalMediaLayout::cards); };
    QObject::connect(appearance, &AppearanceSettings::changed, app, followLayout);
    followLayout();
    root->navigator()->setRoot(app);

    // 8. The first restore, then 9. waiting for all three.
    QCoro::Task<void> restore = state->restore();
    startTask(state, finishStartup(std::move(reviewSettings), std::move(appearanceLoad), std::move(restore)));
    return true;
}
