#include "gui/app/app.h"

#include "core/app/app_services.h"
#include "core/base/task.h"
#include "core/session/app_state.h"
#include "core/session/app_config.h"
#include "core/appearance/appearance_settings.h"
#include "core/base/errors.h"
#include "core/session/api_client.h"
#include "core/local_learning/local_review_settings.h"
#include "core/playback/native_local_media_playback.h"
#include "gui/assistant/local_ai_settings_page.h"
#include "gui/local_learning/review_settings_page.h"
#include "gui/online/courses_page.h"
#include "gui/online/dashboard_page.h"
#include "gui/online/dictionary_page.h"
#include "gui/online/learning_tools_page.h"
#include "gui/local_learning/learning_page.h"
#include "gui/playback/video_output.h"
#include "gui/local_media/library_page.h"
#include "gui/online/account_pages.h"
#include "gui/online/review_page.h"
#include "gui/online/sentences_page.h"
#include "gui/online/vocabulary_page.h"
#include "gui/ui/theme.h"
#include "gui/app/toolkit_translation.h"
#include "gui/app/veldmark_app.h"
#include "gui/ui/app_root.h"
#include "gui/ui/navigator.h"
#include "gui/ui/page_factories.h"
#include "gui/ui/accessible_scroll_area.h"
#include "gui/ui/wheel_guard.h"

#include <QApplication>
#include <QCoro/QCoroFuture>
#include <QFontMetrics>
#include <QLocale>
#include <QMainWindow>
#include <QMessageBox>
#include <QTimer>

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

bool startApplication(QMainWindow* window, const PlatformRegistration& registerPlatform)
{
    return startApplication(window, {QStringLiteral(VELDMARK_SERVICE_URL), showStartupFailure,
                                     AppDirectories::standard(), registerPlatform});
}

bool startApplication(QMainWindow* window, const StartupOptions& options)
{
    // 1. The toolkit: the host made the QApplication; the window is handed to us. Its own
    //    dialogs, buttons and menus speak the interface's Chinese.
    installToolkitTranslation();
    //    The wheel scrolls pages; a drop-down, spin box or slider takes it only with the focus.
    installWheelGuard(qApp);
    //    A screen reader may ask a scroll area for a child that has just gone.
    installAccessibleScrollAreas();
    // 2. The media player library: libmpv reads numbers with the C locale, which Qt replaced
    //    with the user's when the QApplication started.
    std::setlocale(LC_NUMERIC, "C");

    // 3. The program's services, built in one place: the service client first, which checks the
    //    configured URL, then the device stores, the sign-in state, the media store and the
    //    review settings. They live as long as the window.
    //    One program at a time on the learner's data: a second copy says so and ends.
    AppServices* services = nullptr;
    std::unique_ptr<AppDataLock> dataLock;
    try {
        dataLock = AppDataLock::acquire(options.directories.data);
        services = new AppServices(options.directories, options.serviceUrl);
    } catch (const StateError& e) {
        if (options.showFailure)
            options.showFailure(e.message());
        return false;
    }
    AppState* state = &services->state();

    // 4. The host's native services, in the host's order, before anything asks for them.
    if (options.registerPlatform)
        options.registerPlatform(services->platform());

    // 5. The review settings start loading.
    QFuture<void> reviewSettings = services->reviewSettings().load();

    // 6. The appearance starts loading.
    AppearanceSettings* appearance = &services->appearance();
    QCoro::Task<void> appearanceLoad = appearance->load();

    // 7. The root screen, with the pages other parts build registered for their openers.
    window->setWindowTitle(QStringLiteral("Veldmark"));
    auto* root = new AppRoot(window);
    root->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    root->provide(services);
    root->provide(state);
    root->provide(appearance);
    LocalMediaLibraryPage::registerPages(root->pages(), services->localMedia());
    // The learning screen plays through libmpv and shows the picture through the registered
    // video output (a black box without one).
    LocalLearningPageEnvironment learning;
    learning.reviewSettings = &services->reviewSettings();
    learning.playback = [] { return std::make_unique<NativeLocalMediaPlayback>(); };
    learning.videoView = [](LocalMediaPlayback& playback, QWidget* parent) { return createVideoView(playback, parent); };
    LocalMediaLearningPage::registerPage(root->pages(), learning);
    LocalAiSettingsPage::registerPage(root->pages(), *services);
    LocalReviewSettingsPage::registerPage(root->pages(), *services);
    LearningToolsPage::registerPage(root->pages());
    DashboardPage::registerPage(root->pages());
    CoursesPage::registerPage(root->pages());
    DictionaryPage::registerPage(root->pages());
    VocabularyPage::registerPage(root->pages(), state->api());
    ReviewPage::registerPage(root->pages(), state->api());
    SentencesPage::registerPage(root->pages(), state->api());
    registerAccountPages(root->pages());
    // Parented after the root, so the window deletes the pages before the services they use,
    // and the services before it lets go of the data directory.
    services->setParent(window);
    dataLock.release()->setParent(window);
    window->setCentralWidget(root);
    auto* app = new VeldmarkApp(state);
    auto followLayout = [app, appearance] { app->setCardsLayout(appearance->layout() == LocalMediaLayout::cards); };
    QObject::connect(appearance, &AppearanceSettings::changed, app, followLayout);
    followLayout();
    root->navigator()->setRoot(app);

    // 8. The first restore, then 9. waiting for all three.
    QCoro::Task<void> restore = state->restore();
    startTask(state, finishStartup(std::move(reviewSettings), std::move(appearanceLoad), std::move(restore)));

    // The whole window follows the chosen layout. Its look is set up once the restore has asked
    // the key store (as a root screen is first built after the start-up sequence has run), so the
    // key store answers while this thread prepares the look, and nothing has been drawn before.
    KorrinTheme::follow(appearance);

    // The first page waits for the restore's answer, then loads the interface font's faces to
    // measure its texts. Loaded now, while the key store or the service answers, whichever page
    // comes first finds them loaded.
    QFont bold = KorrinTheme::current().font();
    bold.setWeight(QFont::Bold);
    for (const QFont& face : {KorrinTheme::current().font(), bold})
        QFontMetrics(face).horizontalAdvance(QStringLiteral("学A"));
    return true;
}

void showWhenStarted(QMainWindow* window, std::chrono::milliseconds startupPageAfter)
{
    auto* root = qobject_cast<AppRoot*>(window->centralWidget());
    AppState* state = root ? root->lookup<AppState>() : nullptr;
    if (!state || state->phase() != SessionPhase::initializing) {
        window->show();
        return;
    }
    // Whichever comes first shows the window and ends both waits.
    auto* showing = new QObject(window);
    const auto show = [window, showing] {
        if (!window->isVisible())
            window->show();
        showing->deleteLater();
    };
    // After the root's own handler: the window opens on the page of the new phase.
    QObject::connect(state, &AppState::changed, showing, [state, show] {
        if (state->phase() != SessionPhase::initializing)
            show();
    });
    QTimer::singleShot(startupPageAfter, showing, show);
}
