// Screenshots of the sign-in page, the home shell and the settings page, for looking at, each
// asserted to show its controls whole. The PNGs go to $VELDMARK_SCREENSHOT_DIR, or a temporary
// directory.

#include "gui/accessible_names.h"
#include "gui/page_fixture.h"
#include "gui/wait_painted.h"
#include "gui/shell/home_shell.h"
#include "gui/session/login_page.h"
#include "gui/appearance/settings_page.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace test_support;

// Renders three pages in both local media layouts, at several window widths for the first two, and
// saves one PNG per data row. Qt Test calls initTestCase first, which settles the output directory
// held in m_dir, then runs each test once per row of its matching _data function. Each test builds
// a fresh PageFixture, installs a page through its navigator, sizes the window and hands it to
// save, which checks the named controls before writing the image.
class TestAccountPagesDisplay : public QObject {
    Q_OBJECT
    QTemporaryDir m_temp;
    // Set once in initTestCase and only read afterwards, by save. When it points into m_temp, the
    // images are deleted with that directory as the test object is destroyed.
    QString m_dir;

    void save(QWidget* window, const QString& name, const QStringList& shown)
    {
        // A failed QVERIFY returns from save alone, so the calling test still runs whatever
        // follows its save call.
        QVERIFY(waitPainted(window));
        // An empty list means success; otherwise its entries are joined to form the failure
        // message.
        const QStringList wrong = notFullyShown(window, shown);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(", "))));
        const QString path = m_dir + QLatin1Char('/') + name + QStringLiteral(".png");
        QVERIFY(window->grab().save(path));
        qInfo("%s", qPrintable(path));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_dir = qEnvironmentVariable("VELDMARK_SCREENSHOT_DIR");
        if (m_dir.isEmpty())
            m_dir = m_temp.path();
        // Creates missing parent directories too, and succeeds if the path already exists; saving
        // an image would not create them.
        QDir().mkpath(m_dir);
    }

    void signIn_data()
    {
        QTest::addColumn<bool>("cards");
        QTest::addColumn<int>("width");
        // The string literals streamed into the rows are stored as QString, matching the type
        // QFETCH asks for.
        QTest::addColumn<QString>("name");
        QTest::newRow("classic") << false << 1200 << "login-classic";
        QTest::newRow("cards narrow") << true << 760 << "login-cards-narrow";
        QTest::newRow("cards wide") << true << 1280 << "login-cards-wide";
    }
    void signIn()
    {
        QFETCH(bool, cards);
        QFETCH(int, width);
        QFETCH(QString, name);
        PageFixture f(cards ? LocalMediaLayout::cards : LocalMediaLayout::classic);
        f.navigator()->setRoot(new LoginPage({}, [](QWidget*) {}));
        f.resizeTo(width, 820);
        save(&f.window, name, {QStringLiteral("login-account"), QStringLiteral("login-password"),
                               QStringLiteral("login-submit"), QStringLiteral("login-guest")});
        QVERIFY2(misreadControls(&f.window).isEmpty(), qPrintable(misreadControls(&f.window).join(u", ")));
    }

    void shell_data()
    {
        QTest::addColumn<bool>("cards");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("name");
        QTest::newRow("classic rail") << false << 1000 << "shell-classic-rail";
        QTest::newRow("classic extended rail") << false << 1320 << "shell-classic-extended";
        QTest::newRow("cards rail") << true << 1100 << "shell-cards-rail";
        QTest::newRow("narrow bottom bar") << false << 520 << "shell-narrow-bottom-bar";
        QTest::newRow("cards narrow bottom bar") << true << 700 << "shell-cards-bottom-bar";
    }
    void shell()
    {
        QFETCH(bool, cards);
        QFETCH(int, width);
        QFETCH(QString, name);
        PageFixture f(cards ? LocalMediaLayout::cards : LocalMediaLayout::classic);
        f.signIn();
        auto* shell = new HomeShell;
        f.navigator()->setRoot(shell);
        f.resizeTo(width, 760);
        shell->selectDestination(HomeDestination::courses);
        // The expected navigation control follows from the row's file name, not its width:
        // "shell-cards-bottom-bar" expects home-bottom-bar, while "shell-classic-extended" expects
        // home-navigation-rail. Renaming a row can therefore change what is asserted.
        const QString navigation = name.endsWith(QStringLiteral("bottom-bar")) ? QStringLiteral("home-bottom-bar")
                                                                               : QStringLiteral("home-navigation-rail");
        save(&f.window, name, {QStringLiteral("home-top-bar"), QStringLiteral("home-title"), navigation});
    }

    void settings_data()
    {
        QTest::addColumn<bool>("cards");
        QTest::addColumn<QString>("name");
        QTest::newRow("classic") << false << "settings-classic";
        QTest::newRow("cards") << true << "settings-cards";
    }
    void settings()
    {
        QFETCH(bool, cards);
        QFETCH(QString, name);
        PageFixture f(cards ? LocalMediaLayout::cards : LocalMediaLayout::classic);
        // A blank root lies beneath, so the settings page is shown as a pushed page rather than as
        // the root.
        f.navigator()->setRoot(new QWidget);
        f.navigator()->push(new SettingsPage);
        f.resizeTo(1100, 760);
        save(&f.window, name, {QStringLiteral("settings-style-classic"), QStringLiteral("settings-style-cards")});
        QVERIFY2(misreadControls(&f.window).isEmpty(), qPrintable(misreadControls(&f.window).join(u", ")));
    }
};

QTEST_MAIN(TestAccountPagesDisplay)
#include "tst_account_pages_display.moc"
