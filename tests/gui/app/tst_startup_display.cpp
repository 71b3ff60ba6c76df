/*
 * Shows the start-up page in a real window under both layouts, checks its geometry and tile
 * colour, and saves a picture of it. The app widget is rooted in an AppRoot that has already been
 * given the state; the test itself starts no session restore and expects the start-up page to be
 * showing. Positions and pixels are read after the window is exposed and painted.
 */
#include "core/session/app_state.h"
#include "core/session/api_client.h"
#include "support/test_services.h"
#include "gui/app/veldmark_app.h"
#include "gui/ui/app_root.h"
#include "gui/ui/navigator.h"
#include "gui/wait_painted.h"

#include <QMainWindow>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace test_support;

// Renders the start-up page in both layouts for a look by eye.
class TestStartupDisplay : public QObject {
    Q_OBJECT
    QTemporaryDir scratch;

    // Without the variable the pictures land in the temporary directory, which QTemporaryDir
    // deletes together with the test object; set it to keep them.
    QString outputDir()
    {
        const QString dir = qEnvironmentVariable("VELDMARK_SCREENSHOT_DIR");
        return dir.isEmpty() ? scratch.path() : dir;
    }

private Q_SLOTS:
    void startupPage_data()
    {
        QTest::addColumn<bool>("cards");
        QTest::newRow("classic") << false;
        QTest::newRow("cards") << true;
    }
    void startupPage()
    {
        QFETCH(bool, cards);
        TestServices services;
        AppState& state = services->state();
        QMainWindow window;
        auto* root = new AppRoot(&window);
        root->provide(&state);
        window.setCentralWidget(root);
        auto* app = new VeldmarkApp(&state);
        app->setCardsLayout(cards);
        root->navigator()->setRoot(app);
        window.resize(900, 640);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(waitPainted(&window));

        QCOMPARE(app->currentPage()->objectName(), QStringLiteral("startup-page"));
        auto* mark = app->currentPage()->findChild<QWidget*>(QStringLiteral("startup-brand-mark"));
        auto* progress = app->currentPage()->findChild<QWidget*>(QStringLiteral("startup-progress"));
        QVERIFY(mark && progress);
        QCOMPARE(mark->size(), QSize(56, 56));
        // Centred, with the progress indicator 24 px under the tile.
        const QPoint markCentre = mark->mapTo(&window, mark->rect().center());
        // A 56 px tile centred in 900 px starts at 422, and its rect().center() is 27, giving 449
        // against 450; the tolerance absorbs such rounding.
        QVERIFY(qAbs(markCentre.x() - window.width() / 2) <= 2);
        QCOMPARE(progress->mapTo(&window, QPoint(0, 0)).y() - mark->mapTo(&window, QPoint(0, 56)).y(), 24);

        const QImage shot = window.grab().toImage();
        // Samples the tile at mid-width, 8 px below its top edge. The expected colour differs by
        // row, so this also shows that setCardsLayout() took effect.
        const QColor tile = shot.pixelColor(mark->mapTo(&window, QPoint(28, 8)));
        QCOMPARE(tile, cards ? QColor(0xFF18231E) : QColor(0xFF2F80ED));
        const QString path = outputDir() + QStringLiteral("/startup-%1.png").arg(cards ? u"cards"_s : u"classic"_s);
        QVERIFY(shot.save(path));
        qInfo("%s", qPrintable(path));
    }
};

QTEST_MAIN(TestStartupDisplay)
#include "tst_startup_display.moc"
