// Start-up: the time from starting the program to the first painted frame of the sign-in page,
// against a bare QMainWindow started by this same program, in turns (app, bare, app, bare, ...)
// after one unmeasured start of each. The bare window draws the sign-in page's Chinese heading
// and one line of its body text in the same font family, so both pay for finding and loading
// the CJK font and shaping its first glyphs. Each start is a new process whose
// standard directories point at one private folder without a signed-in account; the time runs
// from just before the process is started to the line it prints once the page has painted.
// Both run in a desktop session of the benchmark's own, as on a learner's desktop: a session bus
// with a running, unlocked keyring, so the program's key-store reads at start meet a key store
// and the toolkit's accessibility bridge meets a bus (without one, each process would spend its
// start launching a bus of its own).
// usage: bench_startup [runs 5]
// Runs on the display it is given (xvfb-run for a headless one), else offscreen.
#include "bench_median.h"
#include "host/desktop_session.h"
#include "support/child_process.h"
#include "gui/app/app.h"
#include "gui/ui/theme.h"
#include "host/host_setup.h"
#include "host/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

const char* const kPainted = "painted";

// Prints kPainted and quits once a widget named `page`, or one inside it, has painted.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QString page) : m_page(std::move(page)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            for (auto* w = qobject_cast<QWidget*>(watched); w; w = w->parentWidget()) {
                if (w->objectName() == m_page) {
                    m_seen = true;
                    // After this paint has reached the window.
                    QTimer::singleShot(0, [] {
                        std::printf("%s\n", kPainted);
                        std::fflush(stdout);
                        QCoreApplication::exit(0);
                    });
                    break;
                }
            }
        }
        return false;
    }

private:
    QString m_page;
    bool m_seen = false;
};

int runApp(int argc, char** argv)
{
    // As the program's main.
    const std::jthread fonts = loadFontConfiguration();
    QApplication application(argc, argv);
    setApplicationIdentity();
    FirstPaint watch(QStringLiteral("login-page"));
    application.installEventFilter(&watch);
    MainWindow window;
    if (!startApplication(&window, nativePlatformServices(&window, &application)))
        return 1;
    showWhenStarted(&window);
    return QApplication::exec();
}

int runBare(int argc, char** argv)
{
    QApplication application(argc, argv);
    FirstPaint watch(QStringLiteral("bare-page"));
    application.installEventFilter(&watch);
    QMainWindow window;
    window.resize(1200, 800);
    auto* page = new QWidget(&window);
    page->setObjectName(QStringLiteral("bare-page"));
    auto* column = new QVBoxLayout(page);
    auto label = [&](const QString& text, int px, QFont::Weight weight) {
        auto* l = new QLabel(text, page);
        QFont f;
        f.setFamilies(KorrinTheme::fontFamilies());
        f.setPixelSize(px);
        f.setWeight(weight);
        l->setFont(f);
        column->addWidget(l);
    };
    label(QStringLiteral("继续你的学习"), 28, QFont::ExtraBold);
    label(QStringLiteral("使用用户名、邮箱或手机号登录。旧版账号和密码仍可使用。"), 14, QFont::Normal);
    column->addStretch(1);
    window.setCentralWidget(page);
    window.show();
    return QApplication::exec();
}

// Milliseconds from starting a child in `mode` to its painted line; none when it fails.
std::optional<double> timeStart(const QString& program, const QString& mode, const QProcessEnvironment& environment)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    child.start(program, {QStringLiteral("--child"), mode});
    QByteArray out;
    while (!out.contains(kPainted)) {
        if (!child.waitForReadyRead(30000))
            break;
        out += child.readAllStandardOutput();
    }
    const double ms = t.nsecsElapsed() / 1e6;
    if (!child.waitForFinished(10000)) {
        child.kill();
        child.waitForFinished();
    }
    if (!out.contains(kPainted)) {
        std::fprintf(stderr, "the %s start did not paint\n", qPrintable(mode));
        return std::nullopt;
    }
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 2 && QByteArray(argv[1]) == "--child")
        return QByteArray(argv[2]) == "app" ? runApp(argc, argv) : runBare(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = std::max(1, argc > 1 ? QByteArray(argv[1]).toInt() : 5);
    host_test::DesktopSession session;
    for (const QString& failure : {session.startBus(), session.startKeyring()}) {
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "no desktop session: %s\n", qPrintable(failure));
            return 1;
        }
    }
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        environment.insert(QString::fromLatin1(name), home.path() + u'/' + QString::fromLatin1(name).toLower());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), qEnvironmentVariable("QT_QPA_PLATFORM"));
    if (environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const QString program = QCoreApplication::applicationFilePath();

    // One unmeasured start of each: the first start loads the libraries from disk.
    if (!timeStart(program, QStringLiteral("app"), environment) || !timeStart(program, QStringLiteral("bare"), environment))
        return 1;
    std::vector<double> appTimes, bareTimes, ratios;
    for (int i = 0; i < runs; ++i) {
        const auto appMs = timeStart(program, QStringLiteral("app"), environment);
        const auto bareMs = timeStart(program, QStringLiteral("bare"), environment);
        if (!appMs || !bareMs)
            return 1;
        appTimes.push_back(*appMs);
        bareTimes.push_back(*bareMs);
        ratios.push_back(*appMs / *bareMs);
        if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
            std::printf("  run %d: app %.1f ms, bare %.1f ms\n", i + 1, *appMs, *bareMs);
    }
    std::printf("startup_sign_in_median %.1f ms\n", benchMedian(appTimes));
    std::printf("startup_bare_window_median %.1f ms\n", benchMedian(bareTimes));
    std::printf("startup_ratio_median %.2f x\n", benchMedian(ratios));
    std::printf("startup_ratio_of_medians %.2f x\n", benchMedian(appTimes) / benchMedian(bareTimes));
    return 0;
}
