/*
 * Checks which service URLs AppConfig accepts and the form it returns them in. Each row of the
 * table pairs an input with its normalized result, and an empty result means that a StateError
 * with a fixed message is expected. A last test looks at the URL built into the program.
 */
#include "core/session/app_config.h"
#include "core/base/errors.h"

#include <QtTest>

class TestAppConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void baseUrls_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("expected");   // empty: refused
        QTest::newRow("plain http") << "http://127.0.0.1:8080" << "http://127.0.0.1:8080";
        QTest::newRow("https with path") << "https://api.example.com/korrin" << "https://api.example.com/korrin";
        QTest::newRow("one slash removed") << "https://api.example.com/" << "https://api.example.com";
        // Trimming is not repeated: two trailing slashes leave one.
        QTest::newRow("only one slash removed") << "https://api.example.com//" << "https://api.example.com/";
        QTest::newRow("upper-case scheme") << "HTTPS://api.example.com" << "HTTPS://api.example.com";
        QTest::newRow("ftp") << "ftp://files.example.com" << "";
        QTest::newRow("file") << "file:///srv/api" << "";
        QTest::newRow("no scheme") << "api.example.com" << "";
        QTest::newRow("relative") << "/api" << "";
        QTest::newRow("no host") << "http://" << "";
        QTest::newRow("port without host") << "http://:8080/api" << "";
        // With a single slash there is no authority part, so the name is parsed as path and the
        // host stays empty.
        QTest::newRow("single slash") << "http:/api.example.com" << "";
        QTest::newRow("empty") << "" << "";
        // Ports end at 65535.
        QTest::newRow("bad port") << "http://example.com:99999" << "";
    }
    void baseUrls()
    {
        QFETCH(QString, configured);
        QFETCH(QString, expected);
        if (expected.isEmpty()) {
            try {
                AppConfig::normalized(configured);
                // Reached only if nothing was thrown; without it an accepted bad URL would pass
                // unnoticed.
                QFAIL("accepted");
            } catch (const StateError& e) {
                QCOMPARE(e.message(), QStringLiteral("KORRIN service URL must be an absolute HTTP(S) URL"));
            }
        } else {
            QCOMPARE(AppConfig::normalized(configured), expected);
        }
    }

    void compiledInUrlIsValid()
    {
        QVERIFY(AppConfig::apiBaseUrl().startsWith(QLatin1String("http")));
    }
};

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_app_config.moc"
