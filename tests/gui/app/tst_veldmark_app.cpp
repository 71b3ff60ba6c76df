/*
 * Runs application start-up from startApplication() to the page the user ends on, with a fake
 * platform, temporary directories and a local fake service. Refused starts are judged by the
 * message passed to the callback and by the window having no central widget. Successful ones are
 * followed through the AppRoot, its navigator and the VeldmarkApp at the navigator's root, whose
 * current page changes with the session phase. Restores run asynchronously, so the key store's
 * delay decides which page is seen first, and the tests spin the event loop until the phase they
 * need.
 */
#include "gui/app/app.h"
#include "gui/session/app_scope.h"
#include "core/session/app_state.h"
#include "core/session/api_client.h"
#include "support/fake_learning_service.h"
#include "support/fake_platform.h"
#include "support/run_task.h"
#include "support/temp_app_dirs.h"
#include "support/test_services.h"
#include "gui/app/veldmark_app.h"
#include "gui/ui/app_root.h"
#include "gui/ui/navigator.h"

#include <QMainWindow>
#include <QPushButton>
#include <QComboBox>
#include <QtTest>

using namespace test_support;

namespace {
// Calls `seen` whenever `target` receives an event of `type`.
class EventProbe : public QObject {
public:
    // Watches from outside, so the target needs no subclass. Qt drops the filter by itself when
    // the probe is destroyed; a probe must therefore stay in scope for as long as events are to be
    // seen.
    EventProbe(QObject* target, QEvent::Type type, std::function<void()> seen)
        : m_type(type), m_seen(std::move(seen))
    {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Runs before the target handles the event, in the same call, so the callback sees the
        // state of that very moment.
        if (event->type() == m_type)
            m_seen();
        // False passes the event on; true would swallow it, and the window would never process its
        // own Show event.
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_seen;
};
} // namespace

class TestVeldmarkApp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows fail for different reasons: a scheme other than HTTP(S), a scheme with nothing
    // after it, and text with no scheme at all.
    void invalidServiceUrlStopsStartup_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("ftp") << "ftp://example.com";
        QTest::newRow("no host") << "https://";
        QTest::newRow("not a URL") << "example.com/api";
    }
    void invalidServiceUrlStopsStartup()
    {
        QFETCH(QString, url);
        FakePlatform platform;
        TempAppDirs dirs;
        QMainWindow window;
        QStringList shown;
        const bool started = startApplication(&window, {url, [&](const QString& m) { shown << m; }, dirs.directories(),
                                                        [&](PlatformRegistry& registry) { platform.registerIn(registry); }});
        QVERIFY(!started);
        // Comparing the whole list also proves that the message is reported once, not repeated.
        QCOMPARE(shown, QStringList{QStringLiteral("KORRIN service URL must be an absolute HTTP(S) URL")});
        QVERIFY(!window.centralWidget());
    }

    void secondCopyOnTheSameDataDoesNotStart()
    {
        FakePlatform platform;
        TempAppDirs dirs;
        FakeLearningService service;
        QVERIFY(service.start());
        QStringList shown;
        StartupOptions options{service.baseUrl(), [&](const QString& m) { shown << m; }, dirs.directories(),
                               [&](PlatformRegistry& registry) { platform.registerIn(registry); }};
        // Held by pointer so that the test can destroy this window midway, which is what lets the
        // third start succeed.
        auto first = std::make_unique<QMainWindow>();
        QVERIFY(startApplication(first.get(), options));
        QVERIFY(shown.isEmpty());
        // The program's drop-downs, spin boxes and sliders leave the wheel to the page.
        auto* menu = new QComboBox(first.get());
        // Applies pending polish without showing the widget. A plain QComboBox starts with
        // Qt::WheelFocus, so StrongFocus here means that the program has changed the policy.
        menu->ensurePolished();
        QCOMPARE(menu->focusPolicy(), Qt::StrongFocus);

        // While the first runs, a second on the same data directory is told so and stops.
        QMainWindow second;
        QVERIFY(!startApplication(&second, options));
        QCOMPARE(shown, QStringList{QStringLiteral("Veldmark 已经在运行，请使用已打开的窗口")});
        QVERIFY(!second.centralWidget());

        // Once the first has closed, the next start goes ahead.
        first.reset();
        QMainWindow third;
        QVERIFY(startApplication(&third, options));
        // Still the single message from the refused second start: the third added none.
        QCOMPARE(shown.size(), 1);
    }

    void startupShowsTheStartupPageThenSignInAndGuestShell()
    {
        FakePlatform platform;
        TempAppDirs dirs;
        FakeLearningService service;
        QVERIFY(service.start());
        // Holds the restore back long enough for the start-up page to be checked before the
        // sign-in page replaces it.
        platform.keyStore->delayMs = 50;
        QMainWindow window;
        // The extra slash is deliberate: the comparison with service.baseUrl() further down passes
        // only if start-up normalises the address. The empty second field means that no message
        // callback is given.
        QVERIFY(startApplication(&window, {service.baseUrl() + QLatin1Char('/'), {}, dirs.directories(),
                                           [&](PlatformRegistry& registry) { platform.registerIn(registry); }}));
        QCOMPARE(window.windowTitle(), QStringLiteral("Veldmark"));
        auto* root = qobject_cast<AppRoot*>(window.centralWidget());
        QVERIFY(root);
        auto* app = qobject_cast<VeldmarkApp*>(root->navigator()->root());
        QVERIFY(app);
        AppState* state = AppScope::maybeOf(app);
        QCOMPARE(state, app->state());
        QCOMPARE(state->api().baseUrl(), service.baseUrl());
        // The key store is slow enough here for the start-up page to be seen first.
        QCOMPARE(app->currentPage()->objectName(), QStringLiteral("startup-page"));

        // No tokens stored: the restore ends signed out.
        QVERIFY(spinUntil([&] { return state->phase() == SessionPhase::signedOut; }));
        QCOMPARE(app->currentPage()->objectName(), QStringLiteral("login-page"));
        // With no token stored there is nothing to ask the service about, so being signed out must
        // not cost a request.
        QCOMPARE(service.countTo(QStringLiteral("/api/v1/me")), 0);

        // A guest opens the home shell over the sign-in page and comes back to it.
        auto* guest = app->currentPage()->findChild<QPushButton*>(QStringLiteral("login-guest"));
        QVERIFY(guest);
        guest->click();
        // Depth counts the pages above the root: 1 with the home shell pushed, 0 again after
        // back(), when the root app is on top.
        QCOMPARE(root->navigator()->depth(), 1);
        QCOMPARE(root->navigator()->top()->objectName(), QStringLiteral("home-shell"));
        QCOMPARE(AppScope::maybeOf(root->navigator()->top()), state);
        QVERIFY(root->navigator()->back());
        QCOMPARE(root->navigator()->depth(), 0);
        QCOMPARE(app->currentPage()->objectName(), QStringLiteral("login-page"));
    }

    // The window opens on the page the restore settles on; a restore that takes long shows the
    // start-up page meanwhile.
    void windowOpensOnceTheFirstPageIsKnown_data()
    {
        QTest::addColumn<int>("keyStoreDelayMs");
        QTest::addColumn<int>("startupPageAfterMs");
        QTest::addColumn<QString>("pageWhenShown");
        // In the first row the key store answers after 20 ms, far inside the 5000 ms wait, so the
        // window opens on the sign-in page. In the second the wait ends at 100 ms while the key
        // store needs 1500 ms, so the start-up page is shown first.
        QTest::newRow("settled before the wait ends") << 20 << 5000 << QStringLiteral("login-page");
        QTest::newRow("slow key store") << 1500 << 100 << QStringLiteral("startup-page");
    }
    void windowOpensOnceTheFirstPageIsKnown()
    {
        QFETCH(int, keyStoreDelayMs);
        QFETCH(int, startupPageAfterMs);
        QFETCH(QString, pageWhenShown);
        FakePlatform platform;
        TempAppDirs dirs;
        FakeLearningService service;
        QVERIFY(service.start());
        platform.keyStore->delayMs = keyStoreDelayMs;
        QMainWindow window;
        QVERIFY(startApplication(&window, {service.baseUrl(), {}, dirs.directories(),
                                           [&](PlatformRegistry& registry) { platform.registerIn(registry); }}));
        auto* app = qobject_cast<VeldmarkApp*>(qobject_cast<AppRoot*>(window.centralWidget())->navigator()->root());
        QString shownOn;
        // The page is recorded inside the Show event. Reading it after spinUntil() returns could
        // already find a later page.
        EventProbe probe(&window, QEvent::Show, [&] { shownOn = app->currentPage()->objectName(); });
        showWhenStarted(&window, std::chrono::milliseconds(startupPageAfterMs));
        // The window must still be hidden right after the call, even though startApplication() has
        // already built its content.
        QVERIFY(!window.isVisible());

        QVERIFY(spinUntil([&] { return window.isVisible(); }));
        QCOMPARE(shownOn, pageWhenShown);
        // The longer limit leaves room for the slow row, whose key store alone takes 1500 ms.
        QVERIFY(spinUntil([&] { return app->state()->phase() == SessionPhase::signedOut; }, 10000));
        QCOMPARE(app->currentPage()->objectName(), QStringLiteral("login-page"));
        QVERIFY(window.isVisible());
    }

    void signInReplacesTheSignInPageByTheHomeShell()
    {
        FakeLearningService service;
        QVERIFY(service.start());
        // Signing in needs both answers: the tokens from the login call and the user from the
        // profile call.
        service.onJson("POST", QStringLiteral("/api/v1/auth/login"), 200, R"({"access_token":"a","refresh_token":"r"})");
        service.onJson("GET", QStringLiteral("/api/v1/me"), 200, R"({"id":1,"username":"lin"})");
        TestServices services(service.baseUrl());
        FakePlatform& platform = services.platform;
        AppRoot root;
        AppState& state = services->state();
        root.provide(services.services.get());
        root.provide(&state);
        auto* app = new VeldmarkApp(&state);
        root.navigator()->setRoot(app);
        // A failing key store makes the restore end in an error, and the sign-in page must still
        // appear. Reads are switched back on before the login, so that this failure does not carry
        // over into it.
        platform.keyStore->failReads = true;
        QVERIFY(runTaskError(state.restore()));
        QCOMPARE(app->currentPage()->objectName(), QStringLiteral("login-page"));
        platform.keyStore->failReads = false;
        runTask(state.login(QStringLiteral("lin"), QStringLiteral("password1")));
        QCOMPARE(app->currentPage()->objectName(), QStringLiteral("home-shell"));
    }

    // The lookup must give null, not fail, for a widget with no AppRoot above it.
    void scopeIsMissingOutsideTheRoot()
    {
        QWidget loose;
        QVERIFY(!AppScope::maybeOf(&loose));
    }
};

QTEST_MAIN(TestVeldmarkApp)
#include "tst_veldmark_app.moc"
