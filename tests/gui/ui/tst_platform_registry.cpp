#include "core/platform/platform_registry.h"
#include "support/fake_platform.h"
#include "support/run_task.h"
#include "gui/ui/app_root.h"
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
} // namespace

class TestPlatformRegistry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registryLooksUpByNameAndType()
    {
        auto& registry = PlatformRegistry::instance();
        QVERIFY(!PlatformRegistry::keyStore());
        {
            FakePlatform fakes;
            QCOMPARE(PlatformRegistry::keyStore(), fakes.keyStore);
            QCOMPARE(PlatformRegistry::fileDialogs(), fakes.fileDialogs);
            // asked under the wrong type, a service is not handed out
            QVERIFY(!registry.service<FileDialogs>(QString::fromLatin1(platform_names::keyStore)));
            runTask(PlatformRegistry::keyStore()->write(QStringLiteral("k"), QStringLiteral("v")));
            QCOMPARE(runTask(PlatformRegistry::keyStore()->read(QStringLiteral("k"))), std::optional<QString>(QStringLiteral("v")));
            fakes.keyStore->failReads = true;
            QVERIFY(runTaskError(PlatformRegistry::keyStore()->read(QStringLiteral("k"))));
        }
        QVERIFY(!PlatformRegistry::keyStore());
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
