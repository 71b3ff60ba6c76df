#include "core/appearance/appearance_settings.h"
#include "core/platform/platform_registry.h"
#include "support/fake_platform.h"
#include "support/run_task.h"
#include "support/test_services.h"
#include "gui/appearance/appearance_scope.h"
#include "gui/appearance/settings_page.h"
#include "gui/ui/app_root.h"
#include "gui/ui/page_factories.h"
#include "gui/ui/service_scope.h"
#include "gui/ui/navigator.h"
#include "gui/ui/notice.h"

#include <QDialog>
#include <QMainWindow>
#include <QtTest>

using namespace test_support;

namespace {
class GuardedPage : public QWidget, public BackGuard {
public:
    bool allow = false;
    bool allowBack() override { return allow; }
};
// Watches the appearance from its constructor, as pages do, and notes what each call reads.
class AppearanceProbe : public QWidget {
public:
    explicit AppearanceProbe(QWidget* parent = nullptr) : QWidget(parent)
    {
        watched = AppearanceScope::watch(this, [this] { seen.append(AppearanceScope::maybeOf(this)); });
    }
    AppearanceSettings* watched = nullptr;
    QList<AppearanceSettings*> seen;
};
} // namespace

class TestPlatformRegistry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registryLooksUpByNameAndType()
    {
        PlatformRegistry registry;
        PlatformRegistry other;
        QVERIFY(!registry.keyStore());
        {
            FakePlatform fakes(registry);
            QCOMPARE(registry.keyStore(), fakes.keyStore);
            QCOMPARE(registry.fileDialogs(), fakes.fileDialogs);
            QCOMPARE(registry.names(), (QStringList{QString::fromLatin1(platform_names::keyStore),
                                                    QString::fromLatin1(platform_names::fileDialogs)}));
            // each registry holds its own services
            QVERIFY(!other.keyStore());
            // asked under the wrong type, a service is not handed out
            QVERIFY(!registry.service<FileDialogs>(QString::fromLatin1(platform_names::keyStore)));
            runTask(registry.keyStore()->write(QStringLiteral("k"), QStringLiteral("v")));
            QCOMPARE(runTask(registry.keyStore()->read(QStringLiteral("k"))), std::optional<QString>(QStringLiteral("v")));
            fakes.keyStore->failReads = true;
            QVERIFY(runTaskError(registry.keyStore()->read(QStringLiteral("k"))));
        }
        // a deleted service is no longer handed out
        QVERIFY(!registry.keyStore());
    }

    void pagesReachTheServicesOfTheirRoot()
    {
        TestServices first;
        TestServices second;
        AppRoot firstRoot;
        AppRoot secondRoot;
        firstRoot.provide(first.services.get());
        secondRoot.provide(second.services.get());
        auto* page = new QWidget;
        firstRoot.navigator()->setRoot(page);
        auto* other = new QWidget;
        secondRoot.navigator()->setRoot(other);
        QCOMPARE(ServiceScope::maybeOf(page), first.services.get());
        QCOMPARE(ServiceScope::fileDialogs(page), first.platform.fileDialogs);
        QCOMPARE(ServiceScope::fileDialogs(other), second.platform.fileDialogs);
        QCOMPARE(&firstRoot.pages(), &AppRoot::of(page)->pages());
        QVERIFY(&firstRoot.pages() != &secondRoot.pages());
        QWidget loose;
        QVERIFY(!ServiceScope::maybeOf(&loose));
        QVERIFY(!ServiceScope::fileDialogs(&loose));
    }

    // Pages are built before they are placed: they read the root they end up under, from then
    // on, whichever other roots the program has; a widget under no root reads nothing.
    void pagesBuiltBeforeTheyArePlacedReadTheirRoot()
    {
        TestServices first;
        TestServices second;
        AppRoot firstRoot;
        AppRoot secondRoot;
        AppearanceSettings* firstLook = &first->appearance();
        AppearanceSettings* secondLook = &second->appearance();
        firstRoot.provide(first.services.get());
        firstRoot.provide(firstLook);
        secondRoot.provide(second.services.get());
        secondRoot.provide(secondLook);
        runTask(secondLook->selectLayout(LocalMediaLayout::cards));
        secondRoot.pages().set(PageSlot::localAiSettings, [](const PageContext&) { return new QWidget; });

        auto* probe = new AppearanceProbe;
        QVERIFY(!probe->watched);
        QVERIFY(probe->seen.isEmpty());
        secondRoot.navigator()->push(probe);
        QCOMPARE(probe->seen, QList<AppearanceSettings*>{secondLook});
        QCOMPARE(AppRoot::of(probe), &secondRoot);
        QCOMPARE(ServiceScope::maybeOf(probe), second.services.get());
        // the watch follows the second root's settings, not the first's
        runTask(firstLook->selectLayout(LocalMediaLayout::cards));
        QCOMPARE(probe->seen.size(), 1);
        runTask(secondLook->selectLayout(LocalMediaLayout::classic));
        QVERIFY(probe->seen.size() > 1);
        QCOMPARE(probe->seen.last(), secondLook);

        // a real page: the marks and the entries are those of the root it is pushed under
        auto* settings = new SettingsPage;
        QVERIFY(!settings->findChild<QWidget*>(QStringLiteral("settings-local-ai"))->isEnabled());
        runTask(secondLook->selectLayout(LocalMediaLayout::cards));
        secondRoot.navigator()->push(settings);
        QVERIFY(settings->findChild<QWidget*>(QStringLiteral("settings-style-cards"))->property("current").toBool());
        QVERIFY(!settings->findChild<QWidget*>(QStringLiteral("settings-style-classic"))->property("current").toBool());
        QVERIFY(settings->findChild<QWidget*>(QStringLiteral("settings-local-ai"))->isEnabled());
        QVERIFY(!settings->findChild<QWidget*>(QStringLiteral("settings-review-plans"))->isEnabled());
        runTask(secondLook->selectLayout(LocalMediaLayout::classic));
        QVERIFY(settings->findChild<QWidget*>(QStringLiteral("settings-style-classic"))->property("current").toBool());

        // placed with its holder, the nested widget hears of its root when it is shown
        auto* holder = new QWidget;
        auto* nested = new AppearanceProbe(holder);
        firstRoot.navigator()->setRoot(holder);
        QVERIFY(nested->seen.isEmpty());
        firstRoot.show();
        QCOMPARE(nested->seen, QList<AppearanceSettings*>{firstLook});

        AppearanceProbe loose;
        loose.show();
        QVERIFY(!loose.watched);
        QVERIFY(loose.seen.isEmpty());
        QVERIFY(!AppRoot::of(&loose));
        QVERIFY(!AppearanceScope::maybeOf(&loose));
        QVERIFY(!ServiceScope::maybeOf(&loose));
    }

    void navigatorPushPopAndGuard()
    {
        QMainWindow window;
        auto* root = new AppRoot(&window);
        window.setCentralWidget(root);
        auto* home = new QWidget;
        root->navigator()->setRoot(home);
        window.show();

        auto* page = new GuardedPage;
        auto waiting = root->navigator()->pushAndWait(page);
        QCOMPARE(root->navigator()->top(), page);
        QVERIFY(!root->navigator()->back());               // the guard keeps it
        page->allow = true;
        auto* replacement = new QWidget;
        root->navigator()->setRoot(replacement);             // root swapped under a pushed page
        QCOMPARE(root->navigator()->top(), page);
        root->navigator()->pop(42);
        QCOMPARE(runTask(std::move(waiting)).toInt(), 42);
        QCOMPARE(root->navigator()->top(), replacement);
        QCOMPARE(root->navigator()->depth(), 0);

        // scopes reach the root from pages and from dialogs parented to the window
        QCOMPARE(AppRoot::of(replacement), root);
        QDialog dialog(&window);
        QCOMPARE(AppRoot::of(&dialog), root);
    }

    // Whoever waits on a pushed page moves on, without a result, when the window and its
    // navigator die under the page.
    void pushAndWaitEndsWithItsNavigator()
    {
        auto* window = new QMainWindow;
        auto* root = new AppRoot(window);
        window->setCentralWidget(root);
        root->navigator()->setRoot(new QWidget);
        window->show();
        QPointer<QWidget> page = new QWidget;
        auto waiting = root->navigator()->pushAndWait(page);
        QTimer::singleShot(0, qApp, [window] { delete window; });
        QVERIFY(!runTask(std::move(waiting), 5000).isValid());
        QVERIFY(!page);
    }

    // Pages popped together each end their own waiter.
    void popToRootEndsEveryWaiter()
    {
        QMainWindow window;
        auto* root = new AppRoot(&window);
        window.setCentralWidget(root);
        root->navigator()->setRoot(new QWidget);
        window.show();
        auto lower = root->navigator()->pushAndWait(new QWidget);
        auto upper = root->navigator()->pushAndWait(new QWidget);
        QCOMPARE(root->navigator()->depth(), 2);
        root->navigator()->popToRoot();
        QVERIFY(!runTask(std::move(upper), 5000).isValid());
        QVERIFY(!runTask(std::move(lower), 5000).isValid());
    }

    void noticeShowsOnlyWhileItsPageIsShown()
    {
        QMainWindow window;
        auto* root = new AppRoot(&window);
        window.setCentralWidget(root);
        auto* home = new QWidget;
        root->navigator()->setRoot(home);
        window.resize(800, 600);
        window.show();
        showNotice(home, QStringLiteral("已保存"));
        QCOMPARE(root->notices()->currentText(), QStringLiteral("已保存"));
        root->navigator()->push(new QWidget);   // the page is covered: its notice goes
        QCOMPARE(root->notices()->currentText(), QString());
        showNotice(home, QStringLiteral("不显示"));   // not shown now: ignored
        QCOMPARE(root->notices()->currentText(), QString());
    }
};

QTEST_MAIN(TestPlatformRegistry)
#include "tst_platform_registry.moc"
